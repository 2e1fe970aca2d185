#include "bench/WineBench.h"

#include "bench/ChildProcess.h"
#include "bench/Floors.h"
#include "bench/ListBench.h"
#include "bench/Measure.h"
#include "bench/PairedTimes.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/ScratchFolder.h"
#include "bench/Stopwatch.h"
#include "bench/WriteFloor.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "store/UtilsCls.h"
#include "store/WineCls.h"
#include "store/WineDM.h"
#include "store/WineHistory.h"
#include "store/WineHistoryWriter.h"
#include "store/WinesSchema.h"
#include "tools/WineGenerator.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

/// A made-up wine with every one of its fields filled, so that the statements saving it keep one
/// text from run to run and stay prepared.
TWineCls BenchWine(TWineGenerator& generator) {
    const std::vector<TWineValue>& values = generator.Next();
    // A null and a blank text both give the fallback; any other text is taken as it is, untrimmed.
    auto text = [&](const char* column, const char* fallback) {
        const TWineValue& v = values[WinesColumnIndex(column)];
        return v.IsNull || Trim(v.Text).empty() ? std::string(fallback) : v.Text;
    };
    auto date = [&](const char* column) {
        const TWineValue& v = values[WinesColumnIndex(column)];
        // A null date gets a fixed day, so that this field is filled as well.
        return static_cast<TDateTime>(v.IsNull ? 44000 : v.Days);
    };
    TWineCls wine;
    // A new ID for each wine, so the update and delete that follow concern this wine alone.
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
    // The copy keeps the ID, so saving it changes the same row.
    TWineCls edited = wine;
    edited.Wine += " (again)";
    // Picks a price other than the present one, so the column really changes: 21.50 becomes 22.50,
    // everything else becomes 21.50.
    edited.Price = wine.Price == "21.50" ? "22.50" : "21.50";
    edited.Notes += " Tasted again a year on: still fresh, a little softer.";
    edited.TasteDate += 365;
    return edited;
}

namespace {
// Occurs in no generated wine, so every search runs through every row.
const char* const kNoMatch = "Qzx~Wj";

// Ties the type given to the module's filter to the code the plain loop looks for, so that both
// sides pick the same wines.
struct TTypeFilter {
    TWineType Type;
    TColourCode Code;
};
// The last pair expects wtNone to show the wines coded ccOther, not the whole journal.
const TTypeFilter kTypeFilters[] = {
    {wtWhite, ccWhite}, {wtRed, ccRed}, {wtRose, ccRose}, {wtSparkling, ccSparkling}, {wtNone, ccOther},
};

// Keeps the optimizer from dropping a floor whose result nobody reads.
volatile size_t g_sink = 0;

// Goes to stderr, apart from the figures ResidentChild prints to standard output. endl flushes, so
// the line is seen before a long measure begins.
void Progress(int wines, const std::string& what) {
    std::cerr << "  " << wines << " wines: " << what << std::endl;
}

// Saves holds one pair per run: the mean of that run's add, update and delete on each side.
struct TChangeTimes {
    TPairedTimes Adds, Updates, Deletes, Saves;
};

/// The wine with bottles in the cellar, and the bottle fewer an edit leaves.
TWineCls WithCellar(TWineCls wine, const char* bottles) {
    // Works on its own copy of the wine. All values but the bottles are fixed, so going from 6 to
    // 5 bottles changes a single cellar field.
    wine.Bottles = bottles;
    wine.SizeMl = "750";
    wine.Location = "Rack B";
    wine.Bin = "3-14";
    wine.DrinkFrom = "2024";
    wine.DrinkTo = "2030";
    wine.BottleValue = "25.00";
    return wine;
}

/// `movement` of the wine `wineId` with the key and place in the order written that the module gives.
TMovement Movement(TMovement movement, const std::string& wineId) {
    movement.Key = TStringUtils::NewGUID();
    movement.WineID = wineId;
    movement.Entered = NextEntered();
    return movement;
}

/// Adds, updates and deletes one wine `runs` times through `dm`, and the same statements through
/// the plain client on `floorPath`; with `cellar`, each wine has its cellar row, which the edit
/// changes.
TChangeTimes TimeChanges(TWineDataModule& dm, const std::string& floorPath, int wines, int runs,
                         bool cellar = false) {
    TWriteFloor floor(floorPath);
    TWineGenerator generator(20240601);
    TChangeTimes times;
    for (int run = 0; run <= runs; ++run) {
        // Each side runs its whole cycle, the module's first: what a save costs depends on what the
        // save before it left to clean up, so each side's insert follows the other side's delete.
        TWineCls mine = BenchWine(generator);
        TWineCls mineEdited = Edited(mine);
        if (cellar) {
            mine = WithCellar(mine, "6");
            mineEdited = WithCellar(mineEdited, "5");
        }
        const double add = Timed([&] { dm.AddWine(mine); });
        Check(dm.LastError.empty(), "adding a wine failed: " + dm.LastError);
        Check(Trim(dm.WinesCDSID->AsString()) == mine.ID, "the added wine is not the current one");
        const double update = Timed([&] { dm.UpdateWine(mineEdited); });
        Check(dm.LastError.empty(), "updating a wine failed: " + dm.LastError);
        const double remove = Timed([&] { dm.DeleteWine(); });
        Check(dm.WinesCDS.RecordCount() == wines, "the cache holds " +
                                                      std::to_string(dm.WinesCDS.RecordCount()) +
                                                      " wines after adding and deleting one");

        TWineCls theirs = BenchWine(generator);
        TWineCls theirsEdited = Edited(theirs);
        if (cellar) {
            theirs = WithCellar(theirs, "6");
            theirsEdited = WithCellar(theirsEdited, "5");
        }
        // The floor leaves the journal as the module does: a wine's bottles open its history, a
        // new count adds the difference, and a wine deleted takes its history along.
        uint64_t touched = 0;
        floor.PrepareInsert(theirs);
        if (cellar) {
            floor.PrepareCellar(theirs, false);
            const TMovement opening = OpeningMovement(theirs, 6, Date());
            Check(opening.Count == 6, "a new wine's six bottles open no history");
            floor.PrepareMovement(Movement(opening, theirs.ID));
        }
        const double insert = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain insert touched " + std::to_string(touched) + " rows");
        floor.PrepareUpdate(theirs, theirsEdited);
        if (cellar) {
            floor.PrepareCellar(theirsEdited, false);
            TMovement counted;
            counted.Date = Date();
            counted.Count = -1;
            counted.Kind = kCounted;
            floor.PrepareMovement(Movement(counted, theirs.ID));
        }
        const double plainUpdate = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain update touched " + std::to_string(touched) + " rows");
        floor.PrepareDelete(theirsEdited);
        if (cellar)
            floor.PrepareCellar(theirsEdited, true);
        floor.PrepareHistoryDelete(theirs.ID);
        const double plainDelete = Timed([&] { touched = floor.Run(); });
        Check(touched == 1, "the plain delete touched " + std::to_string(touched) + " rows");

        // Run 0 prepares the statements on both sides.
        if (run > 0) {
            times.Adds.Add(add, insert);
            times.Updates.Add(update, plainUpdate);
            times.Deletes.Add(remove, plainDelete);
            times.Saves.Add((add + update + remove) / 3, (insert + plainUpdate + plainDelete) / 3);
        }
    }
    return times;
}

} // namespace

// The thresholds are tested from the largest down and the first match wins: 100000 wines take the
// second set, 99999 the third. Larger journals get fewer runs, as each run costs more. The numbers
// fill the fields in the order TRuns declares them, so reordering those fields changes their
// meaning here.
TRuns TRuns::For(int wines) {
    if (wines >= 1000000)
        return TRuns{5, 9, 11, 3, 3};
    if (wines >= 100000)
        return TRuns{11, 15, 21, 7, 3};
    if (wines >= 10000)
        return TRuns{15, 31, 31, 9, 3};
    return TRuns{21, 51, 51, 11, 3};
}

// Without a folder the module gets the journal itself, and only the indexed copy is made, beside
// it. With a folder both files are copies there, and the source is only read. The folder must not
// be the source's own, because copy_file refuses to copy a file onto itself.
TJournals TJournals::Prepare(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    TJournals journals;
    const fs::path source(path);
    const fs::path home = folder.empty() ? source.parent_path() : fs::path(folder);
    journals.Path = path;
    if (!folder.empty()) {
        journals.Path = (home / source.filename()).string();
        fs::copy_file(source, journals.Path, fs::copy_options::overwrite_existing);
    }
    // wines.fdb becomes wines-indexed.fdb.
    journals.IndexedCopy = (home / (source.stem().string() + "-indexed.fdb")).string();
    // This copies the bare file, so nothing may be writing to the source meanwhile. A copy left
    // from an earlier run is replaced.
    fs::copy_file(source, journals.IndexedCopy, fs::copy_options::overwrite_existing);
    // The index goes into the copy alone; the file the module opens is left as it is.
    plain::EnsureIdIndex(journals.IndexedCopy);
    return journals;
}

TWineBench::TWineBench(const TJournals& journals, int wines, TResultTable& results)
    : m_journals(journals), m_wines(wines), m_runs(TRuns::For(wines)), m_results(results) {}

// m_browse is destroyed here, where TBrowseRows is a complete type, as unique_ptr needs in order
// to delete it.
TWineBench::~TWineBench() = default;

// For measures that need a loaded journal but do not time the loading. Throws unless the database
// opens and holds exactly the expected number of wines; the caller owns the module.
std::unique_ptr<TWineDataModule> TWineBench::Load(const std::string& databasePath, int wines) {
    auto dm = std::make_unique<TWineDataModule>();
    Check(dm->Connect(databasePath), "the data module cannot load " + databasePath);
    Check(dm->WinesCDS.RecordCount() == wines, "the data module loaded " +
                                                   std::to_string(dm->WinesCDS.RecordCount()) + " wines of " +
                                                   std::to_string(wines));
    return dm;
}

// Times Connect alone: the module is made before the clock starts, and the checks and its
// destruction come after the clock is read.
double TWineBench::TimeConnect(const std::string& databasePath, int wines) {
    auto dm = std::make_unique<TWineDataModule>();
    TStopwatch clock;
    const bool connected = dm->Connect(databasePath);
    const double seconds = clock.Seconds();
    Check(connected, "the data module cannot load " + databasePath);
    Check(dm->WinesCDS.RecordCount() == wines, "the data module loaded " +
                                                   std::to_string(dm->WinesCDS.RecordCount()) + " wines of " +
                                                   std::to_string(wines));
    return seconds;
}

// Prints the resident bytes before and after a load, in the order MeasureMemory reads them. The
// module is held in dm so that it is still alive at the second reading.
int TWineBench::ResidentChild(const std::string& databasePath, int wines) {
    const size_t before = ResidentBytes();
    std::unique_ptr<TWineDataModule> dm = Load(databasePath, wines);
    std::cout << before << ' ' << ResidentBytes() << std::endl;
    return 0;
}

void TWineBench::Run() {
    m_browse = std::make_unique<TBrowseRows>(ReadBrowseRows(m_journals.Path));
    Check(m_browse->Colours.size() == static_cast<size_t>(m_wines),
          "the plain read found another number of wines");
    MeasureLoadAndColdFilter();
    MeasureMemory();
    // One module serves the search, filter, list and change measures. The changes come last,
    // because they write to the journal while m_browse keeps the rows as first read.
    std::unique_ptr<TWineDataModule> dm = Load(m_journals.Path, m_wines);
    MeasureQuickSearch(*dm);
    MeasureFilter(*dm);
    MeasureListViews(*dm, m_wines, m_runs.Browse, m_results);
    Progress(m_wines, "add, update, delete");
    const TChangeTimes changes = TimeChanges(*dm, m_journals.IndexedCopy, m_wines, m_runs.Change);
    m_results.AddTimes(m_wines, "Add one wine", changes.Adds, 1.3);
    m_results.AddTimes(m_wines, "Update one wine", changes.Updates, 1.3);
    m_results.AddTimes(m_wines, "Delete one wine", changes.Deletes, 1.3);
    // Closes the journal before MeasureCellar copies its file.
    dm.reset();
    MeasureCellar();
}

void TWineBench::MeasureCellar() {
    namespace fs = std::filesystem;
    Progress(m_wines, "the cellar: a load with a cellar row for every second wine, and saves with one");
    const fs::path source(m_journals.Path);
    const std::string path = (source.parent_path() / (source.stem().string() + "-cellar.fdb")).string();
    const std::string floorPath =
        (source.parent_path() / (source.stem().string() + "-cellar-indexed.fdb")).string();
    fs::copy_file(m_journals.Path, path, fs::copy_options::overwrite_existing);
    {
        plain::TAttachment att(path);
        plain::TTransaction tra(att);
        if (att.Select(tra, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CELLAR'", {},
                       [](const std::vector<plain::TValue>&) {}) == 0) {
            att.Execute(tra, CreateCellarTableSql());
            tra.Commit();
        }
    }
    {
        plain::TAttachment att(path);
        plain::TTransaction tra(att);
        std::vector<std::string> ids;
        uint64_t row = 0;
        att.Select(tra, "SELECT ID FROM WINES", {}, [&](const std::vector<plain::TValue>& values) {
            if (row++ % 2 == 0 && !values[0].IsNull)
                ids.emplace_back(values[0].Text);
        });
        plain::TCommand insert(att, tra, UpsertCellarSql());
        for (const std::string& id : ids)
            insert.Run(tra, {{false, id},
                             {false, "6"},
                             {false, "750"},
                             {false, "Rack B"},
                             {false, "3-14"},
                             {false, "2024"},
                             {false, "2030"},
                             {false, "25.00"}});
        tra.Commit();
    }
    fs::copy_file(path, floorPath, fs::copy_options::overwrite_existing);
    plain::EnsureIdIndex(floorPath);

    // The floor reads the same rows with the same join.
    const std::string joined = SelectJournalSql(true);
    TPairedTimes loads;
    for (int run = 0; run <= m_runs.Load; ++run) {
        double load = 0, fetch = 0;
        TFetchFloor floor;
        double ignored = 0;
        TimePair(
            run, [&] { load = TimeConnect(path, m_wines); }, [&] { floor = FetchEveryRow(path, joined); },
            ignored, ignored);
        fetch = floor.Seconds;
        Check(floor.Rows == m_wines, "the bare fetch read " + std::to_string(floor.Rows) + " rows");
        if (run > 0)
            loads.Add(load, fetch);
    }
    m_results.AddTimes(m_wines, "Load, a cellar row for every second wine", loads, 1.3);

    std::unique_ptr<TWineDataModule> dm = Load(path, m_wines);
    Check(dm->CellarAvailable(),
          "the cellar journal has no cellar: " + (dm->CellarFailure() ? dm->CellarFailure()->Message() : ""));
    const TChangeTimes changes = TimeChanges(*dm, floorPath, m_wines, m_runs.Change, true);
    m_results.AddTimes(m_wines, "Add one wine with its cellar row", changes.Adds, 1.3);
    m_results.AddTimes(m_wines, "Update one wine and its cellar row", changes.Updates, 1.3);
    m_results.AddTimes(m_wines, "Delete one wine and its cellar row", changes.Deletes, 1.3);
    dm.reset();
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(floorPath, ignored);
}

// The list views alone, on a fresh load; m_browse is not needed for them.
void TWineBench::RunList() {
    std::unique_ptr<TWineDataModule> dm = Load(m_journals.Path, m_wines);
    MeasureListViews(*dm, m_wines, m_runs.Browse, m_results);
}

void TWineBench::MeasureLoadAndColdFilter() {
    Progress(m_wines, "load, and the first filter after it");
    TPairedTimes loads, colds;
    std::vector<int32_t> rows;
    // Room for every wine, so that the timed loop does not spend its time growing the vector.
    rows.reserve(m_browse->Colours.size());
    // Run 0 warms up: the engine's first attachment, the file in the system's cache.
    for (int run = 0; run <= m_runs.Load; ++run) {
        double load = 0, fetch = 0, cold = 0, loop = 0;
        TFetchFloor floor;
        // Each side's filter right after its own load, so both meet the processor's caches as a
        // load leaves them.
        auto ours = [&] {
            // Unlike TimeConnect, this clock also covers making the module. It is read before the
            // check, and the filter has a clock of its own.
            TStopwatch clock;
            std::unique_ptr<TWineDataModule> dm = std::make_unique<TWineDataModule>();
            const bool connected = dm->Connect(m_journals.Path);
            load = clock.Seconds();
            Check(connected && dm->WinesCDS.RecordCount() == m_wines,
                  "the data module cannot load " + m_journals.Path);
            cold = Timed([&] { dm->FilterByType(wtRed); });
            // Needed for the check only, and run after both of this side's times have been taken.
            RowsOfColour(m_browse->Colours, ccRed, rows);
            Check(dm->WinesCDS.RecordCount() == static_cast<int>(rows.size()),
                  "the first filter shows " + std::to_string(dm->WinesCDS.RecordCount()) +
                      " red wines, the plain loop finds " + std::to_string(rows.size()));
        };
        auto theirs = [&] {
            floor = FetchEveryRow(m_journals.Path);
            fetch = floor.Seconds;
            // Loops over the colours kept in m_browse; the fetch just before is there to leave the
            // caches as a read does.
            loop = Timed([&] { RowsOfColour(m_browse->Colours, ccRed, rows); });
            g_sink = g_sink + rows.size();
        };
        double ignored = 0;
        TimePair(run, ours, theirs, ignored, ignored);
        Check(floor.Rows == m_wines, "the bare fetch read " + std::to_string(floor.Rows) + " rows");
        // The average size of one row's values, which MeasureMemory takes as its floor.
        m_valueBytesPerRow = floor.ValueBytes / floor.Rows;
        if (run > 0) {
            loads.Add(load, fetch);
            colds.Add(cold, loop);
        }
    }
    m_results.AddTimes(m_wines, "Load (Connect)", loads, 1.2);
    m_results.AddTimes(m_wines, "First filter after a load (cold)", colds, 10);
}

void TWineBench::MeasureMemory() {
    Progress(m_wines, "resident memory, each load in a process of its own");
    std::vector<double> perRow;
    for (int run = 0; run < m_runs.Memory; ++run) {
        // A fresh process for each run, because memory freed by earlier loads can stay with this
        // process and hide part of the growth. The child is this same program, started with the
        // switch for ResidentChild.
        const TChildRun child =
            RunChild({ExecutablePath(), "--resident-child", m_journals.Path, std::to_string(m_wines)}, 3600,
                     static_cast<size_t>(-1));
        std::istringstream figures(child.Output);
        double before = 0, after = 0;
        // Reading the two numbers fails as well when the child printed something else.
        Check(child.Finished && (figures >> before >> after), "the memory measure's process failed");
        // 40,000,000 bytes before and 90,000,000 after, at 100000 wines, make 500 bytes per row.
        perRow.push_back((after - before) / m_wines);
    }
    TResult r;
    r.Wines = m_wines;
    r.Measure = "Resident memory of a load, per row";
    r.Measured = Median(perRow);
    r.Floor = m_valueBytesPerRow;
    // With 500 bytes measured and 400 bytes of values per row, the ratio is 1.25.
    r.Ratio = r.Measured / r.Floor;
    r.Target = 1.6;
    r.Unit = TResult::TUnit::BytesPerRow;
    r.Runs = m_runs.Memory;
    m_results.Add(r);
}

void TWineBench::MeasureQuickSearch(TWineDataModule& dm) {
    Progress(m_wines, "quick search");
    TClientDataSet& cds = dm.WinesCDS;
    Check(!TextsContain(m_browse->Texts, kNoMatch), std::string("a generated wine contains ") + kNoMatch);
    // Both sides must find what is there, or a fast figure would mean nothing: the start of a text
    // from the middle of the journal, in upper case.
    std::string present;
    // The texts are separated by '\0', so a text begins just after one. Its first five bytes are
    // taken unless they contain a '\0', which means that the text is too short; then the next one
    // is tried.
    for (size_t at = m_browse->Texts.size() / 2; present.size() < 5 && at < m_browse->Texts.size();) {
        at = m_browse->Texts.find('\0', at) + 1;
        present = m_browse->Texts.substr(at, 5);
        if (present.find('\0') != std::string::npos)
            present.clear();
    }
    // Raises the letters a to z only and leaves other bytes alone: "Merlo" becomes "MERLO", which
    // a search that minds the case would miss.
    for (char& c : present)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    Check(!present.empty() && TextsContain(m_browse->Texts, present),
          "the plain scan misses '" + present + "'");
    dm.QuickSearch(present);
    bool found = false;
    // The fields a match may lie in. One of them containing the text is enough, since the search
    // does not tell which it was.
    const TField* searched[] = {dm.WinesCDSWINE, dm.WinesCDSVINEYARD, dm.WinesCDSNOTES, dm.WinesCDSREGION,
                                dm.WinesCDSSUPPLIER};
    for (const TField* field : searched)
        found = found || TextsContain(field->AsString(), present);
    Check(found, "the quick search for '" + present + "' made a wine current that does not contain it");
    // Puts the current wine at record 1, where the check after each search without a match expects
    // it still to be.
    cds.First();
    TPairedTimes times;
    for (int run = 0; run <= m_runs.Browse; ++run) {
        double search = 0, loop = 0;
        TimePair(
            run, [&] { dm.QuickSearch(kNoMatch); },
            [&] { g_sink = g_sink + TextsContain(m_browse->Texts, kNoMatch); }, search, loop);
        Check(cds.RecNo() == 1, "a search that matched nothing moved the current wine");
        if (run > 0)
            times.Add(search, loop);
    }
    m_results.AddTimes(m_wines, "Quick search, no match", times, 1.5);
}

void TWineBench::MeasureFilter(TWineDataModule& dm) {
    Progress(m_wines, "filter by type");
    TClientDataSet& cds = dm.WinesCDS;
    TPairedTimes times;
    std::vector<int32_t> rows;
    rows.reserve(m_browse->Colours.size());
    for (int run = 0; run <= m_runs.Browse; ++run) {
        // Every run starts as the journal does after loading: unfiltered.
        cds.SetFiltered(false);
        if (run == 0) {
            // Run 0 compares the counts filter by filter and times nothing, so that the timed runs
            // can do without checks.
            for (const TTypeFilter& filter : kTypeFilters) {
                dm.FilterByType(filter.Type);
                RowsOfColour(m_browse->Colours, filter.Code, rows);
                Check(cds.RecordCount() == static_cast<int>(rows.size()),
                      "the filter " + std::to_string(filter.Type) + " shows " +
                          std::to_string(cds.RecordCount()) + " wines, the plain loop finds " +
                          std::to_string(rows.size()));
            }
            continue;
        }
        double filter = 0, loop = 0;
        TimePair(
            run,
            [&] {
                // One time covers all five filters in a row, so only the first of them starts from
                // the unfiltered journal.
                for (const TTypeFilter& f : kTypeFilters)
                    dm.FilterByType(f.Type);
            },
            [&] {
                for (const TTypeFilter& f : kTypeFilters) {
                    RowsOfColour(m_browse->Colours, f.Code, rows);
                    g_sink = g_sink + rows.size();
                }
            },
            filter, loop);
        times.Add(filter, loop);
    }
    m_results.AddTimes(m_wines, "Filter by type, 4 types and none", times, 2.0);
}

void TWineBench::MeasureDiskSaves(const TJournals& journals, const std::string& folder, int wines,
                                  TResultTable& results) {
    Progress(wines, "durable saves on " + folder + " (copying the journals there first)");
    TScratchFolder scratch(folder, "kj_bench");
    // Both sides work on copies inside the scratch folder, so the journals passed in are not
    // changed.
    const TJournals onDisk = TJournals::Prepare(journals.Path, scratch.Path());
    std::unique_ptr<TWineDataModule> dm = Load(onDisk.Path, wines);
    const TChangeTimes changes = TimeChanges(*dm, onDisk.IndexedCopy, wines, TRuns::For(wines).Change);
    // Closes the database before the scratch folder goes out of scope.
    dm.reset();
    // Reported without a target: the time depends on the disk behind the folder.
    results.AddTimes(wines, "Save one wine on disk (add, update, delete: mean)", changes.Saves, 0,
                     TResult::TJudge::Reported);
}
