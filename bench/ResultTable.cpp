#include "bench/ResultTable.h"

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

bool Judged(const TResult& r) {
    return r.Wines == TResultTable::kTargetWines;
}
} // namespace

void TResultTable::Add(const TResult& result) {
    m_results.push_back(result);
}

int TResultTable::Missed() const {
    int missed = 0;
    for (const TResult& r : m_results)
        if (::Judged(r) && r.Ratio > r.Target)
            ++missed;
    return missed;
}

int TResultTable::Judged() const {
    int judged = 0;
    for (const TResult& r : m_results)
        if (::Judged(r))
            ++judged;
    return judged;
}

void TResultTable::Print(std::ostream& out) const {
    out << "| Wines | Measure | Measured | Floor | Ratio | Target | Holds | Runs |\n"
        << "|---:|---|---:|---:|---:|---:|---|---:|\n";
    for (const TResult& r : m_results) {
        const char* holds = !::Judged(r) ? "" : r.Ratio <= r.Target ? "yes" : "**no**";
        out << "| " << Thousands(r.Wines) << " | " << r.Measure << " | " << Amount(r.Measured, r.Unit)
            << " | " << Amount(r.Floor, r.Unit) << " | " << Format("%.2f", r.Ratio) << " | "
            << Format("<= %.1f", r.Target) << " | " << holds << " | " << r.Runs << " |\n";
    }
    if (const int judged = Judged())
        out << "\nTargets at " << Thousands(kTargetWines) << " wines: " << judged - Missed() << " of "
            << judged << " hold.\n";
}
