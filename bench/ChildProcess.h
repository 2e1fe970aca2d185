#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Resident bytes (VmRSS) of this process: every page it holds in memory, the embedded engine's
/// page cache and the libraries' pages included.
size_t ResidentBytes();

/// What a child process did.
struct TChildRun {
    bool Finished = false;   ///< ended by itself with status 0
    bool Stopped = false;    ///< killed for passing a limit
    std::string Output;      ///< its standard output
    double Seconds = 0;      ///< from start to end (or to the stop)
    size_t PeakResident = 0; ///< highest VmRSS seen while it ran (sampled)
};

/// Runs `argv` (the program first) as a child whose memory is its own, collects its standard
/// output and stops it when it runs longer than `secondsLimit` or holds more than
/// `residentLimit` bytes: a program that would take the machine's memory is stopped, not waited
/// for.
TChildRun RunChild(const std::vector<std::string>& argv, double secondsLimit, size_t residentLimit);

/// Bytes the system could give a new program now (MemAvailable).
size_t AvailableBytes();
