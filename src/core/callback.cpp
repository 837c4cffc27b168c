// Abandon requests of callbacks.
#include "core/callback.hpp"

namespace {
// One request per thread: a callback runs on the thread of the library
// routine that called it, and that routine takes the request as soon as the
// callback returns.
thread_local bool abandon_requested = false;
}  // namespace

extern "C" void zk_callback_abandon(void) noexcept { abandon_requested = true; }

namespace zk::detail {
bool take_abandon_request() noexcept {
    const bool requested = abandon_requested;
    abandon_requested = false;
    return requested;
}
}  // namespace zk::detail
