#pragma once

// Picture files made for the loader's tests: encoded by Qt or by libjpeg itself, cut, forged or
// given an EXIF orientation.

#include "platform/core/Exceptions.h"
#include "platform/picture/PictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <set>
#include <sstream>

// A picture with detail everywhere, so that a cut file loses real image data.
inline QImage NoisyPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(x * 255 / w, (seed >> 16) & 0xFF, y * 255 / h));
        }
    return image;
}

inline QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

inline QImage Filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Qt cannot write CMYK; this is how Adobe's programs store it: inverted, with an Adobe marker.
inline QByteArray InvertedCmykJpeg(int w, int h, const unsigned char cmyk[4]) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(4 * w);
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = static_cast<unsigned char>(255 - cmyk[c]);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A 1x1 GIF whose one pixel is red (palette index 0), written by hand: Qt cannot write GIF.
inline QByteArray RedPixelGif() {
    const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a', 1, 0, 1, 0,
                                   0x80, 0,   0,    0xFF, 0,   0,   0, 0, 0,    // palette: red, black
                                   0x2C, 0,   0,    0,    0,   1,   0, 1, 0, 0, // image descriptor
                                   2,    2,   0x44, 0x01, 0,                    // LZW: clear, 0, end
                                   0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline QByteArray Cut(const QByteArray& bytes, double fraction) {
    return bytes.left(static_cast<qsizetype>(bytes.size() * fraction));
}

inline QByteArray Garbage() {
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i)
        bytes.append(static_cast<char>((i * 37 + 0xDD) & 0xFF));
    return bytes;
}

// A JPEG written by libjpeg, with an APP1 segment (EXIF) when one is given.
inline QByteArray LibJpeg(const QImage& picture, const QByteArray& app1 = QByteArray(),
                          bool progressive = false) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!app1.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()),
                          static_cast<unsigned>(app1.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The same JPEG with its frame header claiming another size: what a damaged or hostile file does.
inline QByteArray ForgedSize(QByteArray jpeg, int width, int height) {
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const uchar marker = static_cast<uchar>(jpeg[i + 1]);
        if (static_cast<uchar>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

inline quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The same PNG with its header chunk claiming another size (and a checksum that agrees).
inline QByteArray ForgedPngSize(QByteArray png, quint32 width, quint32 height) {
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = static_cast<char>(v >> (24 - 8 * k));
    };
    put32(16, width); // after the signature, the length and the "IHDR" type
    put32(20, height);
    put32(29, Crc32(png.mid(12, 17)));
    return png;
}

// An EXIF block whose first directory holds a camera make and then the orientation tag.
inline QByteArray Exif(int orientation, bool bigEndian = false) {
    QByteArray b("Exif\0\0", 6);
    const auto u16 = [&](int v) {
        const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
        b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    };
    const auto u32 = [&](unsigned v) {
        bigEndian ? (u16(static_cast<int>(v >> 16)), u16(static_cast<int>(v & 0xFFFF)))
                  : (u16(static_cast<int>(v & 0xFFFF)), u16(static_cast<int>(v >> 16)));
    };
    b.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);                                            // the first directory follows the header
    u16(2);                                            // entries
    u16(0x010F), u16(2), u32(4), b.append("Abc\0", 4); // make, ASCII, held in the entry
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0); // no further directory
    return b;
}

inline const QColor kTopLeft(230, 20, 20), kTopRight(20, 200, 20), kBottomLeft(20, 20, 230),
    kBottomRight(230, 230, 20);

// A picture in four coloured quarters, to tell how it was turned.
inline QImage Quarters(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixelColor(
                x, y, bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft));
        }
    return image;
}

inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}
