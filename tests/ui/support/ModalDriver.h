#pragma once

// Answers the modal window that a command opens, for tests that run the command the way the user
// does (the command makes, shows and frees the window itself).

#include <QTimer>
#include <functional>

class TForm;

/// From construction on, waits for a form to run modally; once one does, `drive` runs with it and
/// is expected to end it (OK, Close, the close box...). A watchdog cancels every modal run still
/// going after `timeoutMs`, so a fault fails the test instead of hanging it. One form is driven
/// per driver.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(TForm&)> drive, int timeoutMs = 10000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    /// A modal form came up and was handed to `drive`.
    bool Driven() const { return m_driven; }
    /// The watchdog had to end a modal run.
    bool TimedOut() const { return m_timedOut; }

private:
    void Poll();
    void CancelModalRuns();

    std::function<void(TForm&)> m_drive;
    QTimer m_poll;
    QTimer m_watchdog;
    bool m_driven = false;
    bool m_timedOut = false;
};
