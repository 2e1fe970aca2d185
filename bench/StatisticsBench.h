#pragma once

#include <string>

class TResultTable;

/// The statistics window's figures over a journal of generated wines: every chart counted by the
/// data module's one pass over the cache, cold (right after a load) and warm, against one tight
/// loop over the same values held in plain arrays; and the window's first paint with its charts
/// (reported).
class TStatisticsBench {
public:
    /// Needs the program's TApplication for the window.
    TStatisticsBench(const std::string& databasePath, int wines, TResultTable& results);
    void Run();

private:
    std::string m_path;
    int m_wines;
    TResultTable& m_results;
};
