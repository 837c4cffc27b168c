// Module utility: array utilities.
//
//   * searches and merges: index sort, first-position searches, pairing,
//     merging of value lists, exclusion of listed values;
//   * zero and fill families;
//   * matrix constructors and triangle packing;
//   * copy, flip, split, masked copy, concatenation, symmetrisation and
//     head/tail extraction.
//
// Every routine has a C++ interface in namespace zk::utility (typed spans and
// column-major matrix views, 0-based) and an extern "C" entry with the
// library's argument list (by pointer, extents as 4-byte integers, positions
// 1-based) that forwards to it.  Comparisons are exact (IEEE equality for
// reals, both parts for complex values).
#pragma once

#include <algorithm>
#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::utility {

// ---- searches and merges ----------------------------------------------

// Start position (from 1) of the first run of `array` equal to `sub`;
// 1 for an empty `sub` that fits, else `notfound`.
template <class T>
int find_subarray(VecView<const T> sub, VecView<const T> array, int notfound = -1) noexcept {
    if (sub.size() > array.size()) return notfound;
    if (sub.empty()) return 1;
    const std::ptrdiff_t last = array.size() - sub.size();
    for (std::ptrdiff_t i = 0; i <= last; ++i) {
        std::ptrdiff_t j = 0;
        while (j < sub.size() && array[i + j] == sub[j]) ++j;
        if (j == sub.size()) return static_cast<int>(i) + 1;
    }
    return notfound;
}

// ainb[i] = position (from 1) of the first entry of b equal to a[i], or -1.
template <class T>
void get_pairs(VecView<int> ainb, VecView<const T> a, VecView<const T> b) noexcept;

// iloc = the stable order of x: ascending, or descending for sflag == -1;
// NaN entries last in both directions, in their order of appearance.
// Positions from 1.  iloc must have x.size() entries.
template <class T>
void get_continuous(VecView<const T> x, VecView<int> iloc, int sflag);

// Merges x and y into `merged` (see the library routine for the rules);
// nothing is written outside `merged`.
template <class T>
void get_merged(VecView<T> merged, VecView<const T> x, VecView<const T> y, T defval) noexcept;

// indices = the positions (from 1) of a whose value is not in sub, then -1.
void get_indices_excluding_subarray(VecView<int> indices, VecView<const int> a,
                                    VecView<const int> sub) noexcept;

// ---- zero and fill ----------------------------------------------------

// Sets every element of the section `a` (own extents and strides) to v.
template <class T, int R>
void fill(const FArray<T, R>& a, T v) noexcept {
    for (int k = 0; k < R; ++k)
        if (a.extent[k] <= 0) return;
    // contiguous column-major: one pass
    bool contiguous = true;
    std::ptrdiff_t s = 1;
    for (int k = 0; k < R; ++k) {
        if (a.stride[k] != s && a.extent[k] > 1) contiguous = false;
        s *= a.extent[k];
    }
    if (contiguous) {
        std::fill_n(a.data, a.size(), v);
        return;
    }
    // odometer over the indices, first index fastest
    std::array<std::ptrdiff_t, R> idx{};
    for (;;) {
        std::ptrdiff_t off = 0;
        for (int k = 1; k < R; ++k) off += idx[k] * a.stride[k];
        T* p = a.data + off;
        for (std::ptrdiff_t i = 0; i < a.extent[0]; ++i) p[i * a.stride[0]] = v;
        int k = 1;
        for (; k < R; ++k) {
            if (++idx[k] < a.extent[k]) break;
            idx[k] = 0;
        }
        if (k == R) return;
    }
}

// Sets the contiguous array of the given extents to 0.0 (nothing when an
// extent is 0 or less).
void zero_fill(double* a, VecView<const int> extents) noexcept;

// ---- matrix constructors and triangle packing -------------------------

void identity_matrix(MatView<double> a) noexcept;
// ones on diagonal k (k > 0 above the main diagonal, k < 0 below)
void eye_matrix(MatView<double> a, int k) noexcept;
void scalar_matrix(MatView<double> a, double lambda) noexcept;
// lower (upper == false) or upper triangle of a, diagonal included
void triangular_matrix(MatView<double> lu, MatView<const double> a, bool upper) noexcept;
void linspace(Vec x, double a, double b, bool endpoint) noexcept;
void index_vector(VecView<int> a) noexcept;
// matrix(i, j) = list[i + j * rows]; reads at most list.size() values
void unpacked_matrix_from_list(MatView<double> matrix, CVec list) noexcept;
// unpacks the packed triangle; reads at most packed.size() values
void unpacked_triangle(MatView<double> lu, CVec packed, char order,
                       bool upper) noexcept;
// packed = the entries of list that compare with `condition` by cflag (1 <,
// 2 <=, 3 ==, 4 >=, 5 >, 6 !=), padded; all padding when they do not fit
void packed_list(Vec packed, CVec list, double condition,
                 double padding, int cflag) noexcept;
// strictly lower triangle from x column by column; then, when x holds more
// than n (n - 1)/2 values, the strictly upper triangle with the next ones;
// reads at most x.size() values
void fill_matrix_off_diagonals(MatView<double> a, CVec x) noexcept;

// ---- copy, flip, split, masked copy, concatenation --------------------

// b = a over the common length (extent)
template <class T>
void vector_copy(VecView<T> b, VecView<const T> a) noexcept {
    std::copy_n(a.begin(), std::min(a.size(), b.size()), b.begin());
}
template <class T>
void matrix_copy(MatView<T> b, MatView<const T> a) noexcept {
    const std::ptrdiff_t rows = std::min(a.rows, b.rows), cols = std::min(a.cols, b.cols);
    for (std::ptrdiff_t j = 0; j < cols; ++j)
        for (std::ptrdiff_t i = 0; i < rows; ++i) b(i, j) = a(i, j);
}
// b = a in reverse order (equal lengths)
template <class T>
void vector_flip(VecView<T> b, VecView<const T> a) noexcept {
    const std::ptrdiff_t n = std::min(a.size(), b.size());
    std::reverse_copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}
void matrix_flip(MatView<double> b, MatView<const double> a, int dimflag) noexcept;
// b(r, k) with r = a.size() / k: the k consecutive blocks of a, or -1.0
// everywhere when a.size() is not a multiple of k
void vector_split(MatView<double> b, CVec a, int k) noexcept;
// a[mask[i] - 1] = b[mask[i] - 1]; entries outside both arrays are skipped
void vector_sort(Vec a, CVec b, VecView<const int> mask) noexcept;
// column mask[j] of a = column mask[j] of b; columns outside both are skipped
void matrix_sort(MatView<double> a, MatView<const double> b, VecView<const int> mask) noexcept;
// ab = [a | b] (ctype 0) or [a ; b] (ctype 1), zero elsewhere; other ctype
// all zero; parts of b that do not fit into ab are left out
void matrix_concatenation(MatView<double> ab, MatView<const double> a,
                          MatView<const double> b, int ctype) noexcept;
void symmetrize(MatView<double> sym, MatView<const double> lu) noexcept;
// head (tail == false) or tail of `array` in `subarray`; subslice = its
// 1-based index range, (-1, -1) and 1.0 everywhere when it does not fit
void sub_array(Vec subarray, int subslice[2], CVec array,
               int nsub, bool tail) noexcept;

}  // namespace zk::utility

// The entries (extern "C") are declared from python/utility.pyf in the
// generated header "zelkor_entries/utility.hpp". Optional arguments may be null
// (omitted): defval of igetmerged_, fgetmerged_ and
// getindicesexcludingsubarray_, the logicals of the matrix constructors, tail
// of getsubarray_ (true).  vectorsort_, matrixsort_: a must hold at least
// max(mask) entries (columns); mask entries outside 1..n are skipped.
