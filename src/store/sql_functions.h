#pragma once

#include <QString>

struct sqlite3;

namespace folia {

// Registers the store's SQL functions on a connection. Returns an SQLite result code.
//  folia_contains(text, part): 1 when `part` occurs in `text` ignoring letter case for every
//    letter (accented ones included), with no wildcard characters.
//  folia_same_name(a, b): 1 when two group names are the same name by the document rules.
//  folia_rank(NotesText): the full-text index's rank of a match, lower for better: ten for
//    each hit in the title, one for each in the body, negated.
//  folia_fold(text): a title as the title index holds it (composed, case-folded).
// It also registers the collation folia_list: the document list's comparison of shown texts.
int registerStoreFunctions(sqlite3* db);

// The title index's query for the titles that contain `part` as folia_contains finds them: one
// quoted phrase of the folded part. Empty when the part is shorter than the index's pieces
// (three characters): such a search reads every title instead.
QString titleSearchPhrase(const QString& part);

}  // namespace folia
