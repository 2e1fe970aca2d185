#include "platform/core/Exceptions.h"
#include "platform/picture/PictureDecoders.h"
#include "platform/picture/PictureLoader.h"

#include <QPainter>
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

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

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

std::string OverBudgetMessage(long long width, long long height, long long maxBytes) {
    return "Picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(maxBytes >> 20) + " MB to show";
}

namespace {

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
    FILE* File = nullptr; // else the bytes below
    const unsigned char* Bytes = nullptr;
    size_t ByteCount = 0;
    long long MaxBytes = 0;
    bool HeaderOnly = false; // then only the two below are found
    QSize Upright;
    unsigned long long FullCost = 0;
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
    if (job.File)
        jpeg_stdio_src(&info, job.File);
    else
        jpeg_mem_src(&info, job.Bytes, static_cast<unsigned long>(job.ByteCount));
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
    unsigned long long coefficients = 0;
    if (jpeg_has_multiple_scans(&info)) {
        unsigned long long bytes = 0;
        for (int c = 0; c < info.num_components; ++c)
            bytes += 1ULL * info.comp_info[c].width_in_blocks * info.comp_info[c].height_in_blocks *
                     DCTSIZE2 * sizeof(JCOEF);
        coefficients = bytes;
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
    if (job.HeaderOnly) {
        const unsigned components = info.out_color_space == JCS_GRAYSCALE ? 1
                                    : info.out_color_space == JCS_CMYK    ? 4
                                                                          : 3;
        job.Upright = stored;
        job.FullCost =
            1ULL * info.image_width * info.image_height * components * (job.Orientation == 1 ? 1 : 2) +
            coefficients;
        jpeg_destroy_decompress(&info);
        return true;
    }
    // Bytes held in memory may have forged their header: what the picture would take (its pixels,
    // a turned copy of them, the coefficients of several scans) is known before anything is made.
    if (job.MaxBytes > 0) {
        jpeg_calc_output_dimensions(&info);
        const unsigned long long pixels = 1ULL * info.output_width * info.output_height;
        const unsigned long long bytes =
            pixels * static_cast<unsigned>(info.out_color_components == 4 ? 4 : info.out_color_components) *
                (job.Orientation == 1 ? 1 : 2) +
            coefficients;
        if (bytes > static_cast<unsigned long long>(job.MaxBytes)) {
            std::snprintf(job.Error.Message, sizeof job.Error.Message, "%s",
                          OverBudgetMessage(info.image_width, info.image_height, job.MaxBytes).c_str());
            jpeg_destroy_decompress(&info);
            return false;
        }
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

} // namespace

QImage ReadJpeg(FILE* file, std::string_view bytes, const QSize& fitInto, long long maxBytes) {
    auto job = std::make_unique<TJpegJob>();
    job->File = file;
    job->Bytes = reinterpret_cast<const unsigned char*>(bytes.data());
    job->ByteCount = bytes.size();
    job->MaxBytes = maxBytes;
    job->FitInto = fitInto;
    if (!DecodeJpeg(*job) || job->Error.Warnings > 0)
        throw Exception(job->Error.Message);
    if (file && std::ferror(file))
        throw Exception(std::string("Cannot read the picture file. ") + std::strerror(errno));
    return Upright(job->Image, job->Orientation);
}

QSize ReadJpegSize(std::string_view bytes, long long& fullCost) {
    auto job = std::make_unique<TJpegJob>();
    job->Bytes = reinterpret_cast<const unsigned char*>(bytes.data());
    job->ByteCount = bytes.size();
    job->HeaderOnly = true;
    if (!DecodeJpeg(*job))
        throw Exception(job->Error.Message);
    fullCost = static_cast<long long>(job->FullCost);
    return job->Upright;
}

std::string EncodeJpeg(const QImage& image, int quality) {
    QImage rgb = image;
    if (rgb.hasAlphaChannel()) {
        QImage white(rgb.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, rgb);
        rgb = white;
    }
    rgb = rgb.convertToFormat(QImage::Format_RGB888);
    struct TJob {
        jpeg_compress_struct Info{};
        TJpegErrorManager Error{};
        unsigned char* Out = nullptr;
        unsigned long OutSize = 0;
    };
    auto job = std::make_unique<TJob>();
    job->Info.err = jpeg_std_error(&job->Error.Pub);
    job->Error.Pub.error_exit = JpegErrorExit;
    if (setjmp(job->Error.Jump)) {
        jpeg_destroy_compress(&job->Info);
        std::free(job->Out);
        throw Exception(job->Error.Message);
    }
    jpeg_create_compress(&job->Info);
    jpeg_mem_dest(&job->Info, &job->Out, &job->OutSize);
    job->Info.image_width = static_cast<JDIMENSION>(rgb.width());
    job->Info.image_height = static_cast<JDIMENSION>(rgb.height());
    job->Info.input_components = 3;
    job->Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&job->Info);
    jpeg_set_quality(&job->Info, quality, TRUE);
    jpeg_start_compress(&job->Info, TRUE);
    while (job->Info.next_scanline < job->Info.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(job->Info.next_scanline)));
        jpeg_write_scanlines(&job->Info, &row, 1);
    }
    jpeg_finish_compress(&job->Info);
    std::string bytes(reinterpret_cast<const char*>(job->Out), job->OutSize);
    jpeg_destroy_compress(&job->Info);
    std::free(job->Out);
    return bytes;
}
