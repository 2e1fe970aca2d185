#pragma once

// A journal shared on a server, as the main window meets it: the news that another computer saved,
// which arrives on the listener's thread, taken in on the window's thread at a moment when nothing
// is half done there.

#include "platform/core/DateTime.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

struct TRemoteChanges;

/// Hands the news of others' saves to the thread it lives on and calls `take` there once per
/// burst, never while a modal window is up or the owner holds it (a command between its dialog and
/// its save, a load): it then takes in once that is over.
class TJournalReceiver : public QObject {
    Q_OBJECT
public:
    /// `take` takes the changes in; it returns true when some of them wait (a row being edited)
    /// and should be taken again a little later.
    TJournalReceiver(QObject* parent, std::function<bool()> take);
    ~TJournalReceiver() override;

    /// What the data module calls on the listener's thread: safe from any thread, and still
    /// harmless once the receiver is gone.
    std::function<void()> Notifier() const;

    /// Takes in now when free, else once free. Window's thread only.
    void TakeWhenFree();
    /// News that came while it was held and is not taken in yet.
    bool Pending() const { return m_pending; }

    /// Keeps the news out while it lives (the receiver may go first).
    class THold {
    public:
        explicit THold(TJournalReceiver* receiver);
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        QPointer<TJournalReceiver> m_receiver;
    };
    /// Also holds the news while it says so (the window's load).
    std::function<bool()> Busy;

    /// How long rows still being edited wait before they are asked for again.
    static inline int WaitingRetryMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRelay;
    void Arrived();
    bool Held() const;
    void RetrySoon();
    std::shared_ptr<TRelay> m_relay;
    std::function<bool()> m_take;
    bool m_pending = false;
    bool m_retryQueued = false;
    int m_holds = 0;
    QPointer<QObject> m_watchedModal;
};

/// The status bar's line about what came in: "Changed on another computer by ANNA at 14:02:
/// Rioja Reserva"; several: "3 wines changed on another computer, the last by ...". Empty when
/// nothing did. `today` decides whether the day is said too.
std::string RemoteChangesText(const TRemoteChanges& changes, TDateTime today);

/// "14:02" of a date-time; another day than `today` as "2 Jan 2027, 14:02".
std::string ChangeMomentText(TDateTime when, TDateTime today);
