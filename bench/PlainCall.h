#pragma once

// The floors' calls into the Firebird client's interfaces: the client the program loads, and a
// call with a throwing status whose failure raises std::runtime_error with the client's text.

#include <firebird/Interface.h>
#include <stdexcept>

namespace plain {

/// The master interface of libfbclient.so.2, the library the program loads: one engine for both
/// sides of a measure.
Firebird::IMaster* Master();

/// Runs `f(status)`; the client's failure comes out as std::runtime_error with its text.
template <class F> auto Call(F&& f) {
    Firebird::IStatus* raw = Master()->getStatus();
    Firebird::ThrowStatusWrapper st(raw);
    struct Dispose {
        Firebird::IStatus* s;
        ~Dispose() { s->dispose(); }
    } dispose{raw};
    try {
        return f(&st);
    } catch (const Firebird::FbException& e) {
        char text[2048];
        Master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        throw std::runtime_error(text);
    }
}

} // namespace plain
