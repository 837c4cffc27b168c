// The few conditions that end the whole process (exhausted memory, invalid
// data given to the interpolation packages, an illegal LAPACK argument, xerr
// in its print-and-stop mode) end it here: standard output is flushed first,
// so every message line written before reaches its reader, and the status is
// always 1.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/c_io.hpp"

namespace zk {

// Flushes standard output, writes `to_stderr` (may be empty) to standard
// error and exits with status 1.
[[noreturn]] inline void end_process(std::string_view to_stderr = {}) noexcept {
    c_io::flush(stdout);
    if (!to_stderr.empty()) {
        c_io::write(to_stderr.data(), to_stderr.size(), stderr);
        c_io::flush(stderr);
    }
    std::exit(1);
}

// Exhausted memory: "Error allocating <bytes> bytes: <system text>" where the
// size is known (the tables, scratch buffers), else one fixed line.  The one
// format of every allocation failure of the library.
[[noreturn]] inline void end_allocation_failure(std::size_t bytes) noexcept {
    char text[160];
    std::snprintf(text, sizeof text, "Error allocating %lu bytes: %s\n", static_cast<unsigned long>(bytes),
                  std::strerror(ENOMEM));
    end_process(text);
}
[[noreturn]] inline void end_allocation_failure() noexcept {
    char text[160];
    std::snprintf(text, sizeof text, "Error allocating memory: %s\n", std::strerror(ENOMEM));
    end_process(text);
}

// Thrown by scratch storage whose failed request has a known size; the entry
// firewall (core/entry.hpp) turns it into end_allocation_failure(bytes).
struct allocation_failed {
    std::size_t bytes = 0;
};

// The ending of a Fortran "STOP 1".
[[noreturn]] inline void stop_1() noexcept { end_process("STOP 1\n"); }

}  // namespace zk
