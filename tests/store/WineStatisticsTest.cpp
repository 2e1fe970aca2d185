// The statistics window's figures, counted over a small cellar whose rows hold the values each chart
// must sort out: empty and NULL columns, a country in Windows-1252 bytes, prices that are and are not
// numbers, odd vintages and ratings, tastings either side of the three-year window.

#include "store/WineStatistics.h"

#include "WineStoreFixture.h"

#include <map>

namespace {

struct StatWine {
    std::string Colour, Country, Vintage, Rating, Price, Grape, Region;
    std::optional<int> Purchased, Tasted;
};

// "\xD6sterreich" is the Windows-1252 spelling of a country a journal from Windows may hold.
const std::vector<StatWine>& StatCellar() {
    static const std::vector<StatWine> wines = {
        {"White", "France", "2015", "7",
         "\xE2\x82\xAC"
         "12,50",
         "Chardonnay", "Burgundy", Days(2024, 3, 1), Days(2026, 11, 2)},
        {"Red", "France", "2015", "9", "12.50 EUR", "Pinot Noir", "Burgundy", Days(2024, 5, 1),
         Days(2026, 11, 20)},
        {"Red", "Italy", "2018", "8", "1.234,56", "Nebbiolo", "Piemonte", Days(2025, 1, 10),
         Days(2023, 12, 31)},
        {"Rose", "\xD6sterreich", "NV", "", "ask the shop", "Zweigelt", "", Days(2025, 2, 2),
         Days(2024, 1, 1)},
        {"Sparkling", "", "", "11", "9.99", "", "Champagne", std::nullopt, std::nullopt},
        {"rose", "Spain", "15", "x", "$1,299", "Tempranillo", "Rioja", Days(2025, 3, 3), Days(2026, 12, 17)},
        {"", "", "", "", "", "", "", std::nullopt, std::nullopt},
    };
    return wines;
}

TDateTime Today() {
    return EncodeDate(2026, 12, 17);
}

class WineStatisticsTest : public WineStoreTest {
protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWith({}));
        int n = 0;
        for (const StatWine& w : StatCellar()) {
            Cds().Append();
            auto text = [&](const char* column, const std::string& value) {
                if (!value.empty())
                    Cds().FieldByName(column)->SetAsString(value);
            };
            text("ID", SeedId(++n));
            text("WINE", "Wine " + std::to_string(n));
            text("COLOUR", w.Colour);
            text("COUNTRY", w.Country);
            text("VINTAGE", w.Vintage);
            text("RATING", w.Rating);
            text("PRICE", w.Price);
            text("GRAPE", w.Grape);
            text("REGION", w.Region);
            if (w.Purchased)
                Cds().FieldByName("PURCHASED")->SetAsDateTime(*w.Purchased);
            if (w.Tasted)
                Cds().FieldByName("TASTEDATE")->SetAsDateTime(*w.Tasted);
            Cds().Post();
        }
        ASSERT_EQ(Cds().ApplyUpdates(-1), 0);
    }

    /// label -> first value of each row of the chart titled `title`.
    std::vector<std::pair<std::string, double>> FiguresOf(const TWineStatistics& s, const std::string& title,
                                                          size_t column = 0) {
        std::vector<std::pair<std::string, double>> out;
        const TStatisticsChart* chart = s.Find(title);
        EXPECT_NE(chart, nullptr) << title;
        if (chart)
            for (const TStatisticsRow& row : chart->Rows)
                out.emplace_back(row.Label, row.Values.at(column));
        return out;
    }
};

using Figures = std::vector<std::pair<std::string, double>>;

TEST_F(WineStatisticsTest, EachChartCountsTheCellar) {
    const TWineStatistics s = ComputeWineStatistics(Cds(), Today());
    EXPECT_EQ(s.Shown, 7);
    EXPECT_EQ(s.Total, 7);

    struct Case {
        std::string title;
        size_t column;
        Figures expected;
    };
    const Case cases[] = {
        {"Wines by type", 0, {{"White", 1}, {"Red", 2}, {"Rose", 1}, {"Sparkling", 1}, {"Other", 2}}},
        {"Wines by country",
         0,
         {{"France", 2}, {"Italy", 1}, {"Spain", 1}, {"\xD6sterreich", 1}, {"(none)", 2}}},
        {"Wines by vintage",
         0,
         {{"2015", 2}, {"2016", 0}, {"2017", 0}, {"2018", 1}, {"NV", 1}, {"(none)", 2}, {"Other", 1}}},
        {"Wines by rating",
         0,
         {{"0", 0},
          {"1", 0},
          {"2", 0},
          {"3", 0},
          {"4", 0},
          {"5", 0},
          {"6", 0},
          {"7", 1},
          {"8", 1},
          {"9", 1},
          {"10", 0},
          {"Unrated", 2},
          {"Other", 2}}},
        {"Purchases per year", 0, {{"2024", 2}, {"2025", 3}, {"(none)", 2}}},
        {"Purchases per year", 1, {{"2024", 25.0}, {"2025", 1234.56 + 1299}, {"(none)", 0}}},
        {"Purchases per year", 2, {{"2024", 0}, {"2025", 1}, {"(none)", 0}}},
        {"Top grapes by count",
         0,
         {{"Chardonnay", 1}, {"Nebbiolo", 1}, {"Pinot Noir", 1}, {"Tempranillo", 1}, {"Zweigelt", 1}}},
        {"Top grapes by average rating", 0, {{"Pinot Noir", 9}, {"Nebbiolo", 8}, {"Chardonnay", 7}}},
        {"Top regions by count", 0, {{"Burgundy", 2}, {"Champagne", 1}, {"Piemonte", 1}, {"Rioja", 1}}},
        {"Top regions by count", 1, {{"Burgundy", 8}, {"Champagne", 0}, {"Piemonte", 8}, {"Rioja", 0}}},
        // Equal averages: more rated wines first.
        {"Top regions by average rating", 0, {{"Burgundy", 8}, {"Piemonte", 8}}},
        {"Top regions by average rating", 1, {{"Burgundy", 2}, {"Piemonte", 1}}},
    };
    for (const Case& c : cases) {
        const Figures got = FiguresOf(s, c.title, c.column);
        ASSERT_EQ(got.size(), c.expected.size()) << c.title;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first) << c.title << " row " << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9) << c.title << " " << got[i].first;
        }
    }
    EXPECT_EQ(s.Find("Purchases per year")->Note, "1 prices could not be read as a number.");

    // 36 months up to this one; a tasting on the last day before them is not counted.
    const Figures months = FiguresOf(s, "Tastings per month");
    ASSERT_EQ(months.size(), 36u);
    EXPECT_EQ(months.front().first, "2024-01");
    EXPECT_EQ(months.back().first, "2026-12");
    std::map<std::string, double> tasted;
    for (const auto& [month, n] : months)
        if (n)
            tasted[month] = n;
    EXPECT_EQ(tasted, (std::map<std::string, double>{{"2024-01", 1}, {"2026-11", 2}, {"2026-12", 1}}));
}

TEST_F(WineStatisticsTest, CountsOnlyTheWinesTheListShows) {
    m_dm->FilterByType(wtRed);
    const TWineStatistics s = ComputeWineStatistics(Cds(), Today());
    EXPECT_EQ(s.Shown, 2);
    EXPECT_EQ(s.Total, 7);
    EXPECT_EQ(FiguresOf(s, "Wines by country"), (Figures{{"France", 1}, {"Italy", 1}}));
}

TEST_F(WineStatisticsTest, APickShowsItsWinesWhereTheListsFilterCanSayIt) {
    const TWineStatistics s = ComputeWineStatistics(Cds(), Today());
    struct Case {
        std::string chart, label;
        bool shown;
        int wines; // visible afterwards; -1: as many as the row counts
    };
    const Case cases[] = {
        {"Wines by type", "Red", true, 2},
        {"Wines by country", "France", true, 2},
        {"Wines by country", "\xD6sterreich", true, 1},
        {"Wines by vintage", "2015", true, 2},
        {"Wines by rating", "9", true, 1},
        {"Top regions by count", "Burgundy", true, 2},
        {"Purchases per year", "2025", true, -1},
        {"Tastings per month", "2026-11", true, -1},
        // Not expressible by the wine filter: nothing changes.
        {"Wines by type", "Other", false, 7},
        {"Wines by country", "(none)", false, 7},
    };
    for (const Case& c : cases) {
        m_dm->FilterByType(wtNone);
        m_dm->SetWineFilter({});
        const TStatisticsRow* row = s.Find(c.chart)->Find(c.label);
        ASSERT_TRUE(row && row->Pick) << c.chart << " " << c.label;
        EXPECT_EQ(ShowPickedWines(*m_dm, *row->Pick), c.shown) << c.label;
        EXPECT_EQ(Cds().RecordCount(), c.wines < 0 ? static_cast<int>(row->Values[0]) : c.wines) << c.label;
        if (c.shown) {
            EXPECT_EQ(ComputeWineStatistics(Cds(), Today()).Shown, row->Values[0]) << c.label;
        }
    }
    // A pick takes the place of the type filter.
    m_dm->FilterByType(wtRed);
    ShowPickedWines(*m_dm, *s.Find("Wines by type")->Find("Rose")->Pick);
    EXPECT_EQ(Cds().Filter(), "");
    EXPECT_EQ(m_dm->WineFilter().Types, (std::vector<std::string>{"Rose"}));
    // The pick of "Other" names what it leaves out, for the filter that will show it.
    const TStatisticsPick other = *s.Find("Wines by type")->Find("Other")->Pick;
    EXPECT_EQ(other.Kind, TStatisticsPick::TKind::Other);
    EXPECT_EQ(other.Except, (std::vector<std::string>{"White", "Red", "Rose", "Sparkling"}));
    const TStatisticsPick month = *s.Find("Tastings per month")->Find("2026-11")->Pick;
    EXPECT_EQ(month.Column, "TASTEDATE");
    EXPECT_EQ(month.FromDay, Days(2026, 11, 1));
    EXPECT_EQ(month.ToDay, Days(2026, 11, 30));
}

TEST_F(WineStatisticsTest, AValueWithAQuoteFiltersAsItIs) {
    Cds().First();
    Cds().Edit();
    Cds().FieldByName("REGION")->SetAsString("D'Arenberg");
    Cds().Post();
    ASSERT_EQ(Cds().ApplyUpdates(-1), 0);
    const TWineStatistics s = ComputeWineStatistics(Cds(), Today());
    const TStatisticsRow* row = s.Find("Top regions by count")->Find("D'Arenberg");
    ASSERT_TRUE(row);
    EXPECT_TRUE(ShowPickedWines(*m_dm, *row->Pick));
    EXPECT_EQ(Cds().RecordCount(), 1);
}

// Prices a journal may hold by mistake or by malice, each bought in a year of its own: the year's
// spend holds what the price counts for, its "Prices not read" whether it was not read.
TEST_F(WineStatisticsTest, HostilePricesCountAsTheirNumberOrAsNotRead) {
    struct Case {
        std::string price;
        bool read;
        double spend;
    };
    const Case cases[] = {
        {"-5", true, -5},
        {"-\xE2\x82\xAC"
         "5",
         true, -5},
        {"1e308", false, 0},
        {"1E3", true, 1000},
        {"1e-3", true, 0.001},
        {"99999999999999999999", false, 0},
        {"1000000000000", true, 1e12},
        {"1000000000001", false, 0},
        {"-99999999999999999999", false, 0},
        {"12.345678901234567", false, 0},
        {"NaN", false, 0},
        {"inf", false, 0},
        {"1.500", true, 1500},
        {"5 - 10", true, 5},
    };
    // The cellar's own purchases are in 2024 and 2025, one price of them not read.
    int year = 2000;
    for (const Case& c : cases) {
        Cds().Append();
        Cds().FieldByName("ID")->SetAsString(SeedId(year));
        Cds().FieldByName("WINE")->SetAsString(c.price);
        Cds().FieldByName("PRICE")->SetAsString(c.price);
        Cds().FieldByName("PURCHASED")->SetAsDateTime(Days(year++, 6, 1));
        Cds().Post();
    }
    ASSERT_EQ(Cds().ApplyUpdates(-1), 0);
    const TWineStatistics s = ComputeWineStatistics(Cds(), Today());
    const TStatisticsChart* purchases = s.Find("Purchases per year");
    ASSERT_NE(purchases, nullptr);
    year = 2000;
    int notRead = 1;
    for (const Case& c : cases) {
        const TStatisticsRow* row = purchases->Find(std::to_string(year++));
        ASSERT_NE(row, nullptr) << c.price;
        EXPECT_EQ(row->Values.at(1), c.spend) << c.price;
        EXPECT_EQ(row->Values.at(2), c.read ? 0 : 1) << c.price;
        notRead += !c.read;
    }
    EXPECT_EQ(purchases->Note, std::to_string(notRead) + " prices could not be read as a number.");
    // The figures as text: no exponent, no digits a double made up.
    const std::string csv = s.Csv();
    EXPECT_NE(csv.find("\r\n2000,1,-5,0,1\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n2006,1,1000000000000,0,1\r\n"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("e+"), std::string::npos) << csv;
}

TEST(ReadPriceTest, ReadsTheNumberInAPriceText) {
    struct Case {
        std::string text;
        std::optional<double> price;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC"
         "12,50",
         12.5}, // UTF-8 euro sign
        {"\x80"
         "12,50",
         12.5}, // Windows-1252 euro sign
        {"12.50 EUR", 12.5},
        {"EUR 12.5", 12.5},
        {"12", 12},
        {"1.234,56", 1234.56},
        {"1,299.50", 1299.5},
        {"$1,299", 1299},
        {"1.234.567", 1234567},
        {"9.", 9},
        {"ask the shop", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = ReadPrice(c.text);
        ASSERT_EQ(got.has_value(), c.price.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.price, 1e-9) << c.text;
        }
    }
}

TEST(StatisticsCsvTest, QuotesWhatNeedsIt) {
    TWineStatistics s;
    s.Charts.push_back({"Wines by country",
                        TStatisticsChart::TShape::Bars,
                        {"Country", "Wines"},
                        {{"Korea, South", {3}, std::nullopt}, {"France", {1.5}, std::nullopt}},
                        ""});
    EXPECT_EQ(s.Csv(), "Wines by country\r\nCountry,Wines\r\n\"Korea, South\",3\r\nFrance,1.50\r\n\r\n");
}

} // namespace
