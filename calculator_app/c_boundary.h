// The one edge where C calls into the program's own code: Tk's and Tcl's
// event, idle and command handlers, GLib's sources and signal handlers,
// ATK's method tables, window procedures and COM methods. Nothing may be
// thrown back through their frames (undefined behaviour, and the end of the
// program on 64-bit Windows), so every such callback runs its body through
// `value` or `run`, and no other `try` stands at those edges. Header-only:
// the ATK module, built apart from the program, uses it too.
#pragma once

#include <type_traits>
#include <utility>

namespace c_boundary {

// Runs `body` and returns what it returns; if it throws anything (running
// out of memory is all that is left to throw by then), returns `neutral`
// instead: the answer that leaves the caller as if nothing had been asked
// (a failed accessibility call, an event left unhandled).
template <class Result, class Body>
Result value(Result neutral, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return neutral;
    }
}

// Runs `body`; if it throws, runs `failed` instead, which must not throw
// itself (the key guard gives up the entry, as a failed evaluation does).
template <class Body, class Failed>
    requires std::is_nothrow_invocable_v<Failed&>
void run(Body&& body, Failed&& failed) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        failed();
    }
}

// Runs `body`; if it throws, the callback does nothing more and the
// program goes on as before it.
template <class Body>
void run(Body&& body) noexcept {
    run(std::forward<Body>(body), []() noexcept {});
}

}  // namespace c_boundary
