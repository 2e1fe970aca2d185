#include "platform/core/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// A blocked signal stays blocked across exec: a browser started from the program must still end
// when it is told to.
void UnblockInChild() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
} // namespace

void BlockTerminationSignals() {
    static const bool atForkRegistered = pthread_atfork(nullptr, nullptr, UnblockInChild) == 0;
    (void)atForkRegistered;
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int OpenTerminationSignalFd() {
    const sigset_t set = TerminationSet();
    return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

int TakeTerminationSignal(int fd) {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t n = ::read(fd, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info))
            return static_cast<int>(info.ssi_signo);
        if (n < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

void CloseTerminationSignalFd(int fd) {
    if (fd >= 0)
        ::close(fd);
}
