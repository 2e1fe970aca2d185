#include "platform/picture/PictureLoader.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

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

std::string TooLargeMessage(long long width, long long height) {
    return "Picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(kMaxPicturePixels / 1'000'000) + " megapixels shown";
}

bool TooLarge(long long width, long long height) {
    return width * height > kMaxPicturePixels;
}

// The size a picture of `size` needs to fill `box` with its aspect kept, when that is smaller.
QSize NeededSize(const QSize& size, const QSize& box) {
    if (!box.isValid() || box.isEmpty() || size.isEmpty())
        return size;
    const double f = std::min(static_cast<double>(box.width()) / size.width(),
                              static_cast<double>(box.height()) / size.height());
    if (f >= 1)
        return size;
    return QSize(std::max(1, static_cast<int>(std::ceil(size.width() * f))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * f))));
}

// ---- EXIF orientation ----

// The orientation tag (1 to 8) of an APP1 "Exif" payload; 1 (as stored) when there is none.
int ExifOrientation(const unsigned char* data, size_t size) {
    static const unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < 6 + 8 || std::memcmp(data, kExif, sizeof kExif) != 0)
        return 1;
    const unsigned char* tiff = data + 6;
    const size_t n = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    const auto u16 = [&](size_t at) {
        return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42)
        return 1;
    const size_t ifd = u32(4);
    if (ifd > n || n - ifd < 2)
        return 1;
    const size_t count = static_cast<size_t>(u16(ifd));
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (entry + 12 > n)
            break;
        const int kShort = 3;
        if (u16(entry) == 0x0112 && u16(entry + 2) == kShort && u32(entry + 4) == 1) {
            const int value = u16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

bool SwapsSides(int orientation) {
    return orientation >= 5;
}

// Turns the stored picture so that its 0th row is the top and its 0th column the left, as the
// camera's orientation tag says they should be.
QImage Upright(const QImage& image, int orientation) {
    const auto rotated = [](const QImage& i, int degrees) {
        return i.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return rotated(image.mirrored(true, false), 270);
    case 6:
        return rotated(image, 90);
    case 7:
        return rotated(image.mirrored(true, false), 90);
    case 8:
        return rotated(image, 270);
    default:
        return image;
    }
}

// ---- JPEG through libjpeg ----

// What a JPEG stored in several scans may take to decode (a 40-megapixel progressive photo does).
constexpr unsigned long long kMaxMultiScanBytes = 256ULL << 20;

struct TJpegErrorManager {
    jpeg_error_mgr Pub; // first, so the library's pointer to it is a pointer to the whole
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    int Warnings;
};

// The library's "error_exit" must not return; a C++ exception must not cross the C frames
// either, so it goes back to the setjmp in DecodeJpeg.
void JpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<TJpegErrorManager*>(info->err);
    (*info->err->format_message)(info, err->Message);
    std::longjmp(err->Jump, 1);
}

// A file cut in its image data decodes "successfully" with only a warning, the missing part
// painted grey; such a picture is damaged and must not be shown as if it were whole.
// A few warnings leave every pixel intact and are ignored.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace output
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA: // junk between markers, common in camera files
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
        return;
    default:
        break;
    }
    auto* err = reinterpret_cast<TJpegErrorManager*>(info->err);
    if (err->Warnings++ == 0)
        (*info->err->format_message)(info, err->Message);
}

struct TJpegJob {
    FILE* File = nullptr;
    QSize FitInto;
    int Orientation = 1;
    jpeg_decompress_struct Info{};
    TJpegErrorManager Error{};
    bool InvertedCmyk = false;
    QImage Image;
};

void CmykRowToRgb32(uchar* row, unsigned width, bool inverted) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (unsigned x = 0; x < width; ++x) {
        const uchar* p = row + 4 * x;
        // Adobe's writers store CMYK inverted; then each stored value is already 255 - ink.
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Everything the decoder touches lives in `job`, none of it in this function's own locals, so
// the longjmp back here skips no destructor and leaves no local value undefined.
bool DecodeJpeg(TJpegJob& job) {
    jpeg_decompress_struct& info = job.Info;
    info.err = jpeg_std_error(&job.Error.Pub);
    job.Error.Pub.error_exit = JpegErrorExit;
    job.Error.Pub.emit_message = JpegEmitMessage;
    if (setjmp(job.Error.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, job.File);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);

    // The header's word is all there is before decoding: a few bytes can claim a picture that
    // would take gigabytes.
    if (TooLarge(info.image_width, info.image_height)) {
        std::snprintf(job.Error.Message, sizeof job.Error.Message, "%s",
                      TooLargeMessage(info.image_width, info.image_height).c_str());
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A picture stored in several scans (progressive) is decoded from all of its coefficients at
    // once, whatever the scale: 2 bytes for each pixel of each component.
    if (jpeg_has_multiple_scans(&info)) {
        unsigned long long bytes = 0;
        for (int c = 0; c < info.num_components; ++c)
            bytes += 1ULL * info.comp_info[c].width_in_blocks * info.comp_info[c].height_in_blocks *
                     DCTSIZE2 * sizeof(JCOEF);
        if (bytes > kMaxMultiScanBytes) {
            std::snprintf(job.Error.Message, sizeof job.Error.Message,
                          "Picture too large: %u x %u pixels in several scans, more than %llu MB to decode",
                          info.image_width, info.image_height, kMaxMultiScanBytes >> 20);
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            job.Orientation = ExifOrientation(m->data, m->data_length);
            if (job.Orientation != 1)
                break;
        }
    }
    // Decoded at the coarsest scale that still fills the box: a 1/8 scale costs 1/64 of the memory.
    QSize stored(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    if (SwapsSides(job.Orientation))
        stored.transpose();
    const QSize needed = NeededSize(stored, job.FitInto);
    if (needed != stored) {
        const double f = static_cast<double>(needed.width()) / stored.width();
        unsigned num = 1;
        while (num < 8 && num < f * 8)
            ++num;
        info.scale_num = num;
        info.scale_denom = 8;
    }

    QImage::Format format;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        format = QImage::Format_RGB32; // 4 bytes a pixel: CMYK read in place, then converted
        job.InvertedCmyk = info.saw_Adobe_marker;
        break;
    default:
        info.out_color_space = JCS_RGB;
        format = QImage::Format_RGB888;
        break;
    }
    jpeg_start_decompress(&info);

    job.Image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), format);
    if (job.Image.isNull()) {
        std::snprintf(job.Error.Message, sizeof job.Error.Message, "Picture too large (%ux%u)",
                      info.output_width, info.output_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        const unsigned y = info.output_scanline;
        JSAMPROW row = job.Image.scanLine(static_cast<int>(y));
        jpeg_read_scanlines(&info, &row, 1);
        if (info.out_color_space == JCS_CMYK)
            CmykRowToRgb32(row, info.output_width, job.InvertedCmyk);
    }
    jpeg_finish_decompress(&info);

    if (info.X_density > 0 && info.Y_density > 0 && (info.density_unit == 1 || info.density_unit == 2)) {
        const double perMetre = info.density_unit == 1 ? 1 / 0.0254 : 100.0; // per inch / per cm
        job.Image.setDotsPerMeterX(static_cast<int>(info.X_density * perMetre + 0.5));
        job.Image.setDotsPerMeterY(static_cast<int>(info.Y_density * perMetre + 0.5));
    }
    jpeg_destroy_decompress(&info);
    return true;
}

QImage ReadJpeg(FILE* file, const QSize& fitInto) {
    auto job = std::make_unique<TJpegJob>();
    job->File = file;
    job->FitInto = fitInto;
    if (!DecodeJpeg(*job) || job->Error.Warnings > 0)
        throw Exception(job->Error.Message);
    if (std::ferror(file))
        throw Exception(std::string("Cannot read the picture file. ") + std::strerror(errno));
    return Upright(job->Image, job->Orientation);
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
    explicit TDeclaredSizes(QFile& file) : m_file(file) {}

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

    QFile& m_file;
};

QImage ReadWithQt(const std::string& path, const TPictureFormat& format, const QSize& fitInto) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open file \"" + path + "\". " +
                        file.errorString().toLocal8Bit().toStdString());
    if (qstrcmp(format.QtFormat, "bmp") == 0 && BitmapIsCut(file.peek(34), file.size()))
        throw Exception(format.InvalidMessage);
    TDeclaredSizes(file).Check(format.QtFormat);
    QImageReader reader(&file, format.QtFormat);
    const QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared.width(), declared.height()))
        throw Exception(TooLargeMessage(declared.width(), declared.height()));
    // Qt's own guard (128 MB) would call a picture within our limit "not valid"; ours stops what
    // no header told (a frame of an animation, a format without a size in its header).
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    // A reader that can decodes straight to the size shown (PNG row by row): a large picture then
    // never takes its full size in memory.
    if (declared.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize needed = NeededSize(declared, fitInto);
        if (needed != declared)
            reader.setScaledSize(needed);
    }
    QImage image;
    if (!reader.read(&image))
        throw Exception(format.InvalidMessage);
    const QSize needed = NeededSize(image.size(), fitInto);
    if (needed != image.size())
        image = image.scaled(needed, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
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
        return ReadWithQt(path, *format, fitInto);
    const TFile file = OpenFile(path);
    return ReadJpeg(file.get(), fitInto);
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
