// The one exception firewall of the library's extern "C" entries.
//
// Every entry runs its body through guarded_entry (or guarded_value for
// functions), so no C++ exception leaves the library:
//   * a callback that asked to abandon (callback_abandoned) returns at once:
//     the wrapper raises the Python exception that is pending;
//   * exhausted memory (std::bad_alloc, or allocation_failed with the byte
//     count when it is known) ends the process with the allocation message
//     and status 1;
//   * anything else ends the process with status 1 (it is a defect).
// Bodies may allocate; the entry itself stays noexcept.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "core/callback.hpp"
#include "core/process_end.hpp"

namespace zk {

namespace detail {
template <class Body>
[[gnu::always_inline]] inline bool firewall(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const callback_abandoned&) {
        return false;
    } catch (const allocation_failed& e) {
        end_allocation_failure(e.bytes);
    } catch (const std::bad_alloc&) {
        end_allocation_failure();
    } catch (...) {
        end_process("Internal error: unexpected exception in a library entry\n");
    }
}
}  // namespace detail

// Runs body(); returns false when a callback abandoned it.
template <class Body>
[[gnu::always_inline]] inline bool guarded_entry(Body&& body) noexcept {
    return detail::firewall(std::forward<Body>(body));
}

// Runs body() and returns its value, or `neutral` when a callback abandoned it.
template <class R, class Body>
R guarded_value(R neutral, Body&& body) noexcept {
    R result = neutral;
    detail::firewall([&] { result = std::forward<Body>(body)(); });
    return result;
}

}  // namespace zk
