// The statistics window over the running program (following adds, deletes and the filter, picking
// wines for the list), and the printed list and tasting card read back from PDF files.

#include "ui/CellarViews.h"

#include "CommandsFixture.h"
#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/Panel.h"
#include "platform/forms/StatusBar.h"
#include "tests/platform/picture/PictureSamples.h"
#include "tests/support/TextFiles.h"
#include "ui/StatisticsFrm.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPrinter>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>

namespace {

std::string PdfText(const std::string& pdf) {
    return CommandOutput("pdftotext -layout '" + pdf + "' -");
}

int PdfPages(const std::string& pdf) {
    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

class CellarViewsTest : public CommandsTest {
protected:
    void TearDown() override {
        TCellarViews::PrintDialogHook = nullptr;
        TStatisticsFrm::SaveFileHook = nullptr;
        CommandsTest::TearDown();
    }

    TStatisticsFrm* OpenStatistics() {
        MainFrm->CellarViews->StatisticsAction->Execute();
        StartedProgram::ProcessEvents();
        return MainFrm->CellarViews->Statistics();
    }

    static double Count(TStatisticsFrm* stats, const char* chart, const char* label) {
        const TStatisticsChart* c = stats->Statistics().Find(chart);
        const TStatisticsRow* row = c ? c->Find(label) : nullptr;
        return row ? row->Values[0] : -1;
    }

    /// The next print goes to a PDF file in the test's folder.
    std::string PrintToPdf(const std::string& name) {
        const std::string pdf = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::remove(pdf);
        TCellarViews::PrintDialogHook = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        m_pdfs.push_back(pdf);
        return pdf;
    }

    ~CellarViewsTest() override {
        // KJ_KEEP_PDFS keeps them for a person to look at.
        if (!getenv("KJ_KEEP_PDFS"))
            for (const std::string& pdf : m_pdfs)
                std::filesystem::remove(pdf);
    }

    std::vector<std::string> m_pdfs;
};

TEST_F(CellarViewsTest, StatisticsFollowTheFilterAnAddAndADelete) {
    WineDbFile db(kCellar);
    Start(db);
    TStatisticsFrm* stats = OpenStatistics();
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->isVisible());
    EXPECT_FALSE(stats->isModal());
    EXPECT_EQ(stats->windowTitle(), "Statistics: 6 of 6 wines");
    EXPECT_EQ(Count(stats, "Wines by type", "Red"), 2);
    EXPECT_EQ(stats->ChartTabs->count(), static_cast<int>(stats->Statistics().Charts.size()));

    MainFrm->White1->QtAction()->trigger();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(stats->windowTitle(), "Statistics: 2 of 6 wines");
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), "2 of 6 wines");
    MainFrm->None1->QtAction()->trigger();
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(RunWithEditor([] { MainFrm->AddBtn->click(); },
                              [](TfrmWine& editor) {
                                  editor.WineEdit->SetText("Merlot");
                                  editor.ColourComboBox->SetText("Red");
                                  editor.OKBtn->click();
                              }));
    StartedProgram::ProcessEvents();
    EXPECT_EQ(stats->windowTitle(), "Statistics: 7 of 7 wines");
    EXPECT_EQ(Count(stats, "Wines by type", "Red"), 3);
    // The table beside the chart shows the same figure.
    const QAbstractItemModel* table = stats->TableViews[0]->model();
    EXPECT_EQ(table->data(table->index(1, 0)).toString(), "Red");
    EXPECT_EQ(table->data(table->index(1, 1)).toString(), "3");

    ASSERT_TRUE(Cds().Locate("Wine", "Merlot", loPartialKey));
    m_boxes.QueueAnswer(mrYes);
    MainFrm->DeleteBtn->click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(stats->windowTitle(), "Statistics: 6 of 6 wines");
    EXPECT_EQ(Count(stats, "Wines by type", "Red"), 2);

    // F9 brings the same window back.
    stats->close();
    StartedProgram::ProcessEvents();
    TStatisticsFrm* again = OpenStatistics();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
}

TEST_F(CellarViewsTest, ClickingABarOrASliceShowsThoseWinesInTheList) {
    std::vector<SeedWine> wines = kCellar;
    wines[0].Grape = "Zinfandel";
    wines[1].Grape = "Chardonnay";
    wines[5].Grape = "Chardonnay";
    WineDbFile db(wines);
    Start(db);
    TStatisticsFrm* stats = OpenStatistics();
    ASSERT_NE(stats, nullptr);

    // A bar of the top grapes: the second chart from the end but one.
    int grapes = -1;
    for (int i = 0; i < static_cast<int>(stats->Statistics().Charts.size()); ++i)
        if (stats->Statistics().Charts[static_cast<size_t>(i)].Title == "Top grapes by count")
            grapes = i;
    ASSERT_GE(grapes, 0);
    auto* series =
        qobject_cast<QBarSeries*>(stats->ChartViews[static_cast<size_t>(grapes)]->chart()->series().at(0));
    ASSERT_NE(series, nullptr);
    emit series->barSets().at(0)->clicked(0); // Chardonnay, twice
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Chablis", "chablis"}));
    EXPECT_EQ(stats->windowTitle(), "Statistics: 2 of 6 wines");

    // A slice of the types, through its table row as a keyboard user picks it.
    stats->PickRow(0, 1); // Red
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Zinfandel"}));
    EXPECT_TRUE(stats->StatusLabel->text().isEmpty());

    // What the wine filter cannot say leaves the list as it is and says so.
    stats->PickRow(0, 4); // Other
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Zinfandel"}));
    EXPECT_FALSE(stats->StatusLabel->text().isEmpty());
}

TEST_F(CellarViewsTest, AChartSavesAsPngAndSvgAndTheFiguresCopyAsCsv) {
    WineDbFile db(kCellar);
    Start(db);
    TStatisticsFrm* stats = OpenStatistics();
    ASSERT_NE(stats, nullptr);
    const std::filesystem::path dir = db.Dir();
    stats->SaveChart(0, (dir / "types.png").string());
    stats->SaveChart(0, (dir / "types.svg").string());
    QImage png((dir / "types.png").c_str());
    EXPECT_FALSE(png.isNull());
    std::ifstream svg(dir / "types.svg");
    const std::string svgText((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    EXPECT_NE(svgText.find("<svg"), std::string::npos);
    EXPECT_NE(stats->FiguresCsv().find("Wines by type\r\nType,Wines\r\nWhite,2\r\nRed,2\r\n"),
              std::string::npos);
}

TEST_F(CellarViewsTest, ChartsTakeTheDarkThemeOfADarkPaletteAndBack) {
    WineDbFile db(kCellar);
    Start(db);
    TStatisticsFrm* stats = OpenStatistics();
    ASSERT_NE(stats, nullptr);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(45, 45, 45)},
                                {QPalette::WindowText, Qt::white},
                                {QPalette::Base, QColor(30, 30, 30)},
                                {QPalette::Text, Qt::white},
                                {QPalette::Button, QColor(50, 50, 50)},
                                {QPalette::ButtonText, Qt::white}})
        dark.setColor(role, colour);
    struct Case {
        const char* name;
        QPalette palette;
        QChart::ChartTheme theme;
        bool darkBackground;
    };
    const Case cases[] = {
        {"dark", dark, QChart::ChartThemeDark, true},
        {"light again", light, QChart::ChartThemeLight, false},
    };
    for (const Case& c : cases) {
        QApplication::setPalette(c.palette);
        StartedProgram::ProcessEvents();
        ASSERT_FALSE(stats->ChartViews.empty());
        for (size_t i = 0; i < stats->ChartViews.size(); ++i) {
            const QChart* chart = stats->ChartViews[i]->chart();
            EXPECT_EQ(chart->theme(), c.theme) << c.name << " " << i;
            // What the user sees: the chart as drawn, on average dark or light.
            const QImage drawn = stats->ChartViews[i]->grab().toImage();
            const QColor average =
                drawn.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
            EXPECT_EQ(average.lightness() < 128, c.darkBackground) << c.name << " " << i;
            // The table beside it is drawn in the window's colours.
            EXPECT_EQ(stats->TableViews[i]->palette().color(QPalette::Base), c.palette.color(QPalette::Base))
                << c.name;
        }
    }
    QApplication::setPalette(light);
}

// A small file system of its own (root only), filled to the last byte on request.
class TFullDisk {
public:
    explicit TFullDisk(const std::filesystem::path& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~TFullDisk() {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool Mounted() const { return m_mounted; }
    void Fill() {
        std::ofstream filler(m_folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    void Free() { std::filesystem::remove(m_folder / "filler"); }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(CellarViewsTest, ASavedChartTakesAnOldFilesPlaceOnlyWhenWhole) {
    WineDbFile db(kCellar);
    const std::filesystem::path folder = db.Dir() / "full";
    TFullDisk disk(folder);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs of its own: mounting needs root";
    Start(db);
    TStatisticsFrm* stats = OpenStatistics();
    ASSERT_NE(stats, nullptr);
    for (const char* name : {"types.png", "types.svg"}) {
        const std::filesystem::path target = folder / name;
        const std::string old = "the chart saved last week";
        std::ofstream(target, std::ios::binary) << old;
        TStatisticsFrm::SaveFileHook = [target] { return target.string(); };

        disk.Fill();
        m_boxes.Clear();
        stats->SaveChartBtn->click();
        ASSERT_EQ(m_boxes.Boxes().size(), 1u) << name;
        const std::string& text = m_boxes.Boxes()[0].Text;
        EXPECT_NE(text.find(target.string()), std::string::npos) << text;
        EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
        EXPECT_EQ(Bytes(target), old) << name;

        // With room again the new chart takes the old one's place; nothing is left beside it.
        disk.Free();
        m_boxes.Clear();
        stats->SaveChartBtn->click();
        EXPECT_TRUE(m_boxes.Boxes().empty()) << name;
        const std::string saved = Bytes(target);
        EXPECT_TRUE(saved.starts_with("\x89PNG") || saved.find("<svg") != std::string::npos) << name;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{name});
        std::filesystem::remove(target);
    }
    // The next Save Chart dialog starts where this one ended.
    EXPECT_EQ(std::filesystem::path(FileDialogFolder(TFileKind::fkPicture)), folder);
}

TEST_F(CellarViewsTest, ThePrintedListIsTheListAsShown) {
    std::vector<SeedWine> wines = kCellar;
    for (int i = 0; i < 150; ++i)
        wines.push_back(
            {.Wine = "Vin de table " + std::to_string(1000 + i), .Colour = "White", .Vineyard = "Coop"});
    WineDbFile db(wines);
    Start(db);
    MainFrm->DisplayColourCheckBox->setChecked(true);
    MainFrm->ApplyColumnVisibility();

    const std::string all = PrintToPdf("kj-list-all.pdf");
    MainFrm->CellarViews->PrintWinesAction->Execute();
    const int pages = PdfPages(all);
    EXPECT_GE(pages, 2);
    const std::string text = PdfText(all);
    EXPECT_NE(text.find("Korvane Duze Vidizod: Wines"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(text.find("Zinfandel"), std::string::npos);
    EXPECT_NE(text.find("Sparkling"), std::string::npos) << "the Type column shows";
    EXPECT_EQ(text.find("Codorniu"), std::string::npos) << "the hidden Vineyard column does not";
    EXPECT_NE(text.find("156 wines"), std::string::npos);

    // The filter applies: the red wines only, on one page.
    MainFrm->Red1->QtAction()->trigger();
    StartedProgram::ProcessEvents();
    const std::string reds = PrintToPdf("kj-list-red.pdf");
    MainFrm->CellarViews->PrintWinesAction->Execute();
    EXPECT_EQ(PdfPages(reds), 1);
    const std::string redText = PdfText(reds);
    EXPECT_NE(redText.find("Barolo"), std::string::npos);
    EXPECT_EQ(redText.find("Chablis"), std::string::npos);
    EXPECT_NE(redText.find("Page 1 of 1"), std::string::npos);
}

TEST_F(CellarViewsTest, TheEditorPrintsTheWineAsShownOnACardWithItsUprightLabel) {
    WineDbFile db(kCellar);
    // A label photographed on its side: 240 wide, 120 high, EXIF orientation 6 (turn right).
    const std::filesystem::path label = db.Dir() / "label.jpg";
    {
        const QByteArray jpeg = LibJpeg(Quarters(240, 120), Exif(6));
        std::ofstream(label, std::ios::binary).write(jpeg.constData(), jpeg.size());
    }
    Start(db);
    ASSERT_TRUE(Cds().Locate("Wine", "Barolo", loPartialKey));
    Cds().Edit();
    Cds().FieldByName("TASTEDATE")->SetAsDateTime(EncodeDate(2026, 11, 2));
    Cds().FieldByName("NOSE")->SetAsString("Cherries");
    Cds().FieldByName("COUNTRY")->SetAsString("Italia");
    Cds().FieldByName("IMAGE")->SetAsString(label.string());
    Cds().Post();
    ASSERT_EQ(Cds().ApplyUpdates(-1), 0);
    const std::string pdf = PrintToPdf("kj-card.pdf");
    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [](TfrmWine& editor) {
                                  auto* print = editor.findChild<TButton*>("PrintCardBtn");
                                  ASSERT_NE(print, nullptr);
                                  // In the bottom row, clear of OK and Cancel.
                                  EXPECT_EQ(print->parentWidget(), static_cast<QWidget*>(editor.BottomPanel));
                                  EXPECT_GT(print->geometry().left(), editor.CancelBtn->geometry().right());
                                  editor.NotesMemo->SetText("Tar and roses, as typed.");
                                  print->click();
                                  editor.CancelBtn->click();
                              }));
    ASSERT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    for (const char* expected :
         {"Barolo", "Fontana", "Italia", "Tasting", "Cherries", "Tar and roses, as typed."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The picture stands upright: taller than wide.
    const std::string images = CommandOutput("pdfimages -list '" + pdf + "'");
    const size_t row = images.find("image");
    ASSERT_NE(row, std::string::npos) << images;
    int page = 0, num = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(images.c_str() + images.find('\n', images.find("----")) + 1, "%d %d %*s %d %d",
                          &page, &num, &width, &height),
              4)
        << images;
    EXPECT_GT(height, width) << images;
}

} // namespace
