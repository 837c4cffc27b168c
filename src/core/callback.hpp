// Calls from the library into routines that its caller supplies.
//
// zk::Callback is the only way the library calls such a routine (a Python
// trampoline or the entry of a routine held by a capsule).  A callback may
// ask, through zk_callback_abandon(), that the library routine which called
// it stop at once (the Python trampolines do so when the Python function
// fails).  Callback clears this thread's request before the call and, when
// the request is there after it, unwinds the library's frames with
// callback_abandoned; the entry's firewall (zk::guarded_entry,
// "core/entry.hpp") catches it and returns, so scratch storage is released
// on the way, nothing of the routine's work survives and no exception
// leaves the entry.
#pragma once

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

// A routine of the caller with the parameters P... (every one by pointer,
// text lengths by value, as the library's own entries take them).
template <class... P>
class Callback {
public:
    using Routine = void (*)(P...);

    constexpr explicit Callback(Routine routine) noexcept : routine_(routine) {}

    // Calls the routine; throws callback_abandoned when it asked to abandon.
    void operator()(P... args) const {
        static_cast<void>(detail::take_abandon_request());  // a stale request is not this call's
        routine_(args...);
        if (detail::take_abandon_request()) throw callback_abandoned{};
    }

private:
    Routine routine_;
};

template <class... P>
Callback(void (*)(P...)) -> Callback<P...>;

}  // namespace zk
