#include "bench/ResultTable.h"

#include "bench/PairedTimes.h"

#include <cstdio>

namespace {
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Amount(double value, TResult::TUnit unit) {
    if (unit == TResult::TUnit::BytesPerRow)
        return Format("%.0f B", value);
    if (unit == TResult::TUnit::Bytes)
        return Format("%.0f MB", value / 1e6);
    const double ms = value * 1000;
    return Format(ms < 1 ? "%.3f ms" : ms < 100 ? "%.2f ms" : "%.0f ms", ms);
}

std::string Thousands(int value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

bool Holds(const TResult& r) {
    return (r.Judge == TResult::TJudge::Limit ? r.Measured : r.Ratio) <= r.Target;
}
} // namespace

void TResultTable::Add(const TResult& result) {
    m_results.push_back(result);
}

bool TResultTable::IsJudged(const TResult& r) const {
    switch (r.Judge) {
    case TResult::TJudge::Ratio:
        return r.Wines == m_judgedWines;
    case TResult::TJudge::Limit:
        return true;
    case TResult::TJudge::Reported:
        break;
    }
    return false;
}

int TResultTable::Missed() const {
    int missed = 0;
    for (const TResult& r : m_results)
        if (IsJudged(r) && !Holds(r))
            ++missed;
    return missed;
}

int TResultTable::Judged() const {
    int judged = 0;
    for (const TResult& r : m_results)
        if (IsJudged(r))
            ++judged;
    return judged;
}

void TResultTable::Print(std::ostream& out) const {
    out << "| Wines | Measure | Measured | Floor | Ratio | Target | Holds | Runs |\n"
        << "|---:|---|---:|---:|---:|---:|---|---:|\n";
    for (const TResult& r : m_results) {
        const char* holds = !IsJudged(r) ? "" : Holds(r) ? "yes" : "**no**";
        std::string floor = "-", ratio = "-", target = "-";
        if (r.Judge == TResult::TJudge::Limit) {
            target = "<= " + Amount(r.Target, r.Unit);
        } else {
            floor = r.FloorPrefix + Amount(r.Floor, r.Unit);
            ratio = (r.FloorPrefix.empty() ? "" : "< ") + Format("%.2f", r.Ratio);
            if (r.Judge == TResult::TJudge::Ratio)
                target = Format("<= %.1f", r.Target);
        }
        out << "| " << Thousands(r.Wines) << " | " << r.Measure << " | " << Amount(r.Measured, r.Unit)
            << " | " << floor << " | " << ratio << " | " << target << " | " << holds << " | " << r.Runs
            << " |\n";
    }
    if (const int judged = Judged())
        out << "\nRatios judged at " << Thousands(m_judgedWines)
            << " wines, limits at every size: " << judged - Missed() << " of " << judged
            << " targets hold.\n";
}

void TResultTable::AddTimes(int wines, const std::string& measure, const TPairedTimes& times, double target,
                            TResult::TJudge judge) {
    TResult r;
    r.Wines = wines;
    r.Measure = measure;
    r.Measured = times.MeasuredMedian();
    r.Floor = times.FloorMedian();
    r.Ratio = times.RatioMedian();
    r.Target = target;
    r.Runs = times.Count();
    r.Judge = judge;
    Add(r);
}
