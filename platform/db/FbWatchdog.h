#pragma once

// A limit on how long a call into the client may wait for a server that went silent.

#include <chrono>
#include <memory>

class FbAttachment;

/// While armed, breaks the attachment's connection (the client's forced abort) when the armed span
/// lasts longer than the limit, so that the waiting call returns with the client's network error
/// instead of hanging. One thread per watchdog, asleep while disarmed.
class FbWatchdog {
public:
    explicit FbWatchdog(std::chrono::milliseconds limit);
    ~FbWatchdog();
    FbWatchdog(const FbWatchdog&) = delete;
    FbWatchdog& operator=(const FbWatchdog&) = delete;

    /// Arms for `att` (the limit counted from now); Disarm ends it. Kick starts the span anew (a
    /// long read that still makes progress).
    void Arm(FbAttachment& att);
    void Kick();
    void Disarm();
    /// The connection was broken by this watchdog since the last Arm.
    bool Fired() const;
    std::chrono::milliseconds Limit() const;

    /// Arms for its life.
    class TGuard {
    public:
        TGuard(FbWatchdog& dog, FbAttachment& att) : m_dog(dog) { m_dog.Arm(att); }
        ~TGuard() { m_dog.Disarm(); }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;

    private:
        FbWatchdog& m_dog;
    };

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};
