#include "platform/picture/PictureLoader.h"

#include "platform/core/Exceptions.h"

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

namespace {

// A picture with detail everywhere, so that a cut file loses real image data.
QImage NoisyPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(x * 255 / w, (seed >> 16) & 0xFF, y * 255 / h));
        }
    return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

QImage Filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Qt cannot write CMYK; this is how Adobe's programs store it: inverted, with an Adobe marker.
QByteArray InvertedCmykJpeg(int w, int h, const unsigned char cmyk[4]) {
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
QByteArray RedPixelGif() {
    const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a', 1, 0, 1, 0,
                                   0x80, 0,   0,    0xFF, 0,   0,   0, 0, 0,    // palette: red, black
                                   0x2C, 0,   0,    0,    0,   1,   0, 1, 0, 0, // image descriptor
                                   2,    2,   0x44, 0x01, 0,                    // LZW: clear, 0, end
                                   0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray Cut(const QByteArray& bytes, double fraction) {
    return bytes.left(static_cast<qsizetype>(bytes.size() * fraction));
}

QByteArray Garbage() {
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i)
        bytes.append(static_cast<char>((i * 37 + 0xDD) & 0xFF));
    return bytes;
}

// A JPEG written by libjpeg, with an APP1 segment (EXIF) when one is given.
QByteArray LibJpeg(const QImage& picture, const QByteArray& app1 = QByteArray(), bool progressive = false) {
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
QByteArray ForgedSize(QByteArray jpeg, int width, int height) {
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

quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The same PNG with its header chunk claiming another size (and a checksum that agrees).
QByteArray ForgedPngSize(QByteArray png, quint32 width, quint32 height) {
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
QByteArray Exif(int orientation, bool bigEndian = false) {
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

const QColor kTopLeft(230, 20, 20), kTopRight(20, 200, 20), kBottomLeft(20, 20, 230),
    kBottomRight(230, 230, 20);

// A picture in four coloured quarters, to tell how it was turned.
QImage Quarters(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixelColor(
                x, y, bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft));
        }
    return image;
}

struct TLoadCase {
    const char* Name;
    const char* FileName;
    std::function<QByteArray()> Contents; // empty function: no file at all
    QSize Size;                           // expected size of a good picture
    QColor Centre;                        // expected colour at its centre
    const char* Error;                    // expected message (a part of it), or nullptr
};

std::ostream& operator<<(std::ostream& os, const TLoadCase& c) {
    return os << c.Name;
}

const QColor kWineRed(128, 0, 32);

std::vector<TLoadCase> LoadCases() {
    const auto jpeg = [] { return Encode(Filled(40, 30, kWineRed), "JPG", 95); };
    const auto bigJpeg = [] { return Encode(NoisyPicture(256, 256), "JPG", 90); };
    return {
        {"Jpeg", "wine.jpg", jpeg, {40, 30}, kWineRed, nullptr},
        {"JpegUpperCaseExtension", "WINE.JPG", jpeg, {40, 30}, kWineRed, nullptr},
        {"JpegLongExtension", "wine.Jpeg", jpeg, {40, 30}, kWineRed, nullptr},
        {"JfifExtension", "wine.jfif", jpeg, {40, 30}, kWineRed, nullptr},
        {"JpegGrey",
         "grey.jpe",
         [] { return Encode(Filled(17, 9, QColor(90, 90, 90), QImage::Format_Grayscale8), "JPG", 95); },
         {17, 9},
         QColor(90, 90, 90),
         nullptr},
        {"JpegCmykAdobe",
         "print.jpg",
         [] {
             const unsigned char red[4] = {0, 255, 255, 0};
             return InvertedCmykJpeg(16, 16, red);
         },
         {16, 16},
         QColor(255, 0, 0),
         nullptr},
        {"Png",
         "label.png",
         [] { return Encode(Filled(33, 21, Qt::blue, QImage::Format_ARGB32), "PNG"); },
         {33, 21},
         Qt::blue,
         nullptr},
        {"PngMixedCaseExtension",
         "label.PnG",
         [] { return Encode(Filled(5, 5, Qt::green), "PNG"); },
         {5, 5},
         Qt::green,
         nullptr},
        {"Bmp",
         "label.bmp",
         [] { return Encode(Filled(19, 7, Qt::yellow), "BMP"); },
         {19, 7},
         Qt::yellow,
         nullptr},
        {"Ico",
         "label.ico",
         [] { return Encode(Filled(32, 32, Qt::cyan, QImage::Format_ARGB32), "ICO"); },
         {32, 32},
         Qt::cyan,
         nullptr},

        {"JpegEmpty", "empty.jpg", [] { return QByteArray(); }, {}, {}, "Empty input file"},
        {"JpegGarbage", "garbage.jpg", Garbage, {}, {}, "Not a JPEG file: starts with 0xdd 0x02"},
        {"JpegCutInHeader",
         "cut.jpg",
         [=] { return jpeg().left(120); },
         {},
         {},
         "JPEG datastream contains no image"},
        {"JpegCutInImageData",
         "cut.jpg",
         [=] { return Cut(bigJpeg(), 0.6); },
         {},
         {},
         "Premature end of JPEG file"},
        {"PngEmpty", "empty.png", [] { return QByteArray(); }, {}, {}, "PNG image is not valid"},
        {"PngCut",
         "cut.png",
         [] { return Cut(Encode(NoisyPicture(64, 64), "PNG"), 0.5); },
         {},
         {},
         "PNG image is not valid"},
        {"BmpGarbage", "garbage.bmp", Garbage, {}, {}, "Bitmap image is not valid"},
        {"BmpCut",
         "cut.bmp",
         [] { return Cut(Encode(NoisyPicture(64, 64), "BMP"), 0.5); },
         {},
         {},
         "Bitmap image is not valid"},
        {"IcoGarbage", "garbage.ico", Garbage, {}, {}, "Icon image is not valid"},
        {"JpegContentsUnderPngName", "photo.png", jpeg, {}, {}, "PNG image is not valid"},

        // A few kilobytes claiming a picture of gigabytes are refused before anything is decoded.
        {"JpegForged30000",
         "forged.jpg",
         [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64)), 30000, 30000); },
         {},
         {},
         "Picture too large: 30000 x 30000 pixels, more than the 100 megapixels shown"},
        {"JpegForged65500",
         "forged.jpg",
         [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64)), 65500, 65500); },
         {},
         {},
         "Picture too large: 65500 x 65500 pixels"},
        {"JpegProgressiveForged",
         "forged.jpg",
         [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64), {}, true), 20000, 10000); },
         {},
         {},
         "Picture too large: 20000 x 10000 pixels"},
        {"PngForged",
         "forged.png",
         [] { return ForgedPngSize(Encode(Filled(16, 16, Qt::blue), "PNG"), 20000, 20000); },
         {},
         {},
         "Picture too large: 20000 x 20000 pixels"},

        {"UnknownExtension", "notes.txt", jpeg, {}, {}, "Unknown picture file extension (.txt)"},
        {"UnknownExtensionKeepsItsCase", "notes.TXT", jpeg, {}, {}, "Unknown picture file extension (.TXT)"},
        {"NoExtension", "picture", jpeg, {}, {}, "Unknown picture file extension (.)"},
        {"MissingFile", "missing.jpg", {}, {}, {}, "No such file or directory"},
        {"MissingFileUnknownExtension", "missing.tif", {}, {}, {}, "Unknown picture file extension (.tif)"},
    };
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}

class PictureLoadTest : public ::testing::TestWithParam<TLoadCase> {
protected:
    std::string PathOf(const char* fileName) const { return (m_dir.path() + '/' + fileName).toStdString(); }

    std::string Prepare(const TLoadCase& c) {
        const std::string path = PathOf(c.FileName);
        if (c.Contents) {
            QFile file(QString::fromStdString(path));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Contents());
        }
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_P(PictureLoadTest, LoadsOrRaises) {
    const TLoadCase& c = GetParam();
    const std::string path = Prepare(c);
    if (!c.Error) {
        QImage image;
        ASSERT_EQ(ErrorOf([&] { image = LoadPicture(path); }), "");
        ASSERT_EQ(image.size(), c.Size);
        const QColor centre = image.pixelColor(c.Size.width() / 2, c.Size.height() / 2);
        EXPECT_NEAR(centre.red(), c.Centre.red(), 6);
        EXPECT_NEAR(centre.green(), c.Centre.green(), 6);
        EXPECT_NEAR(centre.blue(), c.Centre.blue(), 6);
        return;
    }
    const std::string error = ErrorOf([&] { LoadPicture(path); });
    EXPECT_NE(error.find(c.Error), std::string::npos) << "message: " << error;
}

INSTANTIATE_TEST_SUITE_P(Files, PictureLoadTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PictureLoaderTest, UnknownExtensionMessageIsExact) {
    EXPECT_EQ(ErrorOf([] { LoadPicture("/nowhere/notes.txt"); }), "Unknown picture file extension (.txt)");
}

TEST(PictureLoaderTest, MissingFileMessageNamesThePath) {
    EXPECT_EQ(ErrorOf([] { LoadPicture("/nowhere/wine.jpg"); }),
              "Cannot open file \"/nowhere/wine.jpg\". No such file or directory");
}

TEST(PictureLoaderTest, GifIsReadWhenOffered) {
    if (PictureFileFilter().find("*.gif") == std::string::npos)
        GTEST_SKIP() << "this Qt build has no GIF reader";
    QTemporaryDir dir;
    const QString path = dir.path() + "/dot.gif";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RedPixelGif());
    file.close();
    const QImage image = LoadPicture(path.toStdString());
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0, pos;
    while ((pos = text.find(separator, start)) != std::string::npos) {
        parts.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Patterns inside the parentheses of one filter entry.
std::vector<std::string> PatternsOf(const std::string& entry) {
    const size_t open = entry.find(" ("), close = entry.rfind(')');
    if (open == std::string::npos || close != entry.size() - 1)
        return {};
    return Split(entry.substr(open + 2, close - open - 2), " ");
}

// The dialog must offer exactly what the loader reads: every pattern of every entry names an
// extension LoadPicture accepts, and "All" is the union of the other entries.
TEST(PictureLoaderTest, FilterListsWhatTheLoaderReads) {
    const std::vector<std::string> entries = Split(PictureFileFilter(), ";;");
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0].rfind("All (", 0), 0u) << entries[0];
    for (const char* expected :
         {"JPEG Image File (*.jpg *.jpeg", "Bitmaps (*.bmp", "Icons (*.ico", "PNG Image (*.png"}) {
        bool found = false;
        for (const std::string& e : entries)
            found = found || e.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << expected;
    }

    std::set<std::string> all, union_;
    for (const std::string& p : PatternsOf(entries[0]))
        all.insert(p);
    for (size_t i = 1; i < entries.size(); ++i) {
        const std::vector<std::string> patterns = PatternsOf(entries[i]);
        EXPECT_FALSE(patterns.empty()) << entries[i];
        for (const std::string& p : patterns) {
            ASSERT_EQ(p.rfind("*.", 0), 0u) << p;
            union_.insert(p);
            const std::string path = "/nowhere/x" + p.substr(1);
            EXPECT_EQ(ErrorOf([&] { LoadPicture(path); }).find("Unknown picture"), std::string::npos) << p;
        }
    }
    EXPECT_EQ(all, union_);
    EXPECT_TRUE(all.count("*.JPG")) << "camera files are named in upper case";
}

// ---- upright, scaled and bounded ----

std::string WriteTemp(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.path() + '/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path.toStdString();
}

void ExpectColour(const QImage& image, int x, int y, const QColor& want, const char* corner) {
    const QColor got = image.pixelColor(x, y);
    EXPECT_TRUE(std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
                std::abs(got.blue() - want.blue()) < 40)
        << corner << ": " << got.name().toStdString() << " instead of " << want.name().toStdString();
}

struct TOrientationCase {
    const char* Name;
    int Orientation;
    bool BigEndian;
    // Which quarter of the stored 40 x 20 picture shows in each corner of the upright one.
    QColor TopLeft, TopRight, BottomLeft, BottomRight;
};

std::ostream& operator<<(std::ostream& os, const TOrientationCase& c) {
    return os << c.Name;
}

class OrientationTest : public ::testing::TestWithParam<TOrientationCase> {};

// The tag says where the stored rows and columns belong: for 6, a phone held upright, the stored
// top row is the right edge and the stored left column the top edge.
TEST_P(OrientationTest, PhotoComesOutUpright) {
    const TOrientationCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path =
        WriteTemp(dir, "phone.jpg", LibJpeg(Quarters(40, 20), Exif(c.Orientation, c.BigEndian)));
    const QImage image = LoadPicture(path);
    const bool turned = c.Orientation >= 5 && c.Orientation <= 8;
    ASSERT_EQ(image.size(), turned ? QSize(20, 40) : QSize(40, 20));
    const int r = image.width() - 3, b = image.height() - 3;
    ExpectColour(image, 2, 2, c.TopLeft, "top left");
    ExpectColour(image, r, 2, c.TopRight, "top right");
    ExpectColour(image, 2, b, c.BottomLeft, "bottom left");
    ExpectColour(image, r, b, c.BottomRight, "bottom right");
}

const QColor kTL = kTopLeft, kTR = kTopRight, kBL = kBottomLeft, kBR = kBottomRight;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tags, OrientationTest, ::testing::Values(
    TOrientationCase{"AsStored",               1, false, kTL, kTR, kBL, kBR},
    TOrientationCase{"Mirrored",               2, false, kTR, kTL, kBR, kBL},
    TOrientationCase{"UpsideDown",             3, false, kBR, kBL, kTR, kTL},
    TOrientationCase{"Flipped",                4, false, kBL, kBR, kTL, kTR},
    TOrientationCase{"Transposed",             5, false, kTL, kBL, kTR, kBR},
    TOrientationCase{"TurnedRight",            6, false, kBL, kTL, kBR, kTR},
    TOrientationCase{"Transversed",            7, false, kBR, kTR, kBL, kTL},
    TOrientationCase{"TurnedLeft",             8, false, kTR, kBR, kTL, kBL},
    TOrientationCase{"TurnedRightMotorola",    6, true,  kBL, kTL, kBR, kTR},
    TOrientationCase{"TurnedLeftMotorola",     8, true,  kTR, kBR, kTL, kBL},
    TOrientationCase{"UnknownValueAsStored",   9, false, kTL, kTR, kBL, kBR}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

struct TScaleCase {
    const char* Name;
    const char* FileName;
    std::function<QByteArray()> Contents; // a 2000 x 1000 picture in four quarters
    QSize FitInto;
    QSize Loaded;
};

std::ostream& operator<<(std::ostream& os, const TScaleCase& c) {
    return os << c.Name;
}

class ScaledLoadTest : public ::testing::TestWithParam<TScaleCase> {};

// A picture comes back no larger than the box needs, yet still fills it: JPEG at libjpeg's
// coarsest scale that covers the box (here 2/8), other formats scaled to the box.
TEST_P(ScaledLoadTest, NoLargerThanTheBoxNeeds) {
    const TScaleCase& c = GetParam();
    QTemporaryDir dir;
    const QImage image = LoadPicture(WriteTemp(dir, c.FileName, c.Contents()), c.FitInto);
    ASSERT_EQ(image.size(), c.Loaded);
    const int r = image.width() - 3, b = image.height() - 3;
    const bool turned = image.height() > image.width();
    ExpectColour(image, 2, 2, turned ? kBottomLeft : kTopLeft, "top left");
    ExpectColour(image, r, b, turned ? kTopRight : kBottomRight, "bottom right");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boxes, ScaledLoadTest, ::testing::Values(
    TScaleCase{"JpegWhole",          "big.jpg", [] { return LibJpeg(Quarters(2000, 1000)); }, {}, {2000, 1000}},
    TScaleCase{"JpegBoxLarger",      "big.jpg", [] { return LibJpeg(Quarters(2000, 1000)); }, {2500, 1500}, {2000, 1000}},
    TScaleCase{"JpegQuarterScale",   "big.jpg", [] { return LibJpeg(Quarters(2000, 1000)); }, {300, 300}, {500, 250}},
    TScaleCase{"JpegEighthAtMost",   "big.jpg", [] { return LibJpeg(Quarters(2000, 1000)); }, {16, 16}, {250, 125}},
    TScaleCase{"JpegProgressive",    "big.jpg", [] { return LibJpeg(Quarters(2000, 1000), {}, true); }, {300, 300},
               {500, 250}},
    TScaleCase{"JpegTurnedFitsTurned", "big.jpg", [] { return LibJpeg(Quarters(2000, 1000), Exif(6)); }, {300, 300},
               {250, 500}},
    TScaleCase{"PngToTheBox",        "big.png", [] { return Encode(Quarters(2000, 1000), "PNG"); }, {300, 300},
               {300, 150}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// Growth of the peak resident memory from construction on, in MB; the kernel's peak is reset
// first. Not every kernel lets a process do that: then the measurement is skipped.
class PeakMemory {
public:
    PeakMemory() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        m_ok = clear.good();
        m_start = Field("VmRSS:");
    }
    bool Available() const { return m_ok && m_start > 0; }
    long GrownMb() const { return (Field("VmHWM:") - m_start) / 1024; }

private:
    static long Field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(name, 0) == 0)
                return std::stol(line.substr(name.size()));
        return 0;
    }
    bool m_ok = false;
    long m_start = 0;
};

struct TMemoryCase {
    const char* Name;
    std::function<QByteArray()> Contents;
    qint64 FileSize;   // grown with a sparse tail when larger than the contents
    const char* Error; // nullptr: loads
};

std::ostream& operator<<(std::ostream& os, const TMemoryCase& c) {
    return os << c.Name;
}

class BoundedMemoryTest : public ::testing::TestWithParam<TMemoryCase> {};

// Before: 899 MB for the forged 30000 x 30000 header, past 3 GB for 65500 x 65500, and a file
// read whole (1 GB more for a 1 GB file). Fitted into a screen, none of them may take much.
TEST_P(BoundedMemoryTest, StaysUnderTheBound) {
    constexpr long kBoundMb = 64;
    const TMemoryCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = WriteTemp(dir, "photo.jpg", c.Contents());
    if (c.FileSize > 0) {
        ASSERT_TRUE(QFile::resize(QString::fromStdString(path), c.FileSize));
    }
    PeakMemory peak;
    if (!peak.Available())
        GTEST_SKIP() << "this kernel cannot reset the peak resident memory";
    const std::string error = ErrorOf([&] { LoadPicture(path, QSize(1920, 1200)); });
    EXPECT_LT(peak.GrownMb(), kBoundMb);
    if (c.Error) {
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, BoundedMemoryTest, ::testing::Values(
    TMemoryCase{"Forged30000", [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64)), 30000, 30000); }, 0,
                "Picture too large"},
    TMemoryCase{"Forged65500", [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64)), 65500, 65500); }, 0,
                "Picture too large"},
    // At the limit, decoded at 1/8: what the file lacks is reported once the scaled picture is made.
    TMemoryCase{"Forged10000AtTheLimit", [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64)), 10000, 10000); }, 0,
                "premature end of data segment"},
    // Several scans need every coefficient at once, at any scale: 10000 x 10000 would take 600 MB.
    TMemoryCase{"ProgressiveForged10000", [] { return ForgedSize(LibJpeg(NoisyPicture(64, 64), {}, true), 10000, 10000); },
                0, "Picture too large: 10000 x 10000 pixels in several scans"},
    TMemoryCase{"PhotoInAGigabyteFile", [] { return LibJpeg(Quarters(400, 300)); }, qint64(1) << 30, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

} // namespace
