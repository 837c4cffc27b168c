// Calls from the library into routines that its caller supplies.
//
// A routine that takes a callback calls it through call_back(); the callback
// may ask, through zk_callback_abandon(), that the routine which called it
// stop at once (the Python trampolines do so when the Python function fails).
// call_back() then unwinds the library's frames with a callback_abandoned
// exception, which the routine's extern "C" entry catches with
// run_abandonable(): scratch storage is released on the way, nothing of the
// search survives, and no exception leaves the entry.
#pragma once

#include <utility>

extern "C" {
// Asks the library routine that made the current callback, on this thread,
// to abandon its work; takes effect when the callback returns.
void zk_callback_abandon(void) noexcept;
}

namespace zk {

struct callback_abandoned {};

namespace detail {
bool take_abandon_request() noexcept;  // reads and clears this thread's request
}

// Calls fn(args...) and unwinds when the callback asked to abandon.
template <class Fn, class... Args>
void call_back(Fn* fn, Args... args) {
    fn(args...);
    if (detail::take_abandon_request()) throw callback_abandoned{};
}

// Runs body; returns false when a callback abandoned it.
template <class Body>
bool run_abandonable(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const callback_abandoned&) {
        return false;
    }
}

}  // namespace zk
