#include "platform/db/FbEvents.h"

#include "platform/core/Exceptions.h"
#include "platform/db/FbStatus.h"
#include "platform/db/FbWatchdog.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

// The layout isc_event_block makes: a version byte (EPB_version1, which the client's headers do not
// export), then per event its name's length, the name and a count of four bytes, least significant
// first.
constexpr unsigned char kEpbVersion1 = 1;

std::vector<unsigned char> EventBlock(const std::string& name) {
    if (name.empty() || name.size() > 255)
        throw EIBError("Invalid event name '" + name + "'");
    std::vector<unsigned char> block(2 + name.size() + 4, 0);
    block[0] = kEpbVersion1;
    block[1] = static_cast<unsigned char>(name.size());
    std::copy(name.begin(), name.end(), block.begin() + 2);
    return block;
}

uint32_t EventCount(const std::vector<unsigned char>& block) {
    const size_t at = 2 + block[1];
    uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | block[at + i];
    return count;
}

// Delivered queuings kept before they are let go together (see LetDeliveredGo).
constexpr size_t kKeptDelivered = 8;

// Seconds an attach or the first queuing may wait for the server.
constexpr int kConnectTimeout = 10;

// How long the constructor waits for the server's first answer (the count so far).
constexpr std::chrono::seconds kBaselineLimit{10};

// Ends a wait left to a server that stopped answering.
constexpr std::chrono::milliseconds kTeardownLimit{2000};

// Where the client's callbacks leave what they were given; shared with callbacks the client may
// still hold after the listener went.
struct TMailbox {
    std::mutex mutex;
    // The listener's thread and its constructor wait on it: every change wakes all.
    std::condition_variable wake;
    // The queuing whose delivery counts: a callback of an earlier one (the client calls one with
    // nothing when its events are released) is not news.
    uint64_t current = 0;
    std::vector<unsigned char> delivered;
    bool arrived = false;
    bool stopping = false;
    // The count so far is known: a commit from now on is news.
    bool based = false;
};

// Runs on the client's thread: it only hands the counts over. One per queuing, counted for real
// since the client may keep it a while.
class TEventCallback final : public IEventCallbackImpl<TEventCallback, ThrowStatusWrapper> {
public:
    TEventCallback(std::shared_ptr<TMailbox> box, uint64_t queuing)
        : m_box(std::move(box)), m_queuing(queuing) {}
    void addRef() override { ++m_refs; }
    int release() override {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events) override {
        {
            std::lock_guard<std::mutex> lock(m_box->mutex);
            if (m_queuing != m_box->current)
                return;
            m_box->delivered.assign(events, events + (events ? length : 0));
            m_box->arrived = true;
        }
        m_box->wake.notify_all();
    }

private:
    std::shared_ptr<TMailbox> m_box;
    const uint64_t m_queuing;
    std::atomic<int> m_refs{1};
};

} // namespace

struct FbEventListener::TImpl {
    TImpl(FbClient& c, std::function<void()> event, std::function<void()> lostFn)
        : client(c), onEvent(std::move(event)), onLost(std::move(lostFn)) {}
    ~TImpl() { ReleaseCallbacks(); }

    // Raises EIBError.
    void Queue() {
        auto* callback = new TEventCallback(box, Renumber());
        callbacks.push_back(callback);
        events = FbCall(client, [&](ThrowStatusWrapper* st) {
            return att->Handle()->queEvents(st, callback, static_cast<unsigned>(block.size()), block.data());
        });
    }

    // From now on no earlier callback is news; the number of the next queuing.
    uint64_t Renumber() {
        std::lock_guard<std::mutex> lock(box->mutex);
        return ++box->current;
    }

    // The remote client reuses the block of a delivered queuing for the next one, and releasing
    // the delivered interface then cancels the live queuing. So delivered ones are kept, and let
    // go only while nothing is queued: the live one is cancelled first and queued again with the
    // counts seen, which the server answers at once if anything was posted in between.
    void LetDeliveredGo() {
        Renumber();
        FbCall(client, [&](ThrowStatusWrapper* st) { events->cancel(st); });
        events = nullptr;
        for (IEvents* e : delivered)
            e->release();
        delivered.clear();
        ReleaseCallbacks();
        Queue();
    }

    void ReleaseCallbacks() {
        // The client counts the ones it still holds.
        for (TEventCallback* c : callbacks)
            c->release();
        callbacks.clear();
    }

    void Listen() {
        // The first delivery after the first queuing tells the count so far, not a new event.
        bool baseline = true;
        for (;;) {
            std::vector<unsigned char> got;
            {
                std::unique_lock<std::mutex> lock(box->mutex);
                box->wake.wait(lock, [this] { return box->stopping || box->arrived; });
                if (box->stopping)
                    return;
                got.swap(box->delivered);
                box->arrived = false;
            }
            // The client calls with nothing when the connection died.
            if (got.size() != block.size()) {
                MarkLost();
                return;
            }
            const bool posted = !baseline && EventCount(got) != EventCount(block);
            if (baseline) {
                baseline = false;
                std::lock_guard<std::mutex> lock(box->mutex);
                box->based = true;
            }
            block = got;
            delivered.push_back(events);
            events = nullptr;
            try {
                Queue();
                if (delivered.size() >= kKeptDelivered)
                    LetDeliveredGo();
            } catch (const std::exception&) {
                MarkLost();
                return;
            }
            box->wake.notify_all();
            if (posted && onEvent)
                onEvent();
        }
    }

    void MarkLost() {
        {
            std::lock_guard<std::mutex> lock(box->mutex);
            lost = true;
        }
        box->wake.notify_all();
        if (onLost)
            onLost();
    }

    FbClient& client;
    std::shared_ptr<TMailbox> box = std::make_shared<TMailbox>();
    std::unique_ptr<FbAttachment> att;
    std::vector<unsigned char> block;
    IEvents* events = nullptr;
    std::vector<IEvents*> delivered;
    std::vector<TEventCallback*> callbacks;
    std::function<void()> onEvent;
    std::function<void()> onLost;
    std::atomic<bool> lost{false};
    std::thread thread;
};

FbEventListener::FbEventListener(FbClient& client, const std::string& path, const std::string& user,
                                 const std::string& password, const std::string& eventName,
                                 std::function<void()> onEvent, std::function<void()> onLost)
    : m_impl(std::make_unique<TImpl>(client, std::move(onEvent), std::move(onLost))) {
    m_impl->block = EventBlock(eventName);
    m_impl->att = FbAttachment::Attach(client, path, user, password, 0, kConnectTimeout);
    {
        // The caller's thread may be a window's: a server gone silent must not hold it.
        FbWatchdog dog{std::chrono::seconds(kConnectTimeout)};
        FbWatchdog::TGuard guard(dog, *m_impl->att);
        m_impl->Queue();
    }
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->Listen(); });
    // A caller that reads the database after this must hear of every commit after its read.
    std::unique_lock<std::mutex> lock(m_impl->box->mutex);
    m_impl->box->wake.wait_for(lock, kBaselineLimit, [this] { return m_impl->box->based || m_impl->lost; });
}

FbEventListener::~FbEventListener() {
    TImpl& impl = *m_impl;
    // Whatever waits on the server below (the thread's re-queuing, the cancel, the detach) gives
    // up when the watchdog breaks the connection.
    FbWatchdog dog(kTeardownLimit);
    dog.Arm(*impl.att);
    if (impl.lost)
        impl.att->Abort();
    {
        std::lock_guard<std::mutex> lock(impl.box->mutex);
        impl.box->stopping = true;
    }
    impl.box->wake.notify_all();
    impl.thread.join();
    impl.Renumber();
    FbEndQuietly(impl.client, impl.events, [&](IEvents* e, CheckStatusWrapper* st) {
        if (impl.lost)
            e->release();
        else
            e->cancel(st);
    });
    impl.events = nullptr;
    // Nothing is queued now: the delivered ones may go.
    for (IEvents* e : impl.delivered)
        e->release();
    impl.delivered.clear();
    try {
        impl.att->Detach();
    } catch (const std::exception&) {
        impl.att->Abort();
    }
    // Before the attachment goes: the watchdog must not reach for it afterwards.
    dog.Disarm();
    impl.att.reset();
}

bool FbEventListener::Lost() const {
    return m_impl->lost;
}
