#include "store/sqlfunctions.h"

#include <sqlite3.h>

#include <QChar>
#include <QString>
#include <QStringView>
#include <memory>
#include <string>

namespace folia {
namespace {

// The searched-for part, prepared once per statement (SQLite keeps it as auxiliary data of
// the bound parameter).
struct Needle {
    bool ascii = true;
    std::string asciiLower;  // when ascii: the part in lower case
    QString text;            // the part composed (NFC), for titles with other letters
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

// UTF-8 to UTF-16 into a reused buffer; malformed bytes become U+FFFD. Reports whether a
// combining mark was seen (the text then needs composing before it is compared).
bool decodeUtf8(const unsigned char* s, int n, std::u16string& out) {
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
            len = cp >= 0x80 ? 2 : 1;
            if (len == 1) cp = 0xFFFD;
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
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Combining marks of the common blocks; a title typed on another system may carry
            // "a" + U+0301 where the search has "á".
            if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
                (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
                (cp >= 0xFE20 && cp <= 0xFE2F))
                marks = true;
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return marks;
}

void destroyNeedle(void* p) {
    delete static_cast<Needle*>(p);
}

const Needle* needleFor(sqlite3_context* ctx, sqlite3_value* arg) {
    if (auto* cached = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1))) return cached;
    const auto* bytes = sqlite3_value_text(arg);
    const int n = sqlite3_value_bytes(arg);
    auto needle = std::make_unique<Needle>();
    needle->text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), n)
                       .normalized(QString::NormalizationForm_C);
    needle->ascii = isAscii(bytes, n);
    if (needle->ascii) {
        needle->asciiLower.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) needle->asciiLower.push_back(char(lowerAscii(bytes[i])));
    }
    Needle* raw = needle.release();
    sqlite3_set_auxdata(ctx, 1, raw, destroyNeedle);
    // SQLite may have freed it at once when it cannot keep it; ask again.
    if (auto* kept = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1))) return kept;
    return nullptr;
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
    const Needle* needle = needleFor(ctx, argv[1]);
    std::unique_ptr<Needle> uncached;
    if (!needle) {
        // Auxiliary data could not be kept (a part that is not a constant): build it per row.
        uncached = std::make_unique<Needle>();
        const auto* b = sqlite3_value_text(argv[1]);
        const int n = sqlite3_value_bytes(argv[1]);
        uncached->text = QString::fromUtf8(reinterpret_cast<const char*>(b), n)
                             .normalized(QString::NormalizationForm_C);
        uncached->ascii = isAscii(b, n);
        for (int i = 0; uncached->ascii && i < n; ++i)
            uncached->asciiLower.push_back(char(lowerAscii(b[i])));
        needle = uncached.get();
    }
    const auto* hay = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (!hay) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (needle->ascii && isAscii(hay, n)) {
        sqlite3_result_int(ctx, asciiContains(hay, n, needle->asciiLower) ? 1 : 0);
        return;
    }
    thread_local std::u16string buffer;
    const bool marks = decodeUtf8(hay, n, buffer);
    QStringView view(buffer.data(), static_cast<qsizetype>(buffer.size()));
    bool found;
    if (marks) {
        const QString composed = view.toString().normalized(QString::NormalizationForm_C);
        found = composed.contains(needle->text, Qt::CaseInsensitive);
    } else {
        found = view.contains(QStringView(needle->text), Qt::CaseInsensitive);
    }
    sqlite3_result_int(ctx, found ? 1 : 0);
}

}  // namespace

int registerStoreFunctions(sqlite3* db) {
    return sqlite3_create_function_v2(db, "folia_contains", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, containsFunction, nullptr, nullptr, nullptr);
}

}  // namespace folia
