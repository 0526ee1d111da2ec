#include "richtext/rtfkeywords.h"

#include <array>
#include <vector>

namespace folia::rtf::detail {

namespace {

constexpr std::string_view kNames[] = {"",
#define FOLIA_RTF_NAME(name) #name,
                                       FOLIA_RTF_KEYWORDS(FOLIA_RTF_NAME)
#undef FOLIA_RTF_NAME
};

constexpr std::size_t kBuckets = 1024;  // a power of two, well above the number of keywords

std::uint32_t hashWord(std::string_view w) {
    std::uint32_t h = 2166136261u;
    for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// Open addressing over the keyword names; a C++ keyword in the list carries a trailing '_'.
struct Table {
    std::array<std::uint16_t, kBuckets> slots{};
    std::vector<std::string_view> names;
    Table() {
        names.reserve(std::size(kNames));
        for (std::string_view n : kNames) {
            if (!n.empty() && n.back() == '_') n.remove_suffix(1);
            names.push_back(n);
        }
        for (std::uint16_t k = 1; k < names.size(); ++k) {
            std::size_t i = hashWord(names[k]) & (kBuckets - 1);
            while (slots[i] != 0) i = (i + 1) & (kBuckets - 1);
            slots[i] = k;
        }
    }
};

static_assert(std::size(kNames) < kBuckets / 2);

}  // namespace

Kw keywordFor(std::string_view word) {
    static const Table table;
    std::size_t i = hashWord(word) & (kBuckets - 1);
    while (const std::uint16_t k = table.slots[i]) {
        if (table.names[k] == word) return static_cast<Kw>(k);
        i = (i + 1) & (kBuckets - 1);
    }
    return Kw::None;
}

}  // namespace folia::rtf::detail
