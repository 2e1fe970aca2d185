// The main window's commands run as the user runs them (toolbar, menus, keys) over a real wine
// database: add, edit and delete through the editor and the confirmation, quick search, the type
// filter, the notes font steps, the About box and the two web sites.

#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBMemo.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/Shell.h"
#include "platform/forms/SpeedButton.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Ordered by name, byte for byte: Barolo, Cava, Chablis, Tavel, Zinfandel, chablis.
const std::vector<SeedWine> kCellar = {
    {.Wine = "Zinfandel", .Colour = "Red", .Vineyard = "Ridge", .Notes = "Jammy."},
    {.Wine = "Chablis", .Colour = "White", .Vineyard = "Laroche", .Notes = "Crisp and mineral."},
    {.Wine = "Barolo", .Colour = "Red", .Vineyard = "Fontana", .Notes = "Tar and roses."},
    {.Wine = "Cava", .Colour = "Sparkling", .Vineyard = "Codorniu", .Notes = "Fine bubbles."},
    {.Wine = "Tavel", .Colour = "Rose", .Vineyard = "Aqueria", .Notes = "Strawberry."},
    {.Wine = "chablis", .Colour = "White", .Vineyard = "La Chablisienne", .Notes = "Lean."},
};
const std::vector<std::string> kAllNames = {"Barolo", "Cava", "Chablis", "Tavel", "Zinfandel", "chablis"};

// Parameterised cases print as their names.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The database refuses this vintage, so a save gets as far as applying and fails there.
const char* const kRefuseBadVintage =
    "ALTER TABLE WINES ADD CONSTRAINT NO_BAD CHECK (VINTAGE IS NULL OR VINTAGE <> 'BAD')";

class CommandsTest : public ProgramTest {
protected:
    // Starts on the Wines page over `path`, as a user who has been here before.
    void Start(const std::string& path) {
        WriteSetting("MainPageControl", "ActivePageIndex", "0");
        ProgramTest::Start(path);
    }
    void Start(const WineDbFile& db) { Start(db.Path()); }

    TClientDataSet& Cds() { return WineDataModule->WinesCDS; }
    std::string CurrentName() { return Trim(Cds().FieldByName("Wine")->AsString()); }
    int CurrentGridRow() { return MainFrm->WinesDBGrid->currentIndex().row(); }
    std::vector<std::string> GridNames() {
        auto* model = MainFrm->WinesDBGrid->model();
        std::vector<std::string> names;
        for (int row = 0; row < model->rowCount(); ++row)
            names.push_back(Trim(model->data(model->index(row, 0)).toString().toStdString()));
        return names;
    }
    void SelectGridRow(int row) {
        MainFrm->WinesDBGrid->setCurrentIndex(MainFrm->WinesDBGrid->model()->index(row, 0));
        StartedProgram::ProcessEvents();
    }
    static size_t StoredCount(const WineDbFile& db) { return db.Query("SELECT ID FROM WINES").size(); }
    static std::vector<std::string> StoredRows(const WineDbFile& db) {
        return db.Query("SELECT ID, WINE, VINEYARD, COLOUR, VINTAGE, NOTES FROM WINES ORDER BY ID");
    }

    // Runs a command that opens the wine editor; `drive` gets the editor while it is shown and
    // must end it. Returns whether an editor came up.
    bool RunWithEditor(const std::function<void()>& command, const std::function<void(TfrmWine&)>& drive) {
        ModalDriver driver([&](TForm& form) {
            auto* editor = dynamic_cast<TfrmWine*>(&form);
            if (!editor) {
                ADD_FAILURE() << "a modal window other than the editor came up";
                form.Close();
                return;
            }
            EXPECT_EQ(editor->Name(), "frmWine_1") << "the start-up editor still holds frmWine";
            drive(*editor);
        });
        command();
        StartedProgram::ProcessEvents();
        EXPECT_FALSE(driver.TimedOut()) << "the editor had to be closed by the watchdog";
        int editors = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            editors += dynamic_cast<TfrmWine*>(widget) ? 1 : 0;
        EXPECT_EQ(editors, 1) << "the command releases its editor; only the start-up one lives on";
        return driver.Driven();
    }

    TMessageBoxRecorder m_boxes;
};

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

// ---- nothing a user owns is altered behind their back ----

// Every column the editor touches, as stored (pad blanks dropped, NULL as "<null>").
const char* const kEditedColumns =
    "SELECT WINE, VINEYARD, REGION, SUPPLIER, COLOUR, PURCHASED, PRICE, VINTAGE, "
    "RATING, GRAPE, NOTES, TASTEDATE, IMAGE FROM WINES WHERE WINE = ?";

// A wine as a journal written on Windows holds it: Windows-1252 bytes in every text column, no
// purchase date. Seeded as the only wine, so it is the current row once the program is up.
struct JournalWine {
    std::string name = "Ros\xE9 d'Anjou";
    std::vector<std::pair<const char*, std::string>> columns = {{"REGION", "Val de Loire \x96 Saumur"},
                                                                {"SUPPLIER", "Caves M\xFCller"},
                                                                {"PRICE", "\x80 9,50"},
                                                                {"VINTAGE", "\xB4"
                                                                            "19"},
                                                                {"RATING", "8"},
                                                                {"GRAPE", "Grolleau"},
                                                                {"IMAGE", "/photos/ros\xE9.jpg"},
                                                                {"TASTEDATE", ""}};
};

// Writes `values` into the row named `wine`, every value a parameter; "" stores NULL.
void SetColumns(const WineDbFile& db, const std::string& wine,
                const std::vector<std::pair<const char*, std::string>>& values) {
    auto att =
        FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), db.Path(), "SYSDBA", "");
    {
        FbTransaction tra(*att);
        std::string sql = "UPDATE WINES SET ";
        for (size_t i = 0; i < values.size(); ++i)
            sql += (i ? ", " : "") + QuoteIdentifier(values[i].first) + " = ?";
        FbStatement update(*att, tra, sql + " WHERE WINE = ?");
        for (size_t i = 0; i < values.size(); ++i)
            values[i].second.empty() ? update.SetNull(static_cast<int>(i))
                                     : update.SetText(static_cast<int>(i), values[i].second);
        update.SetText(static_cast<int>(values.size()), wine);
        EXPECT_EQ(update.Execute(tra), 1u);
        tra.Commit();
    }
    att->Detach();
}

std::string StoredWine(const WineDbFile& db, const std::string& wine) {
    auto att =
        FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), db.Path(), "SYSDBA", "");
    std::string row;
    {
        FbTransaction tra(*att);
        FbStatement select(*att, tra, kEditedColumns);
        select.SetText(0, wine);
        auto cursor = select.Open(tra);
        int rows = 0;
        while (cursor->Fetch()) {
            ++rows;
            for (size_t i = 0; i < cursor->Values().size(); ++i) {
                const TColumnValue& v = cursor->Values()[i];
                std::string text = v.IsNull                                           ? "<null>"
                                   : cursor->Columns()[i].Kind == TColumnKind::ckDate ? std::to_string(v.Days)
                                                                                      : std::string(v.Text);
                text.erase(text.find_last_not_of(' ') + 1);
                row += text + "|";
            }
        }
        EXPECT_EQ(rows, 1) << "rows named " << wine;
    }
    att->Detach();
    return row;
}

struct UntouchedCase {
    const char* name;
    std::function<void(TfrmWine&)> drive; ///< what the user does before OK
    std::string region;                   ///< REGION afterwards; "" for unchanged
};

class EditWithoutChangeTest : public CommandsTest, public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(EditWithoutChangeTest, WritesBackOnlyWhatTheUserChanged) {
    const UntouchedCase& c = GetParam();
    const JournalWine journal;
    WineDbFile db(std::vector<SeedWine>{{.Wine = journal.name,
                                         .Colour = "Ros\xE9",
                                         .Vineyard = "Domaine des Ros\xE9s",
                                         .Notes = "Fra\xEE"
                                                  "che, \xE9l\xE9gante.\r\nUn vin d'\xE9t\xE9."}});
    SetColumns(db, journal.name, journal.columns);
    const std::string before = StoredWine(db, journal.name);
    Start(db);

    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [&](TfrmWine& editor) {
                                  c.drive(editor);
                                  editor.OKBtn->click();
                              }));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    std::string expected = before;
    if (!c.region.empty()) {
        const std::string stored = "Val de Loire \x96 Saumur";
        expected.replace(expected.find(stored), stored.size(), c.region);
    }
    EXPECT_EQ(StoredWine(db, journal.name), expected) << "PURCHASED stays NULL, every byte stays";
}

INSTANTIATE_TEST_SUITE_P(Edits, EditWithoutChangeTest,
                         ::testing::Values(UntouchedCase{"NoChange", [](TfrmWine&) {}, ""},
                                           UntouchedCase{"RegionTypedIn",
                                                         [](TfrmWine& editor) {
                                                             editor.RegionEdit->setFocus();
                                                             editor.RegionEdit->end(false);
                                                             QTest::keyClicks(editor.RegionEdit, " ouest");
                                                         },
                                                         "Val de Loire \xE2\x80\x93 Saumur ouest"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wine whose picture cannot be loaded or whose rating is no number still opens, after the
// reason is shown, and nothing is written unless the user presses OK.
struct UnreadableCase {
    const char* name;
    const char* rating;
    bool damagedPicture;
    const char* reason;
    bool ok; ///< OK, else Cancel
};

class UnreadableWineTest : public CommandsTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableWineTest, OpensAfterTheMessageAndKeepsTheRow) {
    const UnreadableCase& c = GetParam();
    WineDbFile db(std::vector<SeedWine>{
        {.Wine = "Tavel", .Colour = "Rose", .Vineyard = "Aqueria", .Notes = "Strawberry.", .Purchased = EncodeDate(2023, 7, 1)}});
    const std::string picture = (db.Dir() / "label.jpg").string();
    if (c.damagedPicture) {
        std::ofstream out(picture, std::ios::binary);
        out << std::string(64, '\0');
    }
    SetColumns(db, "Tavel", {{"RATING", c.rating}, {"IMAGE", picture}});
    const std::string before = StoredWine(db, "Tavel");
    Start(db);

    int boxesWhenShown = -1;
    bool pictureEmpty = false;
    ASSERT_TRUE(RunWithEditor([] { MainFrm->EditBtn->click(); },
                              [&](TfrmWine& editor) {
                                  boxesWhenShown = static_cast<int>(m_boxes.Boxes().size());
                                  pictureEmpty = editor.WineImage->Picture().isNull();
                                  EXPECT_EQ(ImageFileName, picture) << "the path is kept";
                                  (c.ok ? editor.OKBtn : editor.CancelBtn)->click();
                              }));
    ASSERT_EQ(boxesWhenShown, 1) << "the reason comes before the editor";
    EXPECT_EQ(m_boxes.Boxes()[0].Type, mtError);
    EXPECT_FALSE(m_boxes.Boxes()[0].Text.empty());
    EXPECT_NE(m_boxes.Boxes()[0].Text.find(c.reason), std::string::npos) << m_boxes.Boxes()[0].Text;
    EXPECT_TRUE(pictureEmpty);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(StoredWine(db, "Tavel"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Wines, UnreadableWineTest,
    ::testing::Values(UnreadableCase{"RatingCancel", "7a", false, "'7a' is not a valid integer value", false},
                      UnreadableCase{"RatingOk", "7a", false, "'7a' is not a valid integer value", true},
                      UnreadableCase{"DamagedPictureCancel", "7", true, "", false},
                      UnreadableCase{"DamagedPictureOk", "7", true, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing to edit, or nothing connected, the command still runs to its end: what reading or
// saving reports arrives as one message box, the editor is released and no row appears.
struct NoRowCase {
    const char* name;
    bool connected;
    TMsgDlgType reportType; ///< the command's own message, or the default error report
    std::string reportStart;
};

class EditWithoutRowTest : public CommandsTest, public ::testing::WithParamInterface<NoRowCase> {};

TEST_P(EditWithoutRowTest, GoesThroughWithoutAddingARow) {
    const NoRowCase& c = GetParam();
    WineDbFile db(std::vector<SeedWine>{});
    Start(c.connected ? db.Path() : (db.Dir() / "missing.fdb").string());
    m_boxes.Clear();

    RunWithEditor([] { MainFrm->EditBtn->click(); }, [](TfrmWine& editor) { editor.OKBtn->click(); });

    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << "the user hears once why nothing was saved";
    EXPECT_EQ(m_boxes.Boxes()[0].Type, c.reportType);
    EXPECT_EQ(m_boxes.Boxes()[0].Text.rfind(c.reportStart, 0), 0u) << m_boxes.Boxes()[0].Text;
    EXPECT_EQ(StoredCount(db), 0u);
    EXPECT_TRUE(GridNames().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditWithoutRowTest,
                         ::testing::Values(NoRowCase{"EmptyList", true, mtCustom, "Edit Wine. "},
                                           NoRowCase{"NotConnected", false, mtError, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- delete ----

struct DeleteCase {
    const char* name;
    std::optional<int> answer; ///< none: the box's default button (Enter)
    bool deleted;
};

class DeleteTest : public CommandsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, AsksOnceAndDeletesOnlyOnYes) {
    const DeleteCase& c = GetParam();
    WineDbFile db(kCellar);
    Start(db);
    if (c.answer)
        m_boxes.QueueAnswer(*c.answer);

    MainFrm->DeleteBtn->click();
    StartedProgram::ProcessEvents();

    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const auto& box = m_boxes.Boxes()[0];
    EXPECT_EQ(box.Text, "Delete Current Wine");
    EXPECT_EQ(box.Caption, "Confirm");
    EXPECT_EQ(box.Type, mtConfirmation);
    EXPECT_EQ(box.Buttons, static_cast<TMsgDlgButtons>(mbYes | mbNo));
    EXPECT_EQ(box.DefaultButton, mrYes) << "Enter answers Yes";
    EXPECT_EQ(box.CancelButton, mrNo) << "Escape answers No";

    const auto barolo = db.Query("SELECT WINE FROM WINES WHERE WINE = 'Barolo'");
    std::vector<std::string> expectedNames = kAllNames;
    if (c.deleted)
        expectedNames.erase(expectedNames.begin());
    EXPECT_EQ(barolo.empty(), c.deleted);
    EXPECT_EQ(GridNames(), expectedNames);
    EXPECT_EQ(StoredCount(db), expectedNames.size());
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteTest,
                         ::testing::Values(DeleteCase{"No", mrNo, false}, DeleteCase{"Yes", mrYes, true},
                                           DeleteCase{"Enter", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- quick search and filter ----

TEST_F(CommandsTest, EnterInTheSearchEditSearchesAndOtherKeysOnlyType) {
    WineDbFile db(kCellar);
    Start(db);
    ASSERT_EQ(CurrentName(), "Barolo");

    // Each prefix of "mineral" would already move to Chablis if a key searched.
    QTest::keyClicks(MainFrm->QuickSearchEdit, "mineral");
    StartedProgram::ProcessEvents();
    EXPECT_EQ(CurrentName(), "Barolo");
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "mineral");

    QTest::keyClick(MainFrm->QuickSearchEdit, Qt::Key_Return);
    StartedProgram::ProcessEvents();
    EXPECT_EQ(CurrentName(), "Chablis");
    EXPECT_EQ(CurrentGridRow(), 2);
    EXPECT_EQ(MainFrm->WineNotesMemo->Text(), "Crisp and mineral.");
    EXPECT_EQ(MainFrm->QuickSearchEdit->Text(), "mineral") << "Enter leaves the text as it is";

    // The search button does the same.
    MainFrm->QuickSearchEdit->SetText("ridge");
    MainFrm->QuickSearchBtn->click();
    EXPECT_EQ(CurrentName(), "Zinfandel");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct FilterCase {
    const char* name;
    TMenuItem* TMainFrm::*item;
    std::vector<std::string> shown;
};

class FilterMenuTest : public CommandsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterMenuTest, ShowsOnlyThatTypeAndNoneShowsAllAgain) {
    const FilterCase& c = GetParam();
    WineDbFile db(kCellar);
    Start(db);

    (MainFrm->*c.item)->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), c.shown);
    if (!c.shown.empty()) {
        EXPECT_EQ(CurrentName(), c.shown.front());
    }

    MainFrm->None1->Click();
    StartedProgram::ProcessEvents();
    EXPECT_EQ(GridNames(), kAllNames);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Items, FilterMenuTest,
                         ::testing::Values(FilterCase{"White", &TMainFrm::White1, {"Chablis", "chablis"}},
                                           FilterCase{"Red", &TMainFrm::Red1, {"Barolo", "Zinfandel"}},
                                           FilterCase{"Rose", &TMainFrm::Rose1, {"Tavel"}},
                                           FilterCase{"Sparkling", &TMainFrm::Sparkkling1, {"Cava"}},
                                           FilterCase{"None", &TMainFrm::None1, kAllNames}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- notes font ----

struct FontStepCase {
    const char* name;
    int from;
    bool increase;
    int to;
};

class FontStepTest : public CommandsTest, public ::testing::WithParamInterface<FontStepCase> {};

TEST_P(FontStepTest, StepsTheNotesFont) {
    const FontStepCase& c = GetParam();
    Start("");
    m_boxes.Clear();
    MainFrm->WineNotesMemo->Font().SetSize(c.from);
    (c.increase ? MainFrm->IncreaseFontSizeAction : MainFrm->DecreaseFontSizeAction)->Execute();
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Size(), c.to);
    EXPECT_EQ(MainFrm->WineNotesMemo->Font().Name(), "Arial") << "only the size changes";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FontStepTest,
    ::testing::Values(FontStepCase{"Up8", 8, true, 9}, FontStepCase{"Up11", 11, true, 12},
                      FontStepCase{"Up12", 12, true, 14}, FontStepCase{"Down12", 12, false, 10},
                      FontStepCase{"Down9", 9, false, 8}, FontStepCase{"Up31", 31, true, 33},
                      FontStepCase{"UpStaysAt32", 32, true, 32}, FontStepCase{"DownStaysAt4", 4, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, TheNextEditorTakesTheNotesFontSizeButNotItsName) {
    WineDbFile db(kCellar);
    Start(db);
    MainFrm->IncreaseFontSizeAction->Execute();
    MainFrm->IncreaseFontSizeAction->Execute();
    ASSERT_EQ(MainFrm->WineNotesMemo->Font().Size(), 10);

    for (TSpeedButton* button : {MainFrm->AddBtn, MainFrm->EditBtn}) {
        int size = 0;
        std::string name;
        RunWithEditor([&] { button->click(); },
                      [&](TfrmWine& editor) {
                          size = editor.NotesMemo->Font().Size();
                          name = editor.NotesMemo->Font().Name();
                          editor.CancelBtn->click();
                      });
        EXPECT_EQ(size, 10) << button->Name;
        EXPECT_EQ(name, "MS Sans Serif") << button->Name;
    }
}

// ---- About and the web sites ----

TEST_F(CommandsTest, AboutShowsItsOwnBoxWithTheVersionAndCloseEndsIt) {
    WineDbFile db(kCellar);
    Start(db);
    std::string name, program, version, caption, button;
    ModalDriver driver([&](TForm& form) {
        auto* about = dynamic_cast<TfrmKVAbout*>(&form);
        if (!about) {
            ADD_FAILURE() << "a modal window other than the About box came up";
            form.Close();
            return;
        }
        name = about->Name();
        caption = about->Caption();
        program = about->ProgramLabel->Caption();
        version = about->VersionLabel->Caption();
        button = about->BitBtn1->Caption();
        about->BitBtn1->click();
    });
    MainFrm->About1->Click();
    StartedProgram::ProcessEvents();

    ASSERT_TRUE(driver.Driven());
    EXPECT_FALSE(driver.TimedOut()) << "\"Close\" did not end the box";
    EXPECT_EQ(name, "frmKVAbout_1");
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(program, "Korvane Duze Vidizod");
    EXPECT_EQ(version, "1.05");
    EXPECT_EQ(button, "Close");
    // The command's box is gone; only the never-shown start-up instance remains.
    int aboutBoxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        aboutBoxes += dynamic_cast<TfrmKVAbout*>(widget) ? 1 : 0;
    EXPECT_EQ(aboutBoxes, 1);
    EXPECT_FALSE(frmKVAbout->isVisible());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

struct WebSiteCase {
    const char* name;
    std::function<void()> click;
    std::string opened;
};

class WebSiteTest : public CommandsTest, public ::testing::WithParamInterface<WebSiteCase> {};

TEST_P(WebSiteTest, OpensItsAddressOnce) {
    const WebSiteCase& c = GetParam();
    WriteSetting("WebSites", "ProductURL", "https://product.test/journal");
    WriteSetting("WebSites", "MakerURL", "https://maker.test/");
    WineDbFile db(kCellar);
    Start(db);
    std::vector<std::string> opened;
    TShellOpenHook previous = SetShellOpenHook([&](const std::string& url) { opened.push_back(url); });

    c.click();
    StartedProgram::ProcessEvents();
    SetShellOpenHook(previous);

    EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, WebSiteTest,
    ::testing::Values(WebSiteCase{"HelpWebSite", [] { MainFrm->WebSite1->Click(); }, "https://maker.test/"},
                      WebSiteCase{"Banner", [] { QTest::mouseClick(MainFrm->Image1, Qt::LeftButton); },
                                  "https://product.test/journal"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
