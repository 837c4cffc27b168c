// Conventions shared by every library entry.
//
// Entries are extern "C" and take every argument by reference: 4-byte int,
// 8-byte double, std::complex<double>, 1-byte logical (zk::lgl, 1 = true),
// texts as char* with their lengths appended by value as std::size_t.
// Arrays are column-major and indexed from 1 in the library's own terms; an
// array with a fixed extent comes as zk::Fixed, its extents in its type.
// No C++ exception leaves an entry.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/views.hpp"

namespace zk {

using lgl = char;  // 1-byte logical
using cplx = std::complex<double>;

inline constexpr lgl true_v = 1;
inline constexpr lgl false_v = 0;

constexpr lgl to_lgl(bool b) noexcept { return b ? true_v : false_v; }

// The largest double, 1.7976931348623157e308: the marker of a real value that
// was not supplied (an empty list slot, the end of a parameter list, the
// fresh state of a material point) and the bound of "no limit".
inline constexpr double largest_double = std::numeric_limits<double>::max();
static_assert(largest_double == 1.7976931348623157e308);
// Marker of an integer id that was not supplied.
inline constexpr int not_supplied_int = 2147483647;

// A text argument of an entry and its length: the characters it holds (none
// for a null pointer, which a C caller may pass for an absent text); written
// through a std::span where the entry writes it.
inline std::string_view text(const char* p, std::size_t len) noexcept {
    return p != nullptr ? std::string_view(p, len) : std::string_view();
}
inline std::span<char> text(char* p, std::size_t len) noexcept {
    return p != nullptr ? std::span<char>(p, len) : std::span<char>();
}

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

// An extent of a zk::Fixed argument that a count argument gives (Fortran's
// adjustable extent): dimension(6, n) is Fixed<double, 6, adjustable>.
inline constexpr std::ptrdiff_t adjustable = -1;

// An array argument of an entry with fixed extents E... (column-major), e.g.
// dimension(9) as Fixed<double, 9>, dimension(6, 6) as Fixed<double, 6, 6>,
// const T for one the entry only reads.  The extents are part of the entry's
// type, so the build compares them with the signature files.  It is the
// address of the first element and nothing else (one pointer, trivially
// copyable: the calling conventions of Linux x86-64 and AArch64 pass it as
// the plain pointer the wrapper passes) and converts to T*, so a body uses it
// as that pointer; load, store, copy, vec, mat and span below hand it to the
// fixed-size values, views and spans with its extents checked at compile
// time.  Its elements in storage order are p[k], checked against the element
// count in the checked build where every extent is fixed (views.hpp).
template <class T, std::ptrdiff_t... E>
struct Fixed {
    static_assert(sizeof...(E) > 0 && ((E > 0 || E == adjustable) && ...), "extents are positive or adjustable");

    T* ptr = nullptr;

    Fixed() = default;
    constexpr Fixed(T* p) noexcept : ptr(p) {}
    // A writable array where a read-only one of the same extents is taken.
    template <class U>
        requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>)
    constexpr Fixed(Fixed<U, E...> f) noexcept : ptr(f.ptr) {}

    constexpr operator T*() const noexcept { return ptr; }
    constexpr T* data() const noexcept { return ptr; }
    constexpr T& operator[](std::ptrdiff_t k) const noexcept
        requires(((E > 0) && ...))
    {
        detail::check_index("Fixed", 1, k, (E * ...));
        return ptr[k];
    }
};

static_assert(sizeof(Fixed<double, 1>) == sizeof(double*) && std::is_trivially_copyable_v<Fixed<double, 1>> &&
              std::is_standard_layout_v<Fixed<double, 1>>);

namespace detail {
template <class V, std::ptrdiff_t... E>
inline constexpr bool same_extents = false;
template <int N, std::ptrdiff_t E0>
inline constexpr bool same_extents<SVec<N>, E0> = N == E0;
template <int R, int C, std::ptrdiff_t E0, std::ptrdiff_t E1>
inline constexpr bool same_extents<SMat<R, C>, E0, E1> = R == E0 && C == E1;
// A matrix as a flat argument of its element count (column by column).
template <int R, int C, std::ptrdiff_t E0>
inline constexpr bool same_extents<SMat<R, C>, E0> = R * C == E0;
template <std::ptrdiff_t... E>
inline constexpr bool same_extents<Tensor4, E...> = sizeof...(E) == 4 && ((E == 3) && ...);
}  // namespace detail

// The fixed-size value of a real argument, and the value written to one: the
// value's extents are the argument's.  Another value is refused (the deleted
// forms), not taken through the plain pointer.
template <class V, class T, std::ptrdiff_t... E>
    requires(std::is_same_v<std::remove_const_t<T>, double> && detail::same_extents<V, E...>)
V load(Fixed<T, E...> p) noexcept {
    return load<V>(p.data());
}
// The values of an integer argument of fixed extents (column by column).
template <class V, std::ptrdiff_t... E>
    requires(((E > 0) && ...) && std::is_same_v<V, std::array<int, static_cast<std::size_t>((E * ...))>>)
V load(Fixed<const int, E...> p) noexcept {
    V v;
    std::copy_n(p.data(), v.size(), v.begin());
    return v;
}
template <class V, class T, std::ptrdiff_t... E>
V load(Fixed<T, E...> p) = delete;
template <class T, std::ptrdiff_t... E, class V>
    requires(std::is_same_v<T, double> && detail::same_extents<V, E...>)
void store(Fixed<T, E...> out, const V& f) noexcept {
    store(out.data(), f);
}
template <class T, std::ptrdiff_t... E, class V>
void store(Fixed<T, E...> out, const V& f) = delete;

// Copies one fixed-extent argument into another of the same extents.
template <class U, class T, std::ptrdiff_t... E>
    requires(std::is_same_v<std::remove_const_t<U>, T> && ((E > 0) && ...))
void copy(Fixed<U, E...> from, Fixed<T, E...> to) noexcept {
    std::copy_n(from.data(), (E * ...), to.data());
}

// Views of a fixed-extent vector or matrix argument (a matrix whose other
// extent a count gives takes that count).
template <class T, std::ptrdiff_t N>
    requires(N > 0)
constexpr VecView<T> vec(Fixed<T, N> p) noexcept {
    return {p.data(), N};
}
template <class T, std::ptrdiff_t R, std::ptrdiff_t C>
    requires(R > 0 && C > 0)
constexpr MatView<T> mat(Fixed<T, R, C> p) noexcept {
    return {p.data(), R, C};
}
template <class T, std::ptrdiff_t R>
    requires(R > 0)
constexpr MatView<T> mat(Fixed<T, R, adjustable> p, std::ptrdiff_t ncols) noexcept {
    return {p.data(), R, ncols};
}
template <class T, std::ptrdiff_t C>
    requires(C > 0)
constexpr MatView<T> mat(Fixed<T, adjustable, C> p, std::ptrdiff_t nrows) noexcept {
    return {p.data(), nrows, C};
}
// All elements of a fixed-extent argument.
template <class T, std::ptrdiff_t... E>
    requires(((E > 0) && ...))
constexpr std::span<T, static_cast<std::size_t>((E * ...))> span(Fixed<T, E...> p) noexcept {
    return std::span<T, static_cast<std::size_t>((E * ...))>(p.data(), static_cast<std::size_t>((E * ...)));
}

}  // namespace zk
