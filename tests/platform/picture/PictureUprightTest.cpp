// A loaded picture comes out upright, no larger than its box needs, within a bounded memory.

#include "PictureSamples.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
