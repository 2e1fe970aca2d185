#pragma once

// The program's picture loader: turns a picture file into an image, the format chosen by the
// file name's extension. JPEG goes through libjpeg directly; the other formats through Qt.

#include <QImage>
#include <string>

/// Pictures declaring more pixels than this are refused before they are decoded.
inline constexpr long long kMaxPicturePixels = 100'000'000;

/// Loads the picture at `path`, upright (a photo's EXIF orientation applied), reading the file as
/// it decodes. With `fitInto` given, a picture larger than needed to fill that box with its aspect
/// kept comes back smaller, but never smaller than that: JPEG is decoded at the coarsest of
/// libjpeg's scales (1/8 to 8/8) that still covers the box, other formats are scaled down to it.
/// Raises Exception when the file cannot be read, its contents are damaged, it declares more
/// than kMaxPicturePixels ("Picture too large: ..."), or its extension names no known format
/// ("Unknown picture file extension (.%s)").
QImage LoadPicture(const std::string& path, const QSize& fitInto = QSize());

/// Filter for an open-picture dialog in Qt's syntax: an "All" entry listing every format
/// LoadPicture reads, then one entry per format.
std::string PictureFileFilter();
