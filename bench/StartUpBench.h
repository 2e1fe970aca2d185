#pragma once

#include <string>

class TResultTable;

/// The journal's start as a user sees it: the main window created, shown (offscreen) and its
/// grid painted with the wines of the database the settings name, held against a plain load of
/// the same database timed just before it.
class TStartUpBench {
public:
    /// Needs the program's TApplication.
    TStartUpBench(const std::string& databasePath, int wines, TResultTable& results);
    void Run();

private:
    double TimeStart();

    std::string m_path;
    int m_wines;
    TResultTable& m_results;
};
