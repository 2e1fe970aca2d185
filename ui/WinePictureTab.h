#pragma once

// What the wine editor's picture tab knows of the pictures the journal keeps for the wine being
// edited. The editor never reads the journal itself: the command that opens it hands these over.

#include <QImage>
#include <functional>
#include <optional>
#include <string>

/// A picture the journal keeps for a wine: its key (the SHA-256 of its bytes, lower-case hex) and
/// the path of the file it was taken from.
struct TKeptPicture {
    std::string PictureId;
    std::string File;
};

/// The kept front and back label of one wine, and the way to their pictures, read only when a
/// file is missing. `Picture` raises when the journal cannot be read or the bytes not decoded.
struct TKeptPictures {
    std::optional<TKeptPicture> Front, Back;
    std::function<QImage(const std::string& pictureId)> Picture;
};

/// Whether the file at `path` holds the picture whose key is `pictureId`; false when it cannot be
/// read.
bool FileHoldsPicture(const std::string& path, const std::string& pictureId);
