// Saving wines and notes through the data module: what reaches the database, and what the cache
// shows when the database refuses.

#include "WineStoreFixture.h"

#include <gtest/gtest.h>

namespace {

// --- AddWine, UpdateWine, DeleteWine ------------------------------------------------------------

TEST_F(CellarTest, AddWineFromANewRecordInsertsItInPlace) {
    TWineCls wine;
    wine.InitNew();
    wine.Wine = "Muscadet";
    wine.Colour = "White";
    m_dm->AddWine(wine);

    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Current(), "Muscadet");
    EXPECT_EQ(Cds().RecNo(), 5) << "between Chablis and Provence";
    EXPECT_EQ(Cds().FieldByName("ID")->AsString(), wine.ID);
    EXPECT_EQ(wine.ID.size(), 38u);

    const std::string today = std::to_string(static_cast<int>(wine.Purchased));
    EXPECT_EQ(DbValue(wine.ID, "WINE"), "Muscadet");
    EXPECT_EQ(DbValue(wine.ID, "PURCHASED"), today);
    EXPECT_EQ(DbValue(wine.ID, "TASTEDATE"), today);
    EXPECT_EQ(DbValue(wine.ID, "PRICE"), std::nullopt);
    EXPECT_EQ(DbValue(wine.ID, "GRAPE"), std::nullopt);
    EXPECT_EQ(m_db->RowCount(), 10);
}

TEST_F(CellarTest, UpdateWineWritesAllFourteenFieldsAndFollowsTheRow) {
    m_db->Execute("UPDATE WINES SET COUNTRY = 'USA', CUSTOMMEMO = 'Kept.' WHERE WINE = 'Zinfandel'");
    // The cache read its rows before that change; start again so it knows the other columns.
    m_dm.reset();
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    GoTo("Zinfandel");

    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.ID = TStringUtils::NewGUID();
    wine.Wine = "Amarone";
    wine.Vineyard = "Allegrini";
    wine.Region = "Veneto";
    wine.Colour = "Red";
    wine.Purchased = EncodeDate(2024, 2, 29) + 0.75;
    wine.Price = "55.00";
    wine.Vintage = "2015";
    wine.Supplier = "Lea & Sandeman";
    wine.Rating = "9";
    wine.Grape = "Corvina";
    wine.Notes = "Dried cherries.";
    wine.TasteDate = EncodeDate(2024, 3, 1);
    wine.Image = "/pictures/amarone.jpg";
    m_dm->UpdateWine(wine);

    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Current(), "Amarone");
    EXPECT_EQ(Cds().RecNo(), 1) << "Amarone sorts before Anjou";
    EXPECT_TRUE(m_db->RowsWithId(IdOf("Zinfandel")).empty());
    // Every column of the row: the 14 written, and two the program never touches, as they were.
    const DbRow expected = {
        {"ID", wine.ID},
        {"WINE", "Amarone"},
        {"VINEYARD", "Allegrini"},
        {"REGION", "Veneto"},
        {"COLOUR", "Red"},
        {"PURCHASED", std::to_string(Days(2024, 2, 29))},
        {"PRICE", "55.00"},
        {"VINTAGE", "2015"},
        {"SUPPLIER", "Lea & Sandeman"},
        {"RATING", "9"},
        {"GRAPE", "Corvina"},
        {"NOTES", "Dried cherries."},
        {"TASTEDATE", std::to_string(Days(2024, 3, 1))},
        {"IMAGE", "/pictures/amarone.jpg"},
        {"COUNTRY", "USA"},
        {"CUSTOMMEMO", "Kept."},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(DbValue(wine.ID, column), value) << column;
    EXPECT_EQ(m_db->RowCount(), 9);
}

struct SaveTextCase {
    const char* name;
    std::string TWineCls::*member;
    std::string written;
    const char* column;
    std::string stored;
};

const SaveTextCase kSaveTextCases[] = {
    {"NotesWithoutBlankLinesAround", &TWineCls::Notes, "\r\n\n  Lovely.\n\nLong.  \n\n", "NOTES",
     "Lovely.\n\nLong."},
    {"ImageCutTo200", &TWineCls::Image, "/p/" + std::string(247, 'x'), "IMAGE",
     "/p/" + std::string(197, 'x')},
    {"NameTrimmed", &TWineCls::Wine, "\t Barolo \t", "WINE", "Barolo"},
    {"RatingCutTo3", &TWineCls::Rating, "1000", "RATING", "100"},
    {"EightBitNameCutTo200", &TWineCls::Wine, std::string(250, '\xB0'), "WINE", std::string(200, '\xB0')},
    {"EmptyPriceIsNull", &TWineCls::Price, "   ", "PRICE", ""},
};

void PrintTo(const SaveTextCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveTextTest : public CellarTest, public ::testing::WithParamInterface<SaveTextCase> {};

TEST_P(SaveTextTest, TextsAreTrimmedAndCutToTheirColumn) {
    const SaveTextCase& c = GetParam();
    GoTo("Barolo Riserva");
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.*c.member = c.written;
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, "");

    const std::optional<std::string> stored = DbValue(IdOf("Barolo Riserva"), c.column);
    EXPECT_EQ(stored.value_or(""), c.stored);
    EXPECT_EQ(stored.has_value(), !c.stored.empty());
    TWineCls reread;
    m_dm->LoadWine(reread);
    EXPECT_EQ(reread.*c.member, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Texts, SaveTextTest, ::testing::ValuesIn(kSaveTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellarTest, AnEmptyTastingDateSurvivesAnEditAsNull) {
    GoTo("Tavel");
    TWineCls wine;
    m_dm->LoadWine(wine);
    EXPECT_EQ(wine.TasteDate, 0.0);
    wine.Notes = "Strawberry and cream.";
    m_dm->UpdateWine(wine);

    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "NOTES"), "Strawberry and cream.");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "TASTEDATE"), std::nullopt);
    EXPECT_EQ(DbValue(IdOf("Tavel"), "PURCHASED"), std::to_string(Days(2023, 7, 1)));
    EXPECT_TRUE(Cds().FieldByName("TasteDate")->IsNull());
}

TEST_F(CellarTest, UpdateOfARowWithNullColumnsGoesThrough) {
    GoTo("Sancerre");
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Notes = "Gooseberry.";
    m_dm->UpdateWine(wine);

    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(IdOf("Sancerre"), "NOTES"), "Gooseberry.");
    EXPECT_EQ(DbValue(IdOf("Sancerre"), "VINEYARD"), std::nullopt);
    EXPECT_EQ(DbValue(IdOf("Sancerre"), "PURCHASED"), std::nullopt);
}

TEST_F(CellarTest, DeleteOfARowWithNullColumnsGoesThrough) {
    GoTo("Sancerre");
    m_dm->DeleteWine();
    EXPECT_EQ(Cds().RecordCount(), 8);
    EXPECT_EQ(Current(), "Tavel");
    EXPECT_TRUE(m_db->RowsWithId(IdOf("Sancerre")).empty());
    EXPECT_EQ(m_db->RowCount(), 8);
}

TEST_F(CellarTest, AnUpdateOfARowChangedMeanwhileIsReportedAndUndone) {
    GoTo("Tavel");
    m_db->Execute("UPDATE WINES SET PRICE = '99.00' WHERE WINE = 'Tavel'");
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Notes = "Changed here.";
    m_dm->UpdateWine(wine);

    // Says what failed, then the database's reason.
    ASSERT_FALSE(Cds().ApplyErrors().empty());
    EXPECT_EQ(m_dm->LastError, kApplyingError + " " + Cds().ApplyErrors().front());
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(Current(), "Tavel");
    EXPECT_EQ(CurrentText("Notes"), "Strawberry.");
    EXPECT_EQ(CurrentText("Price"), "77.77");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "PRICE"), "99.00");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "NOTES"), "Strawberry.");
}

TEST_F(CellarTest, DeleteOfARowChangedMeanwhileRaisesAndKeepsIt) {
    GoTo("Tavel");
    m_db->Execute("UPDATE WINES SET PRICE = '99.00' WHERE WINE = 'Tavel'");
    std::string message;
    try {
        m_dm->DeleteWine();
    } catch (const EDatabaseError& e) {
        message = e.Message();
    }
    // Says what happened and passes on the database's reason.
    EXPECT_EQ(message.rfind("The wine could not be deleted. ", 0), 0u) << message;
    ASSERT_FALSE(Cds().ApplyErrors().empty());
    EXPECT_NE(message.find(Cds().ApplyErrors().front()), std::string::npos) << message;

    EXPECT_EQ(Current(), "Tavel");
    EXPECT_EQ(Cds().RecordCount(), 9);
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(DbValue(IdOf("Tavel"), "PRICE"), "99.00");
}

// --- notes typed into the bound memo -------------------------------------------------------------

/// A notes edit as the main window's memo makes it: the row is edited through the cache and
/// posted when another row becomes current.
void TypeNotes(TClientDataSet& cds, const std::string& notes) {
    cds.Edit();
    cds.FieldByName("Notes")->SetAsString(notes);
}

TEST_F(CellarTest, SaveNotesWritesWhatTheMemoPostedAndTellsTheWindowWhenToLook) {
    int told = 0;
    m_dm->OnCacheChanged = [&told] { ++told; };
    GoTo("Tavel");
    TypeNotes(Cds(), "Strawberry and cream.");
    Cds().Next(); // posts, as a row change in the grid does
    EXPECT_GT(told, 0) << "the window is told, so it can save once its event is over";
    EXPECT_TRUE(m_dm->HasUnsavedEdit());
    EXPECT_EQ(DbValue(IdOf("Tavel"), "NOTES"), "Strawberry.") << "nothing written before SaveNotes";

    m_dm->SaveNotes();
    EXPECT_FALSE(m_dm->HasUnsavedEdit());
    EXPECT_EQ(DbValue(IdOf("Tavel"), "NOTES"), "Strawberry and cream.");

    // A notes edit still being typed is posted first, as at the end of the run.
    TypeNotes(Cds(), "Jammy, late.");
    EXPECT_FALSE(m_dm->HasUnsavedEdit()) << "not posted yet";
    m_dm->SaveNotes();
    EXPECT_EQ(DbValue(IdOf("Zinfandel"), "NOTES"), "Jammy, late.");
}

TEST_F(CellarTest, SaveNotesRefusedByTheDatabaseRaisesItsReasonAndShowsTheStoredNotes) {
    GoTo("Tavel");
    m_db->Execute("UPDATE WINES SET PRICE = '99.00' WHERE WINE = 'Tavel'");
    TypeNotes(Cds(), "Changed here.");
    try {
        m_dm->SaveNotes();
        FAIL() << "the refused change went unreported";
    } catch (const EDatabaseError& e) {
        ASSERT_FALSE(Cds().ApplyErrors().empty());
        EXPECT_EQ(e.Message(), "The notes could not be saved: " + Cds().ApplyErrors().front());
    }
    EXPECT_FALSE(m_dm->HasUnsavedEdit());
    EXPECT_EQ(CurrentText("Notes"), "Strawberry.");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "NOTES"), "Strawberry.");
}

TEST_F(WineStoreTest, SaveNotesWithoutADatabaseDoesNothing) {
    TWineDataModule dm;
    ASSERT_FALSE(dm.Connect(PathOf("missing.fdb")));
    EXPECT_NO_THROW(dm.SaveNotes());
    EXPECT_FALSE(dm.HasUnsavedEdit());
}

/// A bound control whose pending value cannot be written: the post fails.
class RefusingLink : public TDataLink {
public:
    bool refuse = true;
    void UpdateData() override {
        if (refuse)
            throw EDatabaseError("The control refuses its value.");
    }
};

enum class SaveKind { Add, Update };

void PrintTo(SaveKind kind, std::ostream* os) {
    *os << (kind == SaveKind::Add ? "AddWine" : "UpdateWine");
}

class FailedPostTest : public CellarTest, public ::testing::WithParamInterface<SaveKind> {
protected:
    void Save(const TWineCls& wine) {
        if (GetParam() == SaveKind::Add)
            m_dm->AddWine(wine);
        else
            m_dm->UpdateWine(wine);
    }
};

TEST_P(FailedPostTest, LeavesTheCacheBrowsingAndTheNextSaveWorks) {
    GoTo("Tavel");
    TWineCls wine;
    if (GetParam() == SaveKind::Add)
        wine.InitNew();
    else
        m_dm->LoadWine(wine);
    wine.Wine = "Aaa";
    RefusingLink link;
    link.SetDataSource(&m_dm->WinesDS);

    Save(wine);
    EXPECT_EQ(m_dm->LastError, kPostingError);
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(VisibleNames(), kCellarOrder);
    EXPECT_EQ(m_db->RowCount(), 9);
    if (GetParam() == SaveKind::Add) {
        EXPECT_TRUE(m_db->RowsWithId(wine.ID).empty());
    } else {
        EXPECT_EQ(DbValue(wine.ID, "WINE"), "Tavel");
    }

    link.refuse = false;
    GoTo("Tavel");
    Save(wine);
    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Current(), "Aaa");
    EXPECT_EQ(DbValue(wine.ID, "WINE"), "Aaa");
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedPostTest, ::testing::Values(SaveKind::Add, SaveKind::Update),
                         [](const auto& info) { return info.param == SaveKind::Add ? "Add" : "Update"; });

// --- no row, no cache ---------------------------------------------------------------------------

TEST_F(WineStoreTest, UpdateOnAnEmptyTableWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenWith({}));
    TWineCls wine;
    m_dm->LoadWine(wine);
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, kNoCurrentWine);
    EXPECT_EQ(m_dm->WinesCDS.RecordCount(), 0);
    EXPECT_EQ(m_db->RowCount(), 0);
    EXPECT_THROW(m_dm->DeleteWine(), EDatabaseError);
}

TEST_F(CellarTest, UpdateWhenTheFilterShowsNoRowWritesNothing) {
    m_dm->FilterByType(wtSparkling);
    m_dm->DeleteWine();
    ASSERT_EQ(Cds().RecordCount(), 0);
    TWineCls wine;
    wine.Wine = "Not added";
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, kNoCurrentWine);
    EXPECT_EQ(m_db->RowCount(), 8);
}

TEST_F(WineStoreTest, OperationsOnAClosedCacheFailAsDocumented) {
    TWineDataModule dm;
    ASSERT_FALSE(dm.Connect(PathOf("missing.fdb")));
    TWineCls wine;
    wine.InitNew();

    EXPECT_THROW(dm.AddWine(wine), EDatabaseError);
    dm.UpdateWine(wine);
    EXPECT_EQ(dm.LastError, kApplyingError) << "every stage fails, the last one wins";
    EXPECT_THROW(dm.DeleteWine(), EDatabaseError);
    EXPECT_THROW(dm.QuickSearch("x"), EDatabaseError);
    EXPECT_THROW(dm.LoadWine(wine), EDatabaseError);

    EXPECT_NO_THROW(dm.FilterByType(wtRed));
    EXPECT_TRUE(dm.WinesCDS.Filtered());
    EXPECT_EQ(dm.WinesCDS.Filter(), "Colour = 'Red'");
}

} // namespace
