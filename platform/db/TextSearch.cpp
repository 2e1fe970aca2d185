#include "platform/db/TextSearch.h"

#include <algorithm>
#include <cstring>

namespace {
inline unsigned char Fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether `folded` starts at `at` of `value` (blanks past its end).
inline bool MatchesAt(const unsigned char* value, size_t size, size_t at, std::string_view folded) {
    for (size_t j = 0; j < folded.size(); ++j) {
        const unsigned char c = at + j < size ? Fold(value[at + j]) : ' ';
        if (c != static_cast<unsigned char>(folded[j]))
            return false;
    }
    return true;
}
} // namespace

std::string FoldAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return out;
}

bool ContainsFolded(std::string_view value, std::string_view folded, size_t padTo) {
    const size_t n = folded.size();
    const size_t size = value.size();
    const size_t shown = std::max(size, padTo);
    if (n == 0 || n > shown)
        return false;
    const auto* v = reinterpret_cast<const unsigned char*>(value.data());
    const auto first = static_cast<unsigned char>(folded[0]);
    // Starts wholly inside the value: memchr finds the candidates for the first byte (both cases
    // of a letter), many bytes at a time, and only those are compared further.
    if (size >= n) {
        const unsigned char* end = v + (size - n + 1);
        auto next = [end](const unsigned char* from, unsigned char c) {
            return from < end ? static_cast<const unsigned char*>(std::memchr(from, c, end - from)) : nullptr;
        };
        const bool letter = first >= 'a' && first <= 'z';
        const unsigned char capital = letter ? static_cast<unsigned char>(first - 'a' + 'A') : first;
        const unsigned char* small = next(v, first);
        const unsigned char* big = letter ? next(v, capital) : nullptr;
        while (small || big) {
            const bool takeSmall = small && (!big || small < big);
            const unsigned char* at = takeSmall ? small : big;
            if (MatchesAt(v, size, static_cast<size_t>(at - v), folded))
                return true;
            if (takeSmall)
                small = next(at + 1, first);
            else
                big = next(at + 1, capital);
        }
    }
    // Starts that run into the pad blanks, which only a text ending in a blank can reach.
    if (folded.back() != ' ')
        return false;
    for (size_t i = size >= n ? size - n + 1 : 0; i + n <= shown; ++i)
        if (MatchesAt(v, size, i, folded))
            return true;
    return false;
}
