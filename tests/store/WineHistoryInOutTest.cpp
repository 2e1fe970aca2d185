// A wine's history in and out over real journal files: the services' exports of tastings, consumed
// bottles and purchases, our own tastings and bottles files, and the HTML list.

#include "platform/db/FbClient.h"
#include "store/WineCsv.h"
#include "store/WineExport.h"
#include "store/WineHistory.h"
#include "store/WineImport.h"
#include "store/WinesSchema.h"
#include "tests/support/TextFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

FbClient& Client() {
    return FbClient::Load("libfbclient.so.2");
}

std::string Iso(TDateTime date) {
    return date ? FormatIsoDate(static_cast<int>(date)) : std::string();
}

// Two wines of a CellarTracker list: the memo keeps their iWine, the cellar their bottles.
const char* const kCtList = "iWine,Wine,Vintage,Quantity\r\n"
                            "101,Barolo,2016,6\r\n"
                            "102,Chablis,2019,2\r\n";

class HistoryInOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kj_history_io_" + std::to_string(std::random_device()()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        m_journals.clear();
        fs::remove_all(m_dir);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    FbAttachment& NewJournal(const std::string& name, const char* wines = kCtList) {
        m_journals.push_back(CreateWineJournal(Client(), Path(name)));
        FbAttachment& att = *m_journals.back();
        if (wines)
            ImportText(att, name + ".wines.csv", wines);
        return att;
    }

    TImportSummary ImportText(FbAttachment& att, const std::string& name, const std::string& text) {
        WriteTextFile(Path(name), text);
        return Import(att, Path(name));
    }

    static TImportSummary Import(FbAttachment& att, const std::string& file) {
        FbTransaction tra(att);
        TImportSummary summary = ImportWines(att, tra, file);
        tra.Commit();
        return summary;
    }

    std::string ExportTable(FbAttachment& att, TWineTable table, const std::string& name) {
        FbTransaction tra(att);
        ExportHistory(att, tra, table, Path(name));
        tra.Commit();
        return ReadTextFile(Path(name));
    }

    std::string ExportHtml(FbAttachment& att) {
        FbTransaction tra(att);
        ExportWines(att, tra, TExportFormat::efHtml, Path("list.html"));
        tra.Commit();
        return ReadTextFile(Path("list.html"));
    }

    /// The ID of the wine of that name.
    static std::string IdOf(FbAttachment& att, const std::string& wine) {
        FbTransaction tra(att);
        FbStatement select(att, tra, "SELECT ID FROM WINES WHERE WINE = ?");
        select.SetText(0, wine);
        auto cursor = select.Open(tra);
        return cursor->Fetch() ? std::string(cursor->Values()[0].Text) : std::string();
    }

    static TWineHistory History(FbAttachment& att, const std::string& wine) {
        FbTransaction tra(att);
        return ReadWineHistory(att, tra, IdOf(att, wine));
    }

    static TBottleState Bottles(FbAttachment& att, const std::string& wine) {
        FbTransaction tra(att);
        return ReadBottleState(att, tra, IdOf(att, wine));
    }

    /// A text or date column of WINES of the wine of that name, dates as YYYY-MM-DD.
    static std::string Shown(FbAttachment& att, const std::string& wine, const std::string& column) {
        FbTransaction tra(att);
        FbStatement select(att, tra, "SELECT " + QuoteIdentifier(column) + " FROM WINES WHERE WINE = ?");
        select.SetText(0, wine);
        auto cursor = select.Open(tra);
        if (!cursor->Fetch() || cursor->Values()[0].IsNull)
            return {};
        const TColumnValue& v = cursor->Values()[0];
        return cursor->Columns()[0].Kind == TColumnKind::ckDate ? FormatIsoDate(v.Days) : std::string(v.Text);
    }

    static uint64_t Count(FbAttachment& att, const char* table) {
        FbTransaction tra(att);
        FbStatement select(att, tra, std::string("SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM ") + table);
        auto cursor = select.Open(tra);
        cursor->Fetch();
        return std::stoull(std::string(cursor->Values()[0].Text));
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<FbAttachment>> m_journals;
};

// ---- Each service's export, and its second run ------------------------------------------------------

struct TServiceHistoryCase {
    const char* Name;
    const char* File;
    uint64_t TastingsAdded, MovementsAdded, WithoutWine;
    std::function<void(HistoryInOutTest&, FbAttachment&)> Check;
};

class ServiceHistoryTest : public HistoryInOutTest,
                           public ::testing::WithParamInterface<TServiceHistoryCase> {
public:
    // Gives the checks the fixture's readers.
    using HistoryInOutTest::Bottles;
    using HistoryInOutTest::History;
    using HistoryInOutTest::Shown;
};

const TServiceHistoryCase kServiceHistoryCases[] = {
    {"CellarTrackerTastingNotes",
     "iNote,iWine,Type,Vintage,Wine,TastingDate,Defective,Rating,TastingNotes\r\n"
     "5001,101,Red,2016,Barolo,5/21/2020,False,92,Roses and tar\r\n"
     "5002,101,Red,2016,Barolo,6/13/2022,False,86,\"Tiring, now\"\r\n"
     "5003,999,Red,2010,Unknown,1/14/2020,False,90,Of a wine we never had\r\n",
     2, 0, 1,
     [](HistoryInOutTest&, FbAttachment& att) {
         const TWineHistory h = ServiceHistoryTest::History(att, "Barolo");
         ASSERT_EQ(h.Tastings.size(), 2u);
         EXPECT_EQ(Iso(h.Tastings[0].Tasted), "2022-06-13");
         EXPECT_EQ(h.Tastings[0].Rating, "9");
         EXPECT_EQ(h.Tastings[0].Notes, "Tiring, now\r\n\r\nOriginal rating (Rating): 86 of 100 points");
         EXPECT_EQ(h.Tastings[1].Origin, "CellarTracker iNote 5001");
         // WINES shows the latest tasting.
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "TASTEDATE"), "2022-06-13");
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "RATING"), "9");
         EXPECT_TRUE(ServiceHistoryTest::History(att, "Chablis").Tastings.empty());
     }},
    {"CellarTrackerConsumed",
     "iConsumed,iWine,Type,Consumed,ShortType,Value,Price,iNote,ConsumptionNote,Wine,Vintage\r\n"
     "7001,101,Red,5/21/2020,Drank,230,230,,Excellent!,Barolo,2016\r\n"
     "7002,101,Red,5/30/2020,Gave away as a gift,230,230,,For Ola,Barolo,2016\r\n",
     0, 2, 0,
     [](HistoryInOutTest&, FbAttachment& att) {
         const TWineHistory h = ServiceHistoryTest::History(att, "Barolo");
         // The two bottles out, and the count that keeps the six on hand.
         ASSERT_EQ(h.Movements.size(), 3u);
         std::map<std::string, TMovement> byKind;
         for (const TMovement& m : h.Movements)
             byKind[m.Kind] = m;
         EXPECT_EQ(byKind[kDrunk].Count, -1);
         EXPECT_EQ(Iso(byKind[kDrunk].Date), "2020-05-21");
         EXPECT_EQ(byKind[kDrunk].Note, "Excellent!");
         EXPECT_EQ(byKind[kDrunk].Price, "230");
         EXPECT_EQ(byKind[kGiven].Count, -1);
         EXPECT_EQ(byKind[kCounted].Count, 8);
         const TBottleState state = ServiceHistoryTest::Bottles(att, "Barolo");
         EXPECT_EQ(state.OnHand, 6);
         EXPECT_EQ(state.Sum, 6);
     }},
    {"CellarTrackerPurchases",
     "iWine,iPurchase,PurchaseDate,DeliveryDate,StoreName,Currency,Price,Quantity,Remaining,Wine,Vintage\r\n"
     "101,8001,4/8/2020,4/8/2020,Vinmonopolet,EUR,350,6,6,Barolo,2016\r\n"
     "102,8002,11/6/2019,11/6/2019,Unknown,EUR,23,2,2,Chablis,2019\r\n"
     "102,8003,11/20/2018,11/20/2018,Old shop,EUR,20,1,0,Chablis,2019\r\n",
     0, 3, 0,
     [](HistoryInOutTest&, FbAttachment& att) {
         const TWineHistory h = ServiceHistoryTest::History(att, "Barolo");
         ASSERT_EQ(h.Movements.size(), 1u); // six bought, six on hand: nothing to count
         EXPECT_EQ(h.Movements[0].Kind, kBought);
         EXPECT_EQ(h.Movements[0].Count, 6);
         EXPECT_EQ(h.Movements[0].Source, "Vinmonopolet");
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "PURCHASED"), "2020-04-08");
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "PRICE"), "350");
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "SUPPLIER"), "Vinmonopolet");
         // The latest of two purchases shows; three bought, two on hand.
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Chablis", "PURCHASED"), "2019-11-06");
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Chablis", "SUPPLIER"), "Unknown");
         const TBottleState state = ServiceHistoryTest::Bottles(att, "Chablis");
         EXPECT_EQ(state.OnHand, 2);
         EXPECT_EQ(state.Sum, 2);
         EXPECT_EQ(state.Movements, 3);
     }},
    // A row per bottle: bought, and drunk once it left; two bottles alike stay two; one ordered and not
    // there yet is no movement.
    {"CellarTrackerBottles",
     "BottleState,iWine,Vintage,Wine,Quantity,BottleSize,Location,Bin,Store,PurchaseDate,DeliveryDate,"
     "BottleCost,"
     "BottleCostCurrency,BottleNote,PurchaseNote,ConsumptionDate,ConsumptionType,ShortType,"
     "ConsumptionNote\r\n"
     "0,101,2016,Barolo,1,750ml,Cellar,,Vinmonopolet,4/8/2020,4/8/2020,350,EUR,,,5/21/2020,Drank from my "
     "cellar,Drank,Fantastic\r\n"
     "1,101,2016,Barolo,1,750ml,Cellar,,Vinmonopolet,4/8/2020,4/8/2020,350,EUR,,,,,,\r\n"
     "1,101,2016,Barolo,1,750ml,Cellar,,Vinmonopolet,4/8/2020,4/8/2020,350,EUR,,,,,,\r\n"
     "-1,102,2019,Chablis,1,750ml,(n/a),,Shop,5/25/2020,5/25/2020,0,EUR,,,,,,\r\n",
     0, 4, 0,
     [](HistoryInOutTest&, FbAttachment& att) {
         const TWineHistory h = ServiceHistoryTest::History(att, "Barolo");
         std::map<std::string, std::vector<TMovement>> byKind;
         for (const TMovement& m : h.Movements)
             byKind[m.Kind].push_back(m);
         ASSERT_EQ(byKind[kBought].size(), 3u);
         for (const TMovement& m : byKind[kBought]) {
             EXPECT_EQ(m.Count, 1);
             EXPECT_EQ(Iso(m.Date), "2020-04-08");
             EXPECT_EQ(m.Price, "350");
             EXPECT_EQ(m.Source, "Vinmonopolet");
         }
         ASSERT_EQ(byKind[kDrunk].size(), 1u);
         EXPECT_EQ(Iso(byKind[kDrunk][0].Date), "2020-05-21");
         EXPECT_EQ(byKind[kDrunk][0].Note, "Fantastic");
         ASSERT_EQ(byKind[kCounted].size(), 1u); // 3 bought, 1 drunk, 6 on hand
         EXPECT_EQ(byKind[kCounted][0].Count, 4);
         EXPECT_EQ(ServiceHistoryTest::Bottles(att, "Barolo").Sum, 6);
         EXPECT_EQ(ServiceHistoryTest::Shown(att, "Barolo", "PURCHASED"), "2020-04-08");
         EXPECT_TRUE(ServiceHistoryTest::History(att, "Chablis").Movements.empty());
     }},
    {"VivinoRatingsAndReviews",
     "Winery,Wine name,Vintage,Region,Country,Scan date,Scan/Review Location,Your rating,Your review,Wine "
     "type\r\n"
     "G.D. Vajra,Albe,2017,Barolo,Italy,2021-05-03,Oslo,4.5,Silky,Red Wine\r\n"
     "Trimbach,Riesling,2019,Alsace,France,2022-01-09,,,,White Wine\r\n",
     1, 0, 0,
     [](HistoryInOutTest&, FbAttachment& att) {
         const TWineHistory h = ServiceHistoryTest::History(att, "Albe");
         // The wine's sheet is this very tasting: it is not kept a second time.
         ASSERT_EQ(h.Tastings.size(), 1u);
         EXPECT_EQ(Iso(h.Tastings[0].Tasted), "2021-05-03");
         EXPECT_EQ(h.Tastings[0].Rating, "9");
         EXPECT_EQ(h.Tastings[0].Occasion, "Oslo");
         EXPECT_EQ(h.Tastings[0].Notes, "Silky\r\n\r\nOriginal rating (Your rating): 4.5 of 5 stars");
         // A scan without a rating or a review is no tasting.
         EXPECT_TRUE(ServiceHistoryTest::History(att, "Riesling").Tastings.empty());
     }},
};

TEST_P(ServiceHistoryTest, BecomesTheWinesHistoryOnceAndKeepsTheBottles) {
    const TServiceHistoryCase& c = GetParam();
    FbAttachment& att = NewJournal("j.fdb");
    const TImportSummary first = ImportText(att, "history.csv", c.File);
    EXPECT_EQ(first.TastingsAdded, c.TastingsAdded);
    EXPECT_EQ(first.MovementsAdded, c.MovementsAdded);
    EXPECT_EQ(first.WithoutWine, c.WithoutWine);
    c.Check(*this, att);
    const uint64_t tastings = Count(att, "TASTINGS"), movements = Count(att, "CELLAR_LOG");
    const std::string wines = ExportTable(att, TWineTable::twTastings, "t.csv");

    const TImportSummary second = ImportText(att, "history.csv", c.File);
    EXPECT_EQ(second.TastingsAdded + second.MovementsAdded + second.CountedMovements, 0u);
    EXPECT_EQ(second.TastingsSkipped, c.TastingsAdded + (first.TastingsSkipped));
    EXPECT_EQ(second.MovementsSkipped, c.MovementsAdded + first.MovementsSkipped);
    EXPECT_EQ(Count(att, "TASTINGS"), tastings);
    EXPECT_EQ(Count(att, "CELLAR_LOG"), movements);
    EXPECT_EQ(ExportTable(att, TWineTable::twTastings, "t.csv"), wines);
    c.Check(*this, att);
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceHistoryTest, ::testing::ValuesIn(kServiceHistoryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A tasting of a wine the journal does not hold is never left behind, whichever file brings it.
TEST_F(HistoryInOutTest, RowsOfWinesNotInTheJournalAreSkippedAndCounted) {
    FbAttachment& att = NewJournal("j.fdb");
    const TImportSummary ct = ImportText(att, "notes.csv",
                                         "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n"
                                         "1,555,Gone,2001,1/14/2020,90,x\r\n"
                                         "2,,Nameless,2001,1/15/2020,90,y\r\n");
    EXPECT_EQ(ct.TastingsAdded, 0u);
    EXPECT_EQ(ct.TastingsSkipped, 2u);
    EXPECT_EQ(ct.WithoutWine, 2u);
    const TImportSummary ours =
        ImportText(att, "ours.csv",
                   "WINE_ID,WINE,MOVEMENT_ID,MOVED,BOTTLES,KIND\r\n"
                   "{00000000-0000-4000-8000-000000000001},Gone,{00000000-0000-4000-8000-0000000000AA},"
                   "2020-01-01,3,Bought\r\n");
    EXPECT_EQ(ours.MovementsSkipped, 1u);
    EXPECT_EQ(ours.WithoutWine, 1u);
    EXPECT_EQ(Count(att, "TASTINGS"), 0u);
    EXPECT_EQ(Count(att, "CELLAR_LOG"), 0u);
    EXPECT_NE(DescribeImport(ours).find(
                  "0 tastings and 1 movement skipped (1 of a wine the journal does not hold)"),
              std::string::npos)
        << DescribeImport(ours);
}

// The sheet an older journal shows in WINES is the wine's first tasting once another comes in; the
// latest, whichever file it came from, is what WINES shows.
TEST_F(HistoryInOutTest, TheSheetWinesShowedBecomesTheFirstTasting) {
    FbAttachment& att =
        NewJournal("j.fdb", "iWine,Wine,Vintage,ConsumptionDate,MY\r\n101,Barolo,2016,1/14/2019,90\r\n");
    ASSERT_EQ(Shown(att, "Barolo", "TASTEDATE"), "2019-01-14");
    const TImportSummary s = ImportText(att, "notes.csv",
                                        "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n"
                                        "1,101,Barolo,2016,5/21/2020,80,Later\r\n"
                                        "2,101,Barolo,2016,5/21/2018,70,Earlier\r\n");
    EXPECT_EQ(s.TastingsAdded, 2u);
    const TWineHistory h = History(att, "Barolo");
    ASSERT_EQ(h.Tastings.size(), 3u);
    EXPECT_EQ(Iso(h.Tastings[0].Tasted), "2020-05-21");
    EXPECT_EQ(Iso(h.Tastings[1].Tasted), "2019-01-14");
    EXPECT_EQ(h.Tastings[1].Rating, "9");
    EXPECT_EQ(h.Tastings[1].Origin, "");
    EXPECT_EQ(Iso(h.Tastings[2].Tasted), "2018-05-21");
    EXPECT_EQ(Shown(att, "Barolo", "TASTEDATE"), "2020-05-21");
    EXPECT_EQ(Shown(att, "Barolo", "RATING"), "8");
    // NOTES stays the wine's own.
    EXPECT_EQ(Shown(att, "Barolo", "NOTES").find("Later"), std::string::npos);
}

// So is the purchase it showed the first movement, unless the file brings that very purchase.
TEST_F(HistoryInOutTest, ThePurchaseWinesShowedBecomesTheFirstMovement) {
    FbAttachment& att = NewJournal("j.fdb", "iWine,Wine,Vintage,Quantity,PurchaseDate,Price,StoreName\r\n"
                                            "101,Barolo,2016,6,1/10/2018,300,Old shop\r\n"
                                            "102,Chablis,2019,2,4/8/2020,23,Vinmonopolet\r\n");
    ImportText(att, "drunk.csv",
               "iConsumed,iWine,Wine,Vintage,Consumed,ShortType\r\n7001,101,Barolo,2016,5/21/2020,Drank\r\n");
    const TWineHistory barolo = History(att, "Barolo");
    ASSERT_EQ(barolo.Movements.size(), 3u);
    EXPECT_EQ(barolo.Movements.back().Kind, kBought);
    EXPECT_EQ(barolo.Movements.back().Count, 6);
    EXPECT_EQ(Iso(barolo.Movements.back().Date), "2018-01-10");
    EXPECT_EQ(barolo.Movements.back().Source, "Old shop");
    EXPECT_EQ(Bottles(att, "Barolo").Sum, 6);
    EXPECT_EQ(Shown(att, "Barolo", "SUPPLIER"), "Old shop");

    ImportText(att, "bought.csv",
               "iPurchase,iWine,Wine,Vintage,PurchaseDate,StoreName,Price,Quantity\r\n"
               "8002,102,Chablis,2019,4/8/2020,Vinmonopolet,23,2\r\n");
    const TWineHistory chablis = History(att, "Chablis");
    ASSERT_EQ(chablis.Movements.size(), 1u);
    EXPECT_EQ(chablis.Movements[0].Origin, "CellarTracker iPurchase 8002");
}

// A value the journal cannot take stops the whole import at its line, as a wine's would.
TEST_F(HistoryInOutTest, BadRowsStopTheImportAtTheirLineAndChangeNothing) {
    const struct {
        const char* File;
        size_t Line;
        const char* Reason;
    } cases[] = {
        {"iNote,iWine,Wine,Vintage,TastingDate,Rating\r\n1,101,Barolo,2016,1/14/2020,90\r\n"
         "2,101,Barolo,2016,1/14/1850,90\r\n",
         3, "TastingDate: 1850-01-14 is not between 1900 and 2100"},
        {"iPurchase,iWine,Wine,Vintage,PurchaseDate,Quantity\r\n3,101,Barolo,2016,1/14/2020,six\r\n", 2,
         "Quantity: \"six\" is no count of bottles"},
        {"WINE_ID,WINE,TASTING_ID,TASTED\r\n{X},Barolo,,2020-01-01\r\n", 2,
         "TASTING_ID is empty: each row is found again by its key"},
        {"WINE_ID,WINE,MOVEMENT_ID,MOVED,BOTTLES,KIND\r\n{X},Barolo,{K},2020-01-01,2,Stolen\r\n", 2,
         "\"Stolen\" is no kind of movement (Bought, Drunk, Given, Broken, Counted)"},
        {"WINE_ID,WINE,MOVEMENT_ID,MOVED,BOTTLES,KIND\r\n{X},Barolo,{K},,2,Bought\r\n", 2,
         "MOVED is empty: a movement has its day"},
    };
    FbAttachment& att = NewJournal("j.fdb");
    // Our own files name the wine by its ID.
    const std::string barolo = IdOf(att, "Barolo");
    for (const auto& c : cases) {
        std::string file = c.File;
        if (const size_t at = file.find("{X}"); at != std::string::npos)
            file.replace(at, 3, barolo);
        if (const size_t at = file.find("{K}"); at != std::string::npos)
            file.replace(at, 3, "{00000000-0000-4000-8000-0000000000AA}");
        WriteTextFile(Path("bad.csv"), file);
        try {
            Import(att, Path("bad.csv"));
            ADD_FAILURE() << c.File << " was imported";
        } catch (const EImportError& e) {
            EXPECT_EQ(e.Line(), c.Line) << c.File;
            EXPECT_EQ(e.Reason(), c.Reason);
        }
        EXPECT_EQ(Count(att, "TASTINGS") + Count(att, "CELLAR_LOG"), 0u) << c.File;
    }
}

// ---- Our own files ----------------------------------------------------------------------------------

TEST_F(HistoryInOutTest, OurTastingsAndBottlesFilesCarryTheHistoryToAnotherJournal) {
    FbAttachment& source = NewJournal("source.fdb");
    ImportText(source, "notes.csv",
               "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n"
               "5001,101,Barolo,2016,5/21/2020,92,\"Roses, tar\r\nand a second line\"\r\n"
               "5002,102,Chablis,2019,5/21/2020,,\"Flint \"\"and\"\" lemon\"\r\n");
    ImportText(source, "bought.csv",
               "iPurchase,iWine,Wine,Vintage,PurchaseDate,StoreName,Price,Quantity\r\n"
               "8001,101,Barolo,2016,4/8/2020,Vinmonopolet,350,7\r\n");
    ImportText(source, "drunk.csv",
               "iConsumed,iWine,Wine,Vintage,Consumed,ShortType,ConsumptionNote\r\n"
               "7001,101,Barolo,2016,5/21/2020,Drank,With friends\r\n");
    const std::string tastings = ExportTable(source, TWineTable::twTastings, "tastings.csv");
    const std::string bottles = ExportTable(source, TWineTable::twCellarLog, "bottles.csv");
    EXPECT_EQ(tastings.substr(0, tastings.find("\r\n")),
              "WINE_ID,WINE,TASTING_ID,TASTED,RATING,APPEARANCE,NOSE,PALATE,FOOD,CONCLUSION,QUALITY,NOTES,"
              "OCCASION,TASTER,MOVEMENT_ID,ORIGIN,ENTERED_BY,ENTERED");
    EXPECT_EQ(bottles.substr(0, bottles.find("\r\n")),
              "WINE_ID,WINE,MOVEMENT_ID,MOVED,BOTTLES,KIND,PRICE,SOURCE,NOTE,ORIGIN,ENTERED_BY,ENTERED");

    // The same wines in another journal take the history as it was, and once.
    FbAttachment& copy = NewJournal("copy.fdb");
    const TImportSummary t = Import(copy, Path("tastings.csv"));
    const TImportSummary b = Import(copy, Path("bottles.csv"));
    EXPECT_EQ(t.Format, "journal tastings");
    EXPECT_EQ(t.TastingsAdded, 2u);
    EXPECT_EQ(b.MovementsAdded, 2u);
    EXPECT_EQ(b.CountedMovements, 0u); // 7 bought, 1 drunk: the 6 on hand
    for (const char* wine : {"Barolo", "Chablis"}) {
        const TWineHistory from = History(source, wine), to = History(copy, wine);
        ASSERT_EQ(to.Tastings.size(), from.Tastings.size()) << wine;
        ASSERT_EQ(to.Movements.size(), from.Movements.size()) << wine;
        for (size_t i = 0; i < from.Tastings.size(); ++i) {
            TTasting expected = from.Tastings[i];
            expected.Entered = to.Tastings[i].Entered; // the order written is each journal's own
            EXPECT_EQ(to.Tastings[i], expected) << wine;
        }
        for (size_t i = 0; i < from.Movements.size(); ++i) {
            TMovement expected = from.Movements[i];
            expected.Entered = to.Movements[i].Entered;
            EXPECT_EQ(to.Movements[i], expected) << wine;
        }
        EXPECT_EQ(Shown(copy, wine, "TASTEDATE"), Shown(source, wine, "TASTEDATE")) << wine;
        const TBottleState state = Bottles(copy, wine);
        EXPECT_TRUE(state.Movements == 0 || state.Sum == state.OnHand) << wine;
    }
    EXPECT_EQ(Shown(copy, "Barolo", "PURCHASED"), "2020-04-08");

    // Read back into either journal, the files add nothing.
    for (FbAttachment* att : {&source, &copy})
        for (const char* file : {"tastings.csv", "bottles.csv"}) {
            const TImportSummary again = Import(*att, Path(file));
            EXPECT_EQ(again.TastingsAdded + again.MovementsAdded + again.CountedMovements, 0u) << file;
        }
    EXPECT_EQ(ExportTable(copy, TWineTable::twTastings, "again.csv").size(), tastings.size());
}

// ---- The HTML list ----------------------------------------------------------------------------------

TEST_F(HistoryInOutTest, HtmlListShowsTheLastFiveTastingsAndTheMovementsUnderTheirWine) {
    FbAttachment& att = NewJournal("j.fdb");
    std::string notes = "iNote,iWine,Wine,Vintage,TastingDate,Rating,TastingNotes\r\n";
    for (int day = 1; day <= 6; ++day)
        notes += std::to_string(100 + day) + ",101,Barolo,2016,3/" + std::to_string(day) +
                 "/2021,90,Note of day " + std::to_string(day) + " <b>\r\n";
    ImportText(att, "notes.csv", notes);
    ImportText(att, "bought.csv",
               "iPurchase,iWine,Wine,Vintage,PurchaseDate,StoreName,Price,Quantity\r\n"
               "8001,101,Barolo,2016,4/8/2020,Vinmonopolet,350,6\r\n");
    const std::string html = ExportHtml(att);
    const size_t barolo = html.find("<td class=\"name\">Barolo</td>");
    const size_t chablis = html.find("<td class=\"name\">Chablis</td>");
    ASSERT_NE(barolo, std::string::npos);
    ASSERT_NE(chablis, std::string::npos);
    ASSERT_LT(barolo, chablis);
    const std::string under = html.substr(barolo, chablis - barolo);
    // The five newest, newest first, escaped; the oldest left out.
    size_t last = 0;
    for (int day = 6; day >= 2; --day) {
        const size_t at = under.find("2021-03-0" + std::to_string(day) + ": Rating: 9; Note: Note of day " +
                                     std::to_string(day) + " &lt;b&gt;");
        ASSERT_NE(at, std::string::npos) << day;
        EXPECT_GT(at, last) << day;
        last = at;
    }
    EXPECT_EQ(under.find("Note of day 1 "), std::string::npos);
    EXPECT_NE(under.find("2020-04-08: +6 Bought; Price: 350; Source: Vinmonopolet"), std::string::npos);
    // A wine without a history has none under it.
    EXPECT_EQ(html.substr(chablis).find("td class=\"history\""), std::string::npos);
}

} // namespace
