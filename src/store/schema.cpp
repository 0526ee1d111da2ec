#include "store/schema.h"

namespace folia::schema {
namespace {

// clang-format off
#define FOLIA_TEXT50(f, minLen)                                                    \
    f " TEXT CHECK (" f " IS NULL OR (typeof(" f ") = 'text' AND length(" f ") BETWEEN " \
    #minLen " AND 50 AND instr(" f ", char(0)) = 0))"
#define FOLIA_LONG(f) \
    f " INTEGER CHECK (" f " IS NULL OR (typeof(" f ") = 'integer' AND " f \
    " BETWEEN -2147483648 AND 2147483647))"
#define FOLIA_INTEGER(f) \
    f " INTEGER CHECK (" f " IS NULL OR (typeof(" f ") = 'integer' AND " f \
    " BETWEEN -32768 AND 32767))"
#define FOLIA_ID "ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ID BETWEEN -2147483648 AND 2147483647)"

const char kCreate[] =
    "CREATE TABLE admin (\n  " FOLIA_TEXT50("vPassword", 0) "\n);\n"
    "CREATE TABLE Groups (\n  " FOLIA_ID ",\n  " FOLIA_TEXT50("vGroupName", 1) "\n);\n"
    "CREATE TABLE Notes (\n  " FOLIA_ID ",\n  "
    FOLIA_TEXT50("nNoteTitle", 1) ",\n  "
    FOLIA_TEXT50("nAddDate", 1) ",\n  "
    FOLIA_TEXT50("nLastUpdate", 1) ",\n  "
    FOLIA_TEXT50("nPriority", 1) ",\n  "
    FOLIA_INTEGER("nIcon") ",\n  "
    FOLIA_LONG("nGroupID") ",\n  "
    FOLIA_TEXT50("nColor", 1) ",\n  "
    "nNote TEXT CHECK (nNote IS NULL OR typeof(nNote) = 'text')\n);\n"
    // The list columns live in two covering indexes, away from the pages that hold the
    // bodies: one in group order for a group's list, one in ID order for the whole list and
    // the title search.
    "CREATE INDEX NotesByGroup ON Notes (nGroupID, ID, nNoteTitle, nAddDate, nLastUpdate, "
    "nPriority, nIcon, nColor);\n"
    "CREATE INDEX NotesList ON Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, "
    "nColor, nGroupID);\n";
// clang-format on

const char* const kAdminFields[] = {"vPassword"};
const char* const kGroupFields[] = {"ID", "vGroupName"};
const char* const kNoteFields[] = {"ID",    "nNoteTitle", "nAddDate", "nLastUpdate", "nPriority",
                                   "nIcon", "nGroupID",   "nColor",   "nNote"};
const TableShape kShapes[] = {
    {"admin", kAdminFields, 1}, {"Groups", kGroupFields, 2}, {"Notes", kNoteFields, 9}};

}  // namespace

const char* createStatements() {
    return kCreate;
}

const TableShape* tableShapes(int* count) {
    *count = 3;
    return kShapes;
}

}  // namespace folia::schema
