// Reports to the first-error record with a context: a name shown in the
// first column of the name context (eight character codes, blank-padded) and
// up to two integers; the other context slots hold zeros.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "core/errorhandling.hpp"

namespace zk::errorhandling {

inline void report_error(int lop, std::string_view message, std::string_view name,
                         std::array<int, 2> ints = {0, 0}) noexcept {
    static constexpr double reals[2] = {0.0, 0.0};
    int codes[16] = {};
    for (std::size_t i = 0; i < 8; ++i)
        codes[i] = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
    xerr(lop, message, ints, reals, ErrorNames{codes, 8, 2, 1, 8});
}

// A message built like printf, cut to the 80 characters of the record.
struct ErrorText {
    char text[message_length + 1] = {};
    [[gnu::format(printf, 2, 3)]] explicit ErrorText(const char* format, ...) noexcept {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    operator std::string_view() const noexcept { return text; }
};

}  // namespace zk::errorhandling
