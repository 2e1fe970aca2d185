#pragma once

#include <ostream>
#include <string>
#include <vector>

/// One figure of the benchmark: the median of an operation's runs beside the median of its floor's,
/// and the ratio the target applies to.
struct TResult {
    enum class TUnit { Seconds, BytesPerRow, Bytes };
    /// How the figure is held to its target: its ratio to the floor at the largest size run, its
    /// own value at every size (a limit in the unit, no floor), or not at all.
    enum class TJudge { Ratio, Limit, Reported };

    int Wines = 0;
    std::string Measure;
    double Measured = 0;
    double Floor = 0;
    double Ratio = 0;
    double Target = 0; ///< the highest ratio (or value, for a limit) allowed
    TUnit Unit = TUnit::Seconds;
    int Runs = 0;
    TJudge Judge = TJudge::Ratio;
    /// Shown before the floor's figure: ">" when the floor was stopped before it finished.
    std::string FloorPrefix;
};

/// The figures of a run, printed as a Markdown table (so that it can go into the README as it
/// stands) with the verdicts on the targets.
class TPairedTimes;

class TResultTable {
public:
    /// Ratios are judged at this size (the largest run); smaller ones show the trend only.
    void SetJudgedWines(int wines) { m_judgedWines = wines; }
    int JudgedWines() const { return m_judgedWines; }

    void Add(const TResult& result);
    /// A row of paired times: their medians and the median of the runs' own ratios.
    void AddTimes(int wines, const std::string& measure, const TPairedTimes& times, double target,
                  TResult::TJudge judge = TResult::TJudge::Ratio);
    const std::vector<TResult>& Results() const { return m_results; }
    bool IsJudged(const TResult& r) const;
    /// Results held against their targets that miss them.
    int Missed() const;
    /// Results held against their targets.
    int Judged() const;
    void Print(std::ostream& out) const;

private:
    std::vector<TResult> m_results;
    int m_judgedWines = 0;
};
