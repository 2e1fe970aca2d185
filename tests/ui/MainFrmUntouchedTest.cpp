// The main window's edit and delete commands leave alone what the user did not change: a
// journal's own bytes, an unreadable wine, no row at all, and a delete not confirmed.

#include "CommandsFixture.h"

namespace {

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
    WineDbFile db(std::vector<SeedWine>{{.Wine = "Tavel",
                                         .Colour = "Rose",
                                         .Vineyard = "Aqueria",
                                         .Notes = "Strawberry.",
                                         .Purchased = EncodeDate(2023, 7, 1)}});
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

} // namespace
