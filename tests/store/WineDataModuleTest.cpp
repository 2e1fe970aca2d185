#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/FbIndex.h"
#include "store/UtilsCls.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WinesSchema.h"
#include "tests/support/WineDbFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

const std::string kApplyingError = "Error in Data from Wine (Applying Updates). Please contact Support.";
const std::string kPostingError = "Error in Data from Wine (Posting Updates). Please contact Support.";
const std::string kNoCurrentWine = "There is no current wine to update.";

int Days(int year, int month, int day) {
    return static_cast<int>(EncodeDate(year, month, day));
}

// Names differ in case and accents; colours include a lower-case and an accented "rose" that the
// type filter must not take for Rose; "Sancerre" has NULL in every column but ID, WINE and COLOUR;
// "Tavel" has no tasting date.
const std::vector<SeedWine>& Cellar() {
    static const std::vector<SeedWine> wines = {
        {SeedId(1), "Barolo Riserva", "Red", "Cascina Fontana", "Piemonte", "Vinothek", "Nebbiolo", "45.00",
         "Tar and roses.\nLong finish.", Days(2021, 3, 4), Days(2022, 1, 2), "/pictures/barolo.jpg"},
        {SeedId(2), "Chablis", "White", "Domaine Laroche", "Burgundy", "Wine Society", "Chardonnay", "12.50",
         "Crisp and mineral.", Days(2022, 5, 6), Days(2022, 6, 7), ""},
        {SeedId(3), "chablis", "White", "La Chablisienne", "Burgundy", "Majestic", "Chardonnay", "11.00", "",
         Days(2022, 5, 6), Days(2022, 6, 8), ""},
        {SeedId(4), "Cava Brut", "Sparkling", "Codorn\xC3\xADu", "Pened\xC3\xA8s", "Majestic", "Macabeo",
         "9.99", "\xC3\x89T\xC3\x89 en bouteille, fresh.", Days(2023, 1, 1), Days(2023, 2, 2), ""},
        {SeedId(5), "Tavel", "Rose", "Ch\xC3\xA2teau d'Aqueria", "Rh\xC3\xB4ne", "Oddbins", "Grenache",
         "77.77", "Strawberry.", Days(2023, 7, 1), std::nullopt, ""},
        {SeedId(6), "Zinfandel", "Red", "Ridge", "Sonoma", "Oddbins", "Zinfandel", "30.00", "Jammy.",
         Days(2020, 9, 9), Days(2021, 9, 9), ""},
        {SeedId(7), "Anjou ros\xC3\xA9", "rose", "Domaine Ogereau", "Loire", "Vinothek", "Cabernet Franc",
         "8.00", "", Days(2023, 4, 4), Days(2023, 4, 5), ""},
        {SeedId(8), "Provence Ros\xC3\xA9", "Ros\xC3\xA9", "Domaine Ott", "Provence", "Vinothek", "Cinsault",
         "21.00", "", Days(2023, 4, 4), Days(2023, 4, 5), ""},
        {SeedId(9), "Sancerre", "White", "", "", "", "", "", "", std::nullopt, std::nullopt, ""},
    };
    return wines;
}

// Case-sensitive byte order of the cellar's names.
const std::vector<std::string> kCellarOrder = {
    "Anjou ros\xC3\xA9", "Barolo Riserva", "Cava Brut", "Chablis", "Provence Ros\xC3\xA9",
    "Sancerre",          "Tavel",          "Zinfandel", "chablis"};

std::string IdOf(const std::string& name) {
    for (const SeedWine& wine : Cellar())
        if (wine.Wine == name)
            return wine.ID;
    return "";
}

/// A temporary folder for the database files of one test.
class WineStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string guid = TStringUtils::NewGUID();
        m_dir = std::filesystem::temp_directory_path() / ("winestore-" + guid.substr(1, 36));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override {
        m_dm.reset();
        m_db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    /// Creates a database holding `wines` and connects a new data module to it.
    void OpenWith(const std::vector<SeedWine>& wines) {
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
        for (const SeedWine& wine : wines)
            m_db->Insert(wine);
        m_dm = std::make_unique<TWineDataModule>();
        ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    }

    TClientDataSet& Cds() { return m_dm->WinesCDS; }
    std::string CurrentText(const char* field) { return Trim(Cds().FieldByName(field)->AsString()); }
    std::string Current() { return CurrentText("Wine"); }

    std::vector<std::string> VisibleNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Cds().RecordCount(); ++i)
            names.push_back(Trim(Cds().TextAt(i, m_dm->WinesCDSWINE)));
        return names;
    }

    /// The value of `column` in the one database row with this ID.
    std::optional<std::string> DbValue(const std::string& id, const std::string& column) {
        const std::vector<DbRow> rows = m_db->RowsWithId(id);
        EXPECT_EQ(rows.size(), 1u) << "rows with ID " << id;
        return rows.empty() ? std::nullopt : rows.front().at(column);
    }

    std::filesystem::path m_dir;
    std::unique_ptr<WineDbFile> m_db;
    std::unique_ptr<TWineDataModule> m_dm;
};

/// The cellar above, connected.
class CellarTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWith(Cellar()));
    }

    void GoTo(const std::string& name) {
        Cds().Locate("ID", IdOf(name), loCaseInsensitive);
        ASSERT_EQ(Current(), name);
    }
};

// --- creation and Connect -----------------------------------------------------------------------

TEST(WineDataModuleCreateTest, AMissingClientLibraryFailsTheCreation) {
    struct RestoreLibrary {
        std::string name = TIBDatabase::ClientLibraryName();
        ~RestoreLibrary() { TIBDatabase::SetClientLibraryName(name); }
    } restore;
    TIBDatabase::SetClientLibraryName("libfbclient-missing.so.9");
    EXPECT_THROW({ TWineDataModule dm; }, ELibraryError);
    EXPECT_EQ(UniqueComponentName("WineDataModule"), "WineDataModule");
}

struct ConnectCase {
    const char* name;
    std::function<std::string(const std::string& dir)> makeDatabase; ///< returns the path to open
    bool connects;
    int rows;
};

// The statements that turn the program's WINES into one without `column`, or with `type` in its
// place (same position).
std::vector<std::string> WithColumn(const std::string& column, const std::string& type) {
    const std::string table = "ALTER TABLE WINES ";
    std::vector<std::string> ddl = {table + "DROP " + QuoteIdentifier(column)};
    if (!type.empty()) {
        size_t position = 1;
        while (position <= WinesColumns().size() && WinesColumns()[position - 1].Name != column)
            ++position;
        ddl.push_back(table + "ADD " + QuoteIdentifier(column) + " " + type);
        ddl.push_back(table + "ALTER " + QuoteIdentifier(column) + " POSITION " + std::to_string(position));
    }
    return ddl;
}

const ConnectCase kConnectCases[] = {
    {"GoodDatabase",
     [](const std::string& dir) {
         WineDbFile db(dir + "/good.fdb");
         for (const SeedWine& wine : Cellar())
             db.Insert(wine);
         return db.Path();
     },
     true, 9},
    {"EmptyTable", [](const std::string& dir) { return WineDbFile(dir + "/empty.fdb").Path(); }, true, 0},
    {"MissingFile", [](const std::string& dir) { return dir + "/missing.fdb"; }, false, 0},
    {"GarbageFile",
     [](const std::string& dir) {
         std::ofstream out(dir + "/garbage.fdb", std::ios::binary);
         for (int i = 0; i < 8192; ++i)
             out.put(static_cast<char>(i * 7 + 3));
         return dir + "/garbage.fdb";
     },
     false, 0},
    {"NoWinesTable",
     [](const std::string& dir) { return WineDbFile(dir + "/notable.fdb", {"DROP TABLE WINES"}).Path(); },
     false, 0},
    {"ColumnMissing",
     [](const std::string& dir) { return WineDbFile(dir + "/nocol.fdb", WithColumn("CUSTOM3", "")).Path(); },
     false, 0},
    {"WineAsInteger",
     [](const std::string& dir) {
         return WineDbFile(dir + "/int.fdb", WithColumn("WINE", "INTEGER")).Path();
     },
     false, 0},
    {"TasteDateAsText",
     [](const std::string& dir) {
         return WineDbFile(dir + "/textdate.fdb", WithColumn("TASTEDATE", "CHAR(10)")).Path();
     },
     false, 0},
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectTest : public WineStoreTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, OpensOnlyAFittingWinesTableAndNeverRaises) {
    const std::string path = GetParam().makeDatabase(m_dir.string());
    TWineDataModule dm;
    bool connected = false;
    EXPECT_NO_THROW(connected = dm.Connect(path));
    EXPECT_EQ(connected, GetParam().connects);
    EXPECT_EQ(dm.WinesCDS.Active(), GetParam().connects);
    if (connected) {
        EXPECT_EQ(dm.WinesCDS.RecordCount(), GetParam().rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ConnectTest, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellarTest, EveryColourShowsRightAfterConnect) {
    EXPECT_FALSE(Cds().Filtered());
    std::set<std::string> colours;
    for (int i = 0; i < Cds().RecordCount(); ++i)
        colours.insert(Trim(Cds().TextAt(i, m_dm->WinesCDSCOLOUR)));
    EXPECT_EQ(colours, (std::set<std::string>{"Red", "White", "Sparkling", "Rose", "rose", "Ros\xC3\xA9"}));
}

TEST_F(CellarTest, RowsAreOrderedByNameCaseSensitively) {
    EXPECT_EQ(VisibleNames(), kCellarOrder);
    // The list starts at its top, whatever row the table returned first.
    EXPECT_EQ(Cds().RecNo(), 1);
    EXPECT_EQ(Current(), kCellarOrder.front());
}

// --- QuickSearch --------------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    std::string text;
    std::string found; ///< the wine made current; "Tavel" (where the search starts) when none matches
};

const SearchCase kSearchCases[] = {
    {"CapitalsFindLowerCaseNotes", "MINERAL", "Chablis"},
    {"FirstMatchInNameOrder", "chablis", "Chablis"},
    {"Vineyard", "RIDGE", "Zinfandel"},
    {"Region", "sonoma", "Zinfandel"},
    {"Supplier", "wine society", "Chablis"},
    {"NotesOverLines", "roses.\nlong", "Barolo Riserva"},
    {"AccentedLetterItself", "\xC3\x89t\xC3\x89", "Cava Brut"},
    {"AccentedLowerCaseDoesNotFoldToUpper", "\xC3\xA9t\xC3\xA9", "Tavel"},
    {"EmptyTextMatchesNothing", "", "Tavel"},
    {"OnlyInGrape", "nebbiolo", "Tavel"},
    {"OnlyInPrice", "77.77", "Tavel"},
    {"OnlyInColour", "sparkling", "Tavel"},
    // Values of the CHAR columns are padded to their width, as AsString gives them; memos are not.
    {"TrailingBlankReachesIntoThePad", "zinfandel ", "Zinfandel"},
    {"BlanksUpToTheColumnWidth", "sonoma" + std::string(24, ' '), "Zinfandel"},
    {"BlanksBeyondTheColumnWidth", "sonoma" + std::string(25, ' '), "Tavel"},
    {"NoPadAfterNotes", "jammy. ", "Tavel"},
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class QuickSearchTest : public CellarTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(QuickSearchTest, FindsTheFirstRowContainingTheTextOrStays) {
    GoTo("Tavel");
    m_dm->QuickSearch(GetParam().text);
    EXPECT_EQ(Current(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Texts, QuickSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellarTest, QuickSearchTwiceFindsTheSameRow) {
    m_dm->QuickSearch("CHABLIS");
    EXPECT_EQ(Current(), "Chablis");
    m_dm->QuickSearch("CHABLIS");
    EXPECT_EQ(Current(), "Chablis");
}

TEST_F(CellarTest, QuickSearchAfterAddingWinesGoesByNameNotByWhenTheyWereAdded) {
    for (const char* name : {"Petit Chablis", "Alsace chablis"}) {
        TWineCls wine;
        wine.InitNew();
        wine.Wine = name;
        wine.Colour = "White";
        m_dm->AddWine(wine);
        ASSERT_EQ(m_dm->LastError, "");
    }
    m_dm->QuickSearch("CHABLIS");
    EXPECT_EQ(Current(), "Alsace chablis");
    EXPECT_EQ(Cds().RecNo(), 1);
    m_dm->QuickSearch("petit ");
    EXPECT_EQ(Current(), "Petit Chablis");

    const int recNo = Cds().RecNo();
    m_dm->QuickSearch("no such wine");
    EXPECT_EQ(Current(), "Petit Chablis");
    EXPECT_EQ(Cds().RecNo(), recNo);
}

TEST_F(CellarTest, QuickSearchSkipsRowsHiddenByTheFilter) {
    m_dm->FilterByType(wtWhite);
    GoTo("Sancerre");
    m_dm->QuickSearch("ridge");
    EXPECT_EQ(Current(), "Sancerre");
    m_dm->QuickSearch("chablisienne");
    EXPECT_EQ(Current(), "chablis");
}

// --- FilterByType -------------------------------------------------------------------------------

struct FilterCase {
    TWineType type;
    std::vector<std::string> shown;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << "type " << static_cast<int>(c.type);
}

class FilterByTypeTest : public CellarTest, public ::testing::WithParamInterface<FilterCase> {};

std::string TypeName(const ::testing::TestParamInfo<FilterCase>& info) {
    static const char* const names[] = {"White", "Red", "Rose", "Sparkling", "None"};
    return names[info.param.type];
}

TEST_P(FilterByTypeTest, ShowsTheWinesOfTheTypeFirstOneCurrent) {
    GoTo("Zinfandel");
    m_dm->FilterByType(GetParam().type);
    EXPECT_TRUE(Cds().Filtered());
    EXPECT_EQ(VisibleNames(), GetParam().shown);
    EXPECT_EQ(Current(), GetParam().shown.front());
}

// Colours come back from CHAR(10) with pad blanks; "rose" and "Rosé" are not Rose.
INSTANTIATE_TEST_SUITE_P(Types, FilterByTypeTest,
                         ::testing::Values(FilterCase{wtWhite, {"Chablis", "Sancerre", "chablis"}},
                                           FilterCase{wtRed, {"Barolo Riserva", "Zinfandel"}},
                                           FilterCase{wtRose, {"Tavel"}},
                                           FilterCase{wtSparkling, {"Cava Brut"}},
                                           FilterCase{wtNone, kCellarOrder}),
                         TypeName);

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

// --- the index on ID ----------------------------------------------------------------------------

namespace {

bool HasIdIndex(const std::string& path) {
    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), path, "SYSDBA", "");
    FbTransaction tra(*att);
    return FbHasIndexOn(*att, tra, "WINES", "ID");
}

// A journal on a read-only medium: the database is marked read-only and its file cannot be written.
void MakeReadOnly(const std::string& path) {
    const std::string command = "gfix -mode read_only -user SYSDBA '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
}

/// A journal made before journals had the index, not yet opened.
class OlderJournalTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
        for (const SeedWine& wine : Cellar())
            m_db->Insert(wine);
        // A journal made by the program's own table has the index already.
        if (HasIdIndex(m_db->Path()))
            m_db->Execute("DROP INDEX WINES_ID");
        ASSERT_FALSE(HasIdIndex(m_db->Path()));
    }
};

TEST_F(OlderJournalTest, ConnectAddsTheIndexOnIdSilentlyAndASaveFindsItsRow) {
    m_dm = std::make_unique<TWineDataModule>();
    testing::internal::CaptureStderr();
    const bool connected = m_dm->Connect(m_db->Path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(connected);
    EXPECT_TRUE(HasIdIndex(m_db->Path()));

    Cds().Locate("ID", IdOf("Tavel"), loCaseInsensitive);
    ASSERT_EQ(Current(), "Tavel");
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Price = "12.00";
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, "");
    EXPECT_EQ(DbValue(IdOf("Tavel"), "PRICE"), "12.00");
    m_dm->DeleteWine();
    EXPECT_TRUE(m_db->RowsWithId(IdOf("Tavel")).empty());
    EXPECT_EQ(m_db->RowCount(), 8);
}

TEST_F(OlderJournalTest, AReadOnlyJournalOpensWithoutTheIndexSayingSoInOneLine) {
    const std::string path = m_db->Path();
    m_db.reset(); // the journal is on a medium no one writes to
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly(path));

    TWineDataModule dm;
    testing::internal::CaptureStderr();
    const bool connected = dm.Connect(path);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected);
    EXPECT_EQ(dm.WinesCDS.RecordCount(), 9);
    EXPECT_EQ(said.rfind("No index on WINES.ID could be added", 0), 0u) << said;
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(HasIdIndex(path));

    TWineCls wine;
    dm.LoadWine(wine);
    wine.Price = "12.00";
    dm.UpdateWine(wine);
    // Nothing can be written to it: the designed text, then the database's reason.
    EXPECT_EQ(dm.LastError.rfind(kApplyingError, 0), 0u) << dm.LastError;
    EXPECT_NE(dm.LastError.find("read-only"), std::string::npos) << dm.LastError;
}

// Two rows alike in every column, the ID too (a copied row): an edit changes one of them, a delete
// removes one, with the index in place.
TEST_F(WineStoreTest, OfTwoIdenticalWinesExactlyOneChanges) {
    SeedWine twin = Cellar()[1];
    ASSERT_NO_FATAL_FAILURE(OpenWith({twin, twin, Cellar()[5]}));
    ASSERT_TRUE(HasIdIndex(m_db->Path()));

    Cds().Locate("ID", twin.ID, loCaseInsensitive);
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Wine = "Chablis Premier Cru";
    m_dm->UpdateWine(wine);
    EXPECT_EQ(m_dm->LastError, "");
    std::multiset<std::string> names;
    for (const DbRow& row : m_db->RowsWithId(twin.ID))
        names.insert(row.at("WINE").value_or(""));
    EXPECT_EQ(names, (std::multiset<std::string>{"Chablis", "Chablis Premier Cru"}));
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Chablis", "Chablis Premier Cru", "Zinfandel"}));

    Cds().SetRecNo(1);
    ASSERT_EQ(Current(), "Chablis");
    m_dm->DeleteWine();
    const std::vector<DbRow> left = m_db->RowsWithId(twin.ID);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].at("WINE"), "Chablis Premier Cru");
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Chablis Premier Cru", "Zinfandel"}));
    EXPECT_EQ(m_db->RowCount(), 2);
}

} // namespace
