#include "store/list_order.h"

namespace folia {
namespace {

// Sorts after every letter, so that "ñ" follows "nz".
constexpr char16_t kAfterN = 0xFFFF;

void foldInto(QString& out, QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        out += (u >= 'A' && u <= 'Z') ? QChar(u + 32) : c;
        return;
    }
    if (u == u'ñ' || u == u'Ñ') {
        out += u'n';
        out += QChar(kAfterN);
        return;
    }
    // Accented letters sort with their base letter.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    for (const QChar d : decomposed) {
        if (d.isMark()) continue;
        out += d.toCaseFolded();
    }
}

inline unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}

inline int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

QString sortText(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) foldInto(out, c);
    return out;
}

int compareListText(QStringView a, QStringView b) {
    return sign(QStringView(sortText(a)).compare(QStringView(sortText(b)), Qt::CaseSensitive));
}

int compareListText(const char* a, int aLength, const char* b, int bLength) {
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    // Each character folds on its own, so a common ASCII beginning folds to the same text and
    // the comparison starts after it. Only where a character outside ASCII comes does the
    // rest need folding (a lone combining mark may fold to nothing).
    int i = 0;
    const int n = aLength < bLength ? aLength : bLength;
    while (i < n && ua[i] < 0x80 && ub[i] < 0x80) {
        const unsigned char ca = lowerAscii(ua[i]);
        const unsigned char cb = lowerAscii(ub[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
    }
    const bool aAscii = i >= aLength || ua[i] < 0x80;
    const bool bAscii = i >= bLength || ub[i] < 0x80;
    if (aAscii && bAscii) return sign(aLength - bLength);  // one is a beginning of the other
    return compareListText(QString::fromUtf8(a + i, aLength - i),
                           QString::fromUtf8(b + i, bLength - i));
}

}  // namespace folia
