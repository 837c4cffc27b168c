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

// Arguments of a first derivative in D coordinates: the ordinal idvar
// (checked with `invalid`), then the node inode (checked with
// overflow[idvar - 1]); all 1-based, the first failing check records.
template <int D>
bool first_deriv_args_ok(int inode, int idvar, int count, std::string_view invalid,
                         const char* const (&overflow)[D]) noexcept {
    return shape_index_ok(idvar, D, invalid) && shape_index_ok(inode, count, overflow[idvar - 1]);
}

// Arguments of a second derivative: the ordinals idvar, then iidvar, then
// the node inode (checked with overflow[idvar - 1][iidvar - 1]).
template <int D>
bool second_deriv_args_ok(int inode, int idvar, int iidvar, int count, std::string_view invalid1,
                          std::string_view invalid2, const char* const (&overflow)[D][D]) noexcept {
    return shape_index_ok(idvar, D, invalid1) && shape_index_ok(iidvar, D, invalid2) &&
           shape_index_ok(inode, count, overflow[idvar - 1][iidvar - 1]);
}

}  // namespace zk::detail
