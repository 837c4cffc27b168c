// The library's one array vocabulary.
//
//  * extent(n): a Fortran extent argument as a count (n <= 0 gives 0).
//  * VecView<T> / MatView<T>: vectors and column-major matrices over caller
//    storage, 0-based indices, leading dimension = rows unless given.
//    Vec / CVec / Mat / CMat are the double forms (C = read-only).
//  * SVecView<T, N>: N values of caller storage, the extent in the type: a
//    typed interface's fixed-length vector that it writes in place (or reads
//    where the values stay the caller's, SVecView<const double, N>).
//  * SVec<N> / SMat<R, C>: fixed-size vectors and column-major matrices that
//    live on the stack (Vec2 ... Vec9, Mat2 ... Mat8, the ply constants
//    Props9), and Tensor4, the 3 x 3 x 3 x 3 tensor; they index like the
//    views and convert to them, so a material point never allocates.  A
//    fixed length in a typed interface is one of these, never a
//    std::array<double, N>.
//  * Six-component notations of symmetric tensors (no factors applied):
//      Nye    11, 22, 33, 12, 13, 23  (the library's own order)
//      Voigt  11, 22, 33, 23, 13, 12
//      cyclic 11, 22, 33, 12, 23, 13
//    with the slot permutations between them for vectors and 6 x 6 matrices.
//  * Checked views: built with ZK_CHECKED_VIEWS (the sanitizer builds), every
//    index of a view or fixed-size value is checked against its extent, and
//    one outside it ends the process with SIGABRT after a line on standard
//    error (where the runtime writes its reports, in a sanitizer build)
//    naming the type, the dimension, the index and the extent: an
//    index outside its extent is a fault of the library.  Without it the
//    checks compile away; the types have the same members and layout in
//    both builds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <span>
#include <tuple>
#include <type_traits>

#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
#include <cstdio>
#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif
#endif

namespace zk {

// ---- checked views ------------------------------------------------------------

#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
inline constexpr bool checked_views = true;
#else
inline constexpr bool checked_views = false;
#endif

namespace detail {

#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
// The report of an index outside its extent (indices from `base` in
// dimension `dimension` of a `what`), then SIGABRT: no ending that a block
// may name (`!zk endings:`), so every test run sees it as a failure.  In a
// sanitizer build the line and the stack go where the runtime writes its
// reports (standard error, or the descriptor a test run hands it).
// NOLINTBEGIN(bugprone-exception-escape)
[[noreturn, gnu::cold, gnu::noinline]] inline void view_index_fault(const char* what, int dimension,
                                                                    std::ptrdiff_t index, std::ptrdiff_t extent,
                                                                    int base) noexcept {
    char line[512];
    std::snprintf(line, sizeof line,
                  "zelkor: checked view: %s index %td of dimension %d outside extent %td (indices from %d)", what,
                  index, dimension, extent, base);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    __sanitizer_report_error_summary(line);
    __sanitizer_print_stack_trace();
#else
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
#endif
    std::abort();
}
// NOLINTEND(bugprone-exception-escape)
#endif

// Index i of dimension `dimension` of a `what` lies in [base, base + extent).
constexpr void check_index([[maybe_unused]] const char* what, [[maybe_unused]] int dimension,
                           [[maybe_unused]] std::ptrdiff_t i, [[maybe_unused]] std::ptrdiff_t extent,
                           [[maybe_unused]] int base = 0) noexcept {
#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
    if (i < base || i - base >= extent) view_index_fault(what, dimension, i, extent, base);
#endif
}

}  // namespace detail

// A Fortran extent argument as a count: negative extents are empty.
constexpr std::ptrdiff_t extent(std::ptrdiff_t n) noexcept { return n > 0 ? n : 0; }

// A count formed from caller counts (their sum, difference or product, taken
// in 64 bits so that it cannot wrap) as an int, or `outside` when it leaves
// the range of int: no extent of the caller's arrays can be such a count.
constexpr int count_or(long long value, int outside) noexcept {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
               ? static_cast<int>(value)
               : outside;
}

// ---- views over caller storage ----------------------------------------------

template <class T>
struct VecView {
    T* data = nullptr;
    std::ptrdiff_t n = 0;

    constexpr VecView() = default;
    constexpr VecView(T* d, std::ptrdiff_t count) noexcept : data(d), n(extent(count)) {}
    template <std::size_t E>
    constexpr VecView(std::span<T, E> s) noexcept : data(s.data()), n(static_cast<std::ptrdiff_t>(s.size())) {}
    // Any contiguous storage with data() and size() (std::vector, std::array,
    // SVec, scratch buffers).
    template <class R>
        requires(!std::is_same_v<std::remove_cvref_t<R>, VecView> &&
                 requires(R& r) {
                     { std::data(r) } -> std::convertible_to<T*>;
                     std::size(r);
                 })
    constexpr VecView(R& r) noexcept : data(std::data(r)), n(static_cast<std::ptrdiff_t>(std::size(r))) {}

    constexpr T& operator[](std::ptrdiff_t i) const noexcept {
        detail::check_index("VecView", 1, i, n);
        return data[i];
    }
    constexpr std::ptrdiff_t size() const noexcept { return n; }
    constexpr bool empty() const noexcept { return n == 0; }
    constexpr T* begin() const noexcept { return data; }
    constexpr T* end() const noexcept { return data + n; }
    constexpr std::span<T> span() const noexcept { return {data, static_cast<std::size_t>(n)}; }
    // Values first .. first + count - 1 (inside the view).
    constexpr VecView sub(std::ptrdiff_t first, std::ptrdiff_t count) const noexcept {
        detail::check_index("VecView::sub first", 1, first, n + 1);
        detail::check_index("VecView::sub end", 1, first + extent(count), n + 1);
        return {data + first, count};
    }
    constexpr operator VecView<const T>() const noexcept
        requires(!std::is_const_v<T>)
    {
        return {data, n};
    }
};

template <class T>
struct MatView {
    T* data = nullptr;
    std::ptrdiff_t rows = 0;
    std::ptrdiff_t cols = 0;
    std::ptrdiff_t ld = 0;  // leading dimension (>= rows)

    constexpr MatView() = default;
    constexpr MatView(T* d, std::ptrdiff_t m, std::ptrdiff_t n) noexcept
        : data(d), rows(extent(m)), cols(extent(n)), ld(extent(m)) {}
    constexpr MatView(T* d, std::ptrdiff_t m, std::ptrdiff_t n, std::ptrdiff_t lead) noexcept
        : data(d), rows(extent(m)), cols(extent(n)), ld(lead > extent(m) ? lead : extent(m)) {}

    constexpr T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const noexcept {
        detail::check_index("MatView", 1, i, rows);
        detail::check_index("MatView", 2, j, cols);
        return data[i + j * ld];
    }
    constexpr std::ptrdiff_t size() const noexcept { return rows * cols; }
    constexpr bool empty() const noexcept { return rows == 0 || cols == 0; }
    constexpr bool contiguous() const noexcept { return ld == rows || cols <= 1; }
    constexpr VecView<T> col(std::ptrdiff_t j) const noexcept {
        detail::check_index("MatView::col", 2, j, cols);
        return {data + j * ld, rows};
    }
    // All entries as one vector (a contiguous view only: the leading
    // dimension of a view of more than one column is its row count).
    constexpr VecView<T> flat() const noexcept {
        if (!contiguous()) detail::check_index("MatView::flat (not contiguous) leading dimension", 1, ld, rows + 1);
        return {data, rows * cols};
    }
    // The leading m x n block (m, n clamped to the view).
    constexpr MatView block(std::ptrdiff_t m, std::ptrdiff_t n) const noexcept {
        return {data, m < rows ? m : rows, n < cols ? n : cols, ld};
    }
    constexpr operator MatView<const T>() const noexcept
        requires(!std::is_const_v<T>)
    {
        return {data, rows, cols, ld};
    }
};

using Vec = VecView<double>;
using CVec = VecView<const double>;
using Mat = MatView<double>;
using CMat = MatView<const double>;

// Views of library arguments: p with the (clamped) Fortran extents.
template <class T>
constexpr VecView<T> vec(T* p, std::ptrdiff_t n) noexcept { return {p, n}; }
template <class T>
constexpr MatView<T> mat(T* p, std::ptrdiff_t m, std::ptrdiff_t n) noexcept { return {p, m, n}; }

// ---- fixed-extent views over caller storage -------------------------------------

template <class T, int N>
struct SVecView {
    static_assert(N > 0);
    static constexpr int dim = N;
    T* ptr = nullptr;

    constexpr SVecView() = default;
    constexpr SVecView(T* p) noexcept : ptr(p) {}
    // Fixed-size storage of N values (std::array, SVec, SMat) and spans of
    // extent N.
    constexpr SVecView(std::array<std::remove_const_t<T>, N>& a) noexcept : ptr(a.data()) {}
    constexpr SVecView(const std::array<std::remove_const_t<T>, N>& a) noexcept
        requires(std::is_const_v<T>)
        : ptr(a.data()) {}
    template <class U>
        requires(std::is_convertible_v<U (*)[], T (*)[]>)
    constexpr SVecView(std::span<U, N> s) noexcept : ptr(s.data()) {}
    constexpr operator SVecView<const T, N>() const noexcept
        requires(!std::is_const_v<T>)
    {
        return {ptr};
    }

    constexpr T& operator[](std::ptrdiff_t i) const noexcept {
        detail::check_index("SVecView", 1, i, N);
        return ptr[i];
    }
    constexpr T* data() const noexcept { return ptr; }
    static constexpr std::ptrdiff_t size() noexcept { return N; }
    constexpr T* begin() const noexcept { return ptr; }
    constexpr T* end() const noexcept { return ptr + N; }
    constexpr std::span<T, N> span() const noexcept { return std::span<T, N>(ptr, N); }
    constexpr operator VecView<T>() const noexcept { return {ptr, N}; }
    constexpr operator VecView<const T>() const noexcept
        requires(!std::is_const_v<T>)
    {
        return {ptr, N};
    }
    constexpr operator std::span<const T>() const noexcept { return {ptr, static_cast<std::size_t>(N)}; }
};

// ---- fixed-size vectors and matrices ------------------------------------------

template <int N>
struct SVec : std::array<double, N> {
    static constexpr int dim = N;
    constexpr double& operator[](std::size_t i) noexcept {
        detail::check_index("SVec", 1, static_cast<std::ptrdiff_t>(i), N);
        return std::array<double, N>::operator[](i);
    }
    constexpr const double& operator[](std::size_t i) const noexcept {
        detail::check_index("SVec", 1, static_cast<std::ptrdiff_t>(i), N);
        return std::array<double, N>::operator[](i);
    }
    constexpr Vec view() noexcept { return {this->data(), N}; }
    constexpr CVec view() const noexcept { return {this->data(), N}; }
    constexpr operator Vec() noexcept { return view(); }
    constexpr operator CVec() const noexcept { return view(); }
    // The values as a span of fixed extent.
    constexpr std::span<double, N> span() noexcept { return std::span<double, N>(this->data(), N); }
    constexpr std::span<const double, N> span() const noexcept { return std::span<const double, N>(this->data(), N); }
};

}  // namespace zk

// An SVec unpacks like the std::array it is: const auto [x, y] = v.
template <int N>
struct std::tuple_size<zk::SVec<N>> : std::integral_constant<std::size_t, N> {};
template <std::size_t I, int N>
struct std::tuple_element<I, zk::SVec<N>> {
    using type = double;
};

namespace zk {

template <int R, int C = R>
struct SMat : std::array<double, R * C> {
    static constexpr int nrows = R;
    static constexpr int ncols = C;
    constexpr double& operator()(int i, int j) noexcept {
        check(i, j);
        return std::array<double, R * C>::operator[](static_cast<std::size_t>(i + R * j));
    }
    constexpr double operator()(int i, int j) const noexcept {
        check(i, j);
        return std::array<double, R * C>::operator[](static_cast<std::size_t>(i + R * j));
    }
    // The entries column by column.
    constexpr double& operator[](std::size_t k) noexcept {
        detail::check_index("SMat (flat)", 1, static_cast<std::ptrdiff_t>(k), R * C);
        return std::array<double, R * C>::operator[](k);
    }
    constexpr const double& operator[](std::size_t k) const noexcept {
        detail::check_index("SMat (flat)", 1, static_cast<std::ptrdiff_t>(k), R * C);
        return std::array<double, R * C>::operator[](k);
    }
    constexpr Mat view() noexcept { return {this->data(), R, C}; }
    constexpr CMat view() const noexcept { return {this->data(), R, C}; }
    constexpr operator Mat() noexcept { return view(); }
    constexpr operator CMat() const noexcept { return view(); }

    static constexpr SMat identity() noexcept
        requires(R == C)
    {
        SMat m{};
        for (int i = 0; i < R; ++i) m(i, i) = 1.0;
        return m;
    }

private:
    static constexpr void check([[maybe_unused]] int i, [[maybe_unused]] int j) noexcept {
        detail::check_index("SMat", 1, i, R);
        detail::check_index("SMat", 2, j, C);
    }
};

// The fixed sizes by name: defined here only, for every namespace of the
// library (tools/lint-vocabulary refuses them defined again).
using Vec2 = SVec<2>;
using Vec3 = SVec<3>;
using Vec4 = SVec<4>;
using Vec5 = SVec<5>;
using Vec6 = SVec<6>;
using Vec8 = SVec<8>;
using Vec9 = SVec<9>;
using Mat2 = SMat<2>;
using Mat3 = SMat<3>;
using Mat4 = SMat<4>;
using Mat6 = SMat<6>;
using Mat8 = SMat<8>;
// The nine elastic constants of an orthotropic ply in the library's order:
// E1, E2, E3, nu12, nu13, nu23, G12, G13, G23.
using Props9 = SVec<9>;

// A fourth-order tensor of 3 x 3 x 3 x 3 components, column-major:
// t(i, j, k, l) is t[i + 3 j + 9 k + 27 l].
struct Tensor4 : SVec<81> {
    constexpr double& operator()(int i, int j, int k, int l) noexcept {
        check(i, j, k, l);
        return (*this)[static_cast<std::size_t>(i + 3 * j + 9 * k + 27 * l)];
    }
    constexpr const double& operator()(int i, int j, int k, int l) const noexcept {
        check(i, j, k, l);
        return (*this)[static_cast<std::size_t>(i + 3 * j + 9 * k + 27 * l)];
    }

private:
    static constexpr void check([[maybe_unused]] int i, [[maybe_unused]] int j, [[maybe_unused]] int k,
                                [[maybe_unused]] int l) noexcept {
        detail::check_index("Tensor4", 1, i, 3);
        detail::check_index("Tensor4", 2, j, 3);
        detail::check_index("Tensor4", 3, k, 3);
        detail::check_index("Tensor4", 4, l, 3);
    }
};

// m v and m^T v of the fixed-size square values.
template <int N>
constexpr SVec<N> times(const SMat<N, N>& m, const SVec<N>& v) noexcept {
    SVec<N> r{};
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) r[i] += m(i, j) * v[j];
    return r;
}
template <int N>
constexpr SVec<N> transposed_times(const SMat<N, N>& m, const SVec<N>& v) noexcept {
    SVec<N> r{};
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) r[j] += m(i, j) * v[i];
    return r;
}

// A fixed-size vector or matrix copied from / to caller storage (the
// fixed-size arguments of the entries).
template <class Fixed>
Fixed load(const double* p) noexcept {
    Fixed f;
    std::copy_n(p, f.size(), f.data());
    return f;
}
template <class Fixed>
void store(double* out, const Fixed& f) noexcept {
    std::copy(f.begin(), f.end(), out);
}

// ---- six-component notations ------------------------------------------------------

enum class Notation { nye, voigt, cyclic };

// Slot k of a vector in notation `to` holds slot perm[k] of the vector in
// notation `from` (0-based).
constexpr std::array<int, 6> notation_permutation(Notation from, Notation to) noexcept {
    // position of each tensor component (11,22,33,12,13,23) in each notation
    constexpr std::array<int, 6> nye{0, 1, 2, 3, 4, 5};
    constexpr std::array<int, 6> voigt{0, 1, 2, 5, 4, 3};
    constexpr std::array<int, 6> cyclic{0, 1, 2, 3, 5, 4};
    auto pos = [&](Notation n) -> const std::array<int, 6>& {
        return n == Notation::nye ? nye : n == Notation::voigt ? voigt : cyclic;
    };
    const auto& pf = pos(from);
    const auto& pt = pos(to);
    std::array<int, 6> perm{};
    for (int c = 0; c < 6; ++c) perm[pt[c]] = pf[c];
    return perm;
}

// out[k] = in[perm[k]]; in and out may not overlap.
template <class T>
constexpr void permute6(VecView<const T> in, VecView<T> out, const std::array<int, 6>& perm) noexcept {
    for (int k = 0; k < 6; ++k) out[k] = in[perm[k]];
}

constexpr Vec6 to_notation(const Vec6& v, Notation from, Notation to) noexcept {
    const auto p = notation_permutation(from, to);
    Vec6 r{};
    for (int k = 0; k < 6; ++k) r[k] = v[p[k]];
    return r;
}

// Rows and columns move alike.
constexpr Mat6 to_notation(const Mat6& m, Notation from, Notation to) noexcept {
    const auto p = notation_permutation(from, to);
    Mat6 r{};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) r(i, j) = m(p[i], p[j]);
    return r;
}

}  // namespace zk
