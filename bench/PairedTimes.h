#pragma once

#include <vector>

/// Times of an operation and of its floor, taken back to back in every run so that both see the
/// same load of the machine.
class TPairedTimes {
public:
    void Add(double measured, double floor);
    int Count() const { return static_cast<int>(m_ratios.size()); }
    double MeasuredMedian() const;
    double FloorMedian() const;
    /// Median of the per-run ratios: steadier than a ratio of medians when other work on the
    /// machine comes and goes between runs.
    double RatioMedian() const;

private:
    std::vector<double> m_measured;
    std::vector<double> m_floor;
    std::vector<double> m_ratios;
};

/// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
