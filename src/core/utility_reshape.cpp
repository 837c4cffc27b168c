// Copy, flip, split, masked copy, concatenation, symmetrisation and
// head/tail extraction.
#include <algorithm>
#include <cstdint>

#include "core/utility.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/utility.hpp"

namespace zk::utility {

// Works on the block common to a and b. dimflag >= 0 reverses rows (for n = 3, b(0,j) = a(2,j)); a
// negative dimflag reverses columns.
void matrix_flip(MatView<double> b, MatView<const double> a, int dimflag) noexcept {
    const std::ptrdiff_t n = std::min(a.rows, b.rows), m = std::min(a.cols, b.cols);
    for (std::ptrdiff_t j = 0; j < m; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i)
            b(i, j) = dimflag >= 0 ? a(n - 1 - i, j) : a(i, m - 1 - j);
}

// b is set to -1.0 first and stays that way when k <= 0, when k does not divide a's length, or
// when b is smaller than r x k. For example, six values and k = 3 give r = 2: column 0 = a0, a1;
// column 1 = a2, a3; column 2 = a4, a5.
void vector_split(MatView<double> b, CVec a, int k) noexcept {
    std::ranges::fill(b.flat(), -1.0);
    if (k <= 0) return;
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    if (n % k != 0) return;
    const std::ptrdiff_t r = n / k;
    if (b.rows < r || b.cols < k) return;
    for (std::ptrdiff_t q = 0; q < k; ++q)
        for (std::ptrdiff_t p = 0; p < r; ++p) b(p, q) = a[static_cast<std::ptrdiff_t>(q * r + p)];
}

// Only positions inside both a and b are copied; all other entries of a are unchanged. A repeated
// mask entry copies the same value again.
void vector_sort(Vec a, CVec b, VecView<const int> mask) noexcept {
    const auto limit = static_cast<long long>(std::min(a.size(), b.size()));
    for (int idx : mask)
        if (idx >= 1 && idx <= limit) a[static_cast<std::ptrdiff_t>(idx - 1)] = b[static_cast<std::ptrdiff_t>(idx - 1)];
}

// Copies whole columns over the common row count; columns not named in the mask are unchanged.
void matrix_sort(MatView<double> a, MatView<const double> b, VecView<const int> mask) noexcept {
    const std::ptrdiff_t rows = std::min(a.rows, b.rows), limit = std::min(a.cols, b.cols);
    for (int col : mask)
        if (col >= 1 && col <= limit)
            for (std::ptrdiff_t i = 0; i < rows; ++i) a(i, col - 1) = b(i, col - 1);
}

// ab is zeroed, a goes to the top-left, and b is shifted by a.cols (ctype 0) or a.rows (ctype 1).
// put drops anything outside ab. For example, 2 x 2 a and 2 x 3 b with ctype 0 fill a 2 x 5 ab,
// with b in columns 2 to 4.
void matrix_concatenation(MatView<double> ab, MatView<const double> a, MatView<const double> b,
                          int ctype) noexcept {
    std::ranges::fill(ab.flat(), 0.0);
    if (ctype != 0 && ctype != 1) return;
    auto put = [&](std::ptrdiff_t i, std::ptrdiff_t j, double v) {
        if (i < ab.rows && j < ab.cols) ab(i, j) = v;
    };
    for (std::ptrdiff_t j = 0; j < a.cols; ++j)
        for (std::ptrdiff_t i = 0; i < a.rows; ++i) put(i, j, a(i, j));
    const std::ptrdiff_t di = ctype == 1 ? a.rows : 0, dj = ctype == 0 ? a.cols : 0;
    for (std::ptrdiff_t j = 0; j < b.cols; ++j)
        for (std::ptrdiff_t i = 0; i < b.rows; ++i) put(di + i, dj + j, b(i, j));
}

// Each entry takes lu(i,j) when nonzero, else its mirror lu(j,i). A one-sided triangle is
// therefore reflected. Where both are nonzero, each keeps its own value; where both are zero, it
// stays zero.
void symmetrize(MatView<double> sym, MatView<const double> lu) noexcept {
    const std::ptrdiff_t n = std::min({sym.rows, sym.cols, lu.rows, lu.cols});
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i) sym(i, j) = lu(i, j) != 0.0 ? lu(i, j) : lu(j, i);
}

// For n = 5 and nsub = 2, tail copies array[3..4] with subslice (4,5), and head copies array[0..1]
// with subslice (1,2). When nsub > n, subarray is all 1.0 and subslice is (-1,-1). When nsub <= 0,
// subarray is untouched.
void sub_array(Vec subarray, int subslice[2], CVec array, int nsub,
               bool tail) noexcept {
    subslice[0] = subslice[1] = -1;
    const long long n = static_cast<long long>(array.size());
    if (nsub >= 1) {
        std::fill(subarray.begin(), subarray.end(), 1.0);
        if (nsub > n || subarray.size() < static_cast<std::ptrdiff_t>(nsub)) return;
        const long long first = tail ? n - nsub : 0;
        std::copy_n(array.begin() + first, nsub, subarray.begin());
        subslice[0] = static_cast<int>(first + 1);
        subslice[1] = static_cast<int>(first + nsub);
        return;
    }
    // an empty range; kept as the library has always reported it
    if (tail) {
        // For example, nsub = 0 and n = 5 give (6,5).
        subslice[0] = static_cast<int>(n - nsub + 1);
        subslice[1] = static_cast<int>(n);
    } else {
        subslice[0] = 1;
        // For example, nsub = 0 gives (1,0).
        subslice[1] = nsub;
    }
}

}  // namespace zk::utility

namespace {

// Extent computed in the wrap-around 4-byte arithmetic in which the caller
// declared the result array, so that both agree on its size.
int wrapped(long long v) noexcept { return static_cast<int>(static_cast<std::uint32_t>(v)); }

// The source comes first here (a into b), the reverse of vector_copy's argument order. Both views
// get n entries.
template <class T>
void vectorcopy(const T* a, T* b, const int* n) noexcept {
    zk::utility::vector_copy(zk::vec(b, *n), zk::vec(a, *n));
}

}  // namespace

extern "C" {

// One entry each for integer, real and complex vectors.
void ivectorcopy_(const int* a, int* b, const int* n) noexcept { zk::guarded_entry([&] { vectorcopy(a, b, n); }); }
void fvectorcopy_(const double* a, double* b, const int* n) noexcept { zk::guarded_entry([&] { vectorcopy(a, b, n); }); }
void cvectorcopy_(const zk::cplx* a, zk::cplx* b, const int* n) noexcept { zk::guarded_entry([&] { vectorcopy(a, b, n); }); }

// The k == 0 test comes before the division. b is viewed as r x k with r = n / k truncated; for
// example, n = 7 and k = 2 give a 3 x 2 b filled with -1.0, since 2 does not divide 7.
void vectorsplit_(const double* a, double* b, const int* k, const int* n) noexcept {
    zk::guarded_entry([&] {
        if (*k == 0) return;  // no blocks of zero count: nothing to write
        const long long r = static_cast<long long>(*n) / *k;
        zk::utility::vector_split({b, static_cast<std::ptrdiff_t>(r), *k}, zk::vec(a, *n), *k);
    });
}

// a is l x m and is cut into k row blocks, and b is r x m x k. For example, l = 4, m = 2, k = 2
// give r = 2: block 0 holds rows 0-1 and block 1 holds rows 2-3. Non-positive extents write
// nothing; a k that does not divide l leaves all -1.0.
void matrixsplit_(const double* a, double* b, const int* k, const int* l, const int* m) noexcept {
    zk::guarded_entry([&] {
        if (*k == 0) return;
        const long long r = static_cast<long long>(*l) / *k;
        if (r <= 0 || *m <= 0 || *k <= 0) return;
        const std::ptrdiff_t rows = r, cols = *m, blocks = *k;
        std::fill_n(b, rows * cols * blocks, -1.0);
        if (*l % *k != 0) return;
        // b(p, j, q) = a(q r + p, j)
        for (std::ptrdiff_t q = 0; q < blocks; ++q)
            for (std::ptrdiff_t j = 0; j < cols; ++j)
                for (std::ptrdiff_t p = 0; p < rows; ++p)
                    b[p + j * rows + q * rows * cols] = a[q * rows + p + j * static_cast<std::ptrdiff_t>(*l)];
    });
}

// a, b and mask all have n entries.
void vectorsort_(double* a, const double* b, const int* mask, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::utility::vector_sort(zk::vec(a, *n), zk::vec(b, *n), zk::vec(mask, *n));
    });
}

// a and b are m x n, and the mask has n column numbers.
void matrixsort_(double* a, const double* b, const int* mask, const int* m, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::utility::matrix_sort({a, *m, *n}, {b, *m, *n}, zk::vec(mask, *n));
    });
}

// ctype 0 gives k x (l + n) and ctype 1 gives (k + m) x l; for example, k = 2, l = 3, m = 2, n = 4
// with ctype 0 is 2 x 7. Other ctype values give other extents, and ab is only zeroed.
void matrixconcatenation_(const double* a, const double* b, double* ab, const int* ctype, const int* k,
                          const int* l, const int* m, const int* n) noexcept {
    zk::guarded_entry([&] {
        const long long c = *ctype;
        const int rows = wrapped(*k + c * *m);
        const int cols = wrapped(static_cast<long long>(*l) + *n - c * *n);
        zk::utility::matrix_concatenation({ab, rows, cols}, {a, *k, *l}, {b, *m, *n}, *ctype);
    });
}

// subarray is viewed with nsub entries, and an omitted tail means the tail is taken.
void getsubarray_(double* subarray, zk::Fixed<int, 2> subslice, const double* array, const int* narray, const int* nsub,
                  const zk::lgl* tail) noexcept {
    zk::guarded_entry([&] {
        zk::utility::sub_array(zk::vec(subarray, *nsub), subslice, zk::vec(array, *narray), *nsub,
                      tail ? *tail != 0 : true);
    });
}

}  // extern "C"
