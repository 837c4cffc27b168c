// Module utility: logical operators, membership tests and small helpers on
// scalars and vectors.
//
// Comparisons are exact: reals by IEEE equality (0.0 == -0.0, a NaN equals
// nothing), complex values by both parts.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "core/utility_process.hpp"

namespace zk::utility {

// ---- logical and membership tests -------------------------------------

constexpr bool lnor(bool a, bool b) noexcept { return !a && !b; }
constexpr bool lxor(bool a, bool b) noexcept { return a != b; }
constexpr bool lnand(bool a, bool b) noexcept { return !(a && b); }

// The lists take any contiguous storage (a view, a span, a vector).

// True when `scalar` occurs in `list`.
template <class T>
bool in_list(const T& scalar, VecView<const std::type_identity_t<T>> list) noexcept {
    for (const T& v : list)
        if (v == scalar) return true;
    return false;
}

// True when every entry of `list` equals `scalar` (also for an empty list).
template <class T>
bool ex_list(const T& scalar, VecView<const std::type_identity_t<T>> list) noexcept {
    for (const T& v : list)
        if (!(v == scalar)) return false;
    return true;
}

// Closed-interval test; false when a NaN is involved or xlow > xup.
template <class T>
bool bounded(const T& x, const T& xlow, const T& xup) noexcept {
    return xlow <= x && x <= xup;
}

// Position (from 1) of the first entry equal to `element`, else `notfound`.
template <class T>
int find_location(const T& element, VecView<const std::type_identity_t<T>> array, int notfound = -1) noexcept {
    for (std::ptrdiff_t i = 0; i < array.size(); ++i)
        if (array[i] == element) return static_cast<int>(i) + 1;
    return notfound;
}

}  // namespace zk::utility

// The entries (extern "C") are declared from python/utility.pyf in the
// generated header "zelkor_entries/utility.hpp". iinc_, finc_: step may be null
// (omitted): 1 resp. 1.0.

// Array utilities (searches, fills, constructors, reshaping).
#include "core/utility_arrays.hpp"
