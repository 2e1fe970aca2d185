// The statistics that read the journal's memory: tastings and bottle movements beside the wines,
// joined to the wines the list shows, and the value and drinking windows of the bottles on hand.
// The fixture's history is written as plain rows, so that its sums are known whatever the data
// module would have recorded on its own.

#include "store/WineHistoryStatistics.h"

#include "WineStoreFixture.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/FbStatement.h"

#include <map>

namespace {

TDateTime Today() {
    return EncodeDate(2026, 12, 17);
}

struct HistWine {
    std::string Colour, Country, Location, Bottles, Value, Price, DrinkTo;
    std::optional<int> Purchased, Tasted;
};

// Wine n of the list is SeedId(n).
const std::vector<HistWine>& HistCellar() {
    static const std::vector<HistWine> wines = {
        // 1: tasted and bought often; its WINES columns show the latest of each.
        {"Red", "France", "Rack A", "6", "20", "15", "2028", Days(2025, 6, 1), Days(2026, 11, 20)},
        // 2: an older wine without any history.
        {"White", "France", "Rack A", "2", "", "10", "2026", Days(2023, 5, 5), Days(2026, 10, 10)},
        // 3: none left; bought at a price that is no number.
        {"Red", "Italy", "", "0", "", "30", "", std::nullopt, Days(2024, 1, 15)},
        // 4: valued by the cellar, bought at its price; no window's end.
        {"Rose", "Spain", "Cave", "3",
         "\xE2\x82\xAC"
         "12,50",
         "8", "", Days(2026, 1, 1), std::nullopt},
        // 5: neither value nor price reads; never bought on a date.
        {"Sparkling", "", "", "1", "n/a", "n/a", "2030", std::nullopt, std::nullopt},
    };
    return wines;
}

struct Tasted {
    int wine;
    int day;
};
struct Moved {
    int wine;
    int day;
    int bottles;
    const char* kind;
    const char* price;
};

const std::vector<Tasted>& HistTastings() {
    static const std::vector<Tasted> rows = {
        {1, Days(2026, 11, 20)}, {1, Days(2026, 11, 5)},
        {1, Days(2025, 2, 1)},   {1, Days(2020, 1, 1)},   // before the 36 months
        {3, Days(2024, 1, 15)},  {3, Days(2023, 12, 31)}, // the last day before them
    };
    return rows;
}

const std::vector<Moved>& HistMovements() {
    static const std::vector<Moved> rows = {
        {1, Days(2024, 3, 1), 6, "Bought", "15"}, {1, Days(2025, 6, 1), 3, "Bought", "15"},
        {1, Days(2026, 11, 20), -1, "Drunk", ""}, {1, Days(2026, 11, 5), -1, "Drunk", ""},
        {1, Days(2025, 2, 1), -1, "Drunk", ""},   {1, Days(2026, 11, 10), -1, "Given", ""},
        {1, Days(2026, 12, 1), 0, "Counted", ""}, {3, Days(2022, 1, 1), 2, "Bought", "ask"},
        {3, Days(2024, 1, 15), -2, "Drunk", ""},  {3, Days(2023, 12, 31), -1, "Drunk", ""},
    };
    return rows;
}

// Made here when this build's journals do not make them yet; as the program declares them.
const std::vector<std::string>& HistoryTablesDdl() {
    auto ifMissing = [](const char* table, const std::string& create) {
        return std::string("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE "
                           "RDB$RELATION_NAME = '") +
               table + "')) THEN EXECUTE STATEMENT '" + create + "'; END";
    };
    static const std::vector<std::string> ddl = {
        ifMissing("TASTINGS", "CREATE TABLE TASTINGS (TASTING_ID CHAR(38) NOT NULL PRIMARY KEY, WINE_ID "
                              "CHAR(38), TASTED DATE, RATING VARCHAR(3), NOTES BLOB SUB_TYPE TEXT, "
                              "MOVEMENT_ID CHAR(38), ORIGIN VARCHAR(100), ENTERED BIGINT)"),
        ifMissing("CELLAR_LOG",
                  "CREATE TABLE CELLAR_LOG (MOVEMENT_ID CHAR(38) NOT NULL PRIMARY KEY, WINE_ID "
                  "CHAR(38), MOVED DATE, BOTTLES INTEGER, KIND VARCHAR(10), PRICE VARCHAR(20), "
                  "SOURCE VARCHAR(100), NOTE VARCHAR(200), ORIGIN VARCHAR(100), ENTERED BIGINT)"),
    };
    return ddl;
}

using Figures = std::vector<std::pair<std::string, double>>;

class HistoryStatisticsTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"), HistoryTablesDdl());
        m_dm = std::make_unique<TWineDataModule>();
        ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
        int n = 0;
        for (const HistWine& w : HistCellar()) {
            Cds().Append();
            auto text = [&](const char* column, const std::string& value) {
                if (!value.empty())
                    Cds().FieldByName(column)->SetAsString(value);
            };
            text("ID", SeedId(++n));
            text("WINE", "Wine " + std::to_string(n));
            text("COLOUR", w.Colour);
            text("COUNTRY", w.Country);
            text("Location", w.Location);
            text("Bottles", w.Bottles);
            text("Bottle_Value", w.Value);
            text("PRICE", w.Price);
            text("Drink_To", w.DrinkTo);
            if (w.Purchased)
                Cds().FieldByName("PURCHASED")->SetAsDateTime(*w.Purchased);
            if (w.Tasted)
                Cds().FieldByName("TASTEDATE")->SetAsDateTime(*w.Tasted);
            Cds().Post();
        }
        ASSERT_EQ(Cds().ApplyUpdates(-1), 0) << Said(m_dm->LastFailure());
        ASSERT_NO_FATAL_FAILURE(WriteHistory(HistTastings(), HistMovements()));
    }

    /// Replaces whatever history the journal holds by these rows, in the data module's transaction.
    void WriteHistory(const std::vector<Tasted>& tastings, const std::vector<Moved>& movements) {
        FbAttachment& att = m_dm->WinesIBDatabase.Attachment();
        FbTransaction& tra = m_dm->WinesIBTransaction.Handle();
        att.Execute(tra, "DELETE FROM TASTINGS");
        att.Execute(tra, "DELETE FROM CELLAR_LOG");
        int64_t entered = 0;
        FbStatement tasting(att, tra,
                            "INSERT INTO TASTINGS (TASTING_ID, WINE_ID, TASTED, ENTERED) VALUES (?, ?, ?, "
                            "CAST(? AS VARCHAR(20)))");
        for (const Tasted& t : tastings) {
            tasting.SetText(0, TStringUtils::NewGUID());
            tasting.SetText(1, SeedId(t.wine));
            tasting.SetDate(2, t.day);
            tasting.SetText(3, std::to_string(++entered));
            tasting.Execute(tra);
        }
        FbStatement movement(
            att, tra,
            "INSERT INTO CELLAR_LOG (MOVEMENT_ID, WINE_ID, MOVED, BOTTLES, KIND, PRICE, ENTERED) "
            "VALUES (?, ?, ?, CAST(? AS VARCHAR(11)), ?, ?, CAST(? AS VARCHAR(20)))");
        for (const Moved& m : movements) {
            movement.SetText(0, TStringUtils::NewGUID());
            movement.SetText(1, SeedId(m.wine));
            movement.SetDate(2, m.day);
            movement.SetText(3, std::to_string(m.bottles));
            movement.SetText(4, m.kind);
            movement.SetText(5, m.price);
            movement.SetText(6, std::to_string(++entered));
            movement.Execute(tra);
        }
    }

    TWineStatistics Count() { return ComputeJournalStatistics(*m_dm, Today()); }

    /// The rows of chart `title` whose value in `column` is not 0 (the monthly charts have 36).
    static Figures NonZero(const TWineStatistics& s, const std::string& title, size_t column = 0) {
        Figures out;
        const TStatisticsChart* chart = s.Find(title);
        EXPECT_NE(chart, nullptr) << title;
        if (chart)
            for (const TStatisticsRow& row : chart->Rows)
                if (row.Values.at(column) != 0)
                    out.emplace_back(row.Label, row.Values.at(column));
        return out;
    }

    static void ExpectFigures(const TWineStatistics& s, const std::string& title, size_t column,
                              const Figures& expected) {
        const Figures got = NonZero(s, title, column);
        ASSERT_EQ(got.size(), expected.size()) << title << " column " << column;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, expected[i].first) << title << " row " << i;
            EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << title << " " << got[i].first;
        }
    }
};

TEST_F(HistoryStatisticsTest, EachHistoryChartSumsTheRowsOfTheWinesShown) {
    struct Case {
        std::string title;
        size_t column;
        Figures expected;
    };
    const Case everyWine[] = {
        // Wines 2 and 4 have no Bought movement: their WINES purchase, as the bottles on hand at its
        // price; wine 5 bought on no date.
        {"Purchases per year",
         0,
         {{"2022", 2}, {"2023", 2}, {"2024", 6}, {"2025", 3}, {"2026", 3}, {"(none)", 1}}},
        {"Purchases per year", 1, {{"2023", 20}, {"2024", 90}, {"2025", 45}, {"2026", 24}}},
        {"Purchases per year", 2, {{"2022", 1}}},
        {"Purchases per year",
         3,
         {{"2022", 1}, {"2023", 1}, {"2024", 1}, {"2025", 1}, {"2026", 1}, {"(none)", 1}}},
        // Wine 1's WINES date has its tasting in TASTINGS; wine 2's stands alone.
        {"Tastings per month", 0, {{"2024-01", 1}, {"2025-02", 1}, {"2026-10", 1}, {"2026-11", 2}}},
        // Drunk only: not given, not counted.
        {"Bottles drunk per month", 0, {{"2024-01", 2}, {"2025-02", 1}, {"2026-11", 2}}},
        {"Value by type", 0, {{"White", 20}, {"Red", 120}, {"Rose", 37.5}}},
        {"Value by type", 1, {{"White", 2}, {"Red", 6}, {"Rose", 3}, {"Sparkling", 1}}},
        {"Value by country", 0, {{"France", 140}, {"Spain", 37.5}}},
        {"Value by country", 1, {{"France", 8}, {"Spain", 3}, {"(none)", 1}}},
        {"Value by location", 0, {{"Rack A", 140}, {"Cave", 37.5}}},
        {"Value by location", 1, {{"Rack A", 8}, {"Cave", 3}, {"(none)", 1}}},
        {"Bottles by end of drinking window", 0, {{"2026", 2}, {"2028", 6}, {"2030", 1}, {"(none)", 3}}},
    };
    const Case redOnly[] = {
        {"Purchases per year", 0, {{"2022", 2}, {"2024", 6}, {"2025", 3}}},
        {"Tastings per month", 0, {{"2024-01", 1}, {"2025-02", 1}, {"2026-11", 2}}},
        {"Bottles drunk per month", 0, {{"2024-01", 2}, {"2025-02", 1}, {"2026-11", 2}}},
        {"Value by location", 0, {{"Rack A", 120}}},
    };
    for (const auto& [filter, cases] :
         {std::pair{wtNone, std::vector<Case>(std::begin(everyWine), std::end(everyWine))},
          std::pair{wtRed, std::vector<Case>(std::begin(redOnly), std::end(redOnly))}}) {
        SCOPED_TRACE(filter == wtNone ? "every wine" : "red wines");
        m_dm->FilterByType(filter);
        const TWineStatistics s = Count();
        for (const Case& c : cases)
            ExpectFigures(s, c.title, c.column, c.expected);
        // The value the status bar gives the wines shown.
        double value = 0;
        for (const TStatisticsRow& row : s.Find("Value by type")->Rows)
            value += row.Values.at(0);
        EXPECT_NEAR(value, m_dm->ShownValue(), 1e-9);
    }
    m_dm->FilterByType(wtNone);
    const TWineStatistics s = Count();
    EXPECT_EQ(s.Find("Purchases per year")->Note, "2 prices could not be read as a number.");
    EXPECT_EQ(s.Find("Value by type")->Note,
              "1 wines with bottles have no value or price that reads as a number.");
    EXPECT_EQ(s.Find("Bottles drunk per month")->Note, "");
    // The copied figures hold every chart, the new ones too.
    const std::string csv = s.Csv();
    for (const char* line : {"\r\nBottles drunk per month\r\nMonth,Bottles\r\n", "\r\n2024,6,90,0,1\r\n",
                             "\r\nValue by location\r\nLocation,Value,Bottles\r\nRack A,140,8\r\n"})
        EXPECT_NE(csv.find(line), std::string::npos) << line << csv;
}

// A wine ID held by two rows of the list (an identical wine kept beside it) counts its history
// once; each row counts its own WINES columns.
TEST_F(HistoryStatisticsTest, AnIdOfTwoRowsCountsItsHistoryOnce) {
    Cds().Append();
    Cds().FieldByName("ID")->SetAsString(SeedId(1));
    Cds().FieldByName("WINE")->SetAsString("Wine 1 again");
    Cds().FieldByName("COLOUR")->SetAsString("Red");
    Cds().FieldByName("TASTEDATE")->SetAsDateTime(Days(2026, 11, 20));
    Cds().Post();
    ASSERT_EQ(Cds().ApplyUpdates(-1), 0) << Said(m_dm->LastFailure());
    ASSERT_NO_FATAL_FAILURE(WriteHistory(HistTastings(), HistMovements()));
    const TWineStatistics s = Count();
    ExpectFigures(s, "Tastings per month", 0,
                  {{"2024-01", 1}, {"2025-02", 1}, {"2026-10", 1}, {"2026-11", 2}});
    ExpectFigures(s, "Bottles drunk per month", 0, {{"2024-01", 2}, {"2025-02", 1}, {"2026-11", 2}});
    ExpectFigures(s, "Purchases per year", 0,
                  {{"2022", 2}, {"2023", 2}, {"2024", 6}, {"2025", 3}, {"2026", 3}, {"(none)", 1}});
}

// The list's filter reads WINES's latest tasting and purchase: a month or year is picked only when
// its figures are exactly the wines that filter shows; the cellar's columns are not in the filter.
TEST_F(HistoryStatisticsTest, APickIsOfferedWhereTheFilterShowsTheCountedWines) {
    const TWineStatistics s = Count();
    struct Case {
        std::string chart, label;
        bool picks; // the row offers a pick
        bool shown; // the list shows it
        int wines;  // visible afterwards
    };
    const Case cases[] = {
        {"Purchases per year", "2025", true, true, 1},
        {"Purchases per year", "2023", true, true, 1},
        // Wine 1 bought in 2024 too, but last in 2025; wine 3 has no PURCHASED.
        {"Purchases per year", "2024", false, false, 5},
        {"Purchases per year", "2022", false, false, 5},
        {"Tastings per month", "2026-10", true, true, 1},
        {"Tastings per month", "2024-01", true, true, 1},
        // Two tastings of one wine; one of a wine tasted later again.
        {"Tastings per month", "2026-11", false, false, 5},
        {"Tastings per month", "2025-02", false, false, 5},
        {"Bottles drunk per month", "2026-11", false, false, 5},
        {"Value by type", "Red", true, true, 2},
        {"Value by country", "France", true, true, 2},
        {"Value by location", "Rack A", true, false, 5},
        {"Bottles by end of drinking window", "2028", true, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart + " " + c.label);
        m_dm->FilterByType(wtNone);
        m_dm->SetWineFilter({});
        const TStatisticsRow* row = s.Find(c.chart)->Find(c.label);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->Pick.has_value(), c.picks);
        if (row->Pick) {
            EXPECT_EQ(ShowPickedWines(*m_dm, *row->Pick), c.shown);
        }
        EXPECT_EQ(Cds().RecordCount(), c.wines);
    }
}

// What the program records itself counts as it is written: a bottle drunk today in this month, a
// purchase in its year; and the opening purchase a first movement records of an older wine counts
// as that wine's WINES purchase counted before.
TEST_F(HistoryStatisticsTest, TheProgramsOwnDrinksAndPurchasesCountWhereTheyBelong) {
    auto row = [](const TWineStatistics& s, const char* chart, const std::string& label) {
        const TStatisticsRow* found = s.Find(chart)->Find(label);
        return found ? found->Values : std::vector<double>{};
    };
    const TDateTime today = Date();
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    char thisMonth[16];
    std::snprintf(thisMonth, sizeof thisMonth, "%04d-%02d", year, month);
    const TWineStatistics before = ComputeJournalStatistics(*m_dm, today);

    ASSERT_TRUE(Cds().Locate("ID", SeedId(4), loCaseInsensitive));
    TWineCls wine;
    m_dm->LoadWine(wine);
    wine.Bottles = "2";
    wine.TasteDate = DateOf(today);
    m_dm->DrinkBottle(wine);
    ASSERT_EQ(m_dm->LastError, "");
    const TWineStatistics drunk = ComputeJournalStatistics(*m_dm, today);
    EXPECT_EQ(row(drunk, "Bottles drunk per month", thisMonth).at(0),
              row(before, "Bottles drunk per month", thisMonth).at(0) + 1);
    EXPECT_EQ(row(drunk, "Tastings per month", thisMonth).at(0),
              row(before, "Tastings per month", thisMonth).at(0) + 1);
    EXPECT_EQ(row(drunk, "Purchases per year", "2026"), row(before, "Purchases per year", "2026"));

    m_dm->AddBottles({.Date = EncodeDate(2026, 6, 1), .Count = 2, .Price = "20"});
    ASSERT_EQ(m_dm->LastError, "");
    const std::vector<double> bought =
        row(ComputeJournalStatistics(*m_dm, today), "Purchases per year", "2026");
    const std::vector<double> was = row(drunk, "Purchases per year", "2026");
    ASSERT_EQ(bought.size(), 4u);
    EXPECT_EQ(bought[0], was[0] + 2);
    EXPECT_EQ(bought[1], was[1] + 40);
    EXPECT_EQ(bought[3], was[3]) << "the same wine";
}

// An older journal made read-only before it had the history tables: the charts come from the
// wines alone, as they did before, and say so.
TEST_F(HistoryStatisticsTest, AJournalWithoutTheHistoryCountsTheWinesAlone) {
    m_dm.reset();
    for (const char* table : {"TASTINGS", "CELLAR_LOG"})
        m_db->Execute(std::string("EXECUTE BLOCK AS BEGIN IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE "
                                  "RDB$RELATION_NAME = '") +
                      table + "')) THEN EXECUTE STATEMENT 'DROP TABLE " + table + "'; END");
    const std::string path = m_db->Path();
    m_db.reset();
    ASSERT_EQ(std::system(("gfix -mode read_only -user SYSDBA '" + path + "'").c_str()), 0);
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(path)) << Said(m_dm->LastFailure());

    const TWineStatistics s = Count();
    ExpectFigures(s, "Purchases per year", 0, {{"2023", 2}, {"2025", 6}, {"2026", 3}, {"(none)", 2}});
    ExpectFigures(s, "Purchases per year", 1, {{"2023", 20}, {"2025", 90}, {"2026", 24}});
    ExpectFigures(s, "Tastings per month", 0, {{"2024-01", 1}, {"2026-10", 1}, {"2026-11", 1}});
    ExpectFigures(s, "Bottles drunk per month", 0, {});
    ExpectFigures(s, "Value by type", 0, {{"White", 20}, {"Red", 120}, {"Rose", 37.5}});
    for (const char* title : {"Purchases per year", "Tastings per month", "Bottles drunk per month"})
        EXPECT_NE(s.Find(title)->Note.find("This journal keeps no"), std::string::npos) << title;
    // Every row of a year or month is picked, as before the history.
    for (const TStatisticsRow& row : s.Find("Tastings per month")->Rows)
        EXPECT_TRUE(row.Pick) << row.Label;
    // The same figures as counting the cache alone.
    const TWineStatistics alone = ComputeWineStatistics(Cds(), Today());
    ASSERT_EQ(alone.Charts.size(), s.Charts.size());
    for (size_t i = 0; i < s.Charts.size(); ++i) {
        EXPECT_EQ(alone.Charts[i].Title, s.Charts[i].Title);
        ASSERT_EQ(alone.Charts[i].Rows.size(), s.Charts[i].Rows.size()) << s.Charts[i].Title;
        for (size_t r = 0; r < s.Charts[i].Rows.size(); ++r)
            EXPECT_EQ(alone.Charts[i].Rows[r].Values, s.Charts[i].Rows[r].Values) << s.Charts[i].Title;
    }
}

TEST(BottleValueTest, TakesTheCellarsValueElseThePrice) {
    struct Case {
        std::string value, price;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"20", "15", 20},
        {"", "15", 15},
        {"ask", "1.234,56", 1234.56},
        {"\xE2\x82\xAC"
         "12,50",
         "", 12.5},
        {"", "", std::nullopt},
        {"n/a", "n/a", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BottleValue(c.value, c.price), c.expected) << c.value << " / " << c.price;
}

} // namespace
