// The main window over a real wine database: start-up order and names, the list and its notes,
// column visibility, the default path, a failed connection and notes typed in the memo.

#include "ProgramFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/forms/Application.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/PageControl.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const std::vector<SeedWine> kCellar = {
    {.Wine = "Zinfandel", .Colour = "Red", .Vineyard = "Ridge", .Notes = "Jammy."},
    {.Wine = "chablis", .Colour = "White", .Vineyard = "La Chablisienne", .Notes = "Lean."},
    {.Wine = "Chablis", .Colour = "White", .Vineyard = "Laroche", .Notes = "Crisp and mineral."},
    {.Wine = "Barolo", .Colour = "Red", .Vineyard = "Fontana", .Notes = "Tar and roses."},
};

class MainWindowTest : public ProgramTest {
protected:
    TClientDataSet& Cds() { return WineDataModule->WinesCDS; }
    std::string GridText(int row, int column) {
        auto* model = MainFrm->WinesDBGrid->model();
        return model->data(model->index(row, column)).toString().toStdString();
    }
    std::string CurrentName() { return Trim(Cds().FieldByName("Wine")->AsString()); }

    TMessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(MainWindowTest, StartUpCreatesFourObjectsInOrderAndConnectsOnlyWhenShown) {
    WineDbFile db(kCellar);
    WriteSetting("DatabasePathEdit", "Text", db.Path());
    Application->CreateForm(MainFrm);
    EXPECT_EQ(Application->MainForm(), MainFrm);
    Application->CreateForm(WineDataModule);
    Application->CreateForm(frmWine);
    Application->CreateForm(frmKVAbout);
    EXPECT_EQ(MainFrm->Name(), "MainFrm");
    EXPECT_EQ(WineDataModule->Name(), "WineDataModule");
    EXPECT_EQ(frmWine->Name(), "frmWine");
    EXPECT_EQ(frmKVAbout->Name(), "frmKVAbout");
    EXPECT_FALSE(Cds().Active()) << "nothing connects before the window is shown";

    MainFrm->Show();
    StartedProgram::ProcessEvents();
    EXPECT_TRUE(Cds().Active());
    EXPECT_FALSE(frmWine->isVisible());
    EXPECT_FALSE(frmKVAbout->isVisible());

    // An editor made while the start-up one lives takes the next free name, every time.
    for (int i = 0; i < 2; ++i) {
        TfrmWine second;
        EXPECT_EQ(second.Name(), "frmWine_1");
    }
    Application->DestroyComponents();
    MainFrm = nullptr;
    WineDataModule = nullptr;
    frmWine = nullptr;
    frmKVAbout = nullptr;
}

TEST_F(MainWindowTest, ListsEveryWineByNameCaseSensitivelyWithTheCurrentNotes) {
    WineDbFile db(kCellar);
    Start(db.Path());
    ASSERT_TRUE(Cds().Active());
    ASSERT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), 4);
    std::vector<std::string> names;
    for (int row = 0; row < 4; ++row)
        names.push_back(Trim(GridText(row, 0)));
    EXPECT_EQ(names, (std::vector<std::string>{"Barolo", "Chablis", "Zinfandel", "chablis"}));
    EXPECT_EQ(MainFrm->WinesDBGrid->currentIndex().row(), 0);
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Tar and roses.");
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // Moving the grid's current row moves the notes with it.
    MainFrm->WinesDBGrid->setCurrentIndex(MainFrm->WinesDBGrid->model()->index(2, 0));
    StartedProgram::ProcessEvents();
    EXPECT_EQ(CurrentName(), "Zinfandel");
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Jammy.");
}

TEST_F(MainWindowTest, AMissingDatabaseSaysSoOnceAndLeavesGridAndMemoUnbound) {
    WineDbFile db(kCellar);
    Start((db.Dir() / "missing.fdb").string());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].Text, "Cannot connect to the Wine Database.");
    EXPECT_EQ(MainFrm->WinesDBGrid->DataSource(), nullptr);
    EXPECT_EQ(MainFrm->WineNotesMemo->DataSource(), nullptr);
    EXPECT_EQ(MainFrm->WinesDBGrid->model()->rowCount(), 0);
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "");
    // The window stays usable.
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    EXPECT_TRUE(MainFrm->WinesDBGrid->Columns()[1].Visible());
}

TEST_F(MainWindowTest, ColumnVisibilityFollowsTheBoxesByPosition) {
    WineDbFile db(kCellar);
    Start(db.Path());
    auto& cols = MainFrm->WinesDBGrid->Columns();
    // First run: every box clear, only the Wine column shows.
    for (int position = 1; position < 9; ++position)
        EXPECT_FALSE(cols[position].Visible()) << position;
    EXPECT_TRUE(cols[0].Visible());

    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    EXPECT_TRUE(cols[1].Visible());
    EXPECT_EQ(cols[1].Width(), 59);
    cols[1].SetWidth(90);
    MainFrm->DisplayVineyardCheckBox->SetChecked(false);
    EXPECT_EQ(cols[1].Width(), -1);
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    EXPECT_EQ(cols[1].Width(), 90) << "a re-shown column keeps its width";

    // After the user drags Vineyard to the end, the box governs whatever stands at position 1.
    QHeaderView* header = MainFrm->WinesDBGrid->horizontalHeader();
    header->moveSection(header->visualIndex(1), 8);
    EXPECT_EQ(cols[1].FieldName(), "REGION");
    MainFrm->DisplayVineyardCheckBox->SetChecked(false);
    MainFrm->DisplayVineyardCheckBox->SetChecked(true);
    EXPECT_TRUE(cols[1].Visible()) << "Region now stands where the Vineyard box governs";
    EXPECT_EQ(cols[8].FieldName(), "VINEYARD");
    EXPECT_FALSE(cols[8].Visible()) << "Vineyard now follows the Rating box";
}

struct PathCase {
    const char* name;
    std::string stored;
    bool expectDefault;
};

class DefaultPathTest : public MainWindowTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DefaultPathTest, BlankBecomesTheDefaultAndTextStaysAsTyped) {
    const PathCase& c = GetParam();
    Start(c.stored);
    const std::string expected = c.expectDefault ? ExtractFilePath(ExecutablePath()) + "Wines.fdb" : c.stored;
    EXPECT_EQ(MainFrm->DatabasePathEdit->Text(), expected);
    EXPECT_EQ(WineDataModule->WinesIBDatabase.DatabaseName, expected) << "Connect gets the untrimmed text";
}

INSTANTIATE_TEST_SUITE_P(Paths, DefaultPathTest,
                         ::testing::Values(PathCase{"Empty", "", true}, PathCase{"Blanks", "   ", true},
                                           PathCase{"SurroundingBlanks", "  /tmp/none/Wines.fdb ", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, NotesTypedInTheMemoReachTheDatabaseOnARowChangeAndAtExit) {
    WineDbFile db(kCellar);
    Start(db.Path());
    auto typeNotes = [](const char* text) {
        TDBMemo* memo = MainFrm->WineNotesMemo;
        memo->setFocus();
        memo->selectAll();
        QTest::keyClicks(memo, text);
    };

    typeNotes("Changed on Barolo");
    MainFrm->WinesDBGrid->setCurrentIndex(MainFrm->WinesDBGrid->model()->index(1, 0));
    StartedProgram::ProcessEvents();
    EXPECT_EQ(db.Query("SELECT NOTES FROM WINES WHERE WINE = 'Barolo'"),
              std::vector<std::string>{"Changed on Barolo"});

    typeNotes("Changed on Chablis");
    m_program->Exit();
    EXPECT_EQ(db.Query("SELECT NOTES FROM WINES WHERE WINE = 'Chablis'"),
              std::vector<std::string>{"Changed on Chablis"});
    EXPECT_TRUE(m_boxes.Boxes().empty());
}
