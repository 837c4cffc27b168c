// The few conditions that end the whole process (exhausted memory, invalid
// data given to the interpolation packages, an illegal LAPACK argument, xerr
// in its print-and-stop mode) end it here: standard output is flushed first,
// so every message line written before reaches its reader, and the status is
// always 1.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zk {

// Flushes standard output, writes `to_stderr` (may be empty) to standard
// error and exits with status 1.
[[noreturn]] inline void end_process(std::string_view to_stderr = {}) noexcept {
    std::fflush(stdout);
    if (!to_stderr.empty()) {
        std::fwrite(to_stderr.data(), 1, to_stderr.size(), stderr);
        std::fflush(stderr);
    }
    std::exit(1);
}

// The ending of a Fortran "STOP 1".
[[noreturn]] inline void stop_1() noexcept { end_process("STOP 1\n"); }

}  // namespace zk
