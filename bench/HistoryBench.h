#pragma once

#include <string>
#include <vector>

class TResultTable;

/// The wine's history on a journal whose wines carry 3 tastings and 3 bottle movements each (made
/// in `folder`, removed at the end): the load of such a journal, one wine's history read for its
/// page (the first after a load and later ones), Drink a Bottle's save (the same), each against
/// its plain floor, and what the history's rows add to the file against the bytes of their values.
class THistoryBench {
public:
    THistoryBench(const std::string& folder, int wines, TResultTable& results);
    ~THistoryBench();
    void Run();

private:
    void Generate();
    void MeasureFileGrowth();
    void MeasureLoadAndFirstUse();
    void MeasureHistory();
    void MeasureDrinks();

    int m_wines;
    TResultTable& m_results;
    std::string m_path;      ///< the journal the program opens
    std::string m_floorPath; ///< its copy for the floors' writes, taken before the program opened it
    std::string m_barePath;  ///< the same wines without the history's rows
    /// Wines whose history is read, and wines with a bottle to drink, spread over the journal.
    std::vector<std::string> m_readIds, m_drinkIds;
    size_t m_nextRead = 0, m_nextDrink = 0;
    double m_coldHistory = 0; ///< median seconds of the first history read after a load
};
