#pragma once

#include <memory>
#include <string>

class TResultTable;
class TWineDataModule;

/// How many timed runs each kind of measure gets (after one untimed warm-up); fewer for larger
/// journals, so that the whole benchmark stays within minutes.
struct TRuns {
    int Load = 0;
    int Browse = 0; ///< quick search and filter
    int Change = 0; ///< add, update, delete
    int StartUp = 0;
    static TRuns For(int wines);
};

/// The data module's operations on one database of generated wines, each against its floor:
/// loading, the memory the loaded cache takes, quick search, filter by type, and saving one wine.
class TWineBench {
public:
    TWineBench(const std::string& databasePath, int wines, TResultTable& results);
    void Run();

    /// Seconds one Connect of a fresh data module takes; raises when it fails or loads another
    /// number of rows than `wines`.
    static double TimeConnect(const std::string& databasePath, int wines);

private:
    void MeasureLoad();
    std::unique_ptr<TWineDataModule> MeasureMemory();
    void MeasureQuickSearch(TWineDataModule& dm);
    void MeasureFilter(TWineDataModule& dm);
    void MeasureChanges(TWineDataModule& dm);

    std::string m_path;
    int m_wines;
    TRuns m_runs;
    TResultTable& m_results;
    double m_valueBytesPerRow = 0;
};
