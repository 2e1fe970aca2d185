#pragma once

// A value read from one of the program's own tables, as the data module's readers take it.

#include "platform/core/SysUtils.h"
#include "platform/db/Packet.h"

#include <charconv>
#include <cstdint>
#include <string>

/// A whole number read as text; NULL, or a text without one, as 0.
inline int64_t NumberOf(const TColumnValue& v) {
    if (v.IsNull)
        return 0;
    const std::string text = Trim(v.Text);
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

/// A text trimmed; NULL as empty.
inline std::string TextOf(const TColumnValue& v) {
    return v.IsNull ? std::string() : Trim(v.Text);
}
