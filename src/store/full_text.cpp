#include "store/full_text.h"

#include <memory>

#include "store/engine_error.h"
#include "store/statements.h"

namespace folia::fulltext {
namespace {

// The index's own words are runs of letters and digits (accents and other marks belong to
// the letter before them); everything else separates them.
bool isWordChar(char32_t c) {
    // Most text is ASCII: its letters and digits, and nothing else of it, are word characters.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Other_PrivateUse:
            return true;
        default:
            return false;
    }
}

struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
    QString folded;
};

// The character at `i` (a surrogate pair as one) and its length in UTF-16 units.
char32_t codePointAt(QStringView text, qsizetype i, int* units) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

// The words of a text one by one, folded only as they are reached.
class WordReader {
public:
    explicit WordReader(QStringView text) : text_(text) {}
    bool next(Word* word) {
        int units = 1;
        while (i_ < text_.size() && !isWordChar(codePointAt(text_, i_, &units))) i_ += units;
        if (i_ >= text_.size()) return false;
        const qsizetype start = i_;
        while (i_ < text_.size() && isWordChar(codePointAt(text_, i_, &units))) i_ += units;
        *word = {start, i_ - start, foldedWord(text_.mid(start, i_ - start))};
        return true;
    }

private:
    QStringView text_;
    qsizetype i_ = 0;
};

QList<Word> wordsOf(QStringView text) {
    QList<Word> words;
    WordReader reader(text);
    Word w;
    while (reader.next(&w)) words.append(std::move(w));
    return words;
}

QStringList foldedWordsOf(QStringView text) {
    QStringList out;
    for (const Word& w : wordsOf(text))
        if (!w.folded.isEmpty()) out << w.folded;
    return out;
}

// ---- SQL ------------------------------------------------------------------------------------

const QString kIndexDiffers =
    QStringLiteral("El índice de búsqueda no coincide con los documentos.");

StoreResult<void> fill(db::Connection& c, const BodyTextExtractor* extractor,
                       const Progress& progress) {
    qint64 total = 0;
    if (db::Status s = c.queryInt("SELECT count(*) FROM Notes", &total); !s)
        return engineError(s);
    db::Statement read = c.prepare("SELECT ID, nNoteTitle, nNote FROM Notes ORDER BY ID");
    db::Statement insert = c.prepare(sql::kInsertNoteText);
    db::Statement keep = c.prepare(sql::kInsertNoteTextSource);
    for (const db::Statement* s : {&read, &insert, &keep})
        if (!s->ok()) return engineError(s->status());
    if (progress) progress(0, total);
    qint64 done = 0;
    while (read.next()) {
        StoreResult<QString> text = indexedBodyText(extractor, read.text(2));
        if (!text) return text.failure();
        const qint64 id = read.int64(0);
        const QString title = read.text(1);
        insert.reset();
        insert.bindInt(1, id).bindText(2, title).bindText(3, *text);
        if (db::Status s = insert.run(); !s) return engineError(s);
        keep.reset();
        keep.bindInt(1, id).bindText(2, title).bindBlob(3, packedText(*text));
        if (db::Status s = keep.run(); !s) return engineError(s);
        ++done;
        if (progress && (done % 256 == 0 || done == total)) progress(done, total);
    }
    if (!read.ok()) return engineError(read.status());
    db::Statement version = c.prepare(sql::kInsertNotesTextVersion);
    version.bindInt(1, extractor ? extractor->version() : kFirstBodyTextVersion);
    if (db::Status s = version.run(); !s) return engineError(s);
    return {};
}

// Whether a query yields a row (false also when it fails: *failure then says why).
bool yieldsRow(db::Connection& c, const char* sqlText, db::Status* failure) {
    db::Statement s = c.prepare(sqlText);
    const bool row = s.next();
    if (!s.ok()) *failure = s.status();
    return row;
}

// The index's words against the kept texts: an index made afresh from those texts must hold
// the same words, as often, in the same documents and columns.
StoreResult<void> compareWordsWithKeptTexts(db::Connection& c) {
    auto dropTemp = [&c] {
        (void)c.exec(
            "DROP TABLE IF EXISTS temp.NotesTextWords; DROP TABLE IF EXISTS "
            "temp.NotesTextExpectedWords; DROP TABLE IF EXISTS temp.NotesTextExpected;");
    };
    dropTemp();
    auto failed = [&](const db::Status& s) -> StoreResult<void> {
        StoreError error = engineError(s);
        dropTemp();
        return error;
    };
    if (db::Status s = c.exec(
            "CREATE VIRTUAL TABLE temp.NotesTextExpected USING fts5(title, body, content = '', "
            "columnsize = 0, "
            "tokenize = 'unicode61 remove_diacritics 2'); "
            "CREATE VIRTUAL TABLE temp.NotesTextWords USING fts5vocab(main, NotesText, col); "
            "CREATE VIRTUAL TABLE temp.NotesTextExpectedWords USING "
            "fts5vocab(temp, NotesTextExpected, col);");
        !s)
        return failed(s);
    {
        db::Statement read = c.prepare("SELECT ID, title, body FROM NotesTextSource");
        db::Statement insert = c.prepare(
            "INSERT INTO temp.NotesTextExpected (rowid, title, body) VALUES (?1, ?2, ?3)");
        if (!insert.ok()) return failed(insert.status());
        while (read.next()) {
            const QByteArrayView packed = read.blob(2);
            const QByteArray text =
                unpackedTextUtf8(packed.data(), packed.size()).value_or(QByteArray());
            insert.reset();
            insert.bindInt(1, read.int64(0)).bindValue(2, read.value(1)).bindUtf8(3, text);
            if (db::Status s = insert.run(); !s) return failed(s);
        }
        if (!read.ok()) return failed(read.status());
    }
    db::Status failedQuery;
    const bool differ =
        yieldsRow(c,
                  "SELECT 1 FROM (SELECT term, col, doc, cnt FROM temp.NotesTextWords EXCEPT "
                  "SELECT term, col, doc, cnt FROM temp.NotesTextExpectedWords) LIMIT 1",
                  &failedQuery) ||
        yieldsRow(c,
                  "SELECT 1 FROM (SELECT term, col, doc, cnt FROM temp.NotesTextExpectedWords "
                  "EXCEPT SELECT term, col, doc, cnt FROM temp.NotesTextWords) LIMIT 1",
                  &failedQuery);
    StoreResult<void> result;
    if (!failedQuery)
        result = engineError(failedQuery);
    else if (differ)
        result = StoreError{StoreErrorKind::Damaged, kIndexDiffers};
    dropTemp();
    return result;
}

}  // namespace

QByteArray packedText(const QString& text) {
    return qCompress(text.toUtf8());
}

std::optional<QByteArray> unpackedTextUtf8(const void* packed, qsizetype size) {
    // Four bytes of length (big-endian), then the zlib stream; the empty text has no stream.
    const auto* bytes = static_cast<const uchar*>(packed);
    if (!bytes || size < 4) return std::nullopt;
    const quint32 length = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                           quint32(bytes[2]) << 8 | quint32(bytes[3]);
    if (length == 0) return size == 4 ? std::optional(QByteArray()) : std::nullopt;
    // zlib packs at most 1032 bytes into one: a larger length is damage, and is not allocated.
    if (size == 4 || qint64(length) > qint64(size - 4) * 1032 + 64) return std::nullopt;
    QByteArray text = qUncompress(bytes, size);
    if (text.size() != qsizetype(length)) return std::nullopt;
    return text;
}

QString foldedWord(QStringView word) {
    // Most words are plain ASCII: nothing to take apart.
    bool ascii = true;
    for (const QChar c : word) ascii = ascii && c.unicode() < 0x80;
    if (ascii) return word.toString().toLower();
    const QString decomposed = word.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toLower();
}

QList<QueryTerm> parseQuery(const QString& typed) {
    QList<QueryTerm> terms;
    auto add = [&](QueryTerm term) {
        if (!term.words.isEmpty() && !terms.contains(term)) terms.append(std::move(term));
    };
    // Outside quotes each run without blanks is one term: "O'Neil" or "a-b" keep their words
    // together, as the index keeps them.
    auto addWords = [&](QStringView part) {
        qsizetype i = 0;
        while (i < part.size()) {
            while (i < part.size() && part[i].isSpace()) ++i;
            const qsizetype start = i;
            while (i < part.size() && !part[i].isSpace()) ++i;
            add({foldedWordsOf(part.mid(start, i - start)), true});
        }
    };
    qsizetype i = 0;
    while (i < typed.size()) {
        const qsizetype open = typed.indexOf(u'"', i);
        const qsizetype close = open < 0 ? -1 : typed.indexOf(u'"', open + 1);
        if (close < 0) {  // no pair left: the rest is plain words
            addWords(QStringView(typed).mid(i));
            break;
        }
        addWords(QStringView(typed).mid(i, open - i));
        add({foldedWordsOf(QStringView(typed).mid(open + 1, close - open - 1)), false});
        i = close + 1;
    }
    return terms;
}

QString matchExpression(const QList<QueryTerm>& terms) {
    QStringList parts;
    for (const QueryTerm& t : terms) {
        // The words hold only letters and digits, yet a quote is doubled all the same: the
        // quoted text can never end early.
        QString quoted = t.words.join(u' ');
        quoted.replace(u'"', QLatin1String("\"\""));
        parts << u'"' + quoted + u'"' + (t.prefix ? QStringLiteral(" *") : QString());
    }
    return parts.join(u' ');
}

namespace {

// The matches in text order, at most `limit` of them (-1: all). The text's words are read only
// as far as the last match needs.
QList<TextMatch> matchesIn(QStringView text, const QList<QueryTerm>& terms, qsizetype limit) {
    QList<TextMatch> out;
    if (terms.isEmpty() || limit == 0) return out;
    qsizetype longest = 0;
    for (const QueryTerm& t : terms) longest = std::max(longest, t.words.size());
    WordReader reader(text);
    QList<Word> words;
    bool more = true;
    qsizetype covered = 0;  // text before this is already part of a match
    for (qsizetype w = 0;; ++w) {
        // The words a term starting here can take.
        while (more && words.size() < w + longest) {
            Word next;
            more = reader.next(&next);
            if (more) words.append(std::move(next));
        }
        if (w >= words.size()) break;
        qsizetype best = 0;  // words taken by the longest term matching here
        for (const QueryTerm& t : terms) {
            const qsizetype n = t.words.size();
            if (n == 0 || w + n > words.size()) continue;
            bool ok = true;
            for (qsizetype k = 0; k < n && ok; ++k) {
                const QString& have = words[w + k].folded;
                const QString& want = t.words[k];
                ok = (k == n - 1 && t.prefix) ? have.startsWith(want) : have == want;
            }
            if (ok) best = std::max(best, n);
        }
        if (best == 0 || words[w].start < covered) continue;
        const Word& last = words[w + best - 1];
        out.append({words[w].start, last.start + last.length - words[w].start});
        covered = last.start + last.length;
        if (limit > 0 && out.size() >= limit) break;
    }
    return out;
}

}  // namespace

QList<TextMatch> findMatches(QStringView text, const QList<QueryTerm>& terms) {
    return matchesIn(text, terms, -1);
}

QList<TextMatch> firstMatch(QStringView text, const QList<QueryTerm>& terms) {
    return matchesIn(text, terms, 1);
}

QString excerptAtWord(QStringView text, int wordIndex, const QList<QueryTerm>& terms, int width) {
    if (wordIndex >= 0) {
        // Counting words needs no folding: only the word said to be a hit is folded, to make
        // sure it is one.
        qsizetype i = 0;
        int units = 1;
        for (int word = 0; i < text.size(); ++word) {
            while (i < text.size() && !isWordChar(codePointAt(text, i, &units))) i += units;
            if (word == wordIndex || i >= text.size()) break;
            while (i < text.size() && isWordChar(codePointAt(text, i, &units))) i += units;
        }
        if (i < text.size()) {
            const QList<TextMatch> found = matchesIn(text.mid(i), terms, 1);
            if (!found.isEmpty() && found.first().start == 0)
                return excerptAt(text, {{i, found.first().length}}, width);
        }
    }
    return excerptAt(text, firstMatch(text, terms), width);
}

QString excerpt(QStringView text, const QList<QueryTerm>& terms, int width) {
    return excerptAt(text, firstMatch(text, terms), width);
}

QString excerptAt(QStringView text, const QList<TextMatch>& matches, int width) {
    qsizetype start = 0;
    if (!matches.isEmpty()) {
        // A little of what leads up to the match, the rest after it.
        start = std::max<qsizetype>(0, matches.first().start - width / 3);
        if (start > 0) {
            while (start < matches.first().start && !text[start - 1].isSpace()) ++start;
        }
    }
    qsizetype end = std::min<qsizetype>(text.size(), start + width);
    if (end < text.size()) {
        qsizetype cut = end;
        while (cut > start && !text[cut].isSpace()) --cut;
        if (cut > start && (matches.isEmpty() || cut > matches.first().start)) end = cut;
    }
    QString piece = text.mid(start, end - start).toString().simplified();
    if (start > 0) piece.prepend(u'…');
    if (end < text.size()) piece.append(u'…');
    return piece;
}

StoreResult<QString> indexedBodyText(const BodyTextExtractor* extractor,
                                     const QString& storedBody) {
    if (storedBody.isEmpty()) return QString();
    if (!extractor)
        return StoreError{StoreErrorKind::Failed,
                          QStringLiteral("No se puede leer el texto de los documentos.")};
    return extractor->text(storedBody);
}

StoreResult<void> addFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor,
                                   const Progress& progress) {
    if (db::Status s = c.exec(sql::kCreateNotesText); !s) return engineError(s);
    return fill(c, extractor, progress);
}

StoreResult<void> rebuildFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor,
                                       const Progress& progress) {
    if (db::Status s = c.exec(sql::kDropNotesText); !s) return engineError(s);
    return addFullTextIndex(c, extractor, progress);
}

std::optional<int> indexedTextVersion(db::Connection& c) {
    db::Status failed;
    if (!yieldsRow(c,
                   "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = "
                   "'NotesTextVersion'",
                   &failed))
        return failed ? std::optional<int>(kFirstBodyTextVersion) : std::optional<int>();
    db::Statement s = c.prepare(sql::kSelectNotesTextVersion);
    if (s.next()) return s.integer(0);
    if (!s.ok()) return std::nullopt;
    return kFirstBodyTextVersion;
}

StoreResult<void> verifyFullTextIndex(db::Connection& c, const BodyTextExtractor* extractor) {
    for (const char* table : {"NotesText", "NotesTextSource"}) {
        db::Statement exists =
            c.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        if (!exists.ok()) return engineError(exists.status());
        exists.bindUtf8(1, table);
        if (!exists.next())
            return StoreError{StoreErrorKind::Damaged,
                              QStringLiteral("Falta el índice de búsqueda.")};
    }
    // The index's own structure (its check is a write to the table: a file opened only to
    // look skips it, the words compared below still show a damaged index)...
    if (!c.isReadOnly() && !c.exec("INSERT INTO NotesText (NotesText) VALUES ('integrity-check')"))
        return StoreError{StoreErrorKind::Damaged, kIndexDiffers};
    // ...the kept texts against the documents...
    db::Status failed;
    const bool strayText = yieldsRow(
        c, "SELECT 1 FROM NotesTextSource WHERE ID NOT IN (SELECT ID FROM Notes) LIMIT 1",
        &failed);
    if (!failed) return engineError(failed);
    if (strayText) return StoreError{StoreErrorKind::Damaged, kIndexDiffers};
    const std::optional<int> version = indexedTextVersion(c);
    if (!version) return engineError(c.lastError());
    // Without an extractor the bodies cannot be read at all: that is said, not skipped.
    const bool sameExtractor = !extractor || extractor->version() == *version;
    {
        db::Statement pairs = c.prepare(
            "SELECT n.nNoteTitle, n.nNote, s.ID IS NULL, s.title, s.body "
            "FROM Notes AS n LEFT JOIN NotesTextSource AS s ON s.ID = n.ID "
            "ORDER BY n.ID");
        while (pairs.next()) {
            if (pairs.integer(2) != 0 || pairs.text(0) != pairs.text(3))
                return StoreError{StoreErrorKind::Damaged, kIndexDiffers};
            const QByteArrayView packed = pairs.blob(4);
            const std::optional<QByteArray> kept = unpackedTextUtf8(packed.data(), packed.size());
            if (!kept) return StoreError{StoreErrorKind::Damaged, kIndexDiffers};
            // Texts made by another version of the extractor are read again at the next open
            // for writing: they are not compared with what this one makes.
            if (!sameExtractor) continue;
            StoreResult<QString> text = indexedBodyText(extractor, pairs.text(1));
            if (!text) return text.failure();
            if (text->toUtf8() != *kept) return StoreError{StoreErrorKind::Damaged, kIndexDiffers};
        }
        if (!pairs.ok()) return engineError(pairs.status());
    }
    // ...and the index's words against those texts (the index keeps no list of its entries:
    // an entry is its words).
    return compareWordsWithKeptTexts(c);
}

}  // namespace folia::fulltext
