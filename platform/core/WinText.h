#pragma once

#ifdef _WIN32

#include <string>

// The program's texts are UTF-8 bytes; the Windows API takes UTF-16. Every path and message crosses
// that boundary here, so a name in any script reaches the file system as it was typed.

/// `text` (UTF-8) as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring ToWide(const std::string& text);

/// `text` (UTF-16) as UTF-8.
std::string FromWide(const std::wstring& text);

/// The system's own text for the error code `code` (as from GetLastError), without the line break
/// that ends it; "error <code>" when the system has none.
std::string SystemErrorMessage(unsigned long code);

#endif
