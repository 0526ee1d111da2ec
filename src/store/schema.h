#pragma once

#include <QString>

namespace folia::schema {

// The statements that build a new file's tables, in creation order. The field rules live in
// the schema itself, so a file stays valid whoever writes it: Text 50 is text of at most 50
// characters (no NUL), fields that refuse the empty text accept a missing value, Integer is
// 16-bit and Long 32-bit, IDs are numbered by the engine and never reused.
const char* createStatements();

// Table and field names in the order a file of ours must have them.
struct TableShape {
    const char* table;
    const char* const* fields;
    int fieldCount;
};
const TableShape* tableShapes(int* count);

}  // namespace folia::schema
