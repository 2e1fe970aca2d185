#include "bench/XFirstPaint.h"

#include "bench/Stopwatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A window may be gone before the watcher gets to it: that is no failure of the measure.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

bool WaitForExit(pid_t pid, double seconds) {
    TStopwatch clock;
    while (clock.Seconds() < seconds) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    if (!WaitForExit(pid, 10)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
} // namespace

TPrivateXServer::TPrivateXServer() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (!std::filesystem::exists(xvfb))
        return;
    for (int n = 140; n < 200; ++n) {
        const std::string number = std::to_string(n);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + number) ||
            std::filesystem::exists("/tmp/.X" + number + "-lock"))
            continue;
        const std::string display = ":" + number;
        const pid_t pid = fork();
        if (pid < 0)
            return;
        if (pid == 0) {
            // The server's chatter is not the benchmark's (and only exec-safe calls here).
            if (const int null = open("/dev/null", O_WRONLY); null >= 0)
                dup2(null, STDERR_FILENO);
            // -noreset: the server would otherwise reset as each measured start's last client
            // goes, refusing the next start's connections meanwhile.
            execl(xvfb, xvfb, display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                  nullptr);
            _exit(127);
        }
        TStopwatch clock;
        while (clock.Seconds() < 10) {
            if (::Display* dpy = XOpenDisplay(display.c_str())) {
                XCloseDisplay(dpy);
                m_display = display;
                m_pid = pid;
                return;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                break; // taken meanwhile: try the next number
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_display.empty()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

TPrivateXServer::~TPrivateXServer() {
    if (m_pid > 0)
        End(m_pid);
}

std::optional<TXStart> TimeFirstXPaint(const std::vector<std::string>& argv, const std::string& display,
                                       double secondsLimit, const std::string& errorFile) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return std::nullopt;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        XCloseDisplay(dpy);
        return std::nullopt;
    }
    XSetErrorHandler(IgnoreXErrors);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    // Watched on the root, which sees drawing into every window on it: a damage object made per
    // window on its creation could come after the program's first drawing on a busy machine, and
    // that drawing would then never be reported.
    XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, False);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Made before the fork: a child of a threaded process may only exec.
    std::vector<std::string> settings = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            settings.push_back(entry);
    }
    std::vector<char*> environment;
    for (std::string& entry : settings)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    TStopwatch clock;
    const pid_t pid = fork();
    if (pid < 0) {
        XCloseDisplay(dpy);
        return std::nullopt;
    }
    if (pid == 0) {
        if (const int file = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); file >= 0)
            dup2(file, STDERR_FILENO);
        execve(args[0], args.data(), environment.data());
        _exit(127);
    }

    // Nothing else draws on this private server: the first drawing after the program's first
    // top-level window is mapped is the program's.
    std::set<Window> windows;
    std::optional<double> mapped, painted;
    while (!painted && clock.Seconds() < secondsLimit) {
        if (!XPending(dpy)) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        const double now = clock.Seconds();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            windows.insert(event.xcreatewindow.window);
        } else if (event.type == MapNotify && windows.count(event.xmap.window) && !mapped) {
            mapped = now;
        } else if (event.type == damageEvent + XDamageNotify && mapped) {
            painted = now;
        }
    }
    End(pid);
    XCloseDisplay(dpy);
    if (!painted)
        return std::nullopt;
    return TXStart{mapped.value_or(*painted), *painted};
}
