#pragma once

// Listening for the events a database posts (POST_EVENT), on a thread of the listener's own.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct FbClient;

/// Listens on an attachment of its own for one named event. Each time a transaction that posted it
/// commits, OnEvent runs on the listener's thread (never the caller's): a receiver on a window's
/// thread hands it over itself. The listener ends when it goes, or by itself when its attachment is
/// lost (Lost() then true; OnLost runs once, on the listener's thread).
class FbEventListener {
public:
    /// Attaches to `path` as `user` and queues the event; raises EIBError when it cannot.
    FbEventListener(FbClient& client, const std::string& path, const std::string& user,
                    const std::string& password, const std::string& eventName, std::function<void()> onEvent,
                    std::function<void()> onLost = {});
    ~FbEventListener();
    FbEventListener(const FbEventListener&) = delete;
    FbEventListener& operator=(const FbEventListener&) = delete;
    bool Lost() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};
