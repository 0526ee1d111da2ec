#include "store/sql_functions.h"

#include <sqlite3.h>

#include <QChar>
#include <QList>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "store/document_rules.h"
#include "store/list_order.h"

namespace folia {
namespace {

// The searched-for part, prepared once per statement (SQLite keeps it as auxiliary data of
// the bound parameter).
struct Needle {
    bool ascii = true;
    std::string asciiLower;  // when ascii: the part in lower case
    std::u32string folded;   // the part composed (NFC) and case-folded
};

inline unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}

bool isAscii(const unsigned char* s, int n) {
    unsigned char acc = 0;
    for (int i = 0; i < n; ++i) acc |= s[i];
    return acc < 0x80;
}

bool asciiContains(const unsigned char* h, int n, const std::string& needle) {
    const int m = static_cast<int>(needle.size());
    const auto first = static_cast<unsigned char>(needle[0]);
    for (int i = 0; i + m <= n; ++i) {
        if (lowerAscii(h[i]) != first) continue;
        int j = 1;
        while (j < m && lowerAscii(h[i + j]) == static_cast<unsigned char>(needle[j])) ++j;
        if (j == m) return true;
    }
    return false;
}

// Whether an ASCII part can be looked for in the UTF-8 bytes directly. Other letters never
// equal ASCII ones once folded, except KELVIN SIGN and LONG S (folding to "k" and "s"); and
// combining marks (lead bytes 0xCC, 0xCD) must first be composed with their letter.
bool bytewiseSafe(const unsigned char* h, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned char c = h[i];
        if (c < 0x80) continue;
        if (c == 0xCC || c == 0xCD) return false;
        if (c == 0xC5 && i + 1 < n && h[i + 1] == 0xBF) return false;
        if (c == 0xE2 && i + 2 < n && h[i + 1] == 0x84 && h[i + 2] == 0xAA) return false;
    }
    return true;
}

bool isCombiningMark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F);
}

// UTF-8 to case-folded code points in a reused buffer; malformed bytes become U+FFFD.
// Reports whether a combining mark was seen (the text then needs composing first).
bool decodeFolded(const unsigned char* s, int n, std::u32string& out) {
    out.clear();
    bool marks = false;
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
            if (cp < 0x80) cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += len;
        marks = marks || isCombiningMark(cp);
        out.push_back(cp < 0x80 ? lowerAscii(static_cast<unsigned char>(cp))
                                : QChar::toCaseFolded(cp));
    }
    return marks;
}

void foldString(const QString& text, std::u32string& out) {
    out.clear();
    for (const char32_t cp : text.toUcs4()) out.push_back(QChar::toCaseFolded(cp));
}

std::unique_ptr<Needle> makeNeedle(sqlite3_value* arg) {
    const auto* bytes = sqlite3_value_text(arg);
    const int n = sqlite3_value_bytes(arg);
    auto needle = std::make_unique<Needle>();
    const QString composed = QString::fromUtf8(reinterpret_cast<const char*>(bytes), n)
                                 .normalized(QString::NormalizationForm_C);
    foldString(composed, needle->folded);
    needle->ascii = isAscii(bytes, n);
    if (needle->ascii) {
        needle->asciiLower.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) needle->asciiLower.push_back(char(lowerAscii(bytes[i])));
    }
    return needle;
}

void destroyNeedle(void* p) {
    delete static_cast<Needle*>(p);
}

void containsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (sqlite3_value_bytes(argv[1]) == 0) {  // the empty part is in every title
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    auto* needle = static_cast<const Needle*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<Needle> uncached;
    if (!needle) {
        sqlite3_set_auxdata(ctx, 1, makeNeedle(argv[1]).release(), destroyNeedle);
        // SQLite frees it at once when it cannot keep it (a part that is not a constant).
        needle = static_cast<const Needle*>(sqlite3_get_auxdata(ctx, 1));
        if (!needle) {
            uncached = makeNeedle(argv[1]);
            needle = uncached.get();
        }
    }
    const auto* hay = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (!hay) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (needle->ascii && bytewiseSafe(hay, n)) {
        sqlite3_result_int(ctx, asciiContains(hay, n, needle->asciiLower) ? 1 : 0);
        return;
    }
    thread_local std::u32string folded;
    if (decodeFolded(hay, n, folded)) {
        const QString composed = QString::fromUtf8(reinterpret_cast<const char*>(hay), n)
                                     .normalized(QString::NormalizationForm_C);
        foldString(composed, folded);
    }
    const bool found =
        std::u32string_view(folded).find(needle->folded) != std::u32string_view::npos;
    sqlite3_result_int(ctx, found ? 1 : 0);
}

// A title as the title index holds it: folded exactly as folia_contains folds the text it
// searches, so that a substring of the index is a match of the search.
std::u32string foldTitle(const unsigned char* s, int n) {
    std::u32string folded;
    if (decodeFolded(s, n, folded)) {
        const QString composed = QString::fromUtf8(reinterpret_cast<const char*>(s), n)
                                     .normalized(QString::NormalizationForm_C);
        foldString(composed, folded);
    }
    return folded;
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const std::u32string folded = foldTitle(text, sqlite3_value_bytes(argv[0]));
    const QByteArray utf8 = QString::fromUcs4(folded.data(), qsizetype(folded.size())).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString textArgument(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

void sameNameFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx,
                       rules::sameGroupName(textArgument(argv[0]), textArgument(argv[1])) ? 1 : 0);
}

// folia_rank(NotesText): how well a document matches, lower first: each hit in the title
// counts ten, one in the body one. Unlike bm25 it needs no document lengths, which cost a
// lookup per row: a word found in most of 100,000 documents is ranked several times faster.
void rankFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int,
                  sqlite3_value**) {
    int hits = 0;
    if (api->xInstCount(fts, &hits) != SQLITE_OK) {
        sqlite3_result_error(ctx, "folia_rank: no hits", -1);
        return;
    }
    double score = 0;
    for (int i = 0; i < hits; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if (api->xInst(fts, i, &phrase, &column, &offset) != SQLITE_OK) break;
        score += column == 0 ? 10.0 : 1.0;
    }
    sqlite3_result_double(ctx, -score);
}

// folia_first_body_hit(NotesText): the place of the first hit in the body, counted in the
// index's words from the body's start; -1 when every hit is in the title. The excerpt of a
// row then starts there, without looking for it word by word.
void firstBodyHitFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int,
                          sqlite3_value**) {
    int hits = 0;
    if (api->xInstCount(fts, &hits) != SQLITE_OK) {
        sqlite3_result_error(ctx, "folia_first_body_hit: no hits", -1);
        return;
    }
    int first = -1;
    for (int i = 0; i < hits; ++i) {
        int phrase = 0, column = 0, offset = 0;
        if (api->xInst(fts, i, &phrase, &column, &offset) != SQLITE_OK) break;
        if (column == 1 && (first < 0 || offset < first)) first = offset;
    }
    sqlite3_result_int(ctx, first);
}

// The full-text engine's own interface on this connection (null without the engine).
fts5_api* fullTextApi(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) != SQLITE_OK) return nullptr;
    sqlite3_bind_pointer(s, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(s);
    sqlite3_finalize(s);
    return api;
}

int listCollation(void*, int aLength, const void* a, int bLength, const void* b) {
    return compareListText(static_cast<const char*>(a), aLength, static_cast<const char*>(b),
                           bLength);
}

}  // namespace

QString titleSearchPhrase(const QString& part) {
    // A title never holds NUL; the index's query text cannot carry it either.
    if (part.contains(QChar(0))) return {};
    std::u32string folded;
    foldString(part.normalized(QString::NormalizationForm_C), folded);
    if (folded.size() < 3) return {};
    QString phrase = QString::fromUcs4(folded.data(), qsizetype(folded.size()));
    phrase.replace(u'"', QStringLiteral("\"\""));
    return u'"' + phrase + u'"';
}

int registerStoreFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "folia_contains", 2, flags, nullptr, containsFunction,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "folia_same_name", 2, flags, nullptr, sameNameFunction,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        fts5_api* fts = fullTextApi(db);
        rc = fts ? fts->xCreateFunction(fts, "folia_rank", nullptr, rankFunction, nullptr)
                 : SQLITE_ERROR;
        if (rc == SQLITE_OK)
            rc = fts->xCreateFunction(fts, "folia_first_body_hit", nullptr, firstBodyHitFunction,
                                      nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "folia_fold", 1, flags, nullptr, foldFunction, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "folia_list", SQLITE_UTF8, nullptr, listCollation,
                                         nullptr);
    return rc;
}

}  // namespace folia
