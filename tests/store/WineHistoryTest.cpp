// The wine's history: every tasting and every change of the bottles kept beside WINES, written
// with the wine's own change (all or nothing), the bottles always the sum of the movements, and
// WINES showing the latest tasting and purchase.

#include "WineStoreFixture.h"
#include "tests/support/DbQuery.h"

#include <gtest/gtest.h>
#include <random>

namespace {

const std::string kPlain = SeedId(1);  // no purchase, no tasting sheet
const std::string kBought = SeedId(2); // bought on 2021-03-04 at 12.50 from the Wine Society
const std::string kTasted = SeedId(3); // a tasting sheet of 2022-01-02 in WINES

std::vector<SeedWine> Journal() {
    return {
        {.ID = kPlain, .Wine = "Plain", .Colour = "Red", .Notes = "The wine's own notes."},
        {.ID = kBought,
         .Wine = "Bought",
         .Colour = "White",
         .Supplier = "Wine Society",
         .Price = "12.50",
         .Purchased = Days(2021, 3, 4)},
        {.ID = kTasted,
         .Wine = "Tasted",
         .Colour = "Red",
         .TasteDate = Days(2022, 1, 2),
         .More = {{"RATING", "8"}, {"NOSE", "Tar"}}},
    };
}

class HistoryTest : public WineStoreTest {
public:
    TWineDataModule& Dm() { return *m_dm; }

protected:
    void SetUp() override {
        WineStoreTest::SetUp();
        m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
        for (const SeedWine& wine : Journal())
            m_db->Insert(wine);
    }

    // Gives each wine `bottles` in CELLAR, as an older build kept them: no movements.
    void Stock(const std::string& id, int bottles) {
        m_db->Execute("INSERT INTO CELLAR (ID, BOTTLES) VALUES ('" + id + "', " + std::to_string(bottles) +
                      ")");
    }

    void Connect() {
        m_dm = std::make_unique<TWineDataModule>();
        ASSERT_TRUE(m_dm->Connect(m_db->Path())) << Said(m_dm->LastFailure());
        ASSERT_EQ(Said(m_dm->HistoryFailure()), "");
    }

    TWineCls At(const std::string& id) {
        EXPECT_TRUE(Cds().Locate("ID", id, loCaseInsensitive)) << id;
        TWineCls wine;
        m_dm->LoadWine(wine);
        return wine;
    }

public:
    // Drinks one bottle of the current wine on `day`, the tasting's nose and note given.
    void Drink(int day, const std::string& nose, const std::string& note) {
        TWineCls wine;
        m_dm->LoadWine(wine);
        wine.Bottles = std::to_string(std::stoi("0" + wine.Bottles) - 1);
        wine.TasteDate = day;
        wine.Nose = nose;
        wine.Rating = "7";
        m_dm->DrinkBottle(wine, {.Notes = note, .Taster = "Ann"});
    }

protected:
    // Movements of `id` in the order written: "kind|count|day|price|source".
    std::vector<std::string> Movements(const std::string& id) {
        return m_db->Query("SELECT KIND, CAST(BOTTLES AS VARCHAR(11)), MOVED, PRICE, SOURCE FROM CELLAR_LOG "
                           "WHERE WINE_ID = '" +
                           id + "' ORDER BY ENTERED");
    }
    // Tastings of `id` in the order written: "day|rating|nose|note".
    std::vector<std::string> Tastings(const std::string& id) {
        return m_db->Query("SELECT TASTED, RATING, NOSE, CAST(NOTES AS VARCHAR(200)) FROM TASTINGS "
                           "WHERE WINE_ID = '" +
                           id + "' ORDER BY ENTERED");
    }
    std::string Bottles(const std::string& id) {
        const std::vector<std::string> rows =
            m_db->Query("SELECT CAST(BOTTLES AS VARCHAR(11)) FROM CELLAR WHERE ID = '" + id + "'");
        return rows.empty() ? "<none>" : rows.front();
    }
    // WINES's latest-tasting and purchase columns of `id`, and its notes.
    std::string Shown(const std::string& id) {
        return m_db
            ->Query("SELECT TASTEDATE, RATING, NOSE, PURCHASED, PRICE, SUPPLIER, CAST(NOTES AS VARCHAR(100)) "
                    "FROM WINES WHERE ID = '" +
                    id + "'")
            .at(0);
    }
    // The same as the cache shows the current row.
    std::string CacheShown() {
        TWineCls w;
        m_dm->LoadWine(w);
        auto day = [](TDateTime d) {
            return d == 0 ? std::string("<null>") : std::to_string(static_cast<int>(d));
        };
        auto text = [](const std::string& s) { return s.empty() ? std::string("<null>") : s; };
        return day(w.TasteDate) + "|" + text(w.Rating) + "|" + text(w.Nose) + "|" + day(w.Purchased) + "|" +
               text(w.Price) + "|" + text(w.Supplier) + "|" + text(w.Notes);
    }
};

std::string Day(int year, int month, int day) {
    return std::to_string(Days(year, month, day));
}

// A week of drinking: Monday's tasting stays when Friday's is written, WINES shows Friday's, the
// wine's own notes stay its own, and each bottle drunk is a movement the tasting points to.
TEST_F(HistoryTest, TwoTastingsAreKeptAndTheLatestShowsInWines) {
    Stock(kPlain, 7);
    ASSERT_NO_FATAL_FAILURE(Connect());
    At(kPlain);
    Drink(Days(2027, 1, 4), "Cherry", "Monday's note.\nSecond line.");
    ASSERT_EQ(m_dm->LastError, "");
    Drink(Days(2027, 1, 8), "Plum", "Friday's note.");
    ASSERT_EQ(m_dm->LastError, "");

    EXPECT_EQ(Tastings(kPlain),
              (std::vector<std::string>{Day(2027, 1, 4) + "|7|Cherry|Monday's note.\nSecond line.",
                                        Day(2027, 1, 8) + "|7|Plum|Friday's note."}));
    // The count an older build kept opens the history as counted.
    EXPECT_EQ(
        Movements(kPlain),
        (std::vector<std::string>{"Counted|7|" + std::to_string(static_cast<int>(Date())) + "|<null>|<null>",
                                  "Drunk|-1|" + Day(2027, 1, 4) + "|<null>|<null>",
                                  "Drunk|-1|" + Day(2027, 1, 8) + "|<null>|<null>"}));
    EXPECT_EQ(Bottles(kPlain), "5");
    const std::string shown = Day(2027, 1, 8) + "|7|Plum|<null>|<null>|<null>|The wine's own notes.";
    EXPECT_EQ(Shown(kPlain), shown);
    EXPECT_EQ(CacheShown(), shown);
    EXPECT_EQ(CurrentText("Bottles"), "5");

    // Newest first, each tasting pointing at the bottle it came from.
    const TWineHistory history = m_dm->History(kPlain);
    ASSERT_EQ(history.Tastings.size(), 2u);
    ASSERT_EQ(history.Movements.size(), 3u);
    EXPECT_EQ(history.Tastings[0].Notes, "Friday's note.");
    EXPECT_EQ(history.Tastings[0].Taster, "Ann");
    EXPECT_EQ(FirstLine(history.Tastings[1].Notes), "Monday's note.");
    EXPECT_EQ(history.Tastings[0].MovementKey, history.Movements[0].Key);
    EXPECT_EQ(history.Tastings[1].MovementKey, history.Movements[1].Key);
    EXPECT_EQ(history.Movements[2].Kind, kCounted);
    // Each row has a key of the journal's form of its own.
    std::set<std::string> keys;
    for (const TTasting& t : history.Tastings)
        keys.insert(t.Key);
    for (const TMovement& m : history.Movements)
        keys.insert(m.Key);
    EXPECT_EQ(keys.size(), 5u);
    for (const std::string& key : keys)
        EXPECT_EQ(key.size(), 38u) << key;

    // Another run reads the same.
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    At(kPlain);
    EXPECT_EQ(CacheShown(), shown);
    EXPECT_EQ(m_dm->History(kPlain).Tastings, history.Tastings);
}

// The first time anything changes an older journal's count, the count gets its opening movement:
// the purchase WINES shows when it shows one (even of no bottle on hand), else a count.
TEST_F(HistoryTest, AnOlderCountGetsItsOpeningMovementOnce) {
    const std::string today = std::to_string(static_cast<int>(Date()));
    struct Case {
        const char* what;
        std::string id;
        int stocked; // -1: no CELLAR row
        std::function<void(HistoryTest&)> change;
        std::vector<std::string> movements;
        std::string bottles;
    };
    auto recount = [](int bottles) {
        return [bottles](HistoryTest& t) {
            TWineCls wine;
            t.Dm().LoadWine(wine);
            wine.Bottles = std::to_string(bottles);
            t.Dm().UpdateWine(wine);
        };
    };
    auto buy = [](HistoryTest& t) {
        t.Dm().AddBottles(
            {.Date = EncodeDate(2026, 12, 24), .Count = 6, .Price = "14.00", .Source = "Majestic"});
    };
    const std::string bought = "Bought|3|" + Day(2021, 3, 4) + "|12.50|Wine Society";
    const std::vector<Case> cases = {
        {"a count typed",
         kPlain,
         4,
         recount(6),
         {"Counted|4|" + today + "|<null>|<null>", "Counted|2|" + today + "|<null>|<null>"},
         "6"},
        {"a count typed, none before",
         kPlain,
         -1,
         recount(2),
         {"Counted|2|" + today + "|<null>|<null>"},
         "2"},
        {"a purchase's count typed",
         kBought,
         3,
         recount(1),
         {bought, "Counted|-2|" + today + "|<null>|<null>"},
         "1"},
        {"bottles added",
         kBought,
         3,
         buy,
         {bought, "Bought|6|" + Day(2026, 12, 24) + "|14.00|Majestic"},
         "9"},
        {"bottles added, none on hand",
         kBought,
         -1,
         buy,
         {"Bought|0|" + Day(2021, 3, 4) + "|12.50|Wine Society",
          "Bought|6|" + Day(2026, 12, 24) + "|14.00|Majestic"},
         "6"},
        {"the same count saved", kPlain, 4, recount(4), {}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.stocked >= 0)
            Stock(c.id, c.stocked);
        ASSERT_NO_FATAL_FAILURE(Connect());
        At(c.id);
        c.change(*this);
        ASSERT_EQ(m_dm->LastError, "");
        EXPECT_EQ(Movements(c.id), c.movements);
        EXPECT_EQ(Bottles(c.id), c.bottles);
        EXPECT_EQ(CurrentText("Bottles"), c.bottles);
        // Once opened, a further count adds its difference alone.
        recount(10)(*this);
        ASSERT_EQ(m_dm->LastError, "");
        std::vector<std::string> more = c.movements;
        const int before = c.bottles.empty() ? 0 : std::stoi(c.bottles);
        if (more.empty())
            more.push_back("Counted|4|" + today + "|<null>|<null>");
        more.push_back("Counted|" + std::to_string(10 - before) + "|" + today + "|<null>|<null>");
        EXPECT_EQ(Movements(c.id), more);
    }
}

// A new wine's bottles open its history: bought ones when it shows a purchase, else counted ones;
// none without bottles; a count below 0 adds nothing at all.
TEST_F(HistoryTest, ANewWinesBottlesOpenItsHistory) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string today = std::to_string(static_cast<int>(Date()));
    struct Case {
        const char* what;
        std::string bottles;
        TDateTime purchased;
        std::string supplier;
        std::vector<std::string> movements;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"bought",
         "6",
         EncodeDate(2026, 12, 1),
         "Majestic",
         {"Bought|6|" + Day(2026, 12, 1) + "|<null>|Majestic"},
         ""},
        {"counted", "2", 0, "", {"Counted|2|" + today + "|<null>|<null>"}, ""},
        {"no bottles", "", EncodeDate(2026, 12, 1), "Majestic", {}, ""},
        {"below zero", "-1", 0, "", {}, "The bottles on hand cannot go below 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWineCls wine;
        wine.InitNew();
        wine.Wine = c.what;
        wine.Bottles = c.bottles;
        wine.Purchased = c.purchased;
        wine.Supplier = c.supplier;
        const int before = Cds().TotalCount();
        m_dm->AddWine(wine);
        EXPECT_EQ(m_dm->LastError, c.error);
        EXPECT_EQ(Movements(wine.ID), c.movements);
        EXPECT_EQ(Cds().TotalCount(), before + (c.error.empty() ? 1 : 0));
        EXPECT_EQ(m_db->Query("SELECT ID FROM WINES WHERE ID = '" + wine.ID + "'").size(),
                  c.error.empty() ? 1u : 0u);
        EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    }
}

// A purchase WINES shows is the latest one: a later one replaces it, an earlier one (entered late)
// does not, and deleting the latest shows the one before.
TEST_F(HistoryTest, PurchaseColumnsShowTheLatestPurchase) {
    Stock(kBought, 2);
    ASSERT_NO_FATAL_FAILURE(Connect());
    At(kBought);
    m_dm->AddBottles({.Date = EncodeDate(2026, 5, 1), .Count = 6, .Price = "15.00", .Source = "Majestic"});
    ASSERT_EQ(m_dm->LastError, "");
    m_dm->AddBottles({.Date = EncodeDate(2024, 1, 1), .Count = 1, .Price = "9.00", .Source = "A friend"});
    ASSERT_EQ(m_dm->LastError, "");
    const std::string latest = "<null>|<null>|<null>|" + Day(2026, 5, 1) + "|15.00|Majestic|<null>";
    EXPECT_EQ(Shown(kBought), latest);
    EXPECT_EQ(CacheShown(), latest);
    EXPECT_EQ(Bottles(kBought), "9");

    const TWineHistory history = m_dm->History(kBought);
    ASSERT_EQ(history.Movements.front().Source, "Majestic");
    m_dm->DeleteMovement(history.Movements.front().Key);
    ASSERT_EQ(m_dm->LastError, "");
    // Newest by date is now the 2024 gift.
    const std::string before = "<null>|<null>|<null>|" + Day(2024, 1, 1) + "|9.00|A friend|<null>";
    EXPECT_EQ(Shown(kBought), before);
    EXPECT_EQ(CacheShown(), before);
    EXPECT_EQ(Bottles(kBought), "3");
    EXPECT_EQ(CurrentText("Bottles"), "3");
}

// A sheet WINES held before the history becomes the first tasting, with its own date, the first
// time another is recorded; the Tasting page edits the latest tasting; deleting tastings shows the
// one before, and the last one gone leaves no sheet to come back.
TEST_F(HistoryTest, AnExistingSheetBecomesTheFirstTastingAndTheLatestFollows) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    At(kTasted);
    // Without rows, the Tasting page's edit stays in WINES alone.
    TWineCls wine = At(kTasted);
    wine.Nose = "Tar and roses";
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Tastings(kTasted), std::vector<std::string>{});

    m_dm->SaveTasting(
        {.Tasted = EncodeDate(2026, 6, 1), .Rating = "9", .Nose = "Leather", .Notes = "Opened up."});
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Tastings(kTasted), (std::vector<std::string>{Day(2022, 1, 2) + "|8|Tar and roses|<null>",
                                                           Day(2026, 6, 1) + "|9|Leather|Opened up."}));
    EXPECT_EQ(CacheShown(), Day(2026, 6, 1) + "|9|Leather|<null>|<null>|<null>|<null>");

    // With rows, the Tasting page edits the latest one, its note kept.
    wine = At(kTasted);
    wine.Nose = "Leather and tobacco";
    m_dm->UpdateWine(wine);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Tastings(kTasted),
              (std::vector<std::string>{Day(2022, 1, 2) + "|8|Tar and roses|<null>",
                                        Day(2026, 6, 1) + "|9|Leather and tobacco|Opened up."}));

    // An older tasting's note changes nothing in WINES, and is in the journal at once.
    TWineHistory history = m_dm->History(kTasted);
    TTasting older = history.Tastings.at(1);
    older.Notes = "Remembered later.";
    m_dm->SaveTasting(older);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Tastings(kTasted).at(0), Day(2022, 1, 2) + "|8|Tar and roses|Remembered later.");
    EXPECT_EQ(Shown(kTasted), Day(2026, 6, 1) + "|9|Leather and tobacco|<null>|<null>|<null>|<null>");

    // Deleting the latest shows the one before; deleting that empties the sheet for good.
    m_dm->DeleteTasting(history.Tastings.at(0).Key);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Shown(kTasted), Day(2022, 1, 2) + "|8|Tar and roses|<null>|<null>|<null>|<null>");
    EXPECT_EQ(CacheShown(), Shown(kTasted));
    m_dm->DeleteTasting(older.Key);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Shown(kTasted), "<null>|<null>|<null>|<null>|<null>|<null>|<null>");
    m_dm->SaveTasting({.Tasted = EncodeDate(2026, 7, 1), .Nose = "Fresh"});
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Tastings(kTasted), std::vector<std::string>{Day(2026, 7, 1) + "|<null>|Fresh|<null>"});
}

// A write of the history the database refuses refuses the wine's change with it: WINES, CELLAR and
// both history tables stay as they were, the cache shows the stored values, and LastError says why.
TEST_F(HistoryTest, ARefusedHistoryWriteRefusesTheWholeChange) {
    struct Case {
        const char* what;
        std::string constraint;
        std::function<void(HistoryTest&)> change;
    };
    const std::vector<Case> cases = {
        {"the bottle's movement", "ALTER TABLE CELLAR_LOG ADD CONSTRAINT NO_DRINKING CHECK (KIND <> 'Drunk')",
         [](HistoryTest& t) { t.Drink(Days(2027, 1, 4), "Cherry", "A note."); }},
        {"the tasting", "ALTER TABLE TASTINGS ADD CONSTRAINT NO_DRINKING CHECK (NOSE <> 'Cherry')",
         [](HistoryTest& t) { t.Drink(Days(2027, 1, 4), "Cherry", "A note."); }},
        {"the purchase", "ALTER TABLE CELLAR_LOG ADD CONSTRAINT NO_DRINKING CHECK (KIND <> 'Bought')",
         [](HistoryTest& t) {
             t.Dm().AddBottles({.Date = EncodeDate(2026, 1, 1), .Count = 2, .Price = "1"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Stock(kTasted, 3);
        m_db->Execute(c.constraint);
        ASSERT_NO_FATAL_FAILURE(Connect());
        At(kTasted);
        const std::string shown = Shown(kTasted);
        c.change(*this);
        EXPECT_NE(m_dm->LastError.find("NO_DRINKING"), std::string::npos) << m_dm->LastError;
        EXPECT_EQ(Shown(kTasted), shown);
        EXPECT_EQ(Bottles(kTasted), "3");
        EXPECT_EQ(Tastings(kTasted), std::vector<std::string>{});
        EXPECT_EQ(Movements(kTasted), std::vector<std::string>{});
        EXPECT_EQ(CacheShown(), shown);
        EXPECT_EQ(CurrentText("Bottles"), "3");
        // The next change goes through whole.
        TWineCls wine = At(kTasted);
        wine.Bottles = "5";
        m_dm->UpdateWine(wine);
        ASSERT_EQ(m_dm->LastError, "");
        EXPECT_EQ(Movements(kTasted).size(), 2u);
    }
}

// What the store refuses writes nothing: no bottle to drink, a count below 0, dates outside
// 1900-2100; the edges themselves are taken.
TEST_F(HistoryTest, RefusesCountsBelowZeroAndDatesOutOfRange) {
    const std::string belowZero = "The bottles on hand cannot go below 0.";
    const std::string badDate = "The date must lie between 1900 and 2100.";
    struct Case {
        const char* what;
        std::function<void(TWineDataModule&)> change;
        std::string error;
    };
    auto drinkOn = [](TDateTime day) {
        return [day](TWineDataModule& dm) {
            TWineCls wine;
            dm.LoadWine(wine);
            wine.Bottles = "0";
            wine.TasteDate = day;
            dm.DrinkBottle(wine);
        };
    };
    auto buyOn = [](TDateTime day, int count) {
        return [day, count](TWineDataModule& dm) { dm.AddBottles({.Date = day, .Count = count}); };
    };
    auto tasteOn = [](TDateTime day) {
        return [day](TWineDataModule& dm) { dm.SaveTasting({.Tasted = day, .Nose = "x"}); };
    };
    auto deleteFirstBought = [](TWineDataModule& dm) {
        dm.DeleteMovement(dm.History(kPlain).Movements.back().Key);
    };
    auto typed = [](const std::string& bottles) {
        return [bottles](TWineDataModule& dm) {
            TWineCls wine;
            dm.LoadWine(wine);
            wine.Bottles = bottles;
            dm.UpdateWine(wine);
        };
    };
    const std::vector<Case> cases = {
        {"drinking with none left", drinkOn(EncodeDate(2026, 1, 1)), belowZero},
        {"a count typed below 0", typed("-1"), belowZero},
        {"a bought movement deleted after its bottles went", deleteFirstBought, belowZero},
        {"no bottle added", buyOn(EncodeDate(2026, 1, 1), 0), "Add at least one bottle."},
        {"bought before 1900", buyOn(EncodeDate(1899, 12, 31), 1), badDate},
        {"bought after 2100", buyOn(EncodeDate(2101, 1, 1), 1), badDate},
        {"tasted before 1900", tasteOn(EncodeDate(1899, 12, 31)), badDate},
        {"tasted undated", tasteOn(0), badDate},
        {"drunk after 2100", drinkOn(EncodeDate(2101, 1, 1)), badDate},
        {"bought on the first day", buyOn(EncodeDate(1900, 1, 1), 1), ""},
        {"tasted on the last day", tasteOn(EncodeDate(2100, 12, 31)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Connect());
        At(kPlain);
        // One bottle bought and drunk: none left, two movements.
        m_dm->AddBottles({.Date = EncodeDate(2025, 1, 1), .Count = 1});
        ASSERT_EQ(m_dm->LastError, "");
        Drink(Days(2025, 2, 1), "Plum", "");
        ASSERT_EQ(m_dm->LastError, "");
        ASSERT_EQ(Bottles(kPlain), "0");
        const std::vector<std::string> movements = Movements(kPlain), tastings = Tastings(kPlain);
        const std::string shown = Shown(kPlain);

        c.change(*m_dm);
        EXPECT_EQ(m_dm->LastError, c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(Movements(kPlain), movements);
            EXPECT_EQ(Tastings(kPlain), tastings);
            EXPECT_EQ(Shown(kPlain), shown);
            EXPECT_EQ(Bottles(kPlain), "0");
            EXPECT_EQ(CurrentText("Bottles"), "0");
        }
    }
}

// A wine's delete takes its history along in the same transaction, unless an identical wine (same
// ID) still holds it; Undo Delete brings it back as it was.
TEST_F(HistoryTest, DeleteTakesTheHistoryAlongAndUndoBringsItBack) {
    m_db->Insert({.ID = kPlain, .Wine = "Plain twin", .Colour = "Red"});
    Stock(kPlain, 2);
    ASSERT_NO_FATAL_FAILURE(Connect());
    At(kPlain);
    Drink(Days(2026, 3, 1), "Cherry", "A note.");
    ASSERT_EQ(m_dm->LastError, "");
    const TWineHistory history = m_dm->History(kPlain);
    ASSERT_EQ(history.Movements.size(), 2u);

    // The twin's row still shows the count it was read with: an edit of its place keeps the
    // journal's count, and the row then shows that.
    const std::string drunk = Current();
    for (int i = 1; i <= Cds().RecordCount() && (Current() == drunk || CurrentText("ID") != kPlain); ++i)
        Cds().SetRecNo(i);
    ASSERT_NE(Current(), drunk);
    TWineCls twin;
    m_dm->LoadWine(twin);
    ASSERT_EQ(twin.Bottles, "2");
    twin.Location = "Rack 2";
    m_dm->UpdateWine(twin);
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Bottles(kPlain), "1");
    EXPECT_EQ(CurrentText("Bottles"), "1");
    EXPECT_EQ(m_dm->History(kPlain).Movements, history.Movements);

    m_dm->DeleteWine();
    EXPECT_EQ(m_dm->History(kPlain).Movements, history.Movements) << "the twin keeps it";
    ASSERT_TRUE(Cds().Locate("ID", kPlain, loCaseInsensitive));
    m_dm->DeleteWine();
    EXPECT_EQ(Movements(kPlain), std::vector<std::string>{});
    EXPECT_EQ(Tastings(kPlain), std::vector<std::string>{});
    EXPECT_EQ(Bottles(kPlain), "<none>");

    m_dm->UndoDelete();
    ASSERT_EQ(m_dm->LastError, "");
    const TWineHistory back = m_dm->History(kPlain);
    EXPECT_EQ(back.Tastings, history.Tastings);
    EXPECT_EQ(back.Movements, history.Movements);
    EXPECT_EQ(Bottles(kPlain), "1");
    m_dm->UndoDelete();
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(m_dm->History(kPlain).Movements, history.Movements);
    EXPECT_EQ(Movements(kPlain).size(), 2u);
}

// Random buys, drinks, counts, deletes of movements and wines, and undos over a few wines (two of
// them identical): after every step each wine ID's bottles are the sum of its movements and no
// history is left without its wine; another run reads what the cache shows.
TEST_F(HistoryTest, BottlesAreTheSumOfTheMovementsThroughAnySequence) {
    m_db->Insert({.ID = kBought, .Wine = "Bought twin", .Colour = "White", .Price = "11.00"});
    Stock(kBought, 4);
    Stock(kTasted, 1);
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::mt19937 random(33);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto checkInvariant = [this](const std::string& step) {
        const std::vector<std::string> broken = m_db->Query(
            "SELECT C.ID FROM CELLAR C WHERE EXISTS (SELECT 1 FROM CELLAR_LOG L WHERE L.WINE_ID = C.ID) AND "
            "COALESCE(C.BOTTLES, 0) <> (SELECT SUM(L.BOTTLES) FROM CELLAR_LOG L WHERE L.WINE_ID = C.ID) "
            "UNION SELECT DISTINCT L.WINE_ID FROM CELLAR_LOG L WHERE NOT EXISTS (SELECT 1 FROM CELLAR C "
            "WHERE "
            "C.ID = L.WINE_ID) AND EXISTS (SELECT 1 FROM WINES W WHERE W.ID = L.WINE_ID)");
        EXPECT_EQ(broken, std::vector<std::string>{}) << step;
        const std::vector<std::string> orphans =
            m_db->Query("SELECT WINE_ID FROM CELLAR_LOG WHERE WINE_ID NOT IN (SELECT ID FROM WINES) UNION "
                        "SELECT WINE_ID FROM TASTINGS WHERE WINE_ID NOT IN (SELECT ID FROM WINES)");
        EXPECT_EQ(orphans, std::vector<std::string>{}) << step;
    };
    for (int step = 0; step < 120 && !HasFailure(); ++step) {
        if (Cds().RecordCount() == 0) {
            m_dm->UndoDelete();
            continue;
        }
        Cds().SetRecNo(1 + pick(Cds().RecordCount()));
        TWineCls wine;
        m_dm->LoadWine(wine);
        const int bottles = wine.Bottles.empty() ? 0 : std::stoi(wine.Bottles);
        std::string what;
        switch (pick(7)) {
        case 0:
            what = "buy";
            m_dm->AddBottles({.Date = EncodeDate(2020 + pick(8), 1 + pick(12), 1), .Count = 1 + pick(3)});
            break;
        case 1:
            what = "drink";
            wine.Bottles = std::to_string(bottles - 1);
            wine.TasteDate = EncodeDate(2020 + pick(8), 1 + pick(12), 1);
            m_dm->DrinkBottle(wine, {.Notes = "step " + std::to_string(step)});
            break;
        case 2:
            what = "count";
            wine.Bottles = std::to_string(pick(8));
            m_dm->UpdateWine(wine);
            break;
        case 3: {
            what = "delete a movement";
            const TWineHistory history = m_dm->History(wine.ID);
            if (!history.Movements.empty())
                m_dm->DeleteMovement(
                    history.Movements[static_cast<size_t>(pick(static_cast<int>(history.Movements.size())))]
                        .Key);
            break;
        }
        case 4:
            what = "delete the wine";
            m_dm->DeleteWine();
            break;
        case 5:
            what = "undo";
            if (m_dm->UndoableDeletes() > 0)
                m_dm->UndoDelete();
            break;
        default:
            what = "taste";
            m_dm->SaveTasting({.Tasted = EncodeDate(2020 + pick(8), 1 + pick(12), 1), .Nose = "n"});
            break;
        }
        const std::string trace = "step " + std::to_string(step) + ": " + what + " " + wine.Wine;
        // Only what the store refuses may fail: no bottle to drink, a count below 0.
        if (!m_dm->LastError.empty()) {
            EXPECT_EQ(m_dm->LastError, "The bottles on hand cannot go below 0.") << trace;
        }
        checkInvariant(trace);
        // The row the step worked on shows what the journal holds (an identical wine's row keeps
        // the values it was read with until it is changed itself).
        TWineCls now;
        if (Cds().RecordCount() > 0)
            m_dm->LoadWine(now);
        if (what != "delete the wine" && what != "undo" && Cds().RecordCount() > 0 && now.ID != kBought) {
            const std::string stored = Bottles(now.ID);
            EXPECT_EQ(now.Bottles.empty() ? "<none>" : now.Bottles, stored == "<null>" ? "<none>" : stored)
                << trace;
        }
    }
    // Another run shows each wine as this one does (an identical wine's cellar values aside, which
    // the cache keeps per row).
    auto dump = [](TWineDataModule& dm) {
        std::multiset<std::string> rows;
        for (int i = 1; i <= dm.WinesCDS.RecordCount(); ++i) {
            dm.WinesCDS.SetRecNo(i);
            TWineCls w;
            dm.LoadWine(w);
            const bool twin = w.ID == kBought;
            rows.insert(w.ID + w.Wine + std::to_string(w.TasteDate) + w.Rating + w.Nose +
                        std::to_string(w.Purchased) + w.Price + w.Supplier + (twin ? "" : w.Bottles));
        }
        return rows;
    };
    const std::multiset<std::string> shown = dump(*m_dm);
    TWineDataModule again;
    ASSERT_TRUE(again.Connect(m_db->Path()));
    EXPECT_EQ(dump(again), shown);
}

// An older journal gains the history's tables when it is opened; one that may not be changed opens
// without them and its history operations say why.
TEST_F(HistoryTest, AnOlderJournalGainsTheHistoryAndAReadOnlyOneSaysWhy) {
    m_db->Execute("DROP TABLE TASTINGS");
    m_db->Execute("DROP TABLE CELLAR_LOG");
    // A CELLAR_LOG of an earlier build without its last column.
    std::string older = "CREATE TABLE CELLAR_LOG (MOVEMENT_ID CHAR(38) NOT NULL PRIMARY KEY";
    const std::vector<const TWineField*> fields = TableFields(TWineTable::twCellarLog);
    for (size_t i = 0; i + 1 < fields.size(); ++i)
        older += std::string(", ") + fields[i]->ColumnName() + " " + fields[i]->SqlType;
    m_db->Execute(older + ")");
    Stock(kPlain, 3);
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const TWineTable table : {TWineTable::twTastings, TWineTable::twCellarLog}) {
        const TOwnedTable& owned = OwnedTable(table);
        std::string expected = owned.Key;
        for (const TWineField* field : TableFields(table))
            expected += "," + field->ColumnName();
        EXPECT_EQ(
            m_db->Query(std::string("SELECT CAST(LIST(TRIM(RDB$FIELD_NAME), ',') AS VARCHAR(2000)) FROM "
                                    "(SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                    "RDB$RELATION_NAME = '") +
                        owned.Name + "' ORDER BY RDB$FIELD_POSITION)")
                .at(0),
            expected);
        EXPECT_EQ(
            m_db->Query(std::string("SELECT CAST(COUNT(*) AS VARCHAR(3)) FROM RDB$INDEX_SEGMENTS S JOIN "
                                    "RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE "
                                    "I.RDB$RELATION_NAME = '") +
                        owned.Name + "' AND S.RDB$FIELD_NAME = 'WINE_ID'")
                .at(0),
            "1");
    }
    At(kPlain);
    m_dm->AddBottles({.Date = EncodeDate(2026, 1, 1), .Count = 1});
    ASSERT_EQ(m_dm->LastError, "");
    EXPECT_EQ(Bottles(kPlain), "4");

    // Read-only, and without the tables: the wines show, the saves that need no history work as
    // before, the history's own operations say why.
    m_dm.reset();
    m_db->Execute("DROP TABLE TASTINGS");
    const std::string path = m_db->Path();
    m_db.reset();
    ASSERT_EQ(std::system(("gfix -mode read_only -user SYSDBA '" + path + "'").c_str()), 0);
    TWineDataModule dm;
    ASSERT_TRUE(dm.Connect(path)) << Said(dm.LastFailure());
    EXPECT_EQ(dm.WinesCDS.RecordCount(), 3);
    EXPECT_TRUE(dm.CellarAvailable());
    ASSERT_FALSE(dm.HistoryAvailable());
    EXPECT_NE(Said(dm.HistoryFailure()).find("read-only"), std::string::npos) << Said(dm.HistoryFailure());
    EXPECT_EQ(dm.History(kPlain).Movements.size(), 0u);
    dm.AddBottles({.Date = EncodeDate(2026, 1, 1), .Count = 1});
    EXPECT_EQ(dm.LastError.rfind("The journal keeps no history: ", 0), 0u) << dm.LastError;
}

// The value of the bottles shown: the cellar's value per bottle, else the price; texts without a
// number count nothing, and a wine the filter hides is not shown.
TEST_F(WineStoreTest, ShownValueIsBottlesTimesTheirValueOverTheWinesShown) {
    struct Row {
        const char* colour;
        const char* price;
        const char* bottles;
        const char* value;
    };
    const std::vector<Row> rows = {
        {"Red", "9.00", "2", "10.50"}, // 21: the value wins over the price
        {"Red",
         "\xE2\x82\xAC"
         "4,00",
         "3", ""},                 // 12: the price in a European form
        {"Red", "30", "0", "100"}, // no bottle
        {"Red", "n/a", "5", ""},   // no number
        {"White", "7", "1", ""},   // hidden by the filter below
    };
    m_db = std::make_unique<WineDbFile>(PathOf("wines.fdb"));
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string id = SeedId(static_cast<int>(i) + 1);
        m_db->Insert({.ID = id,
                      .Wine = "Wine " + std::to_string(i),
                      .Colour = rows[i].colour,
                      .Price = rows[i].price});
        m_db->Execute("INSERT INTO CELLAR (ID, BOTTLES, BOTTLE_VALUE) VALUES ('" + id + "', " +
                      rows[i].bottles + ", " +
                      (*rows[i].value ? "'" + std::string(rows[i].value) + "'" : "NULL") + ")");
    }
    m_dm = std::make_unique<TWineDataModule>();
    ASSERT_TRUE(m_dm->Connect(m_db->Path()));
    EXPECT_DOUBLE_EQ(m_dm->ShownValue(), 40.0);
    m_dm->FilterByType(wtRed);
    EXPECT_DOUBLE_EQ(m_dm->ShownValue(), 33.0);
}

} // namespace
