#include "bench/HistoryBench.h"

#include "bench/BenchDatabase.h"
#include "bench/Floors.h"
#include "bench/Measure.h"
#include "bench/PairedTimes.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "bench/WriteFloor.h"
#include "platform/core/DateTime.h"
#include "platform/db/FbStatement.h"
#include "store/UtilsCls.h"
#include "store/WineDM.h"
#include "store/WineFields.h"
#include "store/WineHistoryWriter.h"
#include "store/WinesSchema.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

// Each wine's history, as the target journals hold it: 3 tastings and 3 movements a wine.
constexpr int kRowsPerWine = 3;
// How many wines the history and the drinks are taken from, spread over the journal: more than
// any size's runs ask for, so that no wine is read or drunk twice.
constexpr size_t kSampleWines = 160;
constexpr uint64_t kSeed = 1;
// The wait a user does not notice when a wine's History page opens.
constexpr double kHistoryLimitSeconds = 0.020;

void Progress(int wines, const std::string& what) {
    std::cerr << "  " << wines << " wines: " << what << std::endl;
}

std::string Quoted(const std::string& name) {
    return QuoteIdentifier(name);
}

/// Every `n`th of `ids` so that about `count` remain, from all over the journal.
std::vector<std::string> Spread(const std::vector<std::string>& ids, size_t count) {
    std::vector<std::string> picked;
    const size_t step = std::max<size_t>(1, ids.size() / count);
    for (size_t i = step / 2; i < ids.size() && picked.size() < count; i += step)
        picked.push_back(ids[i]);
    return picked;
}

std::vector<std::string> Ids(const std::string& path, const std::string& select) {
    plain::TAttachment att(path);
    plain::TTransaction tra(att);
    std::vector<std::string> ids;
    att.Select(tra, select, {}, [&](const std::vector<plain::TValue>& v) { ids.emplace_back(v[0].Text); });
    return ids;
}

/// The column of `table` whose field `is` picks.
template <class Is> std::string ColumnOf(TWineTable table, Is is) {
    for (const TWineField* f : TableFields(table))
        if (is(*f))
            return Quoted(f->ColumnName());
    throw Exception("the history's field table lacks a column");
}

/// The plain read of one wine's rows of the history table holding `table`'s fields: every column,
/// in its own type, found through the index on the wine's ID, newest first.
std::string HistorySelect(TWineTable table) {
    const TOwnedTable& owned = OwnedTable(table);
    std::string columns = Quoted(owned.Key);
    for (const TWineField* f : TableFields(table))
        columns += ", " + Quoted(f->ColumnName());
    const std::string wine = ColumnOf(table, [](const TWineField& f) {
        return f.TastingText == &TTasting::WineID || f.MovementText == &TMovement::WineID;
    });
    const std::string date =
        ColumnOf(table, [](const TWineField& f) { return f.TastingDate || f.MovementDate; });
    const std::string entered =
        ColumnOf(table, [](const TWineField& f) { return f.TastingNumber || f.MovementNumber; });
    return "SELECT " + columns + " FROM " + Quoted(owned.Name) + " WHERE " + wine + " = ? ORDER BY " + date +
           " DESC NULLS LAST, " + entered + " DESC";
}

/// The floor of reading one wine's history: the two plain indexed SELECTs, prepared once, each
/// value decoded where the client left it (the note's BLOB read whole), nothing kept.
class THistoryFloor {
public:
    explicit THistoryFloor(plain::TAttachment& att)
        : m_tra(att), m_tastings(att, m_tra, HistorySelect(TWineTable::twTastings)),
          m_movements(att, m_tra, HistorySelect(TWineTable::twCellarLog)) {}
    /// The rows of the wine `id`: tastings and movements.
    std::pair<uint64_t, uint64_t> Read(const std::string& id) {
        const std::vector<plain::TParam> params = {plain::TParam{false, id}};
        size_t bytes = 0;
        auto row = [&](const std::vector<plain::TValue>& values) {
            for (const plain::TValue& v : values)
                bytes += v.Text.size();
        };
        const uint64_t tastings = m_tastings.Select(m_tra, params, row);
        const uint64_t movements = m_movements.Select(m_tra, params, row);
        m_sink = m_sink + bytes;
        return {tastings, movements};
    }

private:
    plain::TTransaction m_tra;
    plain::TQuery m_tastings, m_movements;
    volatile size_t m_sink = 0;
};

void CheckSameHistory(const TWineHistory& ours, std::pair<uint64_t, uint64_t> plain, const std::string& id) {
    Check(ours.Tastings.size() == plain.first && ours.Movements.size() == plain.second,
          "the history of " + id + " reads " + std::to_string(ours.Tastings.size()) + " tastings and " +
              std::to_string(ours.Movements.size()) + " movements, the plain SELECTs " +
              std::to_string(plain.first) + " and " + std::to_string(plain.second));
}

/// One bottle drunk: the wine before and after, and the rows it adds to the history.
struct TDrink {
    TWineCls Before, After;
    TTasting Tasting;
    TMovement Movement;
};

/// Makes the wine `id` current in `dm` and readies a drink of one of its bottles, with a tasting
/// as a user writes one on the day.
TDrink MakeDrink(TWineDataModule& dm, const std::string& id, int n) {
    Check(dm.WinesCDS.Locate("ID", id, 0), "no wine " + id + " to drink");
    TDrink d;
    dm.LoadWine(d.Before);
    const int bottles = std::atoi(d.Before.Bottles.c_str());
    Check(bottles > 0, "the wine " + id + " has no bottle left to drink");
    d.After = d.Before;
    d.After.Bottles = std::to_string(bottles - 1);
    TTasting& t = d.Tasting;
    t.WineID = id;
    t.Tasted = Date();
    t.Rating = std::to_string(5 + n % 6);
    t.Appearance = "Deep ruby, a little bricking at the rim.";
    t.Nose = "Blackcurrant, cedar and a hint of tobacco; opening up in the glass.";
    t.Palate = "Firm but ripe tannins, fresh acidity, a long savoury finish.";
    t.Food = "Roast lamb";
    t.Conclusion = "Drinking well now; the rest can wait two years.";
    t.Quality = "Very good";
    t.Notes = "Opened an hour before dinner. Better on the second glass; bottle " + std::to_string(n) + ".";
    t.Occasion = "Sunday lunch";
    t.Taster = "Anna";
    ShowTastingInWine(t, d.After);
    // The floor's own rows: keys and order given as the program gives them, before the clock runs.
    d.Movement.Key = TStringUtils::NewGUID();
    d.Movement.WineID = id;
    d.Movement.Date = t.Tasted;
    d.Movement.Count = -1;
    d.Movement.Kind = kDrunk;
    d.Movement.Entered = NextEntered();
    d.Tasting.Key = TStringUtils::NewGUID();
    d.Tasting.Entered = NextEntered();
    return d;
}

/// The floor's side of `drink`, made ready on `floor`: the wine's UPDATE, its cellar row, the
/// movement and the tasting, one commit.
void PrepareDrinkFloor(TWriteFloor& floor, const TDrink& drink) {
    floor.PrepareUpdate(drink.Before, drink.After);
    floor.PrepareCellar(drink.After, false);
    TTasting tasting = drink.Tasting;
    tasting.MovementKey = drink.Movement.Key;
    floor.PrepareMovement(drink.Movement);
    floor.PrepareTasting(tasting);
}

} // namespace

THistoryBench::THistoryBench(const std::string& folder, int wines, TResultTable& results)
    : m_wines(wines), m_results(results) {
    namespace fs = std::filesystem;
    const std::string stem = "History" + std::to_string(wines);
    m_path = (fs::path(folder) / (stem + ".fdb")).string();
    m_floorPath = (fs::path(folder) / (stem + "-floor.fdb")).string();
    m_barePath = (fs::path(folder) / (stem + "-bare.fdb")).string();
}

THistoryBench::~THistoryBench() {
    std::error_code ignored;
    for (const std::string& path : {m_path, m_floorPath, m_barePath})
        std::filesystem::remove(path, ignored);
}

void THistoryBench::Run() {
    Generate();
    MeasureFileGrowth();
    MeasureLoadAndFirstUse();
    MeasureHistory();
    MeasureDrinks();
}

void THistoryBench::Generate() {
    Progress(m_wines, "generating a journal with " + std::to_string(kRowsPerWine) +
                          " tastings and movements a wine, and the same without the history's rows" +
                          (m_wines >= 500000 ? " (this takes minutes)" : ""));
    TFillPlan plan;
    plan.Wines = static_cast<uint64_t>(m_wines);
    plan.Tastings = plan.Movements = plan.Wines * kRowsPerWine;
    plan.Seed = kSeed;
    CreateWineDatabase(m_path, plan);
    plan.HistoryRows = false;
    CreateWineDatabase(m_barePath, plan);
    // The floors' copy is taken before the program first opens the journal.
    std::filesystem::copy_file(m_path, m_floorPath, std::filesystem::copy_options::overwrite_existing);
    plain::EnsureIdIndex(m_floorPath);
    m_readIds = Spread(Ids(m_path, "SELECT ID FROM WINES"), kSampleWines);
    m_drinkIds = Spread(Ids(m_path, "SELECT ID FROM CELLAR WHERE BOTTLES > 0"), kSampleWines);
    Check(m_readIds.size() >= kSampleWines / 2 && m_drinkIds.size() >= kSampleWines / 2,
          "the journal has too few wines with bottles to drink");
}

void THistoryBench::MeasureFileGrowth() {
    namespace fs = std::filesystem;
    const double grown =
        static_cast<double>(fs::file_size(m_path)) - static_cast<double>(fs::file_size(m_barePath));
    double values = 0;
    for (TWineTable table : {TWineTable::twTastings, TWineTable::twCellarLog})
        values += FetchEveryRow(m_path, "SELECT * FROM " + Quoted(OwnedTable(table).Name)).ValueBytes;
    fs::remove(m_barePath);
    TResult r;
    r.Wines = m_wines;
    r.Measure = "Journal file growth by the history (floor: its rows' value bytes)";
    r.Measured = grown;
    r.Floor = values;
    r.Ratio = grown / values;
    r.Target = 1.5;
    r.Unit = TResult::TUnit::Bytes;
    r.Runs = 1;
    m_results.Add(r);
}

void THistoryBench::MeasureLoadAndFirstUse() {
    Progress(m_wines, "the load of a journal with history, and the first history read and drink after it");
    const TRuns runs = TRuns::For(m_wines);
    const std::string joined = SelectJournalSql(true);
    TPairedTimes loads, histories, drinks;
    for (int run = 0; run <= runs.Load; ++run) {
        double load = 0, fetch = 0, history = 0, plainHistory = 0, drink = 0, plainDrink = 0;
        TWineHistory read;
        std::pair<uint64_t, uint64_t> plainRead;
        const std::string readId = m_readIds[m_nextRead++ % m_readIds.size()];
        const std::string drinkId = m_drinkIds[m_nextDrink++ % m_drinkIds.size()];
        TDrink made;
        // What the user pays: the load, then the first wine's history, then the first bottle drunk.
        auto mine = [&] {
            auto dm = std::make_unique<TWineDataModule>();
            load = Timed([&] { Check(dm->Connect(m_path), "the data module cannot load " + m_path); });
            Check(dm->WinesCDS.RecordCount() == m_wines,
                  "the journal with history loaded " + std::to_string(dm->WinesCDS.RecordCount()) + " wines");
            history = Timed([&] { read = dm->History(readId); });
            made = MakeDrink(*dm, drinkId, run);
            drink = Timed([&] { dm->DrinkBottle(made.After, made.Tasting); });
            Check(dm->LastError.empty(), "Drink a Bottle failed: " + dm->LastError);
        };
        // The floor does the same in one attachment to its copy: every row fetched, the wine's two
        // SELECTs prepared and run, then the drink's statements prepared, run and committed.
        std::unique_ptr<plain::TAttachment> att;
        auto theirs = [&] {
            TStopwatch clock;
            att = std::make_unique<plain::TAttachment>(m_floorPath);
            const double attach = clock.Seconds();
            const TFetchFloor floor = FetchEveryRow(*att, joined);
            fetch = attach + floor.Seconds;
            Check(floor.Rows == m_wines, "the bare fetch read " + std::to_string(floor.Rows) + " rows");
            plainHistory = Timed([&] {
                THistoryFloor reader(*att);
                plainRead = reader.Read(readId);
            });
        };
        double ignored = 0;
        TimePair(run, mine, theirs, ignored, ignored);
        CheckSameHistory(read, plainRead, readId);
        {
            TWriteFloor floor(*att);
            uint64_t touched = 0;
            plainDrink = Timed([&] {
                PrepareDrinkFloor(floor, made);
                touched = floor.Run();
            });
            Check(touched == 1, "the plain drink's update touched " + std::to_string(touched) + " rows");
        }
        if (run > 0) {
            loads.Add(load, fetch);
            histories.Add(history, plainHistory);
            drinks.Add(drink, plainDrink);
        }
    }
    m_results.AddTimes(m_wines, "Load, a journal with history", loads, 1.2);
    m_results.AddTimes(m_wines, "History of one wine, the first after a load", histories, 1.5);
    m_coldHistory = histories.MeasuredMedian();
    m_results.AddTimes(m_wines, "Drink a Bottle's save, the first after a load", drinks, 1.3);
}

void THistoryBench::MeasureHistory() {
    Progress(m_wines, "one wine's history");
    const TRuns runs = TRuns::For(m_wines);
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    plain::TAttachment att(m_path);
    THistoryFloor floor(att);
    TPairedTimes times;
    size_t rows = 0;
    for (int run = 0; run <= runs.Browse; ++run) {
        const std::string id = m_readIds[m_nextRead++ % m_readIds.size()];
        TWineHistory read;
        std::pair<uint64_t, uint64_t> plainRead;
        double ours = 0, theirs = 0;
        TimePair(
            run, [&] { read = dm->History(id); }, [&] { plainRead = floor.Read(id); }, ours, theirs);
        CheckSameHistory(read, plainRead, id);
        rows += read.Tastings.size() + read.Movements.size();
        if (run > 0)
            times.Add(ours, theirs);
    }
    Check(rows > 0, "the wines read have no history");
    m_results.AddTimes(m_wines, "History of one wine", times, 1.5);
    TResult limit;
    limit.Wines = m_wines;
    limit.Measure = "History of one wine, the slower of the two";
    limit.Measured = std::max(m_coldHistory, times.MeasuredMedian());
    limit.Target = kHistoryLimitSeconds;
    limit.Judge = TResult::TJudge::Limit;
    limit.Runs = times.Count();
    m_results.Add(limit);
}

void THistoryBench::MeasureDrinks() {
    Progress(m_wines, "Drink a Bottle's save");
    const TRuns runs = TRuns::For(m_wines);
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    TWriteFloor floor(m_floorPath);
    TPairedTimes times;
    std::string last;
    for (int run = 0; run <= runs.Change; ++run) {
        last = m_drinkIds[m_nextDrink++ % m_drinkIds.size()];
        const TDrink made = MakeDrink(*dm, last, run);
        PrepareDrinkFloor(floor, made);
        uint64_t touched = 0;
        double ours = 0, theirs = 0;
        TimePair(
            run, [&] { dm->DrinkBottle(made.After, made.Tasting); }, [&] { touched = floor.Run(); }, ours,
            theirs);
        Check(dm->LastError.empty(), "Drink a Bottle failed: " + dm->LastError);
        Check(touched == 1, "the plain drink's update touched " + std::to_string(touched) + " rows");
        // Run 0 prepares the statements on both sides.
        if (run > 0)
            times.Add(ours, theirs);
    }
    // Both sides wrote the same rows.
    plain::TAttachment att(m_floorPath);
    THistoryFloor plainRead(att);
    CheckSameHistory(dm->History(last), plainRead.Read(last), last);
    m_results.AddTimes(m_wines, "Drink a Bottle's save", times, 1.3);
}
