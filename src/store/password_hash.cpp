/*
 * Turns a password into the stored form "$", the round count in thousands as four digits, "$",
 * then salt and digest in unpadded base64url, and checks an entry against such a form, an empty
 * stored value or a password kept in clear. Parsing is strict, so only a form this code could have
 * written counts as a hash; any other stored text is compared as clear text.
 */
#include "store/password_hash.h"

#include "store/password_hash_testing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <atomic>
#include <optional>

namespace folia {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 16;
constexpr int kIterationThousands = 600;  // 600,000 rounds of PBKDF2-HMAC-SHA-256
// New hashes take this cost; only the tests lower it (a stored hash names its own cost).
std::atomic<int> newHashThousands{kIterationThousands};
// 1 + 4 + 1 + 22 + 22: sixteen bytes take 22 base64url characters without padding.
constexpr int kHashFormLength = 50;

bool derive(const QString& password, const QByteArray& salt, int rounds,
            unsigned char out[kDigestBytes]) {
    // The UTF-8 copy is wiped after use; the caller's QString is left as it is.
    QByteArray utf8 = password.toUtf8();
    const int rc = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), rounds, EVP_sha256(), kDigestBytes, out);
    if (!utf8.isEmpty()) OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    return rc == 1;
}

QByteArray base64url(const unsigned char* p, int n) {
    return QByteArray(reinterpret_cast<const char*>(p), n)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct ParsedHash {
    int rounds = 0;
    QByteArray salt, digest;
};

// Rejects a wrong length, misplaced dollar signs, a non-digit or zero cost, and any character
// outside the base64url alphabet before anything is decoded.
std::optional<ParsedHash> parseHashForm(const QString& stored) {
    if (stored.size() != kHashFormLength || stored[0] != u'$' || stored[5] != u'$')
        return std::nullopt;
    int thousands = 0;
    for (int i = 1; i <= 4; ++i) {
        if (stored[i] < u'0' || stored[i] > u'9') return std::nullopt;
        thousands = thousands * 10 + (stored[i].unicode() - u'0');
    }
    if (thousands == 0) return std::nullopt;
    for (int i = 6; i < kHashFormLength; ++i) {
        const char16_t c = stored[i].unicode();
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!ok) return std::nullopt;
    }
    const auto opts = QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;
    auto salt = QByteArray::fromBase64Encoding(stored.mid(6, 22).toLatin1(), opts);
    auto digest = QByteArray::fromBase64Encoding(stored.mid(28, 22).toLatin1(), opts);
    if (!salt || !digest || salt.decoded.size() != kSaltBytes ||
        digest.decoded.size() != kDigestBytes)
        return std::nullopt;
    // One spelling per value: unused low bits of the last character must be zero.
    if (base64url(reinterpret_cast<const unsigned char*>(salt.decoded.constData()), kSaltBytes) !=
            stored.mid(6, 22).toLatin1() ||
        base64url(reinterpret_cast<const unsigned char*>(digest.decoded.constData()),
                  kDigestBytes) != stored.mid(28, 22).toLatin1())
        return std::nullopt;
    // For example a cost field of 0600 gives 600,000 rounds.
    return ParsedHash{thousands * 1000, salt.decoded, digest.decoded};
}

}  // namespace

QString passwordHashForm(const QString& password) {
    unsigned char salt[kSaltBytes];
    unsigned char digest[kDigestBytes];
    // Without random bytes for the salt, or if derivation fails, the result is an empty string.
    if (RAND_bytes(salt, kSaltBytes) != 1) return {};
    const QByteArray saltBytes(reinterpret_cast<const char*>(salt), kSaltBytes);
    const int thousands = newHashThousands.load();
    if (!derive(password, saltBytes, thousands * 1000, digest)) return {};
    // The cost is padded to four digits, so 600 becomes 0600; the test setter keeps it at most
    // 9999 so it always fits.
    const QByteArray form = "$" + QByteArray::number(thousands).rightJustified(4, '0') +
                            "$" + base64url(salt, kSaltBytes) + base64url(digest, kDigestBytes);
    return QString::fromLatin1(form);
}

bool isPasswordHashForm(const QString& stored) {
    return parseHashForm(stored).has_value();
}

bool passwordMatches(const QString& entered, const QString& stored) {
    // An empty stored value stands for no password: only an empty entry matches it.
    if (stored.isEmpty()) return entered.isEmpty();
    if (const auto parsed = parseHashForm(stored)) {
        unsigned char digest[kDigestBytes];
        if (!derive(entered, parsed->salt, parsed->rounds, digest)) return false;
        // CRYPTO_memcmp takes the same time wherever the bytes differ.
        return CRYPTO_memcmp(digest, parsed->digest.constData(), kDigestBytes) == 0;
    }
    // A password kept in clear: exact, character for character.
    if (entered.size() != stored.size()) return false;
    // Equal lengths were checked first, so the comparison covers every UTF-16 unit of both
    // strings.
    return CRYPTO_memcmp(entered.constData(), stored.constData(),
                         size_t(stored.size()) * sizeof(QChar)) == 0;
}

int setPasswordHashCostForTesting(int thousands) {
    // Returns the cost in use before the call; a value outside 1 to 9999 restores the default.
    return newHashThousands.exchange(thousands > 0 && thousands <= 9999 ? thousands
                                                                        : kIterationThousands);
}

}  // namespace folia
