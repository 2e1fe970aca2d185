/*
 * Subtracts two steady clock readings; Seconds leaves the start alone, so it can be read
 * repeatedly.
 */
#include "bench/Stopwatch.h"

TStopwatch::TStopwatch() : m_start(std::chrono::steady_clock::now()) {}

void TStopwatch::Restart() {
    m_start = std::chrono::steady_clock::now();
}

double TStopwatch::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}
