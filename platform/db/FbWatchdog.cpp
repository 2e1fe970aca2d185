#include "platform/db/FbWatchdog.h"

#include "platform/db/FbAttachment.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct FbWatchdog::TImpl {
    using Clock = std::chrono::steady_clock;

    explicit TImpl(std::chrono::milliseconds l) : limit(l), thread([this] { Watch(); }) {}
    ~TImpl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (!armed) {
                wake.wait(lock);
                continue;
            }
            if (Clock::now() < deadline) {
                wake.wait_until(lock, deadline);
                continue;
            }
            // Under the lock: Disarm waits for it, so the attachment cannot go while it is broken.
            armed->Abort();
            armed = nullptr;
            fired = true;
        }
    }

    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    FbAttachment* armed = nullptr;
    Clock::time_point deadline;
    bool fired = false;
    bool stopping = false;
    // Last: it starts on the members above.
    std::thread thread;
};

FbWatchdog::FbWatchdog(std::chrono::milliseconds limit) : m_impl(std::make_unique<TImpl>(limit)) {}

FbWatchdog::~FbWatchdog() = default;

void FbWatchdog::Arm(FbAttachment& att) {
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->armed = &att;
        m_impl->deadline = TImpl::Clock::now() + m_impl->limit;
        m_impl->fired = false;
    }
    m_impl->wake.notify_one();
}

void FbWatchdog::Kick() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // A later deadline needs no wake-up: the thread finds it when the earlier one passes.
    if (m_impl->armed)
        m_impl->deadline = TImpl::Clock::now() + m_impl->limit;
}

void FbWatchdog::Disarm() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->armed = nullptr;
}

bool FbWatchdog::Fired() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->fired;
}

std::chrono::milliseconds FbWatchdog::Limit() const {
    return m_impl->limit;
}
