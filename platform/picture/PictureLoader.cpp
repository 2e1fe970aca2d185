#include "platform/picture/PictureLoader.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace {

struct TPictureFormat {
    const char* Description;        // the filter entry's name
    const char* QtFormat;           // nullptr: decoded here with libjpeg
    const char* InvalidMessage;     // what a damaged file of this format raises
    std::vector<const char*> Extensions;  // lower-case, without the dot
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

QByteArray ReadWholeFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw Exception("Cannot open file \"" + path + "\". " + std::strerror(errno));
    QByteArray data;
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        data.append(buffer, static_cast<qsizetype>(n));
    if (std::ferror(file.get()))
        throw Exception("Cannot read file \"" + path + "\". " + std::strerror(errno));
    return data;
}

// ---- JPEG through libjpeg ----

struct TJpegErrorManager {
    jpeg_error_mgr Pub;  // first, so the library's pointer to it is a pointer to the whole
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
        return;  // trace output
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:  // junk between markers, common in camera files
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
    const QByteArray* Data = nullptr;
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
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(job.Data->constData()),
                 static_cast<unsigned long>(job.Data->size()));
    jpeg_read_header(&info, TRUE);

    QImage::Format format;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        format = QImage::Format_RGB32;  // 4 bytes a pixel: CMYK read in place, then converted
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
        const double perMetre = info.density_unit == 1 ? 1 / 0.0254 : 100.0;  // per inch / per cm
        job.Image.setDotsPerMeterX(static_cast<int>(info.X_density * perMetre + 0.5));
        job.Image.setDotsPerMeterY(static_cast<int>(info.Y_density * perMetre + 0.5));
    }
    jpeg_destroy_decompress(&info);
    return true;
}

QImage ReadJpeg(const QByteArray& data) {
    auto job = std::make_unique<TJpegJob>();
    job->Data = &data;
    if (!DecodeJpeg(*job) || job->Error.Warnings > 0)
        throw Exception(job->Error.Message);
    return std::move(job->Image);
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
bool BitmapIsCut(const QByteArray& data) {
    if (data.size() < 34 || !data.startsWith("BM") || LittleEndianAt(data, 14, 4) < 40)
        return false;
    const quint32 compression = LittleEndianAt(data, 30, 4);
    if (compression != 0 && compression != 3)  // plain or bit fields; RLE has no fixed size
        return false;
    const qint64 width = static_cast<qint32>(LittleEndianAt(data, 18, 4));
    const qint64 height = static_cast<qint32>(LittleEndianAt(data, 22, 4));
    const qint64 bitCount = LittleEndianAt(data, 28, 2);
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    return LittleEndianAt(data, 10, 4) + stride * (height < 0 ? -height : height) > data.size();
}

QImage ReadWithQt(const QByteArray& data, const TPictureFormat& format) {
    if (qstrcmp(format.QtFormat, "bmp") == 0 && BitmapIsCut(data))
        throw Exception(format.InvalidMessage);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format.QtFormat);
    QImage image;
    if (!reader.read(&image))
        throw Exception(format.InvalidMessage);
    return image;
}

} // namespace

QImage LoadPicture(const std::string& path) {
    std::string ext = ExtractFileExt(path);
    if (!ext.empty())
        ext.erase(0, 1);
    const TPictureFormat* format = FormatOfExtension(LowerCaseAscii(ext));
    if (!format)
        throw Exception("Unknown picture file extension (." + ext + ")");
    const QByteArray data = ReadWholeFile(path);
    return format->QtFormat ? ReadWithQt(data, *format) : ReadJpeg(data);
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
