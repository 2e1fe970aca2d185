#pragma once

#include <chrono>

/// Wall-clock seconds on the monotonic clock, from construction or the last Restart.
class TStopwatch {
public:
    TStopwatch();
    void Restart();
    double Seconds() const;

private:
    std::chrono::steady_clock::time_point m_start;
};
