// The C library's input and output as noexcept calls, for the noexcept
// functions of the library that write a message or a report (the process
// endings above all).
//
// These calls report failure by their result and errno and never throw; the C
// library declares them without noexcept only because a
// thread may be cancelled inside them, and the library cancels no thread.
// The exception analysis of CI (tools/run-analysis) takes a call not declared
// noexcept for one that may throw; here, and only here, it is told that
// these do not.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace zk::c_io {

// NOLINTBEGIN(bugprone-exception-escape)
inline int flush(std::FILE* f) noexcept { return std::fflush(f); }
inline std::size_t write(const void* data, std::size_t bytes, std::FILE* f) noexcept {
    return std::fwrite(data, 1, bytes, f);
}
inline int put(const char* text, std::FILE* f) noexcept { return std::fputs(text, f); }
inline int put(char c, std::FILE* f) noexcept { return std::fputc(c, f); }
[[gnu::format(printf, 1, 2)]] inline int print(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

// File descriptors.
inline int open_fd(const char* path, int flags, mode_t mode = 0) noexcept { return ::open(path, flags, mode); }
inline ssize_t write_fd(int fd, const void* data, std::size_t bytes) noexcept { return ::write(fd, data, bytes); }
inline int close_fd(int fd) noexcept { return ::close(fd); }
// NOLINTEND(bugprone-exception-escape)

}  // namespace zk::c_io
