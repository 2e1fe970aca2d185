#pragma once

// The small tools every measure of the benchmark uses.

#include "bench/Stopwatch.h"
#include "platform/core/Exceptions.h"

#include <string>

/// Seconds `operation` takes.
template <class F> double Timed(F&& operation) {
    TStopwatch clock;
    operation();
    return clock.Seconds();
}

/// `first` and `second` timed in turn, the one that goes first alternating between runs.
template <class A, class B>
void TimePair(int run, A first, B second, double& firstSeconds, double& secondSeconds) {
    if (run % 2) {
        firstSeconds = Timed(first);
        secondSeconds = Timed(second);
    } else {
        secondSeconds = Timed(second);
        firstSeconds = Timed(first);
    }
}

/// Raises `failure` unless `ok`: a figure of work that went wrong would mean nothing.
inline void Check(bool ok, const std::string& failure) {
    if (!ok)
        throw Exception(failure);
}
