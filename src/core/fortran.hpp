// Conventions shared by every library entry.
//
// Entries are extern "C" and take every argument by reference: 4-byte int,
// 8-byte double, std::complex<double>, 1-byte logical (zk::lgl, 1 = true),
// texts as char* with their lengths appended by value as std::size_t.
// Arrays are column-major and indexed from 1 in the library's own terms.
// No C++ exception leaves an entry.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>

#include "core/views.hpp"

namespace zk {

using lgl = char;  // 1-byte logical
using cplx = std::complex<double>;

inline constexpr lgl true_v = 1;
inline constexpr lgl false_v = 0;

constexpr lgl to_lgl(bool b) noexcept { return b ? true_v : false_v; }

// Marker of a real value that was not supplied.
inline constexpr double not_supplied = 1.7976931348623157e308;
// Marker of an integer id that was not supplied.
inline constexpr int not_supplied_int = 2147483647;

// A column-major array that carries its own extents, lower bounds and
// strides (in elements), as the fill family and the interpolation routines
// receive them.
template <class T, int R>
struct FArray {
    T* data = nullptr;
    std::array<std::ptrdiff_t, R> extent{};
    std::array<std::ptrdiff_t, R> lbound{};
    std::array<std::ptrdiff_t, R> stride{};

    FArray() = default;
    // Contiguous column-major array with lower bounds 1.
    FArray(T* d, std::array<std::ptrdiff_t, R> ext) : data(d), extent(ext) {
        std::ptrdiff_t s = 1;
        for (int k = 0; k < R; ++k) {
            lbound[k] = 1;
            stride[k] = s;
            s *= ext[k];
        }
    }

    std::ptrdiff_t size() const noexcept {
        std::ptrdiff_t n = 1;
        for (auto e : extent) n *= zk::extent(e);
        return n;
    }
};

}  // namespace zk
