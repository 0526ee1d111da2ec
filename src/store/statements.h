#pragma once

// The statements the store runs (the paged lists are built in list_statements.h), shared with the benchmarks so that they time the very same
// SQL through the plain SQLite API. Every value is a bound parameter.

namespace folia::sql {

inline constexpr const char* kListColumns =
    "ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID";

inline constexpr const char* kSelectGroups = "SELECT ID, vGroupName FROM Groups ORDER BY ID";
inline constexpr const char* kSelectNotesOfGroup =
    "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID "
    "FROM Notes WHERE nGroupID = ?1 ORDER BY ID";
inline constexpr const char* kSelectAllNotes =
    "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID "
    "FROM Notes WHERE nGroupID IS NOT NULL ORDER BY ID";
// The title search and the content search list live documents only: a document in the trash
// keeps its row with no group.
// folia_contains is the store's own case-insensitive substring test (see sql_functions.h).
inline constexpr const char* kSearchNotes =
    "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID "
    "FROM Notes WHERE folia_contains(nNoteTitle, ?1) AND nGroupID IS NOT NULL ORDER BY ID";
// The content search ranks on the index alone: the IDs of the documents holding every word of
// the index's query, best first (see folia_rank in sql_functions.h), then in store order, with
// the place of the first hit in each body. Sorting the IDs alone is cheap; the rows are then
// read one by one as they are handed out (kSelectLiveNote...), the trash left out there. ?2
// limits the ranking to the best rows (-1 for all).
inline constexpr const char* kRankContent =
    "SELECT rowid, folia_first_body_hit(NotesText) FROM NotesText WHERE NotesText MATCH ?1 "
    "ORDER BY folia_rank(NotesText), rowid LIMIT ?2";
// Documents in the trash, which a limited ranking may count among its best.
inline constexpr const char* kCountTrashed = "SELECT count(*) FROM Notes WHERE nGroupID IS NULL";
// One ranked row; a NULL group is the trash, which the search leaves out. No row at all means
// the index names a document that a damaged page hides.
inline constexpr const char* kSelectRankedNote =
    "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID "
    "FROM Notes WHERE ID = ?1";
// The same with the indexed text of the body, packed (NULL when that row is missing).
inline constexpr const char* kSelectRankedNoteWithText =
    "SELECT n.ID, n.nNoteTitle, n.nAddDate, n.nLastUpdate, n.nPriority, n.nIcon, n.nColor, "
    "n.nGroupID, s.body FROM Notes AS n LEFT JOIN NotesTextSource AS s ON s.ID = n.ID "
    "WHERE n.ID = ?1";
inline constexpr const char* kSelectNote =
    "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID "
    "FROM Notes WHERE ID = ?1";
inline constexpr const char* kSelectBody = "SELECT nNote FROM Notes WHERE ID = ?1";
// A document goes only into a group that exists.
inline constexpr const char* kInsertNote =
    "INSERT INTO Notes (nNoteTitle, nGroupID, nPriority, nIcon, nAddDate, nLastUpdate, nColor, "
    "nNote) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 WHERE EXISTS (SELECT 1 FROM Groups WHERE ID = "
    "?2)";
inline constexpr const char* kUpdateNote =
    "UPDATE Notes SET nNoteTitle = ?1, nPriority = ?2, nIcon = ?3, nLastUpdate = ?4, nColor = ?5, "
    "nNote = ?6 WHERE ID = ?7 AND nGroupID IS NOT NULL";
inline constexpr const char* kMoveNote =
    "UPDATE Notes SET nGroupID = ?2 WHERE ID = ?1 AND EXISTS (SELECT 1 FROM Groups WHERE ID = ?2)";
// The full-text index: each document's title and the plain text of its body, under the
// document's ID. Words are compared without letter case or accents. The index keeps only its
// words; NotesTextSource keeps the exact text each document was indexed with (the body's
// packed with qCompress), which taking a document out of the index needs, and which check and
// the excerpts of foliactl read; NotesTextVersion, the version of the extractor that made them.
inline constexpr const char* kCreateNotesText =
    "CREATE VIRTUAL TABLE NotesText USING fts5(title, body, content = '', columnsize = 0, "
    "tokenize = 'unicode61 remove_diacritics 2');\n"
    "CREATE TABLE NotesTextSource (ID INTEGER PRIMARY KEY, title TEXT NOT NULL, "
    "body BLOB NOT NULL);\n"
    "CREATE TABLE NotesTextVersion (version INTEGER NOT NULL);";
inline constexpr const char* kDropNotesText =
    "DROP TABLE IF EXISTS NotesText; DROP TABLE IF EXISTS NotesTextSource; "
    "DROP TABLE IF EXISTS NotesTextVersion;";
// The version of the extractor that gave the kept texts (one row; none in a file indexed before
// the version was kept: the first extractor's).
inline constexpr const char* kSelectNotesTextVersion =
    "SELECT version FROM NotesTextVersion LIMIT 1";
inline constexpr const char* kInsertNotesTextVersion =
    "INSERT INTO NotesTextVersion (version) VALUES (?1)";
inline constexpr const char* kInsertNoteText =
    "INSERT INTO NotesText (rowid, title, body) VALUES (?1, ?2, ?3)";
inline constexpr const char* kInsertNoteTextSource =
    "INSERT INTO NotesTextSource (ID, title, body) VALUES (?1, ?2, ?3)";
inline constexpr const char* kSelectNoteTextSource =
    "SELECT title, body FROM NotesTextSource WHERE ID = ?1";
// Takes an entry out of the index: it must be given the very text the entry was made from.
inline constexpr const char* kDeleteNoteText =
    "INSERT INTO NotesText (NotesText, rowid, title, body) VALUES ('delete', ?1, ?2, ?3)";
inline constexpr const char* kDeleteNoteTextSource = "DELETE FROM NotesTextSource WHERE ID = ?1";

// ---- The trash ----
// A document in the trash keeps its Notes row with nGroupID NULL; its row in Papelera says
// where it came from. Every list and search of live documents above carries the condition
// "nGroupID IS NOT NULL" (a group's list has it through "nGroupID = ?1").
inline constexpr const char* kCreateTrash =
    "CREATE TABLE IF NOT EXISTS Papelera (\n"
    "  nNoteID INTEGER PRIMARY KEY,\n"
    "  nGroupID INTEGER CHECK (nGroupID IS NULL OR typeof(nGroupID) = 'integer'),\n"
    "  vGroupName TEXT CHECK (vGroupName IS NULL OR typeof(vGroupName) = 'text'),\n"
    "  nDeleteDate TEXT CHECK (nDeleteDate IS NULL OR typeof(nDeleteDate) = 'text')\n"
    ");\n";
// Documents without a group before the trash existed: in the trash, origin unknown.
inline constexpr const char* kAdoptGrouplessNotes =
    "INSERT OR IGNORE INTO Papelera (nNoteID, nGroupID, vGroupName, nDeleteDate) "
    "SELECT ID, NULL, NULL, NULL FROM Notes WHERE nGroupID IS NULL";
// Records where a document (?1), or every document of a group (?3), came from; ?2 the stamp.
inline constexpr const char* kRecordTrashedNote =
    "INSERT OR REPLACE INTO Papelera (nNoteID, nGroupID, vGroupName, nDeleteDate) "
    "SELECT n.ID, n.nGroupID, g.vGroupName, ?2 FROM Notes AS n LEFT JOIN Groups AS g "
    "ON g.ID = n.nGroupID WHERE n.ID = ?1 AND n.nGroupID IS NOT NULL";
inline constexpr const char* kRecordTrashedGroup =
    "INSERT OR REPLACE INTO Papelera (nNoteID, nGroupID, vGroupName, nDeleteDate) "
    "SELECT n.ID, n.nGroupID, g.vGroupName, ?2 FROM Notes AS n LEFT JOIN Groups AS g "
    "ON g.ID = n.nGroupID WHERE n.nGroupID = ?1";
inline constexpr const char* kDetachNote = "UPDATE Notes SET nGroupID = NULL WHERE ID = ?1";
inline constexpr const char* kDetachNotesOfGroup =
    "UPDATE Notes SET nGroupID = NULL WHERE nGroupID = ?1";
// What the trash holds: the list columns, then the group each came from (ID, name) and the
// deletion stamp; unknown parts are NULL. The last column is NULL when the document's row in
// Papelera is missing (every document in the trash has one: a damaged page hides it).
inline constexpr const char* kSelectTrash =
    "SELECT n.ID, n.nNoteTitle, n.nAddDate, n.nLastUpdate, n.nPriority, n.nIcon, n.nColor, "
    "n.nGroupID, p.nGroupID, p.vGroupName, p.nDeleteDate, p.nNoteID FROM Notes AS n LEFT JOIN "
    "Papelera AS p "
    "ON p.nNoteID = n.ID WHERE n.nGroupID IS NULL ORDER BY n.ID";
inline constexpr const char* kSelectTrashOrigin =
    "SELECT p.nGroupID, p.vGroupName FROM Notes AS n LEFT JOIN Papelera AS p ON p.nNoteID = n.ID "
    "WHERE n.ID = ?1 AND n.nGroupID IS NULL";
inline constexpr const char* kGroupExists = "SELECT 1 FROM Groups WHERE ID = ?1";
inline constexpr const char* kGroupNamed =
    "SELECT ID FROM Groups WHERE folia_same_name(vGroupName, ?1) ORDER BY ID LIMIT 1";
// A deleted group comes back with its own ID when that is free.
inline constexpr const char* kInsertGroupWithId =
    "INSERT INTO Groups (ID, vGroupName) SELECT ?1, ?2 "
    "WHERE NOT EXISTS (SELECT 1 FROM Groups WHERE ID = ?1)";
inline constexpr const char* kAttachNote =
    "UPDATE Notes SET nGroupID = ?2 WHERE ID = ?1 AND nGroupID IS NULL";
inline constexpr const char* kForgetTrashedNote = "DELETE FROM Papelera WHERE nNoteID = ?1";
inline constexpr const char* kSelectTrashedIds = "SELECT ID FROM Notes WHERE nGroupID IS NULL";
inline constexpr const char* kDeleteTrashedNotes = "DELETE FROM Notes WHERE nGroupID IS NULL";
inline constexpr const char* kDeleteTrashedNote =
    "DELETE FROM Notes WHERE ID = ?1 AND nGroupID IS NULL";
inline constexpr const char* kForgetAllTrashed = "DELETE FROM Papelera";
// What a copy holds: its groups and its live documents.
inline constexpr const char* kCountGroups = "SELECT count(*) FROM Groups";
inline constexpr const char* kCountLiveNotes =
    "SELECT count(*) FROM Notes WHERE nGroupID IS NOT NULL";
// Another group (any but ?2; all for NULL) with the same name by the document rules.
inline constexpr const char* kGroupNameTaken =
    "SELECT 1 FROM Groups WHERE ID IS NOT ?2 AND folia_same_name(vGroupName, ?1) LIMIT 1";
inline constexpr const char* kInsertGroup = "INSERT INTO Groups (vGroupName) VALUES (?1)";
inline constexpr const char* kRenameGroup = "UPDATE Groups SET vGroupName = ?1 WHERE ID = ?2";
inline constexpr const char* kDeleteGroup = "DELETE FROM Groups WHERE ID = ?1";
inline constexpr const char* kSelectPassword = "SELECT vPassword FROM admin ORDER BY rowid LIMIT 1";
inline constexpr const char* kDeletePasswords = "DELETE FROM admin";
inline constexpr const char* kInsertPassword = "INSERT INTO admin (vPassword) VALUES (?1)";

// Connection settings for every handle on one of our files. The rollback journal with
// synchronous FULL keeps a closed file one self-contained file, and a committed write
// survives a crash. Reads are memory-mapped. Every cell read is checked against its page, so
// that a damaged page is an error rather than rows silently missing.
inline constexpr const char* kConnectionPragmas =
    "PRAGMA synchronous = FULL; PRAGMA mmap_size = 1073741824; PRAGMA cache_size = -16384; "
    "PRAGMA trusted_schema = OFF; PRAGMA foreign_keys = OFF; PRAGMA cell_size_check = ON;";
// A reader that passes over the rows once keeps nothing: filling a large cache or mapping the
// file costs a fresh page of memory for every page read, and nothing is read twice.
inline constexpr const char* kSinglePassPragmas =
    "PRAGMA mmap_size = 0; PRAGMA cache_size = -2000;";

}  // namespace folia::sql
