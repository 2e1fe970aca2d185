#include "bench/ChildProcess.h"

#include "bench/Stopwatch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A "Key:   123 kB" line of a /proc status or meminfo file, in bytes; 0 when missing.
size_t KilobytesLine(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}
} // namespace

size_t ResidentBytes() {
    return KilobytesLine("/proc/self/status", "VmRSS:");
}

size_t AvailableBytes() {
    return KilobytesLine("/proc/meminfo", "MemAvailable:");
}

TChildRun RunChild(const std::vector<std::string>& argv, double secondsLimit, size_t residentLimit) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    TStopwatch clock;
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);

    TChildRun run;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    char buffer[4096];
    bool open = true;
    while (open) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                run.Output.append(buffer, static_cast<size_t>(n));
            else
                open = false;
        }
        run.PeakResident = std::max(run.PeakResident, KilobytesLine(status, "VmRSS:"));
        if (open && (clock.Seconds() > secondsLimit || run.PeakResident > residentLimit)) {
            run.Stopped = true;
            kill(pid, SIGKILL);
            open = false;
        }
    }
    close(out[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.Seconds = clock.Seconds();
    run.Finished = !run.Stopped && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
    return run;
}
