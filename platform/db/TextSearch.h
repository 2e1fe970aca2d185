#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// `text` with the letters A to Z made small; every other byte stays as it is.
std::string FoldAscii(std::string_view text);

/// Whether `value`, read as padded with blanks to `padTo` bytes, contains `folded` (a text already
/// folded by FoldAscii), the letters A to Z of `value` matching either case. Reads `value` where it
/// lies, without copying or folding it first. An empty `folded` is found nowhere.
bool ContainsFolded(std::string_view value, std::string_view folded, size_t padTo = 0);
