#pragma once

#include <string>

#include "store/list_query.h"

// The SQL of the paged document lists, built from fixed pieces (never from user text): every
// value is a bound parameter. ?1 is the scope's value (the group's ID or the searched
// title part), ?2 the anchor's sort text, ?3 the anchor's ID, ?4 the page's length and ?5 the
// rows passed over. Every list of live documents excludes the trash (nGroupID NULL).
namespace folia::sql {

inline constexpr const char* kListCollation = "folia_list";

enum class ListStatement {
    Count,        // the list's length
    Page,         // the first rows from one end, after ?5 skipped
    PageTies,     // rows with the anchor's sort text, past the anchor
    PageBeyond,   // rows whose sort text comes after the anchor's, in reading order
    CountBefore,  // rows before the anchor in the list order: ties, then lower texts
};

std::string listStatement(ListStatement kind, const DocumentListQuery& query, bool backward);

// The statements that create the list's indexes, one per sort column, scope and direction.
// They are partial: documents in the trash are in no list.
const char* const* listIndexStatements(int* count);

}  // namespace folia::sql
