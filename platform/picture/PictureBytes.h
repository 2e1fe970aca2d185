#pragma once

// Pictures held in memory rather than in a file (a copy kept in a database): their kind told by
// their first bytes, decoded under the file's bounds and a bound on memory of their own, and made
// fit for keeping.

#include "platform/picture/PictureType.h"

#include <QImage>
#include <string>
#include <string_view>

/// The most memory that decoding a picture held in memory may take: bytes of unknown origin may
/// claim in a few bytes a picture that would take gigabytes.
inline constexpr long long kMaxPictureMemoryBytes = 200LL << 20;

/// LoadPicture for bytes held in memory, the format told by PictureType: the same bounds as a
/// file's, and never more than kMaxPictureMemoryBytes to decode ("Picture too large: ...").
/// Raises Exception for bytes of no known format ("Not a picture the program reads"), damaged
/// ones and those over the bounds.
QImage LoadPictureBytes(std::string_view bytes, const QSize& fitInto = QSize());

/// `bytes` as they are when they hold at most `maxBytes` bytes and `maxSide` pixels on a side and
/// LoadPictureBytes decodes them whole; else the picture decoded under a file's bounds and kept
/// as a JPEG scaled down until it fits all three. Raises Exception as LoadPicture does when the
/// bytes are no picture it reads.
TFittedPicture FitPicture(std::string_view bytes, long long maxBytes, int maxSide);
