#pragma once

// Inside the picture loader: the decoders and the rules they share, for the loading of files and
// of bytes held in memory.

#include <QImage>
#include <QSize>
#include <cstdio>
#include <string>
#include <string_view>

class QIODevice;

/// The message of a picture over kMaxPicturePixels.
std::string TooLargeMessage(long long width, long long height);
/// Whether a picture of these sides breaks the pixel rule.
bool TooLarge(long long width, long long height);
/// The size a picture of `size` needs to fill `box` with its aspect kept, when that is smaller.
QSize NeededSize(const QSize& size, const QSize& box);
/// The message of a picture that would take more than `maxBytes` to decode.
std::string OverBudgetMessage(long long width, long long height, long long maxBytes);

/// Decodes a JPEG read from `file` as it goes, or from `bytes` when `file` is null, upright and
/// fitted to `fitInto`; `maxBytes` above 0 bounds the memory the decoding may take. Raises
/// Exception for a damaged picture or one over the bounds.
QImage ReadJpeg(FILE* file, std::string_view bytes, const QSize& fitInto, long long maxBytes);

/// The size a JPEG held in `bytes` shows at, upright, and in `fullCost` the memory decoding it whole
/// takes, from its header alone. Raises Exception as ReadJpeg does for a header it refuses.
QSize ReadJpegSize(std::string_view bytes, long long& fullCost);

/// Decodes a picture of Qt's format `qtFormat` from `device`, with the declared sizes checked
/// first; `maxBytes` as for ReadJpeg. `invalidMessage` is raised for a damaged picture.
QImage ReadWithQt(QIODevice& device, const char* qtFormat, const char* invalidMessage, const QSize& fitInto,
                  long long maxBytes);

/// `image` as a baseline JPEG of `quality` (1-100), a transparent part on white.
std::string EncodeJpeg(const QImage& image, int quality);
