// Matrix constructors and triangle packing.
#include <algorithm>
#include <cstdint>

#include "core/utility.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/utility.hpp"

namespace zk::utility {

namespace {

// Treats the view as contiguous and writes a.size() doubles from a.data. Every constructor below
// clears first, so entries it does not set come out 0.0.
void set_zero(MatView<double> a) noexcept { std::fill_n(a.data, a.size(), 0.0); }

}  // namespace

// The identity is the eye matrix on the main diagonal (k = 0).
void identity_matrix(MatView<double> a) noexcept { eye_matrix(a, 0); }

// Both i and j are kept below n = min(rows, cols), so a non-square matrix gets ones only in its
// leading n x n block. For example, on 3 x 3 with k = 1, the rows give j = 1, 2, 3; the last is
// skipped, leaving two ones. With k = -1, row 0 gives j = -1 (skipped), then (1,0) and (2,1).
void eye_matrix(MatView<double> a, int k) noexcept {
    set_zero(a);
    const std::ptrdiff_t n = std::min(a.rows, a.cols);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t j = i + k;
        if (j >= 0 && j < n) a(i, j) = 1.0;
    }
}

// Puts lambda on the leading min(rows, cols) diagonal entries; all other entries are zero.
void scalar_matrix(MatView<double> a, double lambda) noexcept {
    set_zero(a);
    const std::ptrdiff_t n = std::min(a.rows, a.cols);
    for (std::ptrdiff_t i = 0; i < n; ++i) a(i, i) = lambda;
}

// Copies only the block common to lu and a. upper keeps i <= j and lower keeps i >= j; the rest of
// lu stays zero.
void triangular_matrix(MatView<double> lu, MatView<const double> a, bool upper) noexcept {
    set_zero(lu);
    const std::ptrdiff_t rows = std::min(lu.rows, a.rows), cols = std::min(lu.cols, a.cols);
    for (std::ptrdiff_t j = 0; j < cols; ++j)
        for (std::ptrdiff_t i = 0; i < rows; ++i)
            if (upper ? i <= j : i >= j) lu(i, j) = a(i, j);
}

// With endpoint, there are n - 1 steps and b is the last value; without it, there are n steps and
// b is not reached. For example, n = 5, a = 0, b = 1 gives 0, 0.25, ..., 1 with endpoint and 0,
// 0.2, ..., 0.8 without.
void linspace(Vec x, double a, double b, bool endpoint) noexcept {
    const std::ptrdiff_t n = x.size();
    if (n == 0) return;
    const double steps = endpoint ? static_cast<double>(n) - 1.0 : static_cast<double>(n);
    // a single value with the end point is the start itself (no 0/0 step)
    const double h = steps > 0.0 ? (b - a) / steps : 0.0;
    x[0] = a;
    // Each value is computed from its index rather than by repeated addition of h, so rounding
    // does not accumulate along the vector.
    for (std::ptrdiff_t i = 1; i < n; ++i) x[i] = static_cast<double>(i) * h + a;
}

void index_vector(VecView<int> a) noexcept {
    for (std::ptrdiff_t i = 0; i < a.size(); ++i) a[i] = static_cast<int>(i) + 1;
}

// Copies the list column-major into the matrix storage. Entries beyond the list's length keep
// their old values.
void unpacked_matrix_from_list(MatView<double> matrix, CVec list) noexcept {
    const std::ptrdiff_t count = std::min(static_cast<std::ptrdiff_t>(matrix.size()), list.size());
    std::copy_n(list.data, count, matrix.flat().data);
}

// Packed values fill column j from row 0 to row j, one column after another, and filling stops
// when packed runs out. For n = 3 and values 1..6, the untransposed layout is (0,0)=1, (0,1)=2,
// (1,1)=3, (0,2)=4, (1,2)=5, (2,2)=6. upper with order 'F' gives this layout; lower with 'F' gives
// its transpose.
void unpacked_triangle(MatView<double> lu, CVec packed, char order,
                       bool upper) noexcept {
    set_zero(lu);
    // column j of the upper triangle holds segment j; the options transpose
    // that once or twice
    const bool transposed = (!upper) != (order != 'F');
    const std::ptrdiff_t n = std::min(lu.rows, lu.cols);
    const std::ptrdiff_t np = static_cast<std::ptrdiff_t>(packed.size());
    std::ptrdiff_t p = 0;
    for (std::ptrdiff_t j = 0; j < n && p < np; ++j)
        for (std::ptrdiff_t i = 0; i <= j && p < np; ++i, ++p) {
            if (transposed)
                lu(j, i) = packed[p];
            else
                lu(i, j) = packed[p];
        }
}

// packed is padded first. If more entries match than packed can hold, it stays all padding.
// Otherwise the matches are written in list order and the remainder stays padding. An unknown
// cflag selects nothing, and a NaN is selected only by cflag 6.
void packed_list(Vec packed, CVec list, double condition,
                 double padding, int cflag) noexcept {
    std::fill(packed.begin(), packed.end(), padding);
    auto selected = [&](double v) {
        switch (cflag) {
            case 1: return v < condition;
            case 2: return v <= condition;
            case 3: return v == condition;
            case 4: return v >= condition;
            case 5: return v > condition;
            case 6: return v != condition;
            default: return false;
        }
    };
    const auto count = static_cast<std::ptrdiff_t>(std::count_if(list.begin(), list.end(), selected));
    if (count > packed.size()) return;
    std::ptrdiff_t k = 0;
    for (double v : list)
        if (selected(v)) packed[k++] = v;
}

// half = n(n - 1)/2 is the count of strictly lower entries. For n = 3 and six values: a(1,0)=x0,
// a(2,0)=x1, a(2,1)=x2, then a(0,1)=x3, a(0,2)=x4, a(1,2)=x5. The diagonal and any entry not
// reached keep their old values.
void fill_matrix_off_diagonals(MatView<double> a, CVec x) noexcept {
    const std::ptrdiff_t n = std::min(a.rows, a.cols);
    const std::ptrdiff_t half =
        static_cast<std::ptrdiff_t>((static_cast<double>(n) * static_cast<double>(n) - static_cast<double>(n)) * 0.5);
    std::ptrdiff_t p = 0;
    // strictly lower triangle, column by column
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t i = j + 1; i < n && p < x.size(); ++i) a(i, j) = x[p++];
    // With fewer than half values, the upper loop below starts past the end of x and writes
    // nothing.
    if (x.size() == half) return;
    // strictly upper triangle, row by row: a(i, j) takes the value that
    // follows the one of a(j, i) by n (n - 1)/2
    p = half;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        for (std::ptrdiff_t j = i + 1; j < n && p < x.size(); ++j) a(i, j) = x[p++];
}

}  // namespace zk::utility

namespace {

// An n x n column-major view on the caller's storage.
zk::MatView<double> square(double* a, int n) noexcept { return {a, n, n}; }

// A null pointer means the optional logical was omitted and yields the given default; any nonzero
// logical counts as true.
bool flag(const zk::lgl* v, bool absent) noexcept { return v ? *v != 0 : absent; }

}  // namespace

extern "C" {

// endpoint defaults to true.
void linspace_(double* x, const double* a, const double* b, const int* n, const zk::lgl* endpoint) noexcept {
    zk::guarded_entry([&] {
        zk::utility::linspace(zk::vec(x, *n), *a, *b, flag(endpoint, true));
    });
}

// luflag defaults to false, giving the lower triangle.
void gettriangularmatrix_(double* lu, const double* a, const int* n, const zk::lgl* luflag) noexcept {
    zk::guarded_entry([&] {
        zk::utility::triangular_matrix(square(lu, *n), {a, *n, *n}, flag(luflag, false));
    });
}

// order_len is the trailing character-length argument. Only the first character is used; an empty
// string becomes ' ', which counts as not 'F'. upper defaults to false.
void getunpackedtriangle_(double* lu, const double* packed, const int* nlu, const int* np,
                          const char* order, const zk::lgl* upper, std::size_t order_len) noexcept {
    zk::guarded_entry([&] {
        const char o = order_len > 0 ? order[0] : ' ';
        zk::utility::unpacked_triangle(square(lu, *nlu), zk::vec(packed, *np), o, flag(upper, false));
    });
}

// The list is taken to hold n * m values, so the whole matrix is filled.
void getunpackedmatrixfromlist_(double* matrix, const double* list, const int* n, const int* m) noexcept {
    zk::guarded_entry([&] {
        const zk::MatView<double> mat(matrix, *n, *m);
        zk::utility::unpacked_matrix_from_list(mat, {list, static_cast<std::ptrdiff_t>(mat.size())});
    });
}

}  // extern "C"
