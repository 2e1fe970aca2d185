#pragma once

#include <string>
#include <string_view>

/// Removes every leading and trailing character of code 32 or less.
std::string Trim(std::string_view s);
/// Trim without a copy: the part of `s` between its leading and trailing characters of code 32 or less.
std::string_view Trimmed(std::string_view s);

/// Decimal (or $/0x hexadecimal) text to integer, surrounding blanks not allowed;
/// raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const std::string& s);

/// Like StrToInt, but gives `def` instead of raising.
int StrToIntDef(const std::string& s, int def);

std::string IntToStr(long long value);

/// Lower-cases A-Z only; every other byte (accented letters included) stays.
std::string LowerCaseAscii(std::string_view s);
/// The same in place, for loops that reuse one buffer.
void LowerCaseAsciiInPlace(std::string& s);

/// Compares ignoring the case of A-Z.
bool SameText(std::string_view a, std::string_view b);

/// True when `s` is well-formed UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view s);

/// The first `maxBytes` bytes of `s`; a text that is valid UTF-8 is cut before a character that
/// would not fit whole instead, while any other text (8-bit code page bytes) is cut at the limit.
std::string_view CutToBytes(std::string_view s, size_t maxBytes);

/// Path of the running executable.
std::string ExecutablePath();

/// Folder of `path` with its trailing separator ("" when it has none).
std::string ExtractFilePath(const std::string& path);

/// `path` with everything from the last "." of its file name replaced by `ext`
/// (appended when the file name has no ".").
std::string ChangeFileExt(const std::string& path, const std::string& ext);

/// Extension of the file name including its ".", or "".
std::string ExtractFileExt(const std::string& path);

bool FileExists(const std::string& path);
