// Pictures decoded from bytes held in memory: told apart by their first bytes, decoded under the
// file's bounds and never more than 200 MB, and made fit for keeping.

#include "platform/picture/PictureBytes.h"

#include "PictureSamples.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

QImage FromBytes(const QByteArray& bytes, const QSize& box = QSize()) {
    return LoadPictureBytes(View(bytes), box);
}

TEST(PictureBytesTest, EveryFormatIsToldByItsBytesAndDecodedAsFromAFile) {
    struct Case {
        const char* Type;
        QByteArray Bytes;
        QSize Size;
    };
    const Case cases[] = {
        {"jpeg", LibJpeg(Filled(40, 30, Qt::red)), {40, 30}},
        {"png", Encode(Filled(33, 21, Qt::blue, QImage::Format_ARGB32), "PNG"), {33, 21}},
        {"bmp", Encode(Filled(7, 5, Qt::green), "BMP"), {7, 5}},
        // A photo turned by its camera comes out upright, its sides swapped.
        {"jpeg", LibJpeg(Filled(40, 20, Qt::red), Exif(6)), {20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(PictureType(View(c.Bytes)), c.Type);
        EXPECT_EQ(FromBytes(c.Bytes).size(), c.Size);
    }
    EXPECT_EQ(PictureType("plain text"), "");
    EXPECT_EQ(PictureTypeExtension("jpeg"), "jpg");
    EXPECT_EQ(PictureTypeExtension("png"), "png");
}

TEST(PictureBytesTest, DamagedOrUnknownBytesAreRefused) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Error;
    };
    const Case cases[] = {
        {"garbage", Garbage(), "Not a picture the program reads"},
        {"empty", QByteArray(), "Not a picture the program reads"},
        // A JPEG cut short decodes "successfully" with grey rows; it is damaged all the same.
        {"cut jpeg", Cut(LibJpeg(NoisyPicture(120, 90)), 0.5), "Premature end"},
        {"cut png", Cut(Encode(NoisyPicture(120, 90), "PNG"), 0.5), "PNG image is not valid"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf([&] { FromBytes(c.Bytes); });
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
    }
}

// A few bytes may claim any size; what showing them would take is known from the header and
// refused before anything is made: the file's pixel rule, and at most 200 MB from memory.
TEST(PictureBytesTest, AForgedHeaderNeverCostsMoreThanTheBoundToShow) {
    const QByteArray jpeg = LibJpeg(Filled(16, 16, Qt::red));
    const QByteArray turned = LibJpeg(Filled(16, 16, Qt::red), Exif(6));
    const QByteArray png = Encode(Filled(16, 16, Qt::blue), "PNG");
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QSize Box;
        const char* Error; ///< what it is refused with
    };
    const Case cases[] = {
        {"jpeg 60000 x 60000", ForgedSize(jpeg, 60000, 60000), {}, "Picture too large: 60000 x 60000 pixels"},
        {"png 60000 x 60000",
         ForgedPngSize(png, 60000, 60000),
         {},
         "Picture too large: 60000 x 60000 pixels"},
        {"jpeg 60000 x 60000 in a box", ForgedSize(jpeg, 60000, 60000), {400, 300}, "Picture too large"},
        // Within the file's 100 megapixels, over the memory bound: 243 MB and 213 MB.
        {"jpeg 9000 x 9000", ForgedSize(jpeg, 9000, 9000), {}, "more than 200 MB to show"},
        {"png 7300 x 7300", ForgedPngSize(png, 7300, 7300), {}, "more than 200 MB to show"},
        // 108 MB as stored, twice that while it is turned upright.
        {"turned jpeg 6000 x 6000", ForgedSize(turned, 6000, 6000), {}, "more than 200 MB to show"},
        // Shown in a box, the JPEG is decoded at an eighth of its sides: within the bound, and then
        // found to be damaged.
        {"jpeg 9000 x 9000 in a box", ForgedSize(jpeg, 9000, 9000), {400, 300}, "premature end of data"},
        {"jpeg 6000 x 6000", ForgedSize(jpeg, 6000, 6000), {}, "premature end of data"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf([&] { FromBytes(c.Bytes, c.Box); });
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
    }
}

TEST(PictureBytesTest, APictureWithinTheBoundsIsKeptAsItIs) {
    const QByteArray png = Encode(NoisyPicture(300, 200), "PNG");
    const TFittedPicture fitted = FitPicture(View(png), 20 << 20, 8000);
    EXPECT_FALSE(fitted.ScaledDown);
    EXPECT_EQ(fitted.Bytes, View(png));
    EXPECT_EQ(fitted.Type, "png");
    EXPECT_EQ(QSize(fitted.Width, fitted.Height), QSize(300, 200));
}

// Too many bytes, too many pixels on a side, or too large to show from memory: kept as a smaller
// JPEG that is within all three and shows the same picture.
TEST(PictureBytesTest, APictureOverTheBoundsIsKeptScaledDownWithinThem) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        long long MaxBytes;
        int MaxSide;
    };
    const Case cases[] = {
        {"over the side", Encode(Filled(900, 90, QColor(200, 30, 40)), "PNG"), 20 << 20, 800},
        {"over the bytes", Encode(NoisyPicture(400, 300), "BMP"), 100'000, 8000},
        // 56 megapixels: 225 MB to show at 4 bytes a pixel, though a small file.
        {"over the memory", Encode(Filled(7500, 7500, QColor(200, 30, 40), QImage::Format_Grayscale8), "PNG"),
         20 << 20, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFittedPicture fitted = FitPicture(View(c.Bytes), c.MaxBytes, c.MaxSide);
        EXPECT_TRUE(fitted.ScaledDown);
        EXPECT_EQ(fitted.Type, "jpeg");
        EXPECT_LE(static_cast<long long>(fitted.Bytes.size()), c.MaxBytes);
        EXPECT_LE(std::max(fitted.Width, fitted.Height), c.MaxSide);
        const QImage shown = LoadPictureBytes(fitted.Bytes);
        EXPECT_EQ(shown.size(), QSize(fitted.Width, fitted.Height));
        // The aspect is kept.
        const QImage original = QImage::fromData(c.Bytes);
        EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(),
                    static_cast<double>(original.width()) / original.height(), 0.02);
    }
    // What no decoder reads, or reads only in part, cannot be kept at all.
    for (const QByteArray& damaged : {Garbage(), Cut(LibJpeg(NoisyPicture(600, 400)), 0.7),
                                      Cut(Encode(NoisyPicture(600, 400), "PNG"), 0.7),
                                      ForgedSize(LibJpeg(Filled(16, 16, Qt::red)), 3000, 2000)})
        EXPECT_NE(ErrorOf([&] { FitPicture(View(damaged), 20 << 20, 8000); }), "")
            << damaged.size() << " bytes";
}

} // namespace
