#include "ui/SharedJournal.h"

#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "store/WineSharing.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

// The listener's thread reaches the receiver only through this, under its lock: the receiver
// clears it when it goes, and the data module may outlive it.
struct TJournalReceiver::TRelay {
    std::mutex Lock;
    TJournalReceiver* Target = nullptr;
    bool Posted = false; ///< an arrival is queued and not run yet: a burst posts once
};

TJournalReceiver::TJournalReceiver(QObject* parent, std::function<bool()> take)
    : QObject(parent), m_relay(std::make_shared<TRelay>()), m_take(std::move(take)) {
    m_relay->Target = this;
}

TJournalReceiver::~TJournalReceiver() {
    std::lock_guard lock(m_relay->Lock);
    m_relay->Target = nullptr;
}

std::function<void()> TJournalReceiver::Notifier() const {
    return [relay = m_relay] {
        std::lock_guard lock(relay->Lock);
        if (!relay->Target || relay->Posted)
            return;
        relay->Posted = true;
        // Queued to the receiver: dropped by Qt if the receiver is gone before it runs.
        QMetaObject::invokeMethod(
            relay->Target, [target = relay->Target] { target->Arrived(); }, Qt::QueuedConnection);
    };
}

void TJournalReceiver::Arrived() {
    {
        std::lock_guard lock(m_relay->Lock);
        m_relay->Posted = false;
    }
    m_pending = true;
    TakeWhenFree();
}

bool TJournalReceiver::Held() const {
    return m_holds > 0 || QApplication::activeModalWidget() != nullptr || (Busy && Busy());
}

void TJournalReceiver::TakeWhenFree() {
    if (!m_pending)
        return;
    if (Held()) {
        // A modal window says when it goes; a hold or a load ask again themselves.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != m_watchedModal) {
            if (m_watchedModal)
                m_watchedModal->removeEventFilter(this);
            m_watchedModal = modal;
            modal->installEventFilter(this);
            connect(modal, &QObject::destroyed, this, [this] { RetrySoon(); });
        }
        return;
    }
    m_pending = false;
    if (m_take && m_take()) {
        // Rows being edited here wait: asked for again once the edit has had its moment.
        QTimer::singleShot(WaitingRetryMs, this, [this] {
            m_pending = true;
            TakeWhenFree();
        });
    }
}

void TJournalReceiver::RetrySoon() {
    // After the closing window's own work: the command that opened it finishes first.
    if (m_retryQueued)
        return;
    m_retryQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_retryQueued = false;
        TakeWhenFree();
    });
}

bool TJournalReceiver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedModal && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        disconnect(watched, nullptr, this, nullptr);
        m_watchedModal = nullptr;
        RetrySoon();
    }
    return QObject::eventFilter(watched, event);
}

TJournalReceiver::THold::THold(TJournalReceiver* receiver) : m_receiver(receiver) {
    if (m_receiver)
        ++m_receiver->m_holds;
}

TJournalReceiver::THold::~THold() {
    if (!m_receiver)
        return;
    if (--m_receiver->m_holds == 0)
        m_receiver->RetrySoon();
}

std::string ChangeMomentText(TDateTime when, TDateTime today) {
    const double day = std::floor(when);
    // A clock's reading: 14:02:59 is still 14:02 (seconds rounded first, so that 14:02:00 held as
    // a hair less does not read 14:01).
    const long seconds = std::lround((when - day) * 24 * 60 * 60);
    const int minutes = std::min(static_cast<int>(seconds / 60), 24 * 60 - 1);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", minutes / 60, minutes % 60);
    if (day == std::floor(today))
        return clock;
    return TDateTimePicker::ToQDate(day).toString(ShortDateFormat()).toStdString() + ", " + clock;
}

std::string RemoteChangesText(const TRemoteChanges& changes, TDateTime today) {
    const int count = changes.Added + changes.Changed + changes.Deleted;
    if (count == 0)
        return {};
    std::string by;
    if (!changes.LastWho.empty())
        by += " by " + changes.LastWho;
    if (changes.LastWhen > 0)
        by += " at " + ChangeMomentText(changes.LastWhen, today);
    const std::string wine = changes.LastWine.empty() ? std::string() : ": " + changes.LastWine;
    if (count > 1)
        return std::to_string(count) + " wines changed on another computer" +
               (by.empty() ? std::string() : ", the last" + by) + wine;
    const char* kind = changes.Added ? "Added" : changes.Deleted ? "Deleted" : "Changed";
    return kind + std::string(" on another computer") + by + wine;
}
