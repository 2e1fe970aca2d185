// Connecting the data module to a journal, and finding and filtering its wines.

#include "WineStoreFixture.h"

#include <gtest/gtest.h>

namespace {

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
    // A failure is kept, named by its stage, for the window to tell.
    const Exception* failure = dm.LastFailure();
    ASSERT_EQ(failure == nullptr, connected);
    if (failure) {
        EXPECT_EQ(failure->Stage(), "Connect");
        EXPECT_NE(failure->Message(), "");
    }
}

// The engine's own words reach the window apart from ours, so the status bar and a log line can
// quote them; a later Connect that goes through forgets the failure.
TEST_F(WineStoreTest, AFailedConnectKeepsTheEnginesTextUntilTheNextConnect) {
    TWineDataModule dm;
    ASSERT_FALSE(dm.Connect(PathOf("missing.fdb")));
    const Exception* failure = dm.LastFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Stage(), "Connect");
    EXPECT_EQ(failure->Reason(), "");
    EXPECT_NE(failure->EngineText().find("missing.fdb"), std::string::npos) << failure->EngineText();
    EXPECT_EQ(failure->Message(), failure->EngineText());

    WineDbFile good(PathOf("good.fdb"));
    ASSERT_TRUE(dm.Connect(good.Path())) << Said(dm.LastFailure());
    EXPECT_EQ(dm.LastFailure(), nullptr);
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

} // namespace
