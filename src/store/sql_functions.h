#pragma once

struct sqlite3;

namespace folia {

// Registers the store's SQL functions on a connection. Returns an SQLite result code.
//  folia_contains(text, part): 1 when `part` occurs in `text` ignoring letter case for every
//    letter (accented ones included), with no wildcard characters.
//  folia_same_name(a, b): 1 when two group names are the same name by the document rules.
//  folia_rank(NotesText): the full-text index's rank of a match, lower for better: ten for
//    each hit in the title, one for each in the body, negated.
int registerStoreFunctions(sqlite3* db);

}  // namespace folia
