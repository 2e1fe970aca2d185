#pragma once

// The program's picture loader: turns a picture file into an image, the format chosen by the
// file name's extension. JPEG goes through libjpeg directly; the other formats through Qt.

#include <QImage>

#include <string>

/// Loads the picture at `path`. Raises Exception when the file cannot be read, its contents are
/// damaged, or its extension names no known format ("Unknown picture file extension (.%s)").
QImage LoadPicture(const std::string& path);

/// Filter for an open-picture dialog in Qt's syntax: an "All" entry listing every format
/// LoadPicture reads, then one entry per format.
std::string PictureFileFilter();
