// The main window's add and edit commands run as the user runs them, over a real wine database:
// through the editor, ended with OK or without it, and a save the database refuses.

#include "CommandsFixture.h"

namespace {

// ---- add and edit ended without OK ----

enum class Command { Add, Edit };
enum class Ending { CancelButton, CloseBox };

struct DismissCase {
    const char* name;
    Command command;
    Ending ending;
};

class DismissedEditorTest : public CommandsTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(DismissedEditorTest, WritesNothingAndSaysNothing) {
    const DismissCase& c = GetParam();
    WineDbFile db(kCellar);
    Start(db);
    SelectGridRow(2);
    const auto storedBefore = StoredRows(db);
    TSpeedButton* button = c.command == Command::Add ? MainFrm->AddBtn : MainFrm->EditBtn;

    const bool shown = RunWithEditor([&] { button->click(); },
                                     [&](TfrmWine& editor) {
                                         // Values that would show if anything were saved.
                                         editor.WineEdit->SetText("Merlot");
                                         editor.VintageEdit->SetText("1999");
                                         if (c.ending == Ending::CancelButton)
                                             editor.CancelBtn->click();
                                         else
                                             editor.close();
                                     });

    ASSERT_TRUE(shown);
    EXPECT_EQ(StoredRows(db), storedBefore);
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(CurrentName(), "Chablis");
    EXPECT_EQ(CurrentGridRow(), 2);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, DismissedEditorTest,
                         ::testing::Values(DismissCase{"AddCancelled", Command::Add, Ending::CancelButton},
                                           DismissCase{"AddClosed", Command::Add, Ending::CloseBox},
                                           DismissCase{"EditCancelled", Command::Edit, Ending::CancelButton},
                                           DismissCase{"EditClosed", Command::Edit, Ending::CloseBox}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- add and edit confirmed ----

TEST_F(CommandsTest, AddWithOkStoresTheWineAndShowsItCurrentInItsPlaceByName) {
    WineDbFile db(kCellar);
    Start(db);
    std::string caption;
    const bool shown = RunWithEditor([] { MainFrm->AddBtn->click(); },
                                     [&](TfrmWine& editor) {
                                         caption = editor.Caption();
                                         editor.WineEdit->SetText("Merlot");
                                         editor.VineyardEdit->SetText("Petrus");
                                         editor.ColourComboBox->SetText("Red");
                                         editor.VintageEdit->SetText("2001");
                                         editor.NotesMemo->SetText("Plum.");
                                         editor.OKBtn->click();
                                     });

    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "Add New Wine");
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Cava", "Chablis", "Merlot", "Tavel",
                                                     "Zinfandel", "chablis"}));
    EXPECT_EQ(CurrentName(), "Merlot");
    EXPECT_EQ(CurrentGridRow(), 3);
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Plum.");
    EXPECT_EQ(db.Query("SELECT VINEYARD, COLOUR, VINTAGE, NOTES FROM WINES WHERE WINE = 'Merlot'"),
              std::vector<std::string>{"Petrus|Red|2001|Plum."});
    EXPECT_EQ(StoredCount(db), 7u);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(CommandsTest, EditWithOkChangesTheCurrentWineAndKeepsItCurrent) {
    WineDbFile db(kCellar);
    Start(db);
    SelectGridRow(2);
    std::string shownName;
    const bool shown = RunWithEditor([] { MainFrm->EditBtn->click(); },
                                     [&](TfrmWine& editor) {
                                         shownName = editor.WineEdit->Text();
                                         editor.WineEdit->SetText("Chablis Grand Cru");
                                         editor.VintageEdit->SetText("2015");
                                         editor.OKBtn->click();
                                     });

    ASSERT_TRUE(shown);
    EXPECT_EQ(shownName, "Chablis");
    EXPECT_EQ(db.Query("SELECT VINEYARD, COLOUR, VINTAGE FROM WINES WHERE WINE = 'Chablis Grand Cru'"),
              std::vector<std::string>{"Laroche|White|2015"});
    EXPECT_TRUE(db.Query("SELECT ID FROM WINES WHERE WINE = 'Chablis'").empty());
    EXPECT_EQ(StoredCount(db), 6u);
    EXPECT_EQ(CurrentName(), "Chablis Grand Cru");
    EXPECT_EQ(CurrentGridRow(), 2);
    EXPECT_EQ(GridNames().size(), kAllNames.size());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct FailedSaveCase {
    const char* name;
    Command command;
    std::string message;
};

class FailedSaveTest : public CommandsTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveTest, ShowsOneMessageWithTheCommandsPrefixAndStoresNothing) {
    const FailedSaveCase& c = GetParam();
    WineDbFile db(kCellar, {kRefuseBadVintage});
    Start(db);
    SelectGridRow(2);
    const auto storedBefore = StoredRows(db);
    TSpeedButton* button = c.command == Command::Add ? MainFrm->AddBtn : MainFrm->EditBtn;

    const bool shown = RunWithEditor([&] { button->click(); },
                                     [](TfrmWine& editor) {
                                         editor.WineEdit->SetText("Merlot");
                                         editor.VintageEdit->SetText("BAD");
                                         editor.OKBtn->click();
                                     });
    // Whatever the failed change left behind must not come back as a second report later.
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(shown);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The designed text, then the database's reason.
    const std::string& text = m_boxes.Boxes()[0].Text;
    EXPECT_EQ(text.rfind(c.message + " ", 0), 0u) << text;
    EXPECT_NE(text.find("CHECK constraint NO_BAD"), std::string::npos) << text;
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtCustom) << "a plain message box";
    EXPECT_EQ(StoredRows(db), storedBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailedSaveTest,
    ::testing::Values(
        FailedSaveCase{"Add", Command::Add,
                       "Add Wine. Error in Data from Wine (Applying Updates). Please contact Support."},
        FailedSaveCase{"Edit", Command::Edit,
                       "Edit Wine. Error in Data from Wine (Applying Updates). Please contact Support."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
