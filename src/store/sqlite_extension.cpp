// folia_sqlite: a loadable extension for the sqlite3 shell and other SQLite tools. A Folia file's
// list indexes are sorted with the collation folia_list, which only Folia registers; without it
// a tool can neither check the file (PRAGMA integrity_check) nor write to Notes. The extension
// registers it with the store's own comparison (list_order.cpp, built into it), so that the
// indexes a tool writes are the ones Folia reads.
//
//   sqlite3 notas.qbx
//   sqlite> .load /usr/local/lib/folia/folia_sqlite
//   sqlite> PRAGMA integrity_check;
#include <sqlite3ext.h>

#include "store/list_order.h"

SQLITE_EXTENSION_INIT1

namespace {

int listCollation(void*, int aLength, const void* a, int bLength, const void* b) {
    return folia::compareListText(static_cast<const char*>(a), aLength,
                                  static_cast<const char*>(b), bLength);
}

}  // namespace

extern "C" {

// The entry point SQLite derives from the file name ("folia_sqlite" -> foliasqlite).
__attribute__((visibility("default"))) int sqlite3_foliasqlite_init(
    sqlite3* db, char** /*error*/, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation_v2(db, "folia_list", SQLITE_UTF8, nullptr, listCollation,
                                       nullptr);
}

// The entry point SQLite tries first, for tools that load by that name.
__attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char** error, const sqlite3_api_routines* api) {
    return sqlite3_foliasqlite_init(db, error, api);
}

}  // extern "C"
