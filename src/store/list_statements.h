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

// `indexedSearch`: a title search runs through the title index, ?1 being its phrase (see
// titleSearchPhrase); otherwise ?1 is the part itself and every title is read.
std::string listStatement(ListStatement kind, const DocumentListQuery& query, bool backward,
                          bool indexedSearch = false);

// The title index: every live document's title folded as the search folds it, cut into
// pieces of three characters, so that a search costs what its matches cost. The store keeps it
// in step with Notes in the same transaction as each change (the schema's safety settings
// do not let triggers write to it).
inline constexpr const char* kCreateTitleIndex =
    "CREATE VIRTUAL TABLE NotesTitleSearch USING fts5(folded, tokenize = 'trigram "
    "case_sensitive 1')";
inline constexpr const char* kFillTitleIndex =
    "INSERT INTO NotesTitleSearch (rowid, folded) SELECT ID, folia_fold(nNoteTitle) FROM Notes "
    "WHERE nGroupID IS NOT NULL";
inline constexpr const char* kIndexTitle =
    "INSERT INTO NotesTitleSearch (rowid, folded) SELECT ID, folia_fold(nNoteTitle) FROM Notes "
    "WHERE ID = ?1 AND nGroupID IS NOT NULL";
inline constexpr const char* kUnindexTitle = "DELETE FROM NotesTitleSearch WHERE rowid = ?1";
inline constexpr const char* kUnindexGroupTitles =
    "DELETE FROM NotesTitleSearch WHERE rowid IN (SELECT ID FROM Notes WHERE nGroupID = ?1)";

// The statements that create the list's indexes, one per sort column, scope and direction.
// They are partial: documents in the trash are in no list.
const char* const* listIndexStatements(int* count);

}  // namespace folia::sql
