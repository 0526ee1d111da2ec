// Finding a control word in the reader's table by its letters. Internal to the codec.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace folia::rtf::detail {

// An open-addressing hash of the names of a table of control words, made once.
class ControlWordIndex {
public:
    // `names[i]` is found as i. At most 500 names.
    explicit ControlWordIndex(const std::vector<std::string_view>& names);

    // The index of the word, or -1 when the table has no such word.
    int find(std::string_view word) const {
        std::size_t i = hash(word) & (kBuckets - 1);
        while (const std::uint16_t slot = slots_[i]) {
            if (names_[slot - 1] == word) return slot - 1;
            i = (i + 1) & (kBuckets - 1);
        }
        return -1;
    }

private:
    static constexpr std::size_t kBuckets = 1024;  // a power of two, twice the names at least

    static std::uint32_t hash(std::string_view w) {
        std::uint32_t h = 2166136261u;
        for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    std::array<std::uint16_t, kBuckets> slots_{};  // index + 1; 0: empty
    std::vector<std::string_view> names_;
};

}  // namespace folia::rtf::detail
