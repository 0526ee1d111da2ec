#pragma once

struct sqlite3;

namespace folia {

// Registers the store's SQL functions on a connection: folia_contains(text, part) is 1 when
// `part` occurs in `text` ignoring letter case for every letter (accented ones included),
// with no wildcard characters. Returns an SQLite result code.
int registerStoreFunctions(sqlite3* db);

}  // namespace folia
