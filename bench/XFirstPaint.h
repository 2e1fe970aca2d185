#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A private X server (Xvfb) for the benchmark, on a display number nobody uses; stopped when the
/// object goes.
class TPrivateXServer {
public:
    /// Starts Xvfb; Display() is empty when it is not installed or did not come up.
    TPrivateXServer();
    ~TPrivateXServer();
    TPrivateXServer(const TPrivateXServer&) = delete;
    TPrivateXServer& operator=(const TPrivateXServer&) = delete;
    const std::string& Display() const { return m_display; }

private:
    std::string m_display;
    int m_pid = -1;
};

/// What the X server saw of a program's start, in seconds from the moment it was started.
struct TXStart {
    double Mapped = 0;  ///< its first top-level window mapped
    double Painted = 0; ///< first drawing into one of its top-level windows (an XDamage report)
};

/// Starts `argv` (the program first) on `display` and watches the X server for the program's
/// top-level windows: the first map of one and the first drawing on the screen after it, what a
/// user first sees.
/// Then ends the program with SIGTERM (SIGKILL when it does not go). Nothing when the server has no
/// XDamage, or when nothing was drawn within `secondsLimit`. The program's standard error goes to
/// `errorFile`, so that a start that drew nothing can say why.
std::optional<TXStart> TimeFirstXPaint(const std::vector<std::string>& argv, const std::string& display,
                                       double secondsLimit, const std::string& errorFile);
