#include "platform/core/SecretInput.h"

#include <iostream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

class TEchoOff {
public:
    TEchoOff() : m_input(GetStdHandle(STD_INPUT_HANDLE)) {
        m_active = m_input != INVALID_HANDLE_VALUE && GetConsoleMode(m_input, &m_mode) &&
                   SetConsoleMode(m_input, m_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~TEchoOff() {
        if (m_active)
            SetConsoleMode(m_input, m_mode);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    HANDLE m_input;
    DWORD m_mode = 0;
    bool m_active = false;
};

#else

// The terminal as it was, for a signal that ends the process while the echo is off: a shell does
// not turn it back on, and whatever its user typed next would not show.
struct termios g_saved;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndRaise(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

class TEchoOff {
public:
    TEchoOff() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        struct sigaction restore {};
        restore.sa_handler = RestoreAndRaise;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &restore, &m_before[i]);
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        if (!m_active)
            RestoreSignals();
    }
    ~TEchoOff() {
        if (!m_active)
            return;
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        RestoreSignals();
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    void RestoreSignals() {
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &m_before[i], nullptr);
    }

    struct sigaction m_before[std::size(kEndingSignals)]{};
    bool m_active = false;
};

#endif

} // namespace

std::string ReadSecretLine(const std::string& prompt) {
    std::string line;
    {
        // The echo goes off before the prompt shows, so nothing typed after it can show.
        TEchoOff echoOff;
        std::cerr << prompt << std::flush;
        std::getline(std::cin, line);
        if (echoOff.Active())
            std::cerr << '\n' << std::flush;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
