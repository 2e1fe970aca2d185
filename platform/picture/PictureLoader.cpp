#include "platform/picture/PictureLoader.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/picture/PictureDecoders.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TPictureFormat {
    const char* Description;             // the filter entry's name
    const char* QtFormat;                // nullptr: decoded here with libjpeg
    const char* InvalidMessage;          // what a damaged file of this format raises
    std::vector<const char*> Extensions; // lower-case, without the dot
};

// The formats this build can read, in the order the open dialog lists them. Qt's GIF and ICO
// readers are plugins, so they are offered only when present.
const std::vector<TPictureFormat>& Formats() {
    static const std::vector<TPictureFormat> formats = [] {
        const std::vector<TPictureFormat> all = {
            {"JPEG Image File", nullptr, nullptr, {"jpg", "jpeg", "jpe", "jfif"}},
            {"Bitmaps", "bmp", "Bitmap image is not valid", {"bmp"}},
            {"Icons", "ico", "Icon image is not valid", {"ico"}},
            {"PNG Image", "png", "PNG image is not valid", {"png"}},
            {"GIF Image", "gif", "GIF image is not valid", {"gif"}},
        };
        const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        std::vector<TPictureFormat> usable;
        for (const TPictureFormat& f : all)
            if (!f.QtFormat || readable.contains(QByteArray(f.QtFormat)))
                usable.push_back(f);
        return usable;
    }();
    return formats;
}

const TPictureFormat* FormatOfExtension(const std::string& lowerExt) {
    for (const TPictureFormat& f : Formats())
        for (const char* e : f.Extensions)
            if (lowerExt == e)
                return &f;
    return nullptr;
}

using TFile = std::unique_ptr<FILE, int (*)(FILE*)>;

// The decoders read the file as they go, never the whole of it at once: a picture file may be
// very large, and only as much of it as the picture needs is read.
TFile OpenFile(const std::string& path) {
    TFile file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw Exception("Cannot open file \"" + path + "\". " + std::strerror(errno));
    return file;
}

// ---- the other formats through Qt ----

quint32 LittleEndianAt(const QByteArray& data, qsizetype offset, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uchar>(data[offset + i]);
    return value;
}

// Qt's bitmap reader fills the rows missing from a cut file with black and reports success;
// an uncompressed bitmap's pixel data has a known size, so a cut is caught here instead.
bool BitmapIsCut(const QByteArray& header, qint64 fileSize) {
    if (header.size() < 34 || !header.startsWith("BM") || LittleEndianAt(header, 14, 4) < 40)
        return false;
    const quint32 compression = LittleEndianAt(header, 30, 4);
    if (compression != 0 && compression != 3) // plain or bit fields; RLE has no fixed size
        return false;
    const qint64 width = static_cast<qint32>(LittleEndianAt(header, 18, 4));
    const qint64 height = static_cast<qint32>(LittleEndianAt(header, 22, 4));
    const qint64 bitCount = LittleEndianAt(header, 28, 2);
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    return LittleEndianAt(header, 10, 4) + stride * (height < 0 ? -height : height) > fileSize;
}

quint32 BigEndianAt(const QByteArray& data, qsizetype offset) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uchar>(data[offset + i]);
    return value;
}

// The sizes a file declares in its own header, read before any decoder sees it: a reader's own
// answer may leave out what its decoder allocates (Qt's GIF reader makes the whole logical screen,
// whatever its frames say). Each is checked against the pixel rule.
class TDeclaredSizes {
public:
    explicit TDeclaredSizes(QIODevice& file) : m_file(file) {}

    // Raises "Picture too large" for the first declared size over the rule.
    void Check(const char* qtFormat) {
        if (qstrcmp(qtFormat, "gif") == 0)
            CheckGif();
        else if (qstrcmp(qtFormat, "png") == 0)
            CheckPng();
        else if (qstrcmp(qtFormat, "bmp") == 0)
            CheckBmp();
    }

private:
    static void CheckSize(long long width, long long height) {
        if (TooLarge(width, height))
            throw Exception(TooLargeMessage(width, height));
    }

    void CheckPng() {
        const QByteArray head = m_file.peek(24);
        if (head.size() == 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR")
            CheckSize(BigEndianAt(head, 16), BigEndianAt(head, 20));
    }

    void CheckBmp() {
        const QByteArray head = m_file.peek(26);
        if (head.size() < 26 || !head.startsWith("BM"))
            return;
        if (LittleEndianAt(head, 14, 4) == 12) // the old OS/2 header: 16-bit sides
            CheckSize(LittleEndianAt(head, 18, 2), LittleEndianAt(head, 20, 2));
        else
            CheckSize(std::llabs(static_cast<qint32>(LittleEndianAt(head, 18, 4))),
                      std::llabs(static_cast<qint32>(LittleEndianAt(head, 22, 4))));
    }

    // The logical screen, then every frame's descriptor, skipping the data between them; the file
    // position is left where it was.
    void CheckGif() {
        const qint64 start = m_file.pos();
        const QByteArray head = m_file.peek(13);
        if (head.size() < 13 || !head.startsWith("GIF"))
            return;
        CheckSize(LittleEndianAt(head, 6, 2), LittleEndianAt(head, 8, 2));
        qint64 at = start + 13;
        const auto colourTable = [](uchar flags) { return flags & 0x80 ? 3LL << ((flags & 7) + 1) : 0LL; };
        at += colourTable(static_cast<uchar>(head[10]));
        const auto skipSubBlocks = [&] {
            for (;;) {
                const QByteArray length = ReadAt(at, 1);
                if (length.size() != 1 || length[0] == 0)
                    return length.size() == 1 ? (++at, true) : false;
                at += 1 + static_cast<uchar>(length[0]);
            }
        };
        for (;;) {
            const QByteArray kind = ReadAt(at, 1);
            if (kind.size() != 1 || kind[0] == 0x3B)
                break;
            if (kind[0] == 0x21) { // an extension: its label, then data blocks
                at += 2;
                if (!skipSubBlocks())
                    break;
            } else if (kind[0] == 0x2C) {
                const QByteArray frame = ReadAt(at, 10);
                if (frame.size() != 10)
                    break;
                const long long left = LittleEndianAt(frame, 1, 2), top = LittleEndianAt(frame, 3, 2);
                CheckSize(left + LittleEndianAt(frame, 5, 2), top + LittleEndianAt(frame, 7, 2));
                at += 10 + colourTable(static_cast<uchar>(frame[9])) + 1; // and the LZW code size
                if (!skipSubBlocks())
                    break;
            } else {
                break; // not a block of a GIF: the decoder will say the file is damaged
            }
        }
        m_file.seek(start);
    }

    QByteArray ReadAt(qint64 at, qint64 count) {
        if (!m_file.seek(at))
            return QByteArray();
        return m_file.read(count);
    }

    QIODevice& m_file;
};

} // namespace

QImage ReadWithQt(QIODevice& file, const char* qtFormat, const char* invalidMessage, const QSize& fitInto,
                  long long maxBytes) {
    if (qstrcmp(qtFormat, "bmp") == 0 && BitmapIsCut(file.peek(34), file.size()))
        throw Exception(invalidMessage);
    TDeclaredSizes(file).Check(qtFormat);
    QImageReader reader(&file, qtFormat);
    const QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared.width(), declared.height()))
        throw Exception(TooLargeMessage(declared.width(), declared.height()));
    // Qt's own guard (128 MB) would call a picture within our limit "not valid"; ours stops what
    // no header told (a frame of an animation, a format without a size in its header).
    const long long limit = maxBytes > 0 ? maxBytes : kMaxPicturePixels * 4;
    reader.setAllocationLimit(static_cast<int>(limit / (1024 * 1024)) + (maxBytes > 0 ? 0 : 1));
    // A reader that can decodes straight to the size shown (PNG row by row): a large picture then
    // never takes its full size in memory.
    const bool scales = declared.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize);
    const QSize needed = declared.isValid() ? NeededSize(declared, fitInto) : QSize();
    if (scales && needed != declared)
        reader.setScaledSize(needed);
    if (maxBytes > 0 && declared.isValid()) {
        // 4 bytes a pixel at most; a picture scaled after decoding is held twice for a moment.
        const long long decoded = 4LL * (scales ? needed.width() * 1LL * needed.height()
                                                : declared.width() * 1LL * declared.height());
        const long long scaled = scales || needed == declared ? 0 : 4LL * needed.width() * needed.height();
        if (decoded + scaled > maxBytes)
            throw Exception(OverBudgetMessage(declared.width(), declared.height(), maxBytes));
    }
    QImage image;
    if (!reader.read(&image))
        throw Exception(invalidMessage);
    const QSize shown = NeededSize(image.size(), fitInto);
    if (shown != image.size())
        image = image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace {
QImage ReadFileWithQt(const std::string& path, const TPictureFormat& format, const QSize& fitInto) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open file \"" + path + "\". " +
                        file.errorString().toLocal8Bit().toStdString());
    return ReadWithQt(file, format.QtFormat, format.InvalidMessage, fitInto, 0);
}

} // namespace

QImage LoadPicture(const std::string& path, const QSize& fitInto) {
    std::string ext = ExtractFileExt(path);
    if (!ext.empty())
        ext.erase(0, 1);
    const TPictureFormat* format = FormatOfExtension(LowerCaseAscii(ext));
    if (!format)
        throw Exception("Unknown picture file extension (." + ext + ")");
    if (format->QtFormat)
        return ReadFileWithQt(path, *format, fitInto);
    const TFile file = OpenFile(path);
    return ReadJpeg(file.get(), {}, fitInto, 0);
}

std::string PictureFileFilter() {
    // The dialog matches patterns case-sensitively here, and cameras name files "*.JPG":
    // every extension is offered in both cases.
    auto patterns = [](const TPictureFormat& f) {
        std::string lower, upper;
        for (const char* e : f.Extensions) {
            std::string ext(e), up;
            for (char c : ext)
                up += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            lower += (lower.empty() ? "*." : " *.") + ext;
            upper += " *." + up;
        }
        return std::make_pair(lower, upper);
    };
    std::string allLower, allUpper, entries;
    for (const TPictureFormat& f : Formats()) {
        auto [lower, upper] = patterns(f);
        allLower += (allLower.empty() ? "" : " ") + lower;
        allUpper += upper;
        entries += ";;" + std::string(f.Description) + " (" + lower + upper + ")";
    }
    return "All (" + allLower + allUpper + ")" + entries;
}
