// The printed pages read back from PDF files with their words' places: margins, right-aligned
// numbers, wrapped names, the tasting card and the cellar list; the paper of Page Setup; and a PDF
// that cannot be written whole, which leaves the old file as it was and says so.

#include "ui/WinePrinting.h"

#include "CommandsFixture.h"
#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/Panel.h"
#include "platform/ini/IniFile.h"
#include "store/WineCls.h"
#include "store/WineHistory.h"
#include "tests/support/TextFiles.h"
#include "ui/CellarViews.h"
#include "ui/PageSetup.h"
#include "ui/PrintOutput.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

constexpr double kPt15Mm = 15 / 25.4 * 72;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// One word of a PDF page, in points from the page's top left corner.
struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

struct PdfWords {
    double width = 0, height = 0;
    std::vector<Word> words;

    std::vector<Word> All(const std::string& text) const {
        std::vector<Word> found;
        for (const Word& w : words)
            if (w.text == text)
                found.push_back(w);
        return found;
    }
    std::optional<Word> First(const std::string& text) const {
        for (const Word& w : words)
            if (w.text == text)
                return w;
        return std::nullopt;
    }
};

PdfWords ReadWords(const std::string& pdf) {
    PdfWords out;
    const std::string xml = CommandOutput("pdftotext -bbox '" + pdf + "' -");
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    int pageNo = 0;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            ++pageNo;
            out.width = std::stod(m[1]);
            out.height = std::stod(m[2]);
        } else if (std::regex_search(line, m, word)) {
            std::string text = m[5];
            for (auto [entity, ch] : {std::pair{"&amp;", "&"}, std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                      std::pair{"&quot;", "\""}, std::pair{"&apos;", "'"}})
                for (size_t at; (at = text.find(entity)) != std::string::npos;)
                    text.replace(at, strlen(entity), ch);
            out.words.push_back(
                {pageNo, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), text});
        }
    }
    return out;
}

/// Every word lies inside margins of at least `mm` on each side.
void ExpectMargins(const PdfWords& pdf, double mm) {
    const double pt = mm / 25.4 * 72 - 0.5;
    ASSERT_FALSE(pdf.words.empty());
    for (const Word& w : pdf.words) {
        EXPECT_GE(w.xMin, pt) << w.text;
        EXPECT_GE(w.yMin, pt) << w.text;
        EXPECT_LE(w.xMax, pdf.width - pt) << w.text;
        EXPECT_LE(w.yMax, pdf.height - pt) << w.text;
    }
}

// A small file system of its own for the printed file, with room for `size` bytes; root only.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, size_t size) : m_folder(folder) {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(size);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount(m_folder.c_str());
    }
    bool Mounted() const { return m_mounted; }
    /// Fills what is left of the disk.
    void Fill() const {
        std::ofstream filler(m_folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

enum class Command { List, Preview, Card, CellarList };

struct PrintCase {
    const char* name;
    Command command;
    const char* caption; ///< what the message box starts with
};

const PrintCase kPrintCases[] = {
    {"PrintWines", Command::List, "Print Wines. "},
    {"PrintFromThePreview", Command::Preview, "Print Preview. "},
    {"PrintCard", Command::Card, "Print Card. "},
    {"PrintCellarList", Command::CellarList, "Print Cellar List. "},
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

class WinePrintingTest : public CommandsTest {
protected:
    void TearDown() override {
        TCellarViews::PrintDialogHook = nullptr;
        TCellarViews::PreviewDialogHook = nullptr;
        CommandsTest::TearDown();
    }

    // Every wine has a price, vintage and rating; Barolo, Cava and Tavel lie in the cellar.
    static std::vector<SeedWine> Wines() {
        std::vector<SeedWine> wines = kCellar;
        const char* prices[] = {"9.00", "12.50", "120.00", "7.25", "15.00", "8.80"};
        for (size_t i = 0; i < wines.size(); ++i) {
            wines[i].Price = prices[i];
            wines[i].More = {{"VINTAGE", std::to_string(2010 + i)}, {"RATING", std::to_string(i + 4)}};
        }
        for (int i = 0; i < 60; ++i)
            wines.push_back(
                {.Wine = "Vin de table " + std::to_string(100 + i), .Colour = "White", .Price = "5.00"});
        return wines;
    }

    void GoTo(const std::string& name) {
        ASSERT_TRUE(Cds().Locate("Wine", name, loPartialKey)) << name;
        StartedProgram::ProcessEvents();
    }
    void GiveCellar(const std::string& name, const std::string& bottles, const std::string& location,
                    const std::string& bin) {
        ASSERT_NO_FATAL_FAILURE(GoTo(name));
        TWineCls wine;
        WineDataModule->LoadWine(wine);
        wine.Bottles = bottles;
        wine.Location = location;
        wine.Bin = bin;
        WineDataModule->UpdateWine(wine);
        ASSERT_EQ(WineDataModule->LastError, "");
    }

    /// The next print dialog prints to `pdf`.
    static void PrintTo(const fs::path& pdf) {
        TCellarViews::PrintDialogHook = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return true;
        };
    }

    /// Runs `command` as the user does, printing to `pdf`.
    void Run(Command command, const fs::path& pdf) {
        PrintTo(pdf);
        switch (command) {
        case Command::List:
            MainFrm->CellarViews->PrintWinesAction->Execute();
            break;
        case Command::CellarList:
            MainFrm->CellarViews->PrintCellarListAction->Execute();
            break;
        case Command::Preview:
            TCellarViews::PreviewDialogHook = [pdf](QPrintPreviewDialog& preview) {
                preview.printer()->setOutputFormat(QPrinter::PdfFormat);
                preview.printer()->setOutputFileName(QString::fromStdString(pdf.string()));
                auto* widget = preview.findChild<QPrintPreviewWidget*>();
                ASSERT_NE(widget, nullptr);
                widget->updatePreview();
                widget->print();
            };
            MainFrm->CellarViews->PrintPreviewAction->Execute();
            break;
        case Command::Card:
            ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
            ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                                      [](TfrmWine& editor) {
                                          editor.findChild<TButton*>("PrintCardBtn")->click();
                                          editor.CancelBtn->click();
                                      }));
            break;
        }
        StartedProgram::ProcessEvents();
    }
};

class WinePrintingFullDiskTest : public WinePrintingTest, public ::testing::WithParamInterface<PrintCase> {};

// The old PDF survives byte for byte a print that runs out of room, the user is told which file
// and why, and nothing is left beside it; with room, the new PDF takes its place whole.
TEST_P(WinePrintingFullDiskTest, APdfIsWrittenWholeOrNotAtAll) {
    const PrintCase& c = GetParam();
    WineDbFile db(Wines());
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "6", "Rack B", "2"));
    const fs::path folder = db.Dir() / "disk";
    SmallDisk disk(folder, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small file system for the full disk needs root (mount tmpfs)";
    const fs::path pdf = folder / "wines.pdf";
    const std::string old = "%PDF-1.4 the user's old file\n%%EOF\n";
    std::ofstream(pdf, std::ios::binary) << old;
    disk.Fill();

    ASSERT_NO_FATAL_FAILURE(Run(c.command, pdf));
    const std::string after = ReadAll(pdf);
    EXPECT_TRUE(after == old) << "the old file is now " << after.size() << " bytes";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string& text = m_boxes.Boxes()[0].Text;
    EXPECT_EQ(text.rfind(c.caption, 0), 0u) << text;
    EXPECT_NE(text.find(pdf.string()), std::string::npos) << text;
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"filler", "wines.pdf"}));

    // With room again the same print replaces the old file with a whole PDF.
    fs::remove(folder / "filler");
    m_boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(Run(c.command, pdf));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes()[0].Text;
    EXPECT_TRUE(IsCompletePdf(pdf.string()));
    EXPECT_NE(CommandOutput("pdftotext '" + pdf.string() + "' -").find("Barolo"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, WinePrintingFullDiskTest, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that is cut short anywhere is not taken for a whole PDF.
TEST(PrintOutputTest, AShortPdfIsNotComplete) {
    const fs::path dir = fs::temp_directory_path() / ("kj-short-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string body = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
    const std::string whole = body + "xref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\nstartxref\n" +
                              std::to_string(body.size()) + "\n%%EOF\n";
    struct Case {
        const char* name;
        std::string text;
        bool complete;
    } cases[] = {
        {"whole", whole, true},
        {"cut before its end mark", whole.substr(0, whole.size() - 7), false},
        {"a piece missing inside", whole.substr(0, 20) + whole.substr(40), false},
        {"empty", "", false},
        {"offset past the end", "%PDF-1.4\nstartxref\n9999\n%%EOF\n", false},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "f.pdf", std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(IsCompletePdf((dir / "f.pdf").string()), c.complete) << c.name;
    }
    fs::remove_all(dir);
}

// Whatever stops a print to a PDF, the old file stays and the reason names the file.
TEST(PrintOutputTest, AFailedPrintKeepsTheOldFileAndSaysWhy) {
    const fs::path dir = fs::temp_directory_path() / ("kj-fail-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = dir / "old.pdf";
    struct Case {
        const char* name;
        fs::path target;
        bool paints; ///< the painting itself succeeds
        std::string error;
    } cases[] = {
        {"a folder that is not there", dir / "gone" / "x.pdf", true,
         "cannot write " + (dir / "gone" / "x.pdf").string() + ": No such file or directory"},
        {"a painter that gives up", old, false,
         "cannot write " + old.string() + ": the PDF was not written to its end"},
        {"a whole print", old, true, ""},
    };
    for (const Case& c : cases) {
        std::ofstream(old, std::ios::binary | std::ios::trunc) << "old";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(c.target.string()));
        std::string error;
        try {
            PrintWhole(printer, [&c](QPrinter& to) {
                QPainter p(&to);
                p.drawText(100, 100, "Barolo");
                return c.paints && p.end();
            });
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(ReadAll(old) == "old", !c.error.empty() || c.target != old) << c.name;
        EXPECT_EQ(printer.outputFileName().toStdString(), c.target.string())
            << c.name << ": the printer's file again";
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
            ++files;
        EXPECT_EQ(files, 1u) << c.name << ": nothing left beside the file";
    }
    EXPECT_TRUE(IsCompletePdf(old.string()));
    fs::remove_all(dir);
}

TEST_F(WinePrintingTest, TheListKeepsItsMarginsRightAlignsNumbersAndWrapsLongNames) {
    std::vector<SeedWine> wines = Wines();
    const std::string longName =
        "Albariño Rías Baixas Pazo de Señorans Selección de Añada Vendimia Tardía Edición Limitada";
    wines.push_back({.Wine = longName, .Colour = "White", .Price = "31.40", .More = {{"VINTAGE", "2019"}}});
    WineDbFile db(wines);
    Start(db);
    for (TCheckBox* box : {MainFrm->DisplayPriceCheckBox, MainFrm->DisplayVintageCheckBox,
                           MainFrm->DisplayRatingCheckBox, MainFrm->DisplayVineyardCheckBox})
        box->setChecked(true);
    MainFrm->ApplyColumnVisibility();
    const fs::path pdf = db.Dir() / "list.pdf";
    Run(Command::List, pdf);
    ASSERT_TRUE(m_boxes.Boxes().empty());
    const PdfWords words = ReadWords(pdf.string());
    ExpectMargins(words, 15);

    // Numbers end at one right edge, their titles too.
    for (const std::vector<std::string>& column : std::vector<std::vector<std::string>>{
             {"Price", "9.00", "12.50", "120.00", "31.40"}, {"Vintage", "2010", "2015", "2019"}}) {
        const std::optional<Word> title = words.First(column[0]);
        ASSERT_TRUE(title) << column[0];
        for (size_t i = 1; i < column.size(); ++i) {
            const std::optional<Word> w = words.First(column[i]);
            ASSERT_TRUE(w) << column[i];
            EXPECT_NEAR(w->xMax, title->xMax, 0.6) << column[0] << ": " << column[i];
        }
    }
    // Neighbouring titles stand apart.
    const std::optional<Word> vintage = words.First("Vintage"), rating = words.First("Rating");
    ASSERT_TRUE(vintage && rating);
    EXPECT_GT(rating->xMin - vintage->xMax, 5.0);

    // The long name is there whole, over more than one line, inside the name's column.
    const std::optional<Word> first = words.First("Albariño"), last = words.First("Limitada");
    ASSERT_TRUE(first && last);
    EXPECT_GT(last->yMin, first->yMin + 5) << "wrapped onto another line";
    EXPECT_LT(last->xMax, words.First("Vineyard")->xMin);
    for (const char* part : {"Rías", "Señorans", "Selección", "Añada", "Vendimia", "Tardía", "Edición"})
        EXPECT_TRUE(words.First(part)) << part;
    EXPECT_EQ(CommandOutput("pdftotext '" + pdf.string() + "' -").find("..."), std::string::npos);
    EXPECT_TRUE(words.First("Page"));
}

// With the designed columns and the cellar's shown on an upright page, the text columns give way:
// no title and no number is broken, whatever the names have to do.
TEST_F(WinePrintingTest, TwelveColumnsOnAnUprightPageBreakNoTitleAndNoNumber) {
    WineDbFile db(Wines());
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "12", "Rack B", "2"));
    for (const char* name : {"Vineyard", "Region", "Supplier", "Colour", "Purchased", "Price", "Vintage",
                             "Rating", "Bottles", "Location", "Bin", "Drink_From"}) {
        auto* box = MainFrm->findChild<TCheckBox*>(QString("Display%1CheckBox").arg(name));
        ASSERT_NE(box, nullptr) << name;
        box->setChecked(true);
    }
    MainFrm->ApplyColumnVisibility();
    const fs::path pdf = db.Dir() / "wide.pdf";
    ASSERT_NO_FATAL_FAILURE(Run(Command::List, pdf));
    const PdfWords words = ReadWords(pdf.string());
    ExpectMargins(words, 15);
    const TDBGridColumns& columns = MainFrm->WinesDBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        if (!columns[i].Visible())
            continue;
        for (const QString& word :
             QString::fromStdString(columns[i].Title()).split(' ', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(words.First(word.toStdString())) << "title word " << word.toStdString();
        }
    }
    for (const char* number : {"120.00", "12.50", "2012", "12"})
        EXPECT_TRUE(words.First(number)) << number;
}

TEST_F(WinePrintingTest, TheCardLeavesOutEmptyFieldsAndShowsTheCellar) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    TWineCls wine;
    WineDataModule->LoadWine(wine);
    wine.Bottles = "6";
    wine.Location = "Rack B";
    wine.Bin = "A3";
    wine.DrinkFrom = "2024";
    wine.DrinkTo = "2030";
    wine.BottleValue = "35.00";
    wine.Nose = "Cherries";
    WineDataModule->UpdateWine(wine);
    ASSERT_EQ(WineDataModule->LastError, "");
    const fs::path pdf = db.Dir() / "card.pdf";
    ASSERT_NO_FATAL_FAILURE(Run(Command::Card, pdf));
    const PdfWords words = ReadWords(pdf.string());
    ExpectMargins(words, 15);
    for (const char* absent : {"Region", "Grape", "Supplier", "Price", "Purchased", "Palate", "Food"})
        EXPECT_FALSE(words.First(absent)) << absent << " has no value and no place on the card";
    // The cellar's captions on one line, its values on the line under them.
    const std::optional<Word> bottles = words.First("Bottles"), six = words.First("6"),
                              rack = words.First("Rack"), window = words.First("2024–2030"),
                              value = words.First("35.00"), bin = words.First("A3");
    ASSERT_TRUE(bottles && six && rack && window && value && bin);
    EXPECT_TRUE(words.First("Cellar"));
    EXPECT_NEAR(words.First("Location")->yMin, bottles->yMin, 0.5);
    for (const Word& w : {*six, *rack, *window, *value, *bin})
        EXPECT_NEAR(w.yMin, six->yMin, 0.5) << w.text;
    EXPECT_GT(six->yMin, bottles->yMax);
    EXPECT_TRUE(words.First("Cherries"));

    // Long notes run over more pages, each line once and inside the margins.
    wine.Notes.clear();
    for (int i = 0; i < 150; ++i)
        wine.Notes += "Note" + std::to_string(i) + " of a long tasting that goes on and on.\n";
    WineDataModule->UpdateWine(wine);
    ASSERT_EQ(WineDataModule->LastError, "");
    ASSERT_NO_FATAL_FAILURE(Run(Command::Card, pdf));
    const PdfWords pages = ReadWords(pdf.string());
    ExpectMargins(pages, 15);
    int last = 0;
    for (int i = 0; i < 150; ++i) {
        const std::vector<Word> found = pages.All("Note" + std::to_string(i));
        ASSERT_EQ(found.size(), 1u) << "Note" << i;
        last = found[0].page;
    }
    EXPECT_GE(last, 2);
    EXPECT_TRUE(pages.First("Page"));
}

// The card's past: the five newest tastings, newest first with their notes' lines, and every
// movement; the sixth tasting has no place on it.
TEST(WineCardTest, ShowsTheLastFiveTastingsAndTheMovements) {
    TWineCls wine;
    wine.Wine = "Barolo";
    TWineHistory history;
    for (int day = 6; day >= 1; --day) {
        TTasting t;
        t.Tasted = EncodeDate(2021, 3, day);
        t.Rating = "9";
        t.Notes = "Dag" + std::to_string(day) + "\r\nLinje" + std::to_string(day);
        t.Taster = "Kari";
        history.Tastings.push_back(t);
    }
    TMovement bought;
    bought.Date = EncodeDate(2020, 4, 8);
    bought.Count = 6;
    bought.Kind = kBought;
    bought.Source = "Vinmonopolet";
    TMovement drunk = bought;
    drunk.Date = EncodeDate(2021, 3, 6);
    drunk.Count = -1;
    drunk.Kind = kDrunk;
    drunk.Source.clear();
    history.Movements = {drunk, bought};
    const TWineCard card = WineCardOf(wine, {}, history);
    ASSERT_EQ(card.Tastings.size(), 5u);
    ASSERT_EQ(card.Movements.size(), 2u);

    const fs::path pdf = fs::temp_directory_path() / ("kj_card_" + std::to_string(::getpid()) + ".pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(PrintWineCard(printer, card));
    }
    const PdfWords words = ReadWords(pdf.string());
    fs::remove(pdf);
    const std::optional<Word> tastings = words.First("Tastings"), bottles = words.First("Bottles");
    ASSERT_TRUE(tastings && bottles);
    double last = tastings->yMax;
    for (int day = 6; day >= 2; --day) {
        const std::optional<Word> note = words.First("Dag" + std::to_string(day));
        const std::optional<Word> line = words.First("Linje" + std::to_string(day) + ";");
        ASSERT_TRUE(note && line) << day;
        EXPECT_GT(note->yMin, last) << day;
        EXPECT_GT(line->yMin, note->yMax - 0.5) << "a note's second line is a line of its own";
        last = line->yMax;
    }
    EXPECT_FALSE(words.First("Dag1"));
    EXPECT_GT(bottles->yMin, last);
    EXPECT_TRUE(words.First("Vinmonopolet"));
    EXPECT_TRUE(words.First("+6"));
    EXPECT_TRUE(words.First("-1"));
}

// The editor's Print Card reads the wine's history from the journal.
TEST_F(WinePrintingTest, TheEditorsCardShowsTheWinesHistory) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GoTo("Barolo"));
    TMovement bought;
    bought.Date = EncodeDate(2024, 4, 8);
    bought.Count = 6;
    bought.Kind = kBought;
    bought.Source = "Vinmonopolet";
    WineDataModule->AddBottles(bought);
    ASSERT_EQ(WineDataModule->LastError, "");
    const fs::path pdf = db.Dir() / "card.pdf";
    ASSERT_NO_FATAL_FAILURE(Run(Command::Card, pdf));
    const PdfWords words = ReadWords(pdf.string());
    // The heading is the last "Bottles" (the cellar's row has one too); the movement's line under it.
    const std::vector<Word> headings = words.All("Bottles"), sources = words.All("Vinmonopolet");
    const std::optional<Word> count = words.First("+6");
    ASSERT_FALSE(headings.empty());
    ASSERT_FALSE(sources.empty());
    ASSERT_TRUE(count);
    EXPECT_GT(sources.back().yMin, headings.back().yMax);
    EXPECT_GT(count->yMin, headings.back().yMax);
}

TEST_F(WinePrintingTest, TheCellarListGroupsTheBottlesByLocationAndBin) {
    WineDbFile db(Wines());
    Start(db);
    const fs::path pdf = db.Dir() / "cellar.pdf";
    // With no bottles anywhere there is nothing to print, and the user is told so.
    ASSERT_NO_FATAL_FAILURE(Run(Command::CellarList, pdf));
    EXPECT_FALSE(fs::exists(pdf));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Print Cellar List. No wine in the list has bottles in the cellar.");
    m_boxes.Clear();

    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "6", "Rack B", "10"));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Cava", "2", "Rack B", "2"));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Chablis", "3", "Rack B", "2"));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Tavel", "1", "Fridge", ""));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Zinfandel", "4", "", ""));
    ASSERT_NO_FATAL_FAILURE(GiveCellar("chablis", "0", "Rack B", "2")); // drunk: not listed
    ASSERT_NO_FATAL_FAILURE(Run(Command::CellarList, pdf));
    ASSERT_TRUE(m_boxes.Boxes().empty());
    const PdfWords words = ReadWords(pdf.string());
    ExpectMargins(words, 15);

    // Top to bottom: each group's line with its bottles, then its wines with theirs.
    std::vector<std::string> lines;
    std::istringstream text(CommandOutput("pdftotext -layout '" + pdf.string() + "' -"));
    for (std::string line; std::getline(text, line);) {
        std::string squeezed;
        for (std::istringstream in(line); in >> line;)
            squeezed += (squeezed.empty() ? "" : " ") + line;
        if (!squeezed.empty())
            lines.push_back(squeezed);
    }
    const std::vector<std::string> expected = {"16 bottles of 5 wines",
                                               "Fridge 1",
                                               "Tavel Aqueria 2014 750 1",
                                               "Rack B 11",
                                               "Bin 2 5",
                                               "Cava Codorniu 2013 750 2",
                                               "Chablis Laroche 2011 750 3",
                                               "Bin 10 6",
                                               "Barolo Fontana 2012 750 6",
                                               "No location 4",
                                               "Zinfandel Ridge 2010 750 4",
                                               "Total 16"};
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (std::find(expected.begin(), expected.end(), line) != expected.end())
            found.push_back(line);
    EXPECT_EQ(found, expected) << CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_FALSE(words.First("chablis"));
    // Every count in the right half stands at the one right edge.
    const std::optional<Word> title = words.First("Bottles");
    ASSERT_TRUE(title);
    int counts = 0;
    for (const char* count : {"11", "16", "5", "6"})
        for (const Word& w : words.All(count))
            if (w.xMin > words.width / 2) {
                EXPECT_NEAR(w.xMax, title->xMax, 0.6) << count;
                ++counts;
            }
    EXPECT_EQ(counts, 5);
}

TEST_F(WinePrintingTest, PageSetupIsKeptAndEveryPrintUsesIt) {
    WineDbFile db(Wines());
    Start(db);
    ASSERT_NO_FATAL_FAILURE(GiveCellar("Barolo", "6", "Rack B", "2"));
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<TPageSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        // The first time: A4 upright, margins a printer does not clip.
        EXPECT_EQ(dialog->Setup(), DefaultPageSetup());
        EXPECT_EQ(dialog->LeftSpin->minimum(), kMinPageMarginMm);
        dialog->PaperCombo->setCurrentIndex(dialog->PaperCombo->findText("Letter", Qt::MatchStartsWith));
        dialog->LandscapeRadio->setChecked(true);
        dialog->LeftSpin->setValue(30);
        dialog->TopSpin->setValue(25);
        dialog->accept();
    });
    MainFrm->CellarViews->PageSetupAction->Execute();
    ASSERT_TRUE(shown);
    const TIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("PageSetup", "Paper", ""), "Letter");
    EXPECT_EQ(ini.ReadString("PageSetup", "Orientation", ""), "Landscape");
    EXPECT_EQ(ini.ReadInteger("PageSetup", "LeftMm", 0), 30);

    for (const PrintCase& c : kPrintCases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = db.Dir() / (std::string(c.name) + ".pdf");
        ASSERT_NO_FATAL_FAILURE(Run(c.command, pdf));
        const PdfWords words = ReadWords(pdf.string());
        EXPECT_NEAR(words.width, 792, 1);
        EXPECT_NEAR(words.height, 612, 1);
        double left = 1e9, top = 1e9;
        for (const Word& w : words.words) {
            left = std::min(left, w.xMin);
            top = std::min(top, w.yMin);
        }
        EXPECT_NEAR(left, 30 / 25.4 * 72, 1.5);
        EXPECT_GE(top, 25 / 25.4 * 72 - 0.5);
    }
}

TEST_F(WinePrintingTest, ThePreviewOpensAtThePagesWidth) {
    WineDbFile db(kCellar);
    Start(db);
    bool shown = false;
    TCellarViews::PreviewDialogHook = [&shown](QPrintPreviewDialog& preview) {
        shown = true;
        auto* widget = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->zoomMode(), QPrintPreviewWidget::FitToWidth);
        const QMarginsF margins = preview.printer()->pageLayout().margins(QPageLayout::Millimeter);
        EXPECT_GE(std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}), 15 - 0.01);
    };
    MainFrm->CellarViews->PrintPreviewAction->Execute();
    EXPECT_TRUE(shown);
}

// A printer chosen in the print dialog brings margins of its own; the page setup's stand.
TEST_F(WinePrintingTest, APrintersNarrowMarginsGiveWayToThePageSetups) {
    WineDbFile db(kCellar);
    Start(db);
    const fs::path pdf = db.Dir() / "narrow.pdf";
    TCellarViews::PrintDialogHook = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        printer.setPageMargins(QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter);
        return true;
    };
    MainFrm->CellarViews->PrintWinesAction->Execute();
    ExpectMargins(ReadWords(pdf.string()), 15);
}

// Margins that leave too little of the paper are refused with a word and the dialog stays open.
TEST_F(WinePrintingTest, PageSetupRefusesMarginsThatLeaveNoPaper) {
    TPageSetup a5 = DefaultPageSetup();
    a5.Paper = QPageSize::A5;
    TPageSetupDlg dialog(nullptr, a5);
    dialog.LandscapeRadio->setChecked(false);
    dialog.LeftSpin->setValue(50);
    dialog.RightSpin->setValue(50);
    dialog.show();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Page Setup. The margins leave too little of the paper to print on.");
    dialog.RightSpin->setValue(40); // 148 mm wide: 58 mm left between
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    dialog.RightSpin->setValue(30);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Setup().Margins, QMarginsF(50, 15, 30, 15));
}

// Where no printer is installed the dialog offers a PDF file among the user's documents, then
// beside the last PDF printed.
TEST_F(WinePrintingTest, WithoutAPrinterThePrintSuggestsAPdfWhereTheUserKeepsThem) {
    WineDbFile db(kCellar);
    Start(db);
    if (QPrinter().outputFormat() != QPrinter::PdfFormat)
        GTEST_SKIP() << "a printer is installed here";
    std::vector<std::string> offered;
    const fs::path pdf = db.Dir() / "first.pdf";
    TCellarViews::PrintDialogHook = [&offered, pdf](QPrinter& printer) {
        offered.push_back(printer.outputFileName().toStdString());
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    MainFrm->CellarViews->PrintWinesAction->Execute();
    MainFrm->CellarViews->PrintWinesAction->Execute();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(fs::path(offered[0]).filename(), "Wines.pdf");
    EXPECT_NE(fs::path(offered[0]).parent_path(), fs::current_path());
    EXPECT_EQ(fs::path(offered[1]), db.Dir() / "Wines.pdf");
}

// Hostile or damaged settings never give margins a printer clips or that leave no paper.
TEST_F(WinePrintingTest, PageSetupFromTheSettingsFileFallsBackWhereItCannotBeUsed) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        TPageSetup expected;
    };
    const TPageSetup def = DefaultPageSetup();
    TPageSetup a5Landscape = def;
    a5Landscape.Paper = QPageSize::A5;
    a5Landscape.Orientation = QPageLayout::Landscape;
    a5Landscape.Margins = QMarginsF(15, 20, 15, 20);
    TPageSetup a5Default = a5Landscape;
    a5Default.Margins = def.Margins;
    const Case cases[] = {
        {"nothing stored", {}, def},
        {"as written",
         {{"Paper", "A5"},
          {"Orientation", "landscape"},
          {"LeftMm", "15"},
          {"TopMm", "20"},
          {"RightMm", "15"},
          {"BottomMm", "20"}},
         a5Landscape},
        {"a margin printers clip", {{"LeftMm", "5"}}, def},
        {"a negative margin", {{"TopMm", "-20"}}, def},
        {"margins wider than the paper",
         {{"Paper", "A5"}, {"Orientation", "Landscape"}, {"LeftMm", "100"}, {"RightMm", "100"}},
         a5Default},
        {"an unknown paper", {{"Paper", "Papyrus"}}, def},
        {"text for a number", {{"LeftMm", "wide"}}, def},
    };
    for (const Case& c : cases) {
        RemoveSettingsFile();
        for (const auto& [key, value] : c.values)
            WriteSetting("PageSetup", key, value);
        EXPECT_EQ(ReadPageSetup(), c.expected) << c.name;
    }
}

} // namespace
