// Searching inside documents: what the user typed as a query, the words of a text as the
// full-text index sees them, and where a query matches a text.
//
// The index keeps each document's title and the plain text of its body (as the extractor the
// store is given reads it, see body_text.h). Words are runs of letters and digits; letter
// case and accents do not count ("informacion" is "Información"). Every word typed finds the
// words that start with it, words in double quotes find that phrase, and a document must hold
// every word or phrase typed. Nothing typed is ever read as query syntax.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/body_text.h"
#include "store/sqlite_db.h"
#include "store/store_result.h"

namespace folia::fulltext {

// One word or phrase of a query, its words folded (see foldedWord).
struct QueryTerm {
    QStringList words;
    bool prefix = true;  // the last word also finds longer words starting with it
    bool operator==(const QueryTerm&) const = default;
};

// What the user typed, as terms. Text between a pair of double quotes is one phrase; a quote
// without its pair is a blank. Elsewhere each run of characters without blanks is one term,
// its words (separated by whatever is neither letter nor digit) kept in order. A term typed
// twice counts once.
QList<QueryTerm> parseQuery(const QString& typed);

// The index's own query for the terms: each term quoted, so that no word is ever an operator.
// Empty for no terms (there is nothing to search then).
QString matchExpression(const QList<QueryTerm>& terms);

// A word as the index compares it: without accents, in lower case.
QString foldedWord(QStringView word);

struct TextMatch {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextMatch&) const = default;
};

// Every place in `text` where one of the terms matches, in text order, never overlapping.
QList<TextMatch> findMatches(QStringView text, const QList<QueryTerm>& terms);
// The first of them alone (none when nothing matches), reading the text only that far.
QList<TextMatch> firstMatch(QStringView text, const QList<QueryTerm>& terms);

// A short one-line piece of `text` around its first match (its start when nothing matches),
// cut at word boundaries, "…" marking a cut.
QString excerpt(QStringView text, const QList<QueryTerm>& terms, int width = 80);
// The same around the match that starts at the text's `wordIndex`-th word (counted from 0, as
// the index counts them: what the content search hands out as the first hit in a body),
// without looking for it word by word; the text's first match when it is not there.
QString excerptAtWord(QStringView text, int wordIndex, const QList<QueryTerm>& terms,
                      int width = 80);
// The same around the first of `matches` (found in `text` by findMatches or firstMatch).
QString excerptAt(QStringView text, const QList<TextMatch>& matches, int width = 80);

// The text the index keeps for a stored body, as `extractor` gives it: the empty body is the
// empty text; without an extractor any other body fails.
StoreResult<QString> indexedBodyText(const BodyTextExtractor* extractor, const QString& storedBody);

// The form in which the file keeps an indexed text beside the index (compressed UTF-8), and
// back to UTF-8; nullopt for a damaged one.
QByteArray packedText(const QString& text);
std::optional<QByteArray> unpackedTextUtf8(const void* packed, qsizetype size);

// ---- The index in the file (for the store) ---------------------------------------------------

// Progress of long work on a file: `done` of `total` steps.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Adds the index to a file without one and fills it with every document, reporting progress;
// the file then keeps the extractor's version. Runs inside the caller's transaction.
StoreResult<void> addFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor,
                                   const Progress& progress);
// Drops the index and builds it again from the documents (inside the caller's transaction).
StoreResult<void> rebuildFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor,
                                       const Progress& progress);
// The version of the extractor the file's index was made with (kFirstBodyTextVersion when the
// file does not say); nullopt when it cannot be read.
std::optional<int> indexedTextVersion(db::Connection& c);
// Whether the index holds exactly the documents' titles and body texts; the reason when not.
// The kept body texts are held against the extractor's only when the index was made with the
// extractor's version: an index made by another version is out of date, not damaged.
StoreResult<void> verifyFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor);

}  // namespace folia::fulltext
