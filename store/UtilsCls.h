#pragma once

#include <string>

/// Text helpers of the wine store; for now only the key of a new wine.
class TStringUtils {
public:
    /// A new random (version 4) GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 38 characters,
    /// upper-case hexadecimal digits.
    static std::string NewGUID();
};
