#include "platform/db/TextFold.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
/// Plain forms of U+00C0 to U+017F; empty where the character has none.
// clang-format off
const char* const kLatin[] = {
    // U+00C0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00D0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    // U+0110
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    // U+0120
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    // U+0130
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    // U+0140
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    // U+0150
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    // U+0160
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    // U+0170
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
// clang-format on

/// Windows-1252's characters at 0x80 to 0x9F; 0 where it has none (the byte stands for itself).
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

struct LowerTable {
    unsigned char map[128];
    constexpr LowerTable() : map() {
        for (int c = 0; c < 128; ++c)
            map[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
constexpr LowerTable kLower;

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(kLower.map[cp]));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp >= 0xC0 && cp <= 0x17F) {
        const char* plain = kLatin[cp - 0xC0];
        if (*plain) {
            out.append(plain);
            return;
        }
    } else if ((cp >= 0x391 && cp <= 0x3A9) || (cp >= 0x410 && cp <= 0x42F)) {
        cp += 0x20; // Greek and Cyrillic capitals
    } else if (cp >= 0x400 && cp <= 0x40F) {
        cp += 0x50;
    }
    AppendUtf8(out, cp);
}

/// Length of the UTF-8 sequence at `p` (before `end`), 0 when it is not one; its code point in `cp`.
size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    const unsigned char c = *p;
    size_t n;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        uint32_t cp;
        const size_t n = DecodeUtf8(p, end, cp);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

/// Whether none of the 8 bytes at `p` has its high bit.
inline bool Ascii8(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}
} // namespace

void AppendFolded(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    // Most of a journal is plain ASCII: small letters byte by byte, no decoding.
    const size_t start = out.size();
    out.resize(start + text.size());
    char* o = out.data() + start;
    while (end - p >= 8 && Ascii8(p)) {
        for (int i = 0; i < 8; ++i)
            o[i] = static_cast<char>(kLower.map[p[i]]);
        p += 8;
        o += 8;
    }
    while (p < end && *p < 0x80)
        *o++ = static_cast<char>(kLower.map[*p++]);
    out.resize(static_cast<size_t>(o - out.data()));
    if (p == end)
        return;
    const bool utf8 = IsUtf8(p, end);
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(kLower.map[*p++]));
            continue;
        }
        uint32_t cp = *p;
        if (utf8) {
            p += DecodeUtf8(p, end, cp);
        } else {
            if (cp < 0xA0 && kCp1252High[cp - 0x80])
                cp = kCp1252High[cp - 0x80];
            ++p;
        }
        AppendCodePoint(out, cp);
    }
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// A minus sign stands before the number when only blanks and currency signs ("$", "€" and other
/// non-ASCII bytes) come between: "-5", "- 5", "-€5", "EUR -5"; U+2212 counts as a minus too.
bool NegativeBefore(std::string_view text, size_t digit) {
    size_t k = digit;
    while (k > 0) {
        const auto c = static_cast<unsigned char>(text[k - 1]);
        if (c == '-')
            return true;
        if (k >= 3 && text.substr(k - 3, 3) == "\xE2\x88\x92")
            return true;
        if (c != ' ' && c != '\t' && c != '$' && c < 0x80)
            return false;
        --k;
    }
    return false;
}

double PowerOfTen(int n) {
    double p = 1;
    while (n-- > 0)
        p *= 10; // exact up to 10^22
    return p;
}

} // namespace

bool NumberInText(std::string_view text, double& value, TLoneSeparator lone) {
    size_t i = 0;
    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    if (i == text.size())
        return false;
    const bool negative = NegativeBefore(text, i);
    size_t end = i;
    size_t commas = 0, dots = 0, lastSep = std::string_view::npos;
    while (end < text.size()) {
        const char c = text[end];
        if (IsDigit(c)) {
            ++end;
            continue;
        }
        // A separator counts only between digits.
        if ((c == ',' || c == '.') && end + 1 < text.size() && IsDigit(text[end + 1])) {
            (c == ',' ? commas : dots)++;
            lastSep = end;
            ++end;
            continue;
        }
        break;
    }
    // Which sign is the decimal one, if any.
    char decimal = 0;
    if (commas && dots) {
        decimal = text[lastSep];
    } else if (commas == 1 || dots == 1) {
        const size_t after = end - lastSep - 1;
        decimal = text[lastSep];
        if (after == 3 && (decimal == ',' || lone == TLoneSeparator::BothGroup))
            decimal = 0; // "1,250": thousands
    }
    // An exponent ("1e308", "2.5E-3") is part of the number; "12 EUR" has none.
    int exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t k = end + 1;
        const bool down = k < text.size() && text[k] == '-';
        if (k < text.size() && (text[k] == '-' || text[k] == '+'))
            ++k;
        if (k < text.size() && IsDigit(text[k])) {
            for (; k < text.size() && IsDigit(text[k]); ++k)
                if (exponent < 10000)
                    exponent = exponent * 10 + (text[k] - '0');
            if (down)
                exponent = -exponent;
        }
    }
    // The digits as one whole number and the power of ten that scales it: with at most 15
    // significant digits the whole number is exact, and one multiplication or division rounds once.
    uint64_t digits = 0;
    int significant = 0, zeros = 0, fractionDigits = 0;
    bool inFraction = false;
    for (size_t k = i; k < end; ++k) {
        const char c = text[k];
        if (c == decimal && k == lastSep) {
            inFraction = true;
            continue;
        }
        if (!IsDigit(c))
            continue;
        if (inFraction)
            ++fractionDigits;
        if (c == '0') {
            zeros += significant > 0; // leading zeros say nothing
            continue;
        }
        significant += zeros + 1;
        if (significant > kMostSignificantDigits)
            return false; // more than a double holds exactly
        for (; zeros > 0; --zeros)
            digits *= 10;
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
    }
    // Trailing zeros scale the number rather than widen it: "1,250" is 125 tens, "12,50" 125 tenths.
    const int power = exponent - std::min(fractionDigits, 100000) + zeros;
    double number = 0;
    if (digits != 0) {
        if (significant + power > 13)
            return false; // 10^13 or more
        number = static_cast<double>(digits);
        if (power >= 0) {
            number *= PowerOfTen(power);
        } else {
            for (int down = -power; down > 0 && number != 0; down -= 22)
                number /= PowerOfTen(std::min(down, 22));
        }
        if (number > kLargestNumber)
            return false;
    }
    value = negative ? -number : number;
    return true;
}
