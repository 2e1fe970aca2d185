#include "bench/WineBench.h"

#include "bench/Floors.h"
#include "bench/HeapUsage.h"
#include "bench/PairedTimes.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WriteFloor.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "store/UtilsCls.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "tools/WineGenerator.h"

#include <iostream>
#include <memory>

namespace {
// Occurs in no generated wine, so every search runs through every row.
const char* const kNoMatch = "Qzx~Wj";
const char* const kSearched[] = {"Wine", "Vineyard", "Notes", "Region", "Supplier"};

struct TTypeFilter {
    TWineType Type;
    const char* Colour; ///< empty: every wine
};
const TTypeFilter kTypeFilters[] = {
    {wtWhite, "White"}, {wtRed, "Red"}, {wtRose, "Rose"}, {wtSparkling, "Sparkling"}, {wtNone, ""},
};

// Keeps the optimizer from dropping a floor whose result nobody reads.
volatile size_t g_sink = 0;

void Progress(int wines, const std::string& what) {
    std::cerr << "  " << wines << " wines: " << what << std::endl;
}

/// A made-up wine with every one of its fields filled, so that the statements saving it keep one
/// text from run to run and stay prepared.
TWineCls BenchWine(TWineGenerator& generator) {
    const std::vector<TWineValue>& values = generator.Next();
    auto text = [&](const char* column, const char* fallback) {
        const TWineValue& v = values[WinesColumnIndex(column)];
        return v.IsNull || Trim(v.Text).empty() ? std::string(fallback) : v.Text;
    };
    auto date = [&](const char* column) {
        const TWineValue& v = values[WinesColumnIndex(column)];
        return static_cast<TDateTime>(v.IsNull ? 44000 : v.Days);
    };
    TWineCls wine;
    wine.ID = TStringUtils::NewGUID();
    wine.Wine = text("WINE", "House red");
    wine.Vineyard = text("VINEYARD", "Unknown");
    wine.Region = text("REGION", "Unknown");
    wine.Colour = text("COLOUR", "Red");
    wine.Purchased = date("PURCHASED");
    wine.Price = text("PRICE", "12.50");
    wine.Vintage = text("VINTAGE", "2015");
    wine.Supplier = text("SUPPLIER", "Online");
    wine.Rating = text("RATING", "3");
    wine.Grape = text("GRAPE", "Merlot");
    wine.Notes = text("NOTES", "Plain and honest.");
    wine.TasteDate = date("TASTEDATE");
    wine.Image = text("IMAGE", "label.jpg");
    return wine;
}

/// The edit a user typically makes: the name, the price, the notes and the tasting date.
TWineCls Edited(const TWineCls& wine) {
    TWineCls edited = wine;
    edited.Wine += " (again)";
    edited.Price = wine.Price == "21.50" ? "22.50" : "21.50";
    edited.Notes += " Tasted again a year on: still fresh, a little softer.";
    edited.TasteDate += 365;
    return edited;
}

template <class F> double Timed(F&& operation) {
    TStopwatch clock;
    operation();
    return clock.Seconds();
}

/// `first` and `second` timed in turn, the one that goes first alternating between runs.
template <class A, class B>
void TimePair(int run, A first, B second, double& firstSeconds, double& secondSeconds) {
    if (run % 2) {
        firstSeconds = Timed(first);
        secondSeconds = Timed(second);
    } else {
        secondSeconds = Timed(second);
        firstSeconds = Timed(first);
    }
}

void Check(bool ok, const std::string& failure) {
    if (!ok)
        throw Exception(failure);
}
} // namespace

TRuns TRuns::For(int wines) {
    if (wines >= 100000)
        return TRuns{15, 15, 21, 9};
    if (wines >= 10000)
        return TRuns{15, 31, 31, 9};
    return TRuns{21, 51, 51, 11};
}

TWineBench::TWineBench(const std::string& databasePath, int wines, TResultTable& results)
    : m_path(databasePath), m_wines(wines), m_runs(TRuns::For(wines)), m_results(results) {}

double TWineBench::TimeConnect(const std::string& databasePath, int wines) {
    TWineDataModule dm;
    TStopwatch clock;
    const bool connected = dm.Connect(databasePath);
    const double seconds = clock.Seconds();
    Check(connected, "the data module cannot load " + databasePath);
    Check(dm.WinesCDS.RecordCount() == wines, "the data module loaded " +
                                                  std::to_string(dm.WinesCDS.RecordCount()) + " wines of " +
                                                  std::to_string(wines));
    return seconds;
}

void TWineBench::Run() {
    MeasureLoad();
    // The module loaded last for the memory goes on to the operations on a loaded journal.
    std::unique_ptr<TWineDataModule> dm = MeasureMemory();
    MeasureQuickSearch(*dm);
    MeasureFilter(*dm);
    MeasureChanges(*dm);
}

void TWineBench::MeasureLoad() {
    Progress(m_wines, "load");
    TPairedTimes times;
    // Run 0 warms up: the engine's first attachment, the file in the system's cache.
    for (int run = 0; run <= m_runs.Load; ++run) {
        double load = 0, withCleanUp = 0;
        TFetchFloor floor;
        TimePair(
            run, [&] { load = TimeConnect(m_path, m_wines); }, [&] { floor = FetchEveryRow(m_path); }, load,
            withCleanUp);
        Check(floor.Rows == m_wines, "the bare fetch read " + std::to_string(floor.Rows) + " rows");
        m_valueBytesPerRow = floor.ValueBytes / floor.Rows;
        // The fetch's own clock stops before its detach, as the load's stops before the module ends.
        if (run > 0)
            times.Add(load, floor.Seconds);
    }
    m_results.Add({m_wines, "Load (Connect)", times.MeasuredMedian(), times.FloorMedian(),
                   times.RatioMedian(), 1.3, TResult::TUnit::Seconds, times.Count()});
}

std::unique_ptr<TWineDataModule> TWineBench::MeasureMemory() {
    Progress(m_wines, "memory");
    // The heap in use, not the resident pages: the engine runs in this process, and its page
    // buffers become resident during the fetch too. A second attachment keeps the database open in
    // the engine throughout, so that what it sets up for an open database is there before the load
    // as after it.
    FbClient& client = FbClient::Load(TIBDatabase::ClientLibraryName());
    std::unique_ptr<FbAttachment> holder = FbAttachment::Attach(client, m_path, "SYSDBA", "");
    std::unique_ptr<TWineDataModule> dm;
    std::vector<double> perRow;
    const int runs = 3;
    for (int run = 0; run < runs; ++run) {
        dm.reset();
        dm = std::make_unique<TWineDataModule>();
        const size_t before = HeapBytesInUse();
        Check(dm->Connect(m_path), "the data module cannot load " + m_path);
        const size_t after = HeapBytesInUse();
        perRow.push_back((static_cast<double>(after) - static_cast<double>(before)) / m_wines);
    }
    const double measured = Median(perRow);
    m_results.Add({m_wines, "Memory per row", measured, m_valueBytesPerRow, measured / m_valueBytesPerRow,
                   1.5, TResult::TUnit::BytesPerRow, runs});
    return dm;
}

void TWineBench::MeasureQuickSearch(TWineDataModule& dm) {
    Progress(m_wines, "quick search");
    // The texts as the cache gives them (fixed-width ones padded), gathered before the clock runs.
    TClientDataSet& cds = dm.WinesCDS;
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(m_wines) * std::size(kSearched));
    for (cds.First(); !cds.Eof(); cds.Next())
        for (const char* name : kSearched)
            texts.push_back(cds.FieldByName(name)->AsString());
    cds.First();
    Check(!AnyTextContains(texts, kNoMatch), std::string("a generated wine contains ") + kNoMatch);

    TPairedTimes times;
    for (int run = 0; run <= m_runs.Browse; ++run) {
        double search = 0, loop = 0;
        TimePair(
            run, [&] { dm.QuickSearch(kNoMatch); },
            [&] { g_sink = g_sink + AnyTextContains(texts, kNoMatch); }, search, loop);
        Check(cds.RecNo() == 1, "a search that matched nothing moved the current wine");
        if (run > 0)
            times.Add(search, loop);
    }
    m_results.Add({m_wines, "Quick search, no match", times.MeasuredMedian(), times.FloorMedian(),
                   times.RatioMedian(), 2.0, TResult::TUnit::Seconds, times.Count()});
}

void TWineBench::MeasureFilter(TWineDataModule& dm) {
    Progress(m_wines, "filter by type");
    TClientDataSet& cds = dm.WinesCDS;
    std::vector<std::string> colours;
    colours.reserve(static_cast<size_t>(m_wines));
    for (cds.First(); !cds.Eof(); cds.Next())
        colours.push_back(Trim(dm.WinesCDSCOLOUR->AsString()));
    cds.First();

    TPairedTimes times;
    std::vector<int32_t> rows;
    for (int run = 0; run <= m_runs.Browse; ++run) {
        // Every run starts as the journal does after loading: unfiltered.
        cds.SetFiltered(false);
        if (run == 0) {
            for (const TTypeFilter& filter : kTypeFilters) {
                dm.FilterByType(filter.Type);
                RowsOfColour(colours, filter.Colour, rows);
                Check(cds.RecordCount() == static_cast<int>(rows.size()),
                      std::string("the filter on '") + filter.Colour + "' shows " +
                          std::to_string(cds.RecordCount()) + " wines, the plain loop finds " +
                          std::to_string(rows.size()));
            }
            continue;
        }
        double filter = 0, loop = 0;
        TimePair(
            run,
            [&] {
                for (const TTypeFilter& f : kTypeFilters)
                    dm.FilterByType(f.Type);
            },
            [&] {
                for (const TTypeFilter& f : kTypeFilters) {
                    RowsOfColour(colours, f.Colour, rows);
                    g_sink = g_sink + rows.size();
                }
            },
            filter, loop);
        times.Add(filter, loop);
    }
    m_results.Add({m_wines, "Filter by type, 4 types and none", times.MeasuredMedian(), times.FloorMedian(),
                   times.RatioMedian(), 2.0, TResult::TUnit::Seconds, times.Count()});
}

void TWineBench::MeasureChanges(TWineDataModule& dm) {
    Progress(m_wines, "add, update, delete");
    // The floor writes in the data module's own attachment and transaction, so both work on the
    // same table, cache of pages and snapshot.
    TWriteFloor floor(dm.WinesIBDatabase.Attachment(), dm.WinesIBTransaction.Handle());
    TWineGenerator generator(20240601);
    TPairedTimes adds, updates, deletes;
    for (int run = 0; run <= m_runs.Change; ++run) {
        // Each side runs its whole cycle, the module's first: what a save costs depends on what the
        // save before it left to clean up, so each side's insert follows the other side's delete.
        const TWineCls mine = BenchWine(generator);
        const TWineCls mineEdited = Edited(mine);
        const double add = Timed([&] { dm.AddWine(mine); });
        Check(dm.LastError.empty(), "adding a wine failed: " + dm.LastError);
        Check(Trim(dm.WinesCDSID->AsString()) == mine.ID, "the added wine is not the current one");
        const double update = Timed([&] { dm.UpdateWine(mineEdited); });
        Check(dm.LastError.empty(), "updating a wine failed: " + dm.LastError);
        const double remove = Timed([&] { dm.DeleteWine(); });
        Check(dm.WinesCDS.RecordCount() == m_wines, "the cache holds " +
                                                        std::to_string(dm.WinesCDS.RecordCount()) +
                                                        " wines after adding and deleting one");

        const TWineCls theirs = BenchWine(generator);
        const TWineCls theirsEdited = Edited(theirs);
        uint64_t touched = 0;
        floor.PrepareInsert(theirs);
        const double insert = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain insert touched " + std::to_string(touched) + " rows");
        floor.PrepareUpdate(theirs, theirsEdited);
        const double plainUpdate = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain update touched " + std::to_string(touched) + " rows");
        floor.PrepareDelete(theirsEdited);
        const double plainDelete = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain delete touched " + std::to_string(touched) + " rows");

        // Run 0 prepares the statements on both sides.
        if (run > 0) {
            adds.Add(add, insert);
            updates.Add(update, plainUpdate);
            deletes.Add(remove, plainDelete);
        }
    }
    auto result = [&](const char* measure, const TPairedTimes& times) {
        m_results.Add({m_wines, measure, times.MeasuredMedian(), times.FloorMedian(), times.RatioMedian(),
                       1.3, TResult::TUnit::Seconds, times.Count()});
    };
    result("Add one wine", adds);
    result("Update one wine", updates);
    result("Delete one wine", deletes);
}
