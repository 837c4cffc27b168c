// Range checks shared by the shape functions of the element modules.
#pragma once

#include <string_view>

#include "core/errorhandling.hpp"

namespace zk::detail {

// True when 1 <= k <= count; otherwise records `message` (status -2).
inline bool shape_index_ok(int k, int count, std::string_view message) noexcept {
    if (k >= 1 && k <= count) return true;
    errorhandling::report_error(-2, message);
    return false;
}

}  // namespace zk::detail
