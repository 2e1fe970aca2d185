#pragma once

// Inside the picture loader: the first bytes of each format it reads from memory.

#include <string_view>

struct TPictureMagic {
    const char* Type;
    const char* QtFormat;       ///< nullptr: decoded with libjpeg
    const char* InvalidMessage; ///< what a damaged picture of this format raises
    std::string_view Start;
};

/// The format whose first bytes `bytes` begin with; nullptr for none.
const TPictureMagic* PictureMagicOf(std::string_view bytes);
