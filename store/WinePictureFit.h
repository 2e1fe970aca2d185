#pragma once

// Inside the picture store: a picture's bytes made fit for keeping, by the build's picture
// decoder when it has one.

#include "platform/picture/PictureType.h"

#include <string_view>

/// `bytes` as they are kept: scaled down when over kMaxKeptPictureBytes or kMaxKeptPictureSide,
/// or too large to show from memory. Raises Exception when they are no picture the program reads.
TFittedPicture FitKeptPicture(std::string_view bytes);
