#pragma once

#include <string>
#include <string_view>

/// Appends `text` to `out` in the form that finding and ordering without regard to case and
/// accents compare: letters small and without their accents ("É" as "e", "ß" as "ss", "Œ" as
/// "oe"). A text that is valid UTF-8 is read as UTF-8, any other as Windows-1252, as the window
/// shows it. Characters without a plain form are kept, encoded as UTF-8.
void AppendFolded(std::string& out, std::string_view text);

inline std::string FoldText(std::string_view text) {
    std::string out;
    AppendFolded(out, text);
    return out;
}

/// How a lone separator before exactly three digits reads: a comma groups thousands ("1,250") and a
/// dot is a decimal point ("1.250"), or either groups thousands (as prices are written: "1.500 €").
enum class TLoneSeparator { CommaGroups, BothGroup };

/// Numbers beyond these are not read: no price, value or vintage comes near, and a double holds
/// every cent of them exactly.
inline constexpr double kLargestNumber = 1e12;
inline constexpr int kMostSignificantDigits = 15;

/// The number a text holds, as a price or a vintage is written: the first run of digits with its
/// separators and an exponent ("€ 1,250.50", "12,5 EUR", "2015", "1e3"); a minus sign before it,
/// blanks and currency signs between, counts ("-€5"). A lone comma before one or two digits is a
/// decimal comma, before three a thousands separator; where both signs appear the last one is the
/// decimal sign. False when the text holds no digit, or a number of more than
/// kMostSignificantDigits significant digits or beyond kLargestNumber in magnitude: those are read
/// as no number rather than as a wrong one.
bool NumberInText(std::string_view text, double& value, TLoneSeparator lone = TLoneSeparator::CommaGroups);
