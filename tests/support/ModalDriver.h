#pragma once

// Drives a modal window for a test: one the test shows itself, or one a command makes, shows and
// frees on its own, the way the user meets it.

#include <QTimer>
#include <functional>
#include <optional>

class QWidget;
class TForm;

/// What a test saw of one modal run.
struct ModalRun {
    int result = 0;           ///< the run's modal result (RunModal only)
    bool driven = false;      ///< a modal form came up and was handed to the drive
    bool modal = false;       ///< it was the application's active modal window then
    QWidget* focus = nullptr; ///< where the keyboard was once it was active
    bool leftOpen = false;    ///< still running after the drive and what it queued were done
    bool timedOut = false;    ///< the watchdog had to end a modal run
};

/// From construction on, waits for a form to run modally (`form`, or any form when null); once
/// one is up and active, `drive` runs with it and is expected to end it (OK, Close, the close
/// box...). A watchdog cancels every modal run still going after ten seconds, so a fault fails
/// the test instead of hanging it. One form is driven per driver.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(TForm&)> drive, TForm* form = nullptr);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    /// For tests of what does *not* close a form: one that the drive leaves running is ended
    /// with `result` (and `leftOpen` says so) instead of waiting for the watchdog.
    void EndLeftOpenWith(int result) { m_endLeftOpenWith = result; }

    const ModalRun& Run() const { return m_run; }
    bool Driven() const { return m_run.driven; }
    bool TimedOut() const { return m_run.timedOut; }

private:
    void Poll();
    void CancelModalRuns();

    std::function<void(TForm&)> m_drive;
    TForm* m_form;
    std::optional<int> m_endLeftOpenWith;
    ModalRun m_run;
    QTimer m_poll;
    QTimer m_watchdog;
};

/// Shows `form` modally under a ModalDriver and returns what happened; fails the test when the
/// watchdog had to end the run. `endLeftOpenWith` as in ModalDriver::EndLeftOpenWith.
ModalRun RunModal(TForm& form, const std::function<void(TForm&)>& drive,
                  std::optional<int> endLeftOpenWith = std::nullopt);
