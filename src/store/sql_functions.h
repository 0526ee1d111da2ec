#pragma once

struct sqlite3;

namespace folia {

// Registers the store's SQL functions on a connection. Returns an SQLite result code.
//  folia_contains(text, part): 1 when `part` occurs in `text` ignoring letter case for every
//    letter (accented ones included), with no wildcard characters.
//  folia_same_name(a, b): 1 when two group names are the same name by the document rules.
//  and the collation folia_list: the document list's comparison of shown texts.
int registerStoreFunctions(sqlite3* db);

}  // namespace folia
