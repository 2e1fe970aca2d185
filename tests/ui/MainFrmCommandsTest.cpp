// The main window's add and edit commands run as the user runs them, over a real wine database:
// through the editor, ended with OK or without it, and a save the database refuses.

#include "CommandsFixture.h"
#include "platform/forms/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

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

// ---- the grid's popup menu, its Delete key and the empty list's hint ----

std::vector<std::string> PopupCaptions() {
    std::vector<std::string> captions;
    for (QAction* action : MainFrm->GridPopupMenu->QtMenu()->actions())
        captions.push_back(action->text().remove(QLatin1Char('&')).toStdString());
    return captions;
}

std::vector<bool> PopupEnabled() {
    std::vector<bool> enabled;
    for (QAction* action : MainFrm->GridPopupMenu->QtMenu()->actions())
        enabled.push_back(action->isEnabled());
    return enabled;
}

// A right click in the grid's empty area, as the user gives it.
void RightClickGrid() {
    QWidget* area = MainFrm->WinesDBGrid->viewport();
    const QPoint at(area->width() / 2, area->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &event);
}

const char* const kEmptyHint = "No wines yet \xE2\x80\x94 add one with + or bring a cellar in with File "
                               "\xE2\x80\xBA Import Wines\xE2\x80\xA6";

struct PopupCase {
    const char* name;
    bool empty;
};

class GridPopupTest : public CommandsTest, public ::testing::WithParamInterface<PopupCase> {};

// Every item names itself, also after the cellar's commands changed state; an empty list still
// opens the menu, offers Add and greys what needs a wine; its hint goes once a wine is added.
TEST_P(GridPopupTest, NamesEveryItemAndOffersAddWhereAWineIsMissing) {
    const PopupCase& c = GetParam();
    WineDbFile db(c.empty ? std::vector<SeedWine>{} : kCellar);
    Start(db);
    const std::vector<std::string> captions = {"Edit Wine", "Delete Wine ", "Drink a Bottle",
                                               "Add Bottles...", "Add Wine"};
    EXPECT_EQ(PopupCaptions(), captions);
    EXPECT_EQ(MainFrm->WinesDBGrid->PlaceholderText(), c.empty ? kEmptyHint : "");

    RightClickGrid();
    QMenu* menu = MainFrm->GridPopupMenu->QtMenu();
    EXPECT_TRUE(menu->isVisible()) << "the popup opens";
    menu->close();
    EXPECT_EQ(PopupCaptions(), captions);
    EXPECT_EQ(PopupEnabled(), (std::vector<bool>{!c.empty, !c.empty, !c.empty, !c.empty, true}));
    if (!c.empty) {
        // A filter that hides every wine is no empty journal.
        MainFrm->FindEdit->SetText("nothing like it");
        EXPECT_EQ(MainFrm->WinesDBGrid->PlaceholderText(), "No wine matches the filter.");
        return;
    }

    ASSERT_TRUE(RunWithEditor([] { MainFrm->AddWine1->Click(); },
                              [](TfrmWine& editor) {
                                  editor.WineEdit->SetText("Merlot");
                                  editor.OKBtn->click();
                              }));
    EXPECT_EQ(GridNames(), std::vector<std::string>{"Merlot"});
    EXPECT_EQ(MainFrm->WinesDBGrid->PlaceholderText(), "");
    RightClickGrid();
    menu->close();
    EXPECT_EQ(PopupEnabled(), (std::vector<bool>{true, true, true, true, true}));
}

INSTANTIATE_TEST_SUITE_P(Lists, GridPopupTest,
                         ::testing::Values(PopupCase{"Wines", false}, PopupCase{"EmptyJournal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Delete key asks the designed question and deletes on Yes only; with no wine shown it asks
// nothing.
TEST_F(CommandsTest, TheDeleteKeyOnTheGridAsksThenDeletesTheCurrentWine) {
    WineDbFile db(kCellar);
    Start(db);
    SelectGridRow(2);
    for (const int answer : {static_cast<int>(mrNo), static_cast<int>(mrYes)}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        m_boxes.Clear();
        m_boxes.QueueAnswer(answer);
        QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_Delete);
        StartedProgram::ProcessEvents();
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        const TMessageBoxRecorder::Box& box = m_boxes.Boxes()[0];
        EXPECT_EQ(box.Text, "Delete Current Wine");
        EXPECT_EQ(box.Caption, "Confirm");
        EXPECT_EQ(box.Type, mtConfirmation);
        EXPECT_EQ(box.Buttons, mbYes | mbNo);
        EXPECT_EQ(box.DefaultButton, mrYes);
        EXPECT_EQ(StoredCount(db), answer == mrYes ? 5u : 6u);
        EXPECT_EQ(db.Query("SELECT ID FROM WINES WHERE WINE = 'Chablis'").size(), answer == mrYes ? 0u : 1u);
    }
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"Barolo", "Cava", "Tavel", "Zinfandel", "chablis"}));
    EXPECT_TRUE(MainFrm->UndoDeleteAction->Enabled());

    m_boxes.Clear();
    MainFrm->FindEdit->SetText("nothing like it");
    QTest::keyClick(MainFrm->WinesDBGrid, Qt::Key_Delete);
    StartedProgram::ProcessEvents();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "no question about a wine that is not there";
    EXPECT_EQ(StoredCount(db), 5u);
}

} // namespace
