#include "platform/picture/PictureBytes.h"

#include "platform/core/Exceptions.h"
#include "platform/picture/PictureDecoders.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PictureMagic.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The box a picture kept as it is is decoded into to see that it is whole.
constexpr int kCheckSide = 128;

QImage Decode(std::string_view bytes, const QSize& fitInto, long long maxBytes) {
    const TPictureMagic* magic = PictureMagicOf(bytes);
    if (!magic)
        throw Exception("Not a picture the program reads");
    if (!magic->QtFormat)
        return ReadJpeg(nullptr, bytes, fitInto, maxBytes);
    // The buffer reads the bytes where they are, without a copy.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return ReadWithQt(buffer, magic->QtFormat, magic->InvalidMessage, fitInto, maxBytes);
}

// The size a picture shows at, upright, and what showing it whole takes, from its header alone.
QSize DeclaredSize(std::string_view bytes, long long& cost) {
    const TPictureMagic* magic = PictureMagicOf(bytes);
    if (!magic)
        throw Exception("Not a picture the program reads");
    if (!magic->QtFormat)
        return ReadJpegSize(bytes, cost);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer, magic->QtFormat).size();
    if (!size.isValid())
        throw Exception(magic->InvalidMessage);
    // As ReadWithQt counts it: 4 bytes a pixel.
    cost = 4LL * size.width() * size.height();
    return size;
}

// The box a picture of `size` is scaled into so that it has at most `maxSide` pixels on a side
// and shows within the memory bound (4 bytes a pixel, twice while it is turned upright).
QSize FittingBox(const QSize& size, int maxSide) {
    const double pixels = static_cast<double>(kMaxPictureMemoryBytes) / 8;
    double f = std::min({1.0, static_cast<double>(maxSide) / size.width(),
                         static_cast<double>(maxSide) / size.height(),
                         std::sqrt(pixels / (static_cast<double>(size.width()) * size.height()))});
    return QSize(std::max(1, static_cast<int>(size.width() * f)),
                 std::max(1, static_cast<int>(size.height() * f)));
}
} // namespace

QImage LoadPictureBytes(std::string_view bytes, const QSize& fitInto) {
    return Decode(bytes, fitInto, kMaxPictureMemoryBytes);
}

TFittedPicture FitPicture(std::string_view bytes, long long maxBytes, int maxSide) {
    TFittedPicture fitted;
    fitted.Type = PictureType(bytes);
    if (static_cast<long long>(bytes.size()) <= maxBytes) {
        try {
            long long cost = 0;
            const QSize size = DeclaredSize(bytes, cost);
            if (size.width() <= maxSide && size.height() <= maxSide && cost <= kMaxPictureMemoryBytes) {
                // Decoded small, which reads all of it all the same: a damaged picture is found at
                // a fraction of the cost of decoding it whole.
                LoadPictureBytes(bytes, QSize(kCheckSide, kCheckSide));
                fitted.Bytes = bytes;
                fitted.Width = size.width();
                fitted.Height = size.height();
                return fitted;
            }
        } catch (const Exception&) {
            // Over the memory bound, or damaged: decoded again below under a file's bounds, which
            // says which.
        }
    }
    // Decoded under a file's bounds, no larger than the sides kept need.
    const QImage image = Decode(bytes, QSize(maxSide, maxSide), 0);
    QSize box = FittingBox(image.size(), maxSide);
    int quality = 90;
    for (;;) {
        const QImage smaller =
            box == image.size() ? image : image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        fitted.Bytes = EncodeJpeg(smaller, quality);
        fitted.Width = smaller.width();
        fitted.Height = smaller.height();
        if (static_cast<long long>(fitted.Bytes.size()) <= maxBytes)
            break;
        // A noisy picture may not fit even at a low quality: then it gets smaller.
        if (quality > 60) {
            quality -= 10;
        } else {
            box = QSize(std::max(1, box.width() * 3 / 4), std::max(1, box.height() * 3 / 4));
            quality = 90;
        }
    }
    fitted.Type = "jpeg";
    fitted.ScaledDown = true;
    return fitted;
}
