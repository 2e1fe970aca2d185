#pragma once

// What every call into the Firebird client needs: a status to call with, the program's error made
// from a failed one, and owners that end the client's objects whatever happens. Only the client
// layer's own .cpp files include this: it brings in the client's interface header.

#include "platform/db/FbClient.h"

#include <firebird/Interface.h>
#include <memory>
#include <utility>

/// Raises EIBError with the client's own text of `status` and its first error code.
[[noreturn]] void RaiseFbError(FbClient& client, Firebird::IStatus* status);

/// A status for one sequence of calls, disposed whatever happens.
class FbStatus {
public:
    explicit FbStatus(FbClient& client)
        : m_client(client), m_raw(client.Master->getStatus()), m_wrapper(m_raw) {}
    ~FbStatus() { m_raw->dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    /// Calls f(status wrapper); the client's exception comes out as EIBError.
    template <class F> auto Run(F&& f) {
        try {
            return f(&m_wrapper);
        } catch (const Firebird::FbException& e) {
            RaiseFbError(m_client, e.getStatus());
        }
    }

private:
    FbClient& m_client;
    Firebird::IStatus* m_raw;
    Firebird::ThrowStatusWrapper m_wrapper;
};

/// Runs one sequence of calls with a status of its own.
template <class F> auto FbCall(FbClient& client, F&& f) {
    FbStatus status(client);
    return status.Run(std::forward<F>(f));
}

/// Ends `object` with `end(object, status)` on a path that cannot raise (a destructor, an error
/// path). The client keeps an object whose ending call failed; then only our reference is dropped.
template <class T, class End> void FbEndQuietly(FbClient& client, T* object, End&& end) noexcept {
    if (!object)
        return;
    Firebird::IStatus* raw = client.Master->getStatus();
    Firebird::CheckStatusWrapper status(raw);
    end(object, &status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        object->release();
    raw->dispose();
}

/// Owns a counted reference of the client (message metadata, metadata builder).
struct FbReleaser {
    template <class T> void operator()(T* object) const { object->release(); }
};
template <class T> using FbRef = std::unique_ptr<T, FbReleaser>;

/// Owns a disposable object of the client (parameter block builder).
struct FbDisposer {
    template <class T> void operator()(T* object) const { object->dispose(); }
};
template <class T> using FbDisposable = std::unique_ptr<T, FbDisposer>;

/// Owns a client object whose life ends with a call that may fail. `QuietEnd` is the call the
/// owner makes when it goes with the object still open (a statement is freed, a result set
/// closed, a blob being written cancelled); `End` ends it on the normal path and raises.
template <class T, class QuietEnd> class FbOwner {
public:
    explicit FbOwner(FbClient& client, T* object = nullptr) noexcept : m_client(&client), m_object(object) {}
    ~FbOwner() { FbEndQuietly(*m_client, m_object, QuietEnd{}); }
    FbOwner(const FbOwner&) = delete;
    FbOwner& operator=(const FbOwner&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    /// Takes `object`, ending the one held before.
    void reset(T* object) {
        FbEndQuietly(*m_client, m_object, QuietEnd{});
        m_object = object;
    }
    /// Ends the object with `end(object, status)` inside the caller's sequence of calls; when
    /// that raises, the object stays owned.
    template <class F> void End(Firebird::ThrowStatusWrapper* status, F&& end) {
        end(m_object, status);
        m_object = nullptr;
    }

private:
    FbClient* m_client;
    T* m_object;
};

struct FbFree {
    template <class T, class S> void operator()(T* object, S* status) const { object->free(status); }
};
struct FbClose {
    template <class T, class S> void operator()(T* object, S* status) const { object->close(status); }
};
struct FbCancel {
    template <class T, class S> void operator()(T* object, S* status) const { object->cancel(status); }
};
