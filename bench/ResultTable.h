#pragma once

#include <ostream>
#include <string>
#include <vector>

/// One figure of the benchmark: the median of an operation's runs beside the median of its floor's,
/// and the ratio the target applies to.
struct TResult {
    enum class TUnit { Seconds, BytesPerRow };

    int Wines = 0;
    std::string Measure;
    double Measured = 0;
    double Floor = 0;
    double Ratio = 0;
    double Target = 0; ///< the highest ratio allowed
    TUnit Unit = TUnit::Seconds;
    int Runs = 0;
};

/// The figures of a run, printed as a Markdown table (so that it can go into the README as it
/// stands) with the verdicts on the targets.
class TResultTable {
public:
    /// The targets are set for journals of this size; smaller ones are shown for the trend only.
    static constexpr int kTargetWines = 100000;

    void Add(const TResult& result);
    const std::vector<TResult>& Results() const { return m_results; }
    /// Results held against their targets that miss them.
    int Missed() const;
    /// Results held against their targets.
    int Judged() const;
    void Print(std::ostream& out) const;

private:
    std::vector<TResult> m_results;
};
