// Which files the loader reads, and the messages of those it cannot.

#include "PictureSamples.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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

} // namespace
