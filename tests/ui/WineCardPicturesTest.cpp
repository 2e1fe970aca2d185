// The printed card's label pictures: the front and the back, from the files or as the editor
// shows them (the journal's copy of a file that is gone).

#include "TextFiles.h"
#include "ui/WinePrinting.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct Source {
    bool file;  // a file at the path
    bool shown; // the editor's picture handed over
};

struct CardCase {
    const char* name;
    Source front, back;
    const char* sizes; // the pictures in the PDF, in order, "WxH ..." as pdfimages lists them
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.name;
}

class WineCardPicturesTest : public ::testing::TestWithParam<CardCase> {
protected:
    // Front labels are tall, back labels wide, so the list tells them apart.
    std::string Write(const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path.toStdString();
    }

    // The images of the PDF's first page as "WxH" in drawing order.
    static std::string Images(const std::string& pdf) {
        std::istringstream list(CommandOutput("pdfimages -list '" + pdf + "'"));
        std::string line, sizes;
        while (std::getline(list, line) && line.rfind("----", 0) != 0) {
        }
        while (std::getline(list, line)) {
            int page = 0, num = 0, width = 0, height = 0;
            if (std::sscanf(line.c_str(), "%d %d %*s %d %d", &page, &num, &width, &height) == 4)
                sizes += (sizes.empty() ? "" : " ") + std::to_string(width) + "x" + std::to_string(height);
        }
        return sizes;
    }

    QTemporaryDir m_dir;
};

TEST_P(WineCardPicturesTest, TheCardPrintsEachLabelItHas) {
    const CardCase& c = GetParam();
    TWineCard card;
    card.Title = "Barolo";
    card.Fields = {{"Vineyard", "Fontana"}};
    QImage tall(40, 60, QImage::Format_RGB32), wide(60, 40, QImage::Format_RGB32);
    tall.fill(Qt::darkBlue);
    wide.fill(Qt::darkGreen);
    card.ImagePath =
        c.front.file ? Write("front.jpg", tall.size()) : m_dir.filePath("gone.jpg").toStdString();
    if (c.front.shown)
        card.Front = tall;
    if (c.back.file || c.back.shown)
        card.BackImagePath =
            c.back.file ? Write("back.jpg", wide.size()) : m_dir.filePath("gone-back.jpg").toStdString();
    if (c.back.shown)
        card.Back = wide;

    const std::string pdf = m_dir.filePath("card.pdf").toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(PrintWineCard(printer, card));
    EXPECT_EQ(Images(pdf), c.sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, WineCardPicturesTest,
    ::testing::Values(CardCase{"FrontFileOnly", {true, false}, {false, false}, "400x600"},
                      CardCase{"FrontAndBackFiles", {true, false}, {true, false}, "400x600 600x400"},
                      // A file that is gone prints as the editor showed it.
                      CardCase{"FrontFromTheJournal", {false, true}, {true, false}, "400x600 600x400"},
                      CardCase{"BackFromTheJournal", {true, false}, {false, true}, "400x600 600x400"},
                      CardCase{"NothingToShow", {false, false}, {false, false}, ""},
                      CardCase{"BackOnly", {false, false}, {true, false}, "600x400"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
