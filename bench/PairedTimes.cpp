#include "bench/PairedTimes.h"

#include <algorithm>

void TPairedTimes::Add(double measured, double floor) {
    m_measured.push_back(measured);
    m_floor.push_back(floor);
    m_ratios.push_back(floor > 0 ? measured / floor : 0);
}

double TPairedTimes::MeasuredMedian() const {
    return Median(m_measured);
}

double TPairedTimes::FloorMedian() const {
    return Median(m_floor);
}

double TPairedTimes::RatioMedian() const {
    return Median(m_ratios);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}
