// The File menu's "Import Wines..." and "Export Wines..." run as the user runs them, over a real
// wine database, the file dialogs answered by the test.

#include "ui/WineTransfer.h"

#include "ProgramFixture.h"
#include "WineDbFile.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FbClient.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/FileDialogFolders.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/StatusBar.h"
#include "store/WineDM.h"
#include "store/WineExport.h"
#include "store/WinesSchema.h"
#include "tools/WineFiller.h"
#include "ui/MainUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const std::vector<SeedWine> kCellar = {
    {.Wine = "Zinfandel", .Colour = "Red", .Vineyard = "Ridge", .Notes = "=HYPERLINK(\"http://x\",\"y\")"},
    {.Wine = "Barolo", .Colour = "Red", .Vineyard = "Fontana", .Notes = "Tar and roses."},
    {.Wine = "Tavel", .Colour = "Rose", .Vineyard = "Aqueria", .Notes = "Strawberry."},
};

const char* const kCellarTracker = "iWine,Type,Color,Category,Vintage,Wine,Producer,Varietal,MY\r\n"
                                   "1,Red,Red,Dry,2019,Chianti Classico,Felsina,Sangiovese,91\r\n"
                                   "2,White - Sparkling,White,Sparkling,2015,Cava Brut,Codorniu,Blend,88\r\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WineTransferTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_db = std::make_unique<WineDbFile>(kCellar);
        Start(m_db->Path());
    }
    void TearDown() override {
        TWineTransfer::SetFileDialogHook({});
        ProgramTest::TearDown();
    }
    std::string File(const std::string& name) const { return (m_db->Dir() / name).string(); }
    // The next file dialog answers `file` with `filter`.
    void Answer(const std::string& file, int filter = 0, bool forSpreadsheets = false) {
        TWineTransfer::SetFileDialogHook(
            [file, filter, forSpreadsheets](bool, std::string& name, int& chosen,
                                            TWineTransfer::TExportChecks& checks) {
                name = file;
                chosen = filter;
                checks.ForSpreadsheets = forSpreadsheets;
                return true;
            });
    }
    std::string LastBox() const { return m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().Text; }
    size_t StoredAfterExit() {
        m_program->Exit();
        return m_db->Query("SELECT ID FROM WINES").size();
    }

    std::unique_ptr<WineDbFile> m_db;
    TMessageBoxRecorder m_boxes;
};

TEST_F(WineTransferTest, FileMenuHasBothItemsAboveExit) {
    std::vector<std::string> captions;
    for (int i = 0; i < MainFrm->File1->Count(); ++i)
        captions.push_back(MainFrm->File1->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Import Wines...", "Export Wines...", "Print Wines...",
                                                  "Print Preview...", "Print Cellar List...", "Page Setup...",
                                                  "Undo Delete", "Back Up Journal...", "Restore Journal...",
                                                  "Keep Pictures in the Journal...", "Exit"}));
}

// The new wines show in the grid in name order at once, and are stored with the run's changes.
// A spreadsheet of most of Europe writes semicolons.
TEST_F(WineTransferTest, ImportShowsSummaryAndTheWinesInNameOrder) {
    std::string semicolons = kCellarTracker;
    std::replace(semicolons.begin(), semicolons.end(), ',', ';');
    std::ofstream(File("ct.csv"), std::ios::binary) << semicolons;
    Answer(File("ct.csv"));
    MainFrm->File1->Items(0)->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(
        LastBox(),
        "Imported 2 wines from a CellarTracker CSV file (semicolon-separated): 0 skipped (ID already in the "
        "journal), 0 texts cut to fit. 12 values went into their columns, 2 into the notes and 6 into the "
        "memo (iWine, Color, Category).");
    EXPECT_EQ(GridNames(),
              (std::vector<std::string>{"Barolo", "Cava Brut", "Chianti Classico", "Tavel", "Zinfandel"}));
    EXPECT_EQ(MainFrm->findChild<QProgressDialog*>("ImportProgressDialog"), nullptr)
        << "the dialog is released";
    EXPECT_EQ(StoredAfterExit(), 5u);
}

// A wine's history through the same menu item: its own summary, and the list showing the wine's
// latest tasting at once.
TEST_F(WineTransferTest, ImportOfTastingNotesShowsTheLatestTastingInTheList) {
    std::ofstream(File("ct.csv"), std::ios::binary) << kCellarTracker;
    Answer(File("ct.csv"));
    MainFrm->File1->Items(0)->Click();
    StartedProgram::ProcessEvents();
    std::ofstream(File("notes.csv"), std::ios::binary)
        << "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n"
           "9,1,Chianti Classico,2019,5/21/2020,94,Cherry\r\n"
           "10,77,Elsewhere,2019,5/22/2020,80,Not ours\r\n";
    Answer(File("notes.csv"));
    MainFrm->File1->Items(0)->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(LastBox(),
              "Imported the history of a CellarTracker tasting notes CSV file: 1 tasting and 0 bottle "
              "movements added, 1 tasting and 0 movements skipped (1 of a wine the journal does not "
              "hold). 0 texts cut to fit. Dates were read month first: 5/21/2020 has no month 21.");
    WineDataModule->QuickSearch("Chianti");
    EXPECT_EQ(Trim(WineDataModule->WinesCDS.FieldByName("RATING")->AsString()), "9");
    EXPECT_EQ(GridNames().size(), 5u);
}

TEST_F(WineTransferTest, MalformedFileImportsNothing) {
    std::ofstream(File("bad.csv"), std::ios::binary)
        << kCellarTracker << "3,Red,Red,Dry,2019,\"Open,X,Y,90\r\n";
    Answer(File("bad.csv"));
    MainFrm->File1->Items(0)->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(LastBox(), "Import Wines. " + File("bad.csv") +
                             ":4: unbalanced quote: a quoted field never closes\nNo wines imported.");
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Tavel", "Zinfandel"}));
    EXPECT_EQ(StoredAfterExit(), 3u);
}

// Cancel in the progress dialog undoes every row imported so far.
TEST_F(WineTransferTest, CancelledImportImportsNothing) {
    {
        auto att = CreateWineJournal(FbClient::Load("libfbclient.so.2"), File("big.fdb"));
        FillWines(*att, 3000, 2);
        FbTransaction tra(*att);
        ExportWines(*att, tra, TExportFormat::efCsv, File("big.csv"));
    }
    Answer(File("big.csv"));
    bool cancelled = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* dialog = MainFrm->findChild<QProgressDialog*>("ImportProgressDialog");
        if (dialog && dialog->isVisible() && !cancelled) {
            dialog->cancel();
            cancelled = true;
        }
    });
    canceller.start(0);
    MainFrm->File1->Items(0)->Click();
    canceller.stop();
    StartedProgram::ProcessEvents();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(LastBox(), "Import cancelled: no wines imported.");
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Tavel", "Zinfandel"}));
    EXPECT_EQ(StoredAfterExit(), 3u);
}

TEST_F(WineTransferTest, ExportWritesTheChosenFormat) {
    Answer(File("wines"), 0); // no suffix: the filter's
    MainFrm->File1->Items(1)->Click();
    EXPECT_EQ(LastBox(), "Exported 3 wines to " + File("wines.csv") + ".");
    const std::string csv = ReadFile(File("wines.csv"));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")).substr(0, 14), "ID,WINE,VINEYA");
    EXPECT_NE(csv.find(",Tavel,Aqueria,"), std::string::npos) << csv;
    EXPECT_FALSE(std::filesystem::exists(File("wines.csv.columns.txt"))) << "a side file nobody asked for";

    Answer(File("cellar"), 1);
    MainFrm->File1->Items(1)->Click();
    EXPECT_EQ(LastBox(), "Exported 3 wines to " + File("cellar.html") + ".");
    const std::string html = ReadFile(File("cellar.html"));
    EXPECT_LT(html.find("Barolo"), html.find("Zinfandel"));
}

// A termination signal during an import cancels it at its next batch, as Cancel does, and says so in
// the log; the run then ends with its earlier changes stored and none of the import.
TEST_F(WineTransferTest, TerminationSignalCancelsTheImportAtItsNextBatch) {
    {
        auto att = CreateWineJournal(FbClient::Load("libfbclient.so.2"), File("big.fdb"));
        FillWines(*att, 20000, 3);
        FbTransaction tra(*att);
        ExportWines(*att, tra, TExportFormat::efCsv, File("big.csv"));
    }
    Application->ListenForTerminationSignals();
    WineDataModule->DeleteWine(); // a change of the run before the import
    Answer(File("big.csv"));
    int atSignal = -1, last = -1;
    QElapsedTimer sinceSignal;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        auto* dialog = MainFrm->findChild<QProgressDialog*>("ImportProgressDialog");
        if (!dialog)
            return;
        last = dialog->value();
        if (atSignal < 0 && last > 0) {
            atSignal = last;
            sinceSignal.start();
            std::raise(SIGTERM);
        }
    });
    signaller.start(0);
    std::string err;
    Application->OnLog = [&err](const std::string& line) { err += line + "\n"; };
    MainFrm->File1->Items(0)->Click();
    Application->OnLog = nullptr;
    RecordProperty("ms_from_signal_to_cancelled", static_cast<int>(sinceSignal.elapsed()));
    signaller.stop();
    StartedProgram::ProcessEvents();
    ASSERT_GT(atSignal, 0);
    EXPECT_LT(last, 1000) << "the import went on to its end";
    EXPECT_TRUE(Application->TerminationRequested());
    EXPECT_NE(err.find("Import Wines. Cancelled by a termination signal: no wines imported from " +
                       File("big.csv") + "."),
              std::string::npos)
        << err;
    EXPECT_EQ(StoredAfterExit(), 2u);
}

// The journal's own path is refused before anything is written; the journal keeps every wine.
TEST_F(WineTransferTest, ExportNeverWritesOverTheJournal) {
    Answer(m_db->Path());
    MainFrm->File1->Items(1)->Click();
    EXPECT_EQ(LastBox(), "Export Wines. " + m_db->Path() + " is the journal itself; choose another file");
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Tavel", "Zinfandel"}));
    EXPECT_EQ(StoredAfterExit(), 3u);
}

// "For a spreadsheet" titles the columns as the list does and keeps a spreadsheet from running a
// text as a formula; without it, the column names head the file and the text goes out as it is, for
// reading back.
TEST_F(WineTransferTest, ExportForASpreadsheetTitlesTheColumnsAndDisarmsFormulas) {
    Answer(File("sheet.csv"), 0, true);
    MainFrm->File1->Items(1)->Click();
    const std::string sheet = ReadFile(File("sheet.csv"));
    EXPECT_EQ(sheet.substr(0, 26), "ID,Wine,Vineyard,Region,Ty") << sheet.substr(0, sheet.find('\r'));
    EXPECT_NE(sheet.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos);
    Answer(File("plain.csv"));
    MainFrm->File1->Items(1)->Click();
    const std::string plain = ReadFile(File("plain.csv"));
    EXPECT_EQ(plain.substr(0, 26), "ID,WINE,VINEYARD,REGION,CO");
    EXPECT_NE(plain.find(",\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos);
    for (const char* name : {"sheet.csv.columns.txt", "plain.csv.columns.txt"})
        EXPECT_FALSE(std::filesystem::exists(File(name))) << name;
}

// The status bar counts the imported wines as soon as the import ends, not at the next action.
TEST_F(WineTransferTest, StatusBarCountsTheImportedWinesAtOnce) {
    std::string file = "iWine,Wine,Vintage,Quantity\r\n";
    for (int i = 1; i <= 7; ++i)
        file += std::to_string(i) + ",Imported " + std::to_string(i) + ",2020,2\r\n";
    std::ofstream(File("seven.csv"), std::ios::binary) << file;
    const std::string before = MainFrm->StatusBar1->SimpleText();
    Answer(File("seven.csv"));
    MainFrm->File1->Items(0)->Click();
    StartedProgram::ProcessEvents();
    ASSERT_EQ(WineDataModule->TotalCount(), 10);
    const std::string after = MainFrm->StatusBar1->SimpleText();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("10 wines"), std::string::npos) << after;
    MainFrm->ShowWineCount();
    EXPECT_EQ(MainFrm->StatusBar1->SimpleText(), after) << "not the current count";
}

// Both dialogs start in the user's documents, then where the last one ended; a cancelled one
// moves nothing.
TEST_F(WineTransferTest, FileDialogsStartWhereTheLastDocumentWas) {
    std::vector<std::string> starts;
    auto answer = [&starts](const std::string& file, bool choose) {
        TWineTransfer::SetFileDialogHook(
            [&starts, file, choose](bool, std::string& name, int&, TWineTransfer::TExportChecks&) {
                starts.push_back(name);
                name = file;
                return choose;
            });
    };
    const std::string elsewhere = (m_db->Dir() / "elsewhere").string();
    std::filesystem::create_directories(elsewhere);
    const std::string first = FileDialogStart(TFileKind::fkDocument, "");
    answer(elsewhere + "/wines.csv", true);
    MainFrm->File1->Items(1)->Click();
    answer(File("never.csv"), false);
    MainFrm->File1->Items(0)->Click();
    answer(File("again.csv"), true);
    MainFrm->File1->Items(1)->Click();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], first);
    EXPECT_NE(starts[0], std::filesystem::current_path().string());
    EXPECT_EQ(starts[1], elsewhere);
    EXPECT_EQ(starts[2], elsewhere) << "a cancelled dialog moved the start";
    EXPECT_EQ(FileDialogFolder(TFileKind::fkDocument), m_db->Dir().string());
}

} // namespace
