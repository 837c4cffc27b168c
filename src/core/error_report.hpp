// Reports to the first-error record with a context: a name shown in the
// first column of the name context (eight character codes, blank-padded) and
// up to two integers; the other context slots hold zeros.
#pragma once

#include <array>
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

}  // namespace zk::errorhandling
