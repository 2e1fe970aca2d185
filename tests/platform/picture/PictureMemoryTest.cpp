// What a picture file that claims much costs in memory: the declared sizes of every format are
// checked before decoding, and a large picture within the rule is decoded at the size shown where
// the format allows. Measured as the growth of the process's peak resident memory.

#include "PictureSamples.h"

#include <QtEndian>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace {

long long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size()));
    return -1;
}

// The growth of the peak resident memory while `work` runs, in MB; -1 where the system cannot
// reset the peak (/proc/self/clear_refs, Linux 4.0).
long long PeakGrowthMb(const std::function<void()>& work) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (!(reset << "5" << std::flush))
            return -1;
    }
    const long long before = StatusKb("VmRSS:");
    work();
    return (StatusKb("VmHWM:") - before) / 1024;
}

QByteArray Be32(quint32 v) {
    QByteArray bytes(4, '\0');
    qToBigEndian(v, bytes.data());
    return bytes;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return Be32(static_cast<quint32>(data.size())) + typed + Be32(Crc32(typed));
}

// A legal RGB PNG of `width` x `height` black pixels: a few hundred kilobytes that inflate to the
// picture's full size, deflated a row at a time so that making it costs the test little.
QByteArray BlackPng(quint32 width, quint32 height) {
    const std::string row(static_cast<size_t>(width) * 3 + 1, '\0'); // filter byte 0, then RGB
    QByteArray zlib;
    z_stream z{};
    deflateInit(&z, 9);
    char out[65536];
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            zlib.append(out, static_cast<qsizetype>(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const QByteArray header = Be32(width) + Be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", {});
}

QByteArray Le16(int v) {
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>(v >> 8));
}

// A GIF whose logical screen and one frame claim the given sizes, with a few bytes of image data.
QByteArray ForgedGif(int screenWidth, int screenHeight, int frameWidth, int frameHeight) {
    QByteArray gif = "GIF89a" + Le16(screenWidth) + Le16(screenHeight) + QByteArray("\x80\x00\x00", 3) +
                     QByteArray("\xFF\x00\x00\x00\x00\x00", 6); // palette: red, black
    gif +=
        QByteArray("\x2C", 1) + Le16(0) + Le16(0) + Le16(frameWidth) + Le16(frameHeight) + QByteArray(1, 0);
    gif += QByteArray("\x02\x02\x44\x01\x00", 5); // LZW: clear, 0, end
    return gif + QByteArray("\x3B", 1);
}

class PictureMemoryTest : public ::testing::Test {
protected:
    std::string Write(const char* name, const QByteArray& bytes) {
        const QString path = m_dir.path() + '/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    }
    QTemporaryDir m_dir;
};

TEST_F(PictureMemoryTest, ForgedSizesAreRefusedBeforeAnythingIsDecoded) {
    if (PictureFileFilter().find("*.gif") == std::string::npos)
        GTEST_SKIP() << "this Qt build has no GIF reader";
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Error;
    };
    const Case cases[] = {
        {"screen.gif", ForgedGif(10001, 10000, 1, 1), "Picture too large: 10001 x 10000 pixels"},
        {"frame.gif", ForgedGif(100, 100, 20000, 20000), "Picture too large: 20000 x 20000 pixels"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.Name, c.Bytes);
        std::string error;
        const long long growth =
            PeakGrowthMb([&] { error = ErrorOf([&] { LoadPicture(path, QSize(400, 300)); }); });
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
        RecordProperty(std::string("peak_growth_mb_") + c.Name, static_cast<int>(growth));
        if (growth >= 0) {
            EXPECT_LT(growth, 16) << c.Name; // decoded, the screen alone would take 400 MB
        }
    }
}

// 99.99 megapixels, within the rule: shown in a 400 x 300 box, it is decoded row by row into the
// smaller picture instead of taking 400 MB first.
TEST_F(PictureMemoryTest, LargeLegalPngIsDecodedAtTheSizeShown) {
    const std::string path = Write("bomb.png", BlackPng(10000, 9999));
    QImage image;
    const long long growth = PeakGrowthMb([&] { image = LoadPicture(path, QSize(400, 300)); });
    if (growth < 0)
        GTEST_SKIP() << "no /proc/self/clear_refs to measure with";
    EXPECT_TRUE(image.width() <= 401 && image.height() <= 401 && !image.isNull())
        << image.width() << "x" << image.height();
    EXPECT_EQ(qGray(image.pixel(image.width() / 2, image.height() / 2)), 0);
    RecordProperty("peak_growth_mb", static_cast<int>(growth));
    EXPECT_LT(growth, 64);
}

} // namespace
