/*
 * Builds the SQL of each paged-list statement from a query's scope, sort column and direction,
 * naming with INDEXED BY the partial index whose order matches, and lists the CREATE statements
 * for those same indexes. The names built here must equal the names those statements create, and
 * every WHERE repeats their nGroupID IS NOT NULL condition.
 */
#include "store/list_statements.h"

#include "store/statements.h"

namespace folia::sql {
namespace {

// Indexed by sortColumn 0 to 3 in the order DocumentListQuery gives its columns; kIndexStems
// follows the same order.
const char* const kSortFields[DocumentListQuery::kSortColumns] = {"nNoteTitle", "nAddDate",
                                                                  "nLastUpdate", "nPriority"};
const char* const kIndexStems[DocumentListQuery::kSortColumns] = {"Title", "Created", "Modified",
                                                                  "Priority"};

// A list in one order uses one index; reading it backwards scans the same index backwards.
// The ties of a descending list keep increasing IDs: their index holds IDs downwards.
std::string indexName(const DocumentListQuery& q) {
    // For example a group list by title, descending, gets NotesGroupByTitleDesc; callers pass a
    // sortColumn already checked to be 0 to 3.
    std::string name = q.scope == DocumentListQuery::Scope::Group ? "NotesGroupBy" : "NotesBy";
    name += kIndexStems[q.sortColumn];
    if (q.descending) name += "Desc";
    return name;
}

std::string scopeCondition(const DocumentListQuery& q, bool indexedSearch) {
    switch (q.scope) {
        case DocumentListQuery::Scope::Group:
            return "nGroupID = ?1";
        case DocumentListQuery::Scope::TitleSearch:
            // Through the title index a search costs what its matches cost; without it
            // folia_contains runs on every live title.
            if (indexedSearch)
                return "nGroupID IS NOT NULL AND ID IN (SELECT rowid FROM NotesTitleSearch WHERE "
                       "NotesTitleSearch MATCH ?1)";
            return "nGroupID IS NOT NULL AND folia_contains(nNoteTitle, ?1)";
        case DocumentListQuery::Scope::AllGroups:
            break;
    }
    return "nGroupID IS NOT NULL";
}

const char* direction(bool up) {
    return up ? " ASC" : " DESC";
}

}  // namespace

std::string listStatement(ListStatement kind, const DocumentListQuery& q, bool backward,
                          bool indexedSearch) {
    // Any other column, -1 included, falls back to store order by ID.
    const bool sorted = q.sortColumn >= 0 && q.sortColumn < DocumentListQuery::kSortColumns;
    indexedSearch = indexedSearch && q.scope == DocumentListQuery::Scope::TitleSearch;
    const std::string where = " WHERE " + scopeCondition(q, indexedSearch);
    if (kind == ListStatement::Count) {
        // The title index holds the live documents only.
        if (indexedSearch)
            return "SELECT count(*) FROM NotesTitleSearch WHERE NotesTitleSearch MATCH ?1";
        // Every document minus those in the trash: the engine counts a whole table without
        // reading its rows.
        if (q.scope == DocumentListQuery::Scope::AllGroups)
            return "SELECT (SELECT count(*) FROM Notes) - "
                   "(SELECT count(*) FROM Notes WHERE nGroupID IS NULL)";
        return "SELECT count(*) FROM Notes" + where;
    }
    const std::string select = std::string("SELECT ") + kListColumns + " FROM Notes";
    const bool forward = !backward;
    // IDs are unique, so store order has no ties: PageTies and PageBeyond both read the rows whose
    // ID lies past the anchor.
    if (!sorted) {
        switch (kind) {
            case ListStatement::Page:
                return select + where + " ORDER BY ID" + direction(forward) + " LIMIT ?4 OFFSET ?5";
            case ListStatement::PageTies:
            case ListStatement::PageBeyond:
                return select + where + (forward ? " AND ID > ?3" : " AND ID < ?3") +
                       " ORDER BY ID" + direction(forward) + " LIMIT ?4";
            case ListStatement::CountBefore:
                // The reading direction does not matter here: the rows before the anchor in store
                // order are those with smaller IDs.
                return "SELECT count(*) FROM Notes" + where + " AND ID < ?3";
            case ListStatement::Count:
                break;
        }
        return {};
    }
    // Comparing through the list's collation lets the engine match the key to the indexes, which
    // sort the column with folia_list.
    const std::string key = std::string(kSortFields[q.sortColumn]) + " COLLATE " + kListCollation;
    // With INDEXED BY, preparing fails rather than picking another plan if the named index is
    // missing or cannot serve the query.
    const std::string from = select + " INDEXED BY " + indexName(q);
    // Reading forward, the texts go up in an ascending list; the IDs of ties always go up.
    const bool keysUp = forward != q.descending;
    const std::string order =
        " ORDER BY " + key + direction(keysUp) + ", ID" + direction(forward);
    switch (kind) {
        case ListStatement::Page:
            return from + where + order + " LIMIT ?4 OFFSET ?5";
        case ListStatement::PageTies:
            // Ties share the anchor's text, so only the ID decides which lie past it; reading
            // forward means higher IDs in every list.
            return from + where + " AND " + key + " = ?2 AND ID" + (forward ? " > ?3" : " < ?3") +
                   " ORDER BY ID" + direction(forward) + " LIMIT ?4";
        case ListStatement::PageBeyond:
            return from + where + " AND " + key + (keysUp ? " > ?2" : " < ?2") + order +
                   " LIMIT ?4";
        case ListStatement::CountBefore:
            // Rows before the anchor are the ties with a smaller ID plus the rows whose text comes
            // earlier in list order, which in a descending list means a greater text.
            return "SELECT (SELECT count(*) FROM Notes INDEXED BY " + indexName(q) + where +
                   " AND " + key + " = ?2 AND ID < ?3) + (SELECT count(*) FROM Notes INDEXED BY " +
                   indexName(q) + where + " AND " + key + (q.descending ? " > ?2" : " < ?2") + ")";
        case ListStatement::Count:
            break;
    }
    return {};
}

const char* const* listIndexStatements(int* count) {
    // clang-format off
#define FOLIA_LIST_INDEXES(stem, field)                                                        \
    "CREATE INDEX NotesBy" stem " ON Notes (" field " COLLATE folia_list, ID) "               \
    "WHERE nGroupID IS NOT NULL",                                                              \
    "CREATE INDEX NotesBy" stem "Desc ON Notes (" field " COLLATE folia_list, ID DESC) "      \
    "WHERE nGroupID IS NOT NULL",                                                              \
    "CREATE INDEX NotesGroupBy" stem " ON Notes (nGroupID, " field " COLLATE folia_list, ID) " \
    "WHERE nGroupID IS NOT NULL",                                                              \
    "CREATE INDEX NotesGroupBy" stem "Desc ON Notes (nGroupID, " field                         \
    " COLLATE folia_list, ID DESC) WHERE nGroupID IS NOT NULL"
    // Static, so the pointer returned stays valid after the call; the macro spreads each column
    // into four statements, 17 in all with the count index.
    static const char* const statements[] = {
        // The smallest index of Notes: counting every document walks it rather than the wide
        // list indexes, and touches a few megabytes for a million documents.
        "CREATE INDEX NotesCountByGroup ON Notes (nGroupID)",
        FOLIA_LIST_INDEXES("Title", "nNoteTitle"),
        FOLIA_LIST_INDEXES("Created", "nAddDate"),
        FOLIA_LIST_INDEXES("Modified", "nLastUpdate"),
        FOLIA_LIST_INDEXES("Priority", "nPriority"),
    };
#undef FOLIA_LIST_INDEXES
    // clang-format on
    *count = int(sizeof statements / sizeof statements[0]);
    return statements;
}

}  // namespace folia::sql
