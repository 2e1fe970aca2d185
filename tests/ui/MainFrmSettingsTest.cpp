// What the main window remembers between runs: the first-run state, a second start that restores
// what the first saved, a window closed maximized, the sections written at shutdown and their order,
// a settings file that cannot be written, and a file written by hand before a start.

#include "ProgramFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Column.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/PageControl.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::vector<SeedWine> kCellar = {
    {.Wine = "Barolo", .Colour = "Red", .Vineyard = "Fontana", .Notes = "Tar and roses."},
    {.Wine = "Chablis", .Colour = "White", .Vineyard = "Laroche", .Notes = "Crisp and mineral."},
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sections of an INI file in file order, each with its keys in file order.
using Layout = std::vector<std::pair<std::string, std::vector<std::string>>>;

Layout FileLayout(const std::string& path) {
    Layout layout;
    std::istringstream in(FileText(path));
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            layout.push_back({line.substr(1, line.size() - 2), {}});
        else if (const auto eq = line.find('='); eq != std::string::npos && !layout.empty())
            layout.back().second.push_back(line.substr(0, eq));
    }
    return layout;
}

// A file as a user may find it after a few runs; the database path is put in by the test.
const char* const kHandWritten = R"([frmWine_1]
Top=140
Left=260
Width=573
Height=623
InitMax=0
[frmWine]
Top=44
Left=44
Width=573
Height=623
InitMax=0
[MainFrm]
Top=96
Left=180
Width=820
Height=640
InitMax=0
[DatabasePathEdit]
Text=<path>
[WineNotesMemo]
Height=126
Width=812
FontSize=8
FontName=Arial
[MainPageControl]
ActivePageIndex=0
[WinesDBGrid]
ColumnCount=9
ColumnWidth0=62
ColumnWidth1=59
ColumnWidth2=49
ColumnWidth3=-1
ColumnWidth4=-1
ColumnWidth5=-1
ColumnWidth6=60
ColumnWidth7=-1
ColumnWidth8=64
[DisplayVineyardCheckBox]
Checked=1
[DisplayRegionCheckBox]
Checked=1
[DisplaySupplierCheckBox]
Checked=0
[DisplayColourCheckBox]
Checked=0
[DisplayPurchasedCheckBox]
Checked=0
[DisplayPriceCheckBox]
Checked=1
[DisplayVintageCheckBox]
Checked=0
[DisplayRatingCheckBox]
Checked=1
)";

class SettingsTest : public ProgramTest {
protected:
    void Start() { m_program = std::make_unique<StartedProgram>(); }
    // Ends the run as the user does and starts the program again, as a new process would.
    void Restart() {
        m_program->Exit();
        m_program.reset();
        m_app.reset();
        NewApplication();
        Start();
    }

    static std::vector<TCheckBox*> ColumnBoxes() {
        return {MainFrm->DisplayVineyardCheckBox,  MainFrm->DisplayRegionCheckBox,
                MainFrm->DisplaySupplierCheckBox,  MainFrm->DisplayColourCheckBox,
                MainFrm->DisplayPurchasedCheckBox, MainFrm->DisplayPriceCheckBox,
                MainFrm->DisplayVintageCheckBox,   MainFrm->DisplayRatingCheckBox};
    }
    static std::vector<bool> BoxStates() {
        std::vector<bool> states;
        for (TCheckBox* box : ColumnBoxes())
            states.push_back(box->Checked());
        return states;
    }
    static std::vector<int> ColumnWidths() {
        std::vector<int> widths;
        auto& cols = MainFrm->WinesDBGrid->Columns();
        for (int i = 0; i < cols.Count(); ++i)
            widths.push_back(cols[i].Width());
        return widths;
    }
    static std::string Stored(const std::string& section, const std::string& key) {
        return TIniFile(SettingsFile()).ReadString(section, key, "<missing>");
    }

    TMessageBoxRecorder m_boxes;
};

TEST_F(SettingsTest, FirstRunShowsTheFirstRunState) {
    Start();

    EXPECT_EQ(MainFrm->Width(), 600);
    EXPECT_EQ(MainFrm->Height(), 600);
    EXPECT_EQ(MainFrm->WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(MainFrm->MainPageControl->ActivePageIndex(), 1) << "the Settings page";
    EXPECT_EQ(BoxStates(), std::vector<bool>(8, false));
    auto& cols = MainFrm->WinesDBGrid->Columns();
    EXPECT_TRUE(cols[0].Visible());
    for (int position = 1; position < 9; ++position)
        EXPECT_FALSE(cols[position].Visible()) << position;
    EXPECT_EQ(MainFrm->DatabasePathEdit->Text(), ExtractFilePath(ExecutablePath()) + "Wines.fdb");
    EXPECT_EQ(MainFrm->WineNotesMemo->Height(), 126) << "the designed height";
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Name(), "Arial");
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Size(), 8);
    // No database lies beside the test program.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Cannot connect to the Wine Database.");
}

TEST_F(SettingsTest, ASecondStartRestoresWhatTheFirstLeft) {
    WineDbFile db(kCellar);
    Start();
    auto& cols = MainFrm->WinesDBGrid->Columns();
    MainFrm->SetBounds(40, 30, 700, 650);
    MainFrm->DatabasePathEdit->SetText(db.Path());
    MainFrm->WineNotesMemo->SetHeight(170);
    for (int i = 0; i < 3; ++i)
        MainFrm->IncreaseFontSizeAction->Execute();
    MainFrm->MainPageControl->SetActivePageIndex(0);
    cols[0].SetWidth(90);
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    cols[1].SetWidth(70);
    MainFrm->DisplayPriceCheckBox->SetChecked(true);
    cols[6].SetWidth(66);
    MainFrm->DisplayRatingCheckBox->SetChecked(true);
    // Widened, then hidden again: a hidden column is stored as -1 and its width is not kept.
    MainFrm->DisplayRegionCheckBox->SetChecked(true);
    cols[2].SetWidth(77);
    MainFrm->DisplayRegionCheckBox->SetChecked(false);
    StartedProgram::ProcessEvents();
    m_boxes.Clear();

    Restart();
    auto& again = MainFrm->WinesDBGrid->Columns();

    EXPECT_EQ(MainFrm->Left(), 40);
    EXPECT_EQ(MainFrm->Top(), 30);
    EXPECT_EQ(MainFrm->Width(), 700);
    EXPECT_EQ(MainFrm->Height(), 650);
    EXPECT_EQ(MainFrm->WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(MainFrm->DatabasePathEdit->Text(), db.Path());
    EXPECT_TRUE(WineDataModule->WinesCDS.Active()) << "the new path is used at the next start";
    EXPECT_EQ(MainFrm->WineNotesMemo->Height(), 170);
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Size(), 11);
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Name(), "Arial");
    EXPECT_EQ(MainFrm->MainPageControl->ActivePageIndex(), 0);
    EXPECT_EQ(BoxStates(), (std::vector<bool>{true, false, false, false, false, true, false, true}));
    EXPECT_EQ(ColumnWidths(), (std::vector<int>{90, 70, -1, -1, -1, -1, 66, -1, 64}));
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnCount"), "9");
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnWidth2"), "-1");
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnWidth4"), "-1");

    // Columns stored hidden come back at the width they have before any restore.
    MainFrm->DisplayRegionCheckBox->SetChecked(true);
    EXPECT_EQ(again[2].Width(), 49) << "the designed width";
    MainFrm->DisplayColourCheckBox->SetChecked(true);
    EXPECT_EQ(again[4].Width(), again[4].DefaultWidth()) << "the grid's width for the field";
    EXPECT_GT(again[4].Width(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SettingsTest, AWindowClosedMaximizedOpensMaximizedOverItsStoredRectangle) {
    Start();
    MainFrm->SetWindowState(TWindowState::wsMaximized);
    StartedProgram::ProcessEvents();
    ASSERT_EQ(MainFrm->WindowState(), TWindowState::wsMaximized);
    const int width = MainFrm->Width();
    const int height = MainFrm->Height();

    Restart();

    EXPECT_EQ(Stored("MainFrm", "InitMax"), "1");
    EXPECT_EQ(Stored("MainFrm", "Width"), std::to_string(width)) << "the maximized rectangle";
    EXPECT_EQ(Stored("MainFrm", "Height"), std::to_string(height));
    EXPECT_EQ(MainFrm->WindowState(), TWindowState::wsMaximized);
    MainFrm->SetWindowState(TWindowState::wsNormal);
    StartedProgram::ProcessEvents();
    EXPECT_EQ(MainFrm->Width(), width) << "back to normal at the stored rectangle";
    EXPECT_EQ(MainFrm->Height(), height);
}

TEST_F(SettingsTest, ShutdownWritesTheStartUpEditorFirstThenTheMainWindowInItsOrder) {
    Start();
    m_program->Exit();

    const std::vector<std::string> checkBoxKeys = {"Checked"};
    const Layout expected = {
        {"frmWine", {"Top", "Left", "Width", "Height", "InitMax"}},
        {"MainFrm", {"Top", "Left", "Width", "Height", "InitMax"}},
        {"DatabasePathEdit", {"Text"}},
        {"WineNotesMemo", {"Height", "Width", "FontSize", "FontName"}},
        {"MainPageControl", {"ActivePageIndex"}},
        {"WinesDBGrid",
         {"ColumnCount", "ColumnWidth0", "ColumnWidth1", "ColumnWidth2", "ColumnWidth3", "ColumnWidth4",
          "ColumnWidth5", "ColumnWidth6", "ColumnWidth7", "ColumnWidth8"}},
        {"DisplayVineyardCheckBox", checkBoxKeys},
        {"DisplayRegionCheckBox", checkBoxKeys},
        {"DisplaySupplierCheckBox", checkBoxKeys},
        {"DisplayColourCheckBox", checkBoxKeys},
        {"DisplayPurchasedCheckBox", checkBoxKeys},
        {"DisplayPriceCheckBox", checkBoxKeys},
        {"DisplayVintageCheckBox", checkBoxKeys},
        {"DisplayRatingCheckBox", checkBoxKeys},
    };
    // Sections of the program's own settings (web addresses, login) may stand anywhere around these.
    Layout written;
    for (const auto& section : FileLayout(SettingsFile())) {
        for (const auto& wanted : expected)
            if (wanted.first == section.first)
                written.push_back(section);
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Stored("MainFrm", "Width"), "600");
    EXPECT_EQ(Stored("MainFrm", "InitMax"), "0");
    EXPECT_EQ(Stored("MainPageControl", "ActivePageIndex"), "1");
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnWidth0"), "62");
    EXPECT_EQ(Stored("WinesDBGrid", "ColumnWidth1"), "-1");
}

TEST_F(SettingsTest, AnUnwritableFileCostsOneMessagePerSavingFormAndKeepsItsContent) {
    ASSERT_TRUE(fs::path(SettingsFile()).is_absolute()) << "the message names the full path";
    WineDbFile db(kCellar);
    WriteSetting("DatabasePathEdit", "Text", db.Path());
    WriteSetting("MainPageControl", "ActivePageIndex", "0");
    fs::permissions(SettingsFile(), fs::perms(0444));
    const std::string before = FileText(SettingsFile());

    Start();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "reading a read-only file is no failure";
    MainFrm->MainPageControl->SetActivePageIndex(1);
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    m_program->Exit();

    // One for the start-up editor, one for the main window; each save stops at its first write.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_EQ(box.Text, "Unable to write to " + SettingsFile());
        EXPECT_EQ(box.Type, mtError);
    }
    EXPECT_EQ(FileText(SettingsFile()), before);
}

TEST_F(SettingsTest, AHandWrittenFileIsRestoredIntoTheControlsAndWrittenBackUnchanged) {
    const std::vector<int> exampleWidths = {62, 59, 49, -1, -1, -1, 60, -1, 64};
    WineDbFile db(kCellar);
    std::string text = kHandWritten;
    text.replace(text.find("<path>"), 6, db.Path());
    std::ofstream(SettingsFile(), std::ios::binary) << text;
    Start();

    EXPECT_EQ(MainFrm->Left(), 180);
    EXPECT_EQ(MainFrm->Top(), 96);
    EXPECT_EQ(MainFrm->Width(), 820);
    EXPECT_EQ(MainFrm->Height(), 640);
    EXPECT_EQ(MainFrm->DatabasePathEdit->Text(), db.Path());
    EXPECT_TRUE(WineDataModule->WinesCDS.Active());
    EXPECT_EQ(MainFrm->MainPageControl->ActivePageIndex(), 0);
    EXPECT_EQ(BoxStates(), (std::vector<bool>{true, true, false, false, false, true, false, true}));
    EXPECT_EQ(ColumnWidths(), exampleWidths);
    EXPECT_EQ(MainFrm->WineNotesMemo->Height(), 126);
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Size(), 8);
    // The start-up editor is never shown; it reads its own section, not the one of the editors
    // the commands open.
    EXPECT_EQ(frmWine->Left(), 44);
    EXPECT_EQ(frmWine->Top(), 44);
    EXPECT_EQ(frmWine->Width(), 573);
    EXPECT_EQ(frmWine->Height(), 623);
    EXPECT_TRUE(m_boxes.Boxes().empty());

    m_program->Exit();
    // Nothing moved, so every restored value goes back as it came.
    const std::vector<std::pair<std::string, std::vector<std::string>>> roundTrip = {
        {"frmWine_1", {"140", "260", "573", "623", "0"}},
        {"frmWine", {"44", "44", "573", "623", "0"}},
        {"MainFrm", {"96", "180", "820", "640", "0"}},
    };
    for (const auto& [section, values] : roundTrip) {
        std::vector<std::string> stored;
        for (const char* key : {"Top", "Left", "Width", "Height", "InitMax"})
            stored.push_back(Stored(section, key));
        EXPECT_EQ(stored, values) << section;
    }
    std::vector<int> storedWidths;
    for (int i = 0; i < 9; ++i)
        storedWidths.push_back(std::stoi(Stored("WinesDBGrid", "ColumnWidth" + std::to_string(i))));
    EXPECT_EQ(storedWidths, exampleWidths);
}

} // namespace
