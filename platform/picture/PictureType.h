#pragma once

// What a picture held in memory is, told by its first bytes alone (no decoding, no Qt): the
// database tool's build without Qt keeps pictures too.

#include <string>
#include <string_view>

/// Which format the bytes are in: "jpeg", "png", "bmp", "gif" or "ico"; empty for none of them.
std::string PictureType(std::string_view bytes);

/// The file name extension of a format PictureType names ("jpg" for "jpeg"), without the dot.
std::string PictureTypeExtension(std::string_view type);

/// A picture as it is to be kept.
struct TFittedPicture {
    std::string Bytes;
    std::string Type; ///< as PictureType says
    int Width = 0;    ///< as it is shown, upright
    int Height = 0;
    bool ScaledDown = false; ///< Bytes are a smaller JPEG made from the picture
};
