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

/// The number a text holds, as a price or a vintage is written: the first run of digits with its
/// separators ("€ 1,250.50", "12,5 EUR", "2015"); a minus sign right before it counts. A lone
/// comma before one or two digits is a decimal comma, before three a thousands separator; where
/// both signs appear the last one is the decimal sign. False when the text holds no digit.
bool NumberInText(std::string_view text, double& value);
