#pragma once

#include <memory>
#include <string>

class TResultTable;
class TWineCls;
class TWineDataModule;
class TWineGenerator;
struct TBrowseRows;

/// A made-up wine with every one of its fields filled, so that the statements saving it keep one
/// text from run to run and stay prepared.
TWineCls BenchWine(TWineGenerator& generator);
/// The edit a user typically makes: the name, the price, the notes and the tasting date.
TWineCls Edited(const TWineCls& wine);

/// How many timed runs each kind of measure gets (after one untimed warm-up); fewer for larger
/// journals, so that the whole benchmark stays within minutes.
struct TRuns {
    int Load = 0;   ///< also the cold filters: each follows a load
    int Browse = 0; ///< quick search and filter
    int Change = 0; ///< add, update, delete
    int StartUp = 0;
    int Memory = 0; ///< each in a process of its own
    static TRuns For(int wines);
};

/// The journals one size is measured on: the one the program opens, and the floors' copy of it
/// taken before the program ever opened it, given an index on ID when it has none.
struct TJournals {
    std::string Path;
    std::string IndexedCopy;
    /// Copies `path` beside it (or into `folder`) and indexes the copy.
    static TJournals Prepare(const std::string& path, const std::string& folder = {});
};

/// The data module's operations on one database of generated wines, each against its floor:
/// loading and the first filter after it, the memory a load makes resident, quick search, filter
/// by type, and saving one wine.
class TWineBench {
public:
    TWineBench(const TJournals& journals, int wines, TResultTable& results);
    ~TWineBench();
    void Run();
    /// Only the list's views: sort, find as you type and the wine filter.
    void RunList();

    /// A fresh data module with `databasePath` loaded; raises when it fails or loads another number
    /// of rows than `wines`.
    static std::unique_ptr<TWineDataModule> Load(const std::string& databasePath, int wines);
    /// Seconds one Connect of a fresh data module takes (the module's end not counted).
    static double TimeConnect(const std::string& databasePath, int wines);
    /// The child's side of the memory measure: prints the resident bytes before the data module
    /// was made and after it loaded `databasePath`.
    static int ResidentChild(const std::string& databasePath, int wines);

    /// Durable saves on a real disk: the journals copied into `folder`, one row, not judged.
    static void MeasureDiskSaves(const TJournals& journals, const std::string& folder, int wines,
                                 TResultTable& results);

private:
    void MeasureLoadAndColdFilter();
    void MeasureMemory();
    void MeasureQuickSearch(TWineDataModule& dm);
    void MeasureFilter(TWineDataModule& dm);
    /// The load of a journal with a cellar row for every second wine, and saves with cellar rows.
    void MeasureCellar();

    TJournals m_journals;
    int m_wines;
    TRuns m_runs;
    TResultTable& m_results;
    std::unique_ptr<TBrowseRows> m_browse;
    double m_valueBytesPerRow = 0;
};
