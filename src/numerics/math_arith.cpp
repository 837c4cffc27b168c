// Matrix and vector arithmetic of module math: products, element-wise
// products and quotients, in-place updates, shape and scaling helpers,
// cumulative sums and the modal assurance criterion.
//
// Zero rule: where entries are skipped, an entry is skipped only when it
// compares equal to 0 (either sign); a NaN counts as non-zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numerics/math.hpp"
#include "core/entry.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {
namespace {

// NaN == 0.0 is false, so a NaN counts as non-zero here; only +0 and -0 give false, which is the
// zero rule used for skipping below.
inline bool nonzero(double x) noexcept { return !(x == 0.0); }

// A zero or negative extent on either side makes the shape empty, and callers then return without
// writing anything.
inline bool empty(int r, int c) noexcept { return r <= 0 || c <= 0; }

// Index of A(i,k), i <= k (0-based), in the row-wise packed upper triangle.
inline std::ptrdiff_t packed_index(std::ptrdiff_t i, std::ptrdiff_t k, std::ptrdiff_t n) noexcept {
    // Row i of the packed triangle starts at i n - i (i - 1) / 2, and i (i - 1) is always even, so
    // the division is exact; e.g. n = 3, i = 1, k = 2 gives 3 - 0 + 1 = 4, the fifth packed value
    // after (0,0), (0,1), (0,2), (1,1).
    return i * n - i * (i - 1) / 2 + (k - i);
}

}  // namespace

// ---- products -----------------------------------------------------------------

namespace {

// The product for a row count known at compile time (the 3 x 3 and 6 x 6
// matrices of the mechanics): each column accumulates in registers, with the
// same operations in the same order as the general loop below.
template <int L>
void fixed_rows_product(CMat a, CMat b, Mat c) noexcept {
    // Column k of a is read as L contiguous doubles from a(0,k), so a column must be stored
    // without gaps; c needs no prior clearing because each column comes from a zeroed accumulator.
    const int n = a.cols, m = b.cols;
    for (int j = 0; j < m; ++j) {
        double acc[L] = {};
        for (int k = 0; k < n; ++k) {
            const double bkj = b(k, j);
            // A zero b(k,j) skips the whole column k of a, so an infinity or NaN in that column
            // does not reach column j of c; a NaN in b is not skipped.
            if (!nonzero(bkj)) continue;
            const double* ak = &a(0, k);
            for (int i = 0; i < L; ++i) acc[i] = ak[i] * bkj + acc[i];
        }
        // Only rows 0 to L-1 of column j are written.
        std::copy_n(acc, L, c.col(j).sub(0, L).begin());
    }
}

}  // namespace

void matrix_product(CMat a, CMat b, Mat c) noexcept {
    const int l = a.rows, n = a.cols, m = b.cols;
    // Returns with c untouched when l, n or m is zero or negative, so an empty inner dimension
    // does not zero c.
    if (empty(l, m) || n <= 0) return;
    if (l == 6) return fixed_rows_product<6>(a, b, c);
    if (l == 3) return fixed_rows_product<3>(a, b, c);
    // Every column of c, across its full row range, is zeroed before accumulation, because the
    // loop below adds into c.
    for (std::ptrdiff_t j = 0; j < c.cols; ++j) std::ranges::fill(c.col(j), 0.0);
    for (int j = 0; j < m; ++j) {
        // The accumulation runs k outer and i inner, adding a scaled column of a into cj, so a is
        // read column by column.
        const Vec cj = c.col(j).sub(0, l);
        for (int k = 0; k < n; ++k) {
            const double bkj = b(k, j);
            if (!nonzero(bkj)) continue;
            const double* ak = &a(0, k);
            for (int i = 0; i < l; ++i) cj[i] = ak[i] * bkj + cj[i];
        }
    }
}

void matrix_vector_product(CMat a, CVec b, Vec c) noexcept {
    const int n = a.rows, m = a.cols;
    if (empty(n, m)) return;
    // Only the first n entries of c are cleared; unlike matrix_product no entry of b is skipped,
    // so a zero b[j] still lets a NaN in column j through.
    std::ranges::fill(c.sub(0, n), 0.0);
    for (int j = 0; j < m; ++j) {
        const double bj = b[j];
        const double* aj = &a(0, j);
        for (int i = 0; i < n; ++i) c[i] += aj[i] * bj;
    }
}

// c[j] is the dot product of a with column j of b, summed in a local and written once, so c needs
// no clearing.
void vector_matrix_product(CVec a, CMat b, Vec c) noexcept {
    const int m = b.rows, n = b.cols;
    if (empty(m, n)) return;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        const double* bj = &b(0, j);
        for (int i = 0; i < m; ++i) s += a[i] * bj[i];
        c[j] = s;
    }
}

// a holds the upper triangle of a symmetric n x n matrix packed row by row, n (n + 1) / 2 values;
// e.g. n = 2, a = (a00, a01, a11) gives c0 = a00 b0 + a01 b1 and c1 = a01 b0 + a11 b1.
void lu_matrix_vector_product(CVec a, CVec b, Vec c) noexcept {
    const std::ptrdiff_t n = c.size();
    if (n <= 0) return;
    // c must be cleared first, because pass i adds into c[k] for every k > i as well as into c[i].
    std::fill_n(c.data, n, 0.0);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        c[i] += a[packed_index(i, i, n)] * b[i];
        for (std::ptrdiff_t k = i + 1; k < n; ++k) {
            const double aik = a[packed_index(i, k, n)];
            // Each off-diagonal value is used twice: as a(k,i) here by symmetry, and as a(i,k) in
            // the next line.
            c[k] += b[i] * aik;
            c[i] += aik * b[k];
        }
    }
}

double dot_product(CVec a, CVec b) noexcept {
    double s = 0.0;
    // With lengths that differ only the common prefix is summed; an empty input gives 0.
    const std::ptrdiff_t l = std::min(a.size(), b.size());
    for (std::ptrdiff_t i = 0; i < l; ++i) s += a[i] * b[i];
    return s;
}

Vec3 cross_product(const Vec3& a, const Vec3& b) noexcept {
    // Right-handed: (1,0,0) x (0,1,0) gives (0,0,1).
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

double scalar_triple_product(const Vec3& a, const Vec3& b, const Vec3& c) noexcept {
    const Vec3 bc = cross_product(b, c);
    // a . (b x c), zero when the three vectors are coplanar.
    return a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
}

Vec3 vector_triple_product(const Vec3& a, const Vec3& b, const Vec3& c) noexcept {
    return cross_product(a, cross_product(b, c));
}

// Extents come from c, so a needs at least c.rows entries and b at least c.cols.
void dyaden_product(CVec a, CVec b, Mat c) noexcept {
    const int m = c.rows, n = c.cols;
    if (empty(m, n)) return;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) c(i, j) = a[static_cast<std::ptrdiff_t>(i)] * b[static_cast<std::ptrdiff_t>(j)];
}

// ab must be (ma pb) x (na qb); the block starting at row i pb and column j qb is a(i,j) b, e.g. a
// of 2 x 1 and b of 1 x 2 give the rows a(0,0) b and a(1,0) b.
void kronecker_product(CMat a, CMat b, Mat ab) noexcept {
    const int ma = a.rows, na = a.cols, pb = b.rows, qb = b.cols;
    if (empty(ma, na) || empty(pb, qb)) return;
    for (std::ptrdiff_t j = 0; j < na; ++j)
        for (std::ptrdiff_t i = 0; i < ma; ++i) {
            const double aij = a(i, j);
            for (std::ptrdiff_t s = 0; s < qb; ++s)
                for (std::ptrdiff_t r = 0; r < pb; ++r) ab(i * pb + r, j * qb + s) = aij * b(r, s);
        }
}

// v is used as given: I - 2 v v^T is orthogonal only for a unit v or v = 0.
void householder_matrix(CVec v, Mat thouse) noexcept {
    const int n = thouse.rows;
    if (n <= 0) return;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            thouse(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * v[static_cast<std::ptrdiff_t>(i)] *
                                                      v[static_cast<std::ptrdiff_t>(j)];
}

// The element-wise operations run over the entries of a (b and c have at
// least its extents), column by column: any leading dimensions.
void hadamard_product(CMat a, CMat b, Mat c) noexcept {
    for (std::ptrdiff_t j = 0; j < a.cols; ++j)
        for (std::ptrdiff_t i = 0; i < a.rows; ++i) {
            const double x = a(i, j), y = b(i, j);
            // If either factor is +0 or -0 the entry is exactly +0, so 0 * inf and 0 * NaN give 0
            // rather than NaN.
            c(i, j) = (nonzero(x) && nonzero(y)) ? x * y : 0.0;
        }
}

void hadamard_division(CMat a, CMat b, Mat c) noexcept {
    for (std::ptrdiff_t j = 0; j < a.cols; ++j)
        for (std::ptrdiff_t i = 0; i < a.rows; ++i) {
            const double x = a(i, j), y = b(i, j);
            // A zero numerator or a zero divisor gives 0, so x / 0 gives 0 rather than an
            // infinity; a NaN divisor is not zero and gives NaN.
            c(i, j) = (nonzero(x) && nonzero(y)) ? x / y : 0.0;
        }
}

// ---- in-place updates ---------------------------------------------------------

void matrix_sum(Mat a, CMat b) noexcept {
    // Each column length comes from a, so b must have at least a's extents.
    for (std::ptrdiff_t j = 0; j < a.cols; ++j) vector_sum(a.col(j), b.col(j));
}
void matrix_sub(Mat a, CMat b) noexcept {
    for (std::ptrdiff_t j = 0; j < a.cols; ++j) vector_sub(a.col(j), b.col(j));
}
void vector_sum(Vec a, CVec b) noexcept {
    for (std::ptrdiff_t i = 0; i < a.size(); ++i) a[i] = a[i] + b[i];
}
void vector_sub(Vec a, CVec b) noexcept {
    for (std::ptrdiff_t i = 0; i < a.size(); ++i) a[i] = a[i] - b[i];
}
void matrix_scalar_multiplication(Mat a, CMat b, double c) noexcept {
    // Accumulates a += c b rather than setting a = c b: a's previous contents are kept.
    for (std::ptrdiff_t j = 0; j < a.cols; ++j) vector_scalar_multiplication(a.col(j), b.col(j), c);
}
void vector_scalar_multiplication(Vec a, CVec b, double c) noexcept {
    for (std::ptrdiff_t i = 0; i < a.size(); ++i) a[i] = b[i] * c + a[i];
}
void matrix_amplify(Mat a, double c) noexcept {
    for (std::ptrdiff_t j = 0; j < a.cols; ++j) vector_amplify(a.col(j), c);
}
void vector_amplify(Vec a, double c) noexcept {
    // Zero entries are left untouched, so they keep their sign, and an infinite or NaN c never
    // meets a zero entry.
    for (double& x : a)
        if (nonzero(x)) x *= c;
}

// ---- shape and scaling ----------------------------------------------------------

void matrix_shrinkage(CMat a, CMat b, Mat c, double alpha) noexcept {
    // max(alpha, 0) first, then min(., 1): a NaN alpha ends up as 1.
    double al = std::isnan(alpha) ? 1.0 : std::min(std::max(alpha, 0.0), 1.0);
    // c = al a + (1 - al) b, e.g. alpha 0.25 gives 0.25 a + 0.75 b; alpha -3 is clamped to 0 and
    // gives b for finite a.
    const double be = 1.0 - al;
    for (std::ptrdiff_t j = 0; j < a.cols; ++j)
        for (std::ptrdiff_t i = 0; i < a.rows; ++i) {
            const double x = a(i, j), y = b(i, j);
            const double sx = nonzero(x) ? al * x : x;
            const double sy = nonzero(y) ? be * y : y;
            c(i, j) = sx + sy;
        }
}

void matrix_symmetrize(CMat a, Mat sym) noexcept {
    const int n = a.rows;
    // The leading a.rows x a.rows block is used; a(j,i) is read after sym(i,j) may be written, so
    // sym must not share storage with a.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) sym(i, j) = (a(i, j) + a(j, i)) * 0.5;
}

void matrix_transpose(CMat a, Mat b) noexcept {
    const int n = a.rows, m = a.cols;
    if (empty(n, m)) return;
    // b must be m x n and must not share storage with a, since entries of a are read after earlier
    // writes to b.
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) b(j, i) = a(i, j);
}

void matrix_diagonal(Vec diag, CMat a, int k) noexcept {
    const int n = a.rows;
    // Length n - |k| in long long, so |k| cannot overflow even for the smallest int; e.g. n = 4, k
    // = -1 gives a(1,0), a(2,1), a(3,2), and |k| >= n writes nothing.
    const long long len = static_cast<long long>(n) - std::llabs(static_cast<long long>(k));
    for (long long i = 0; i < len; ++i) {
        const int ii = static_cast<int>(i);
        diag[i] = k >= 0 ? a(ii, ii + k) : a(ii - k, ii);
    }
}

double min_skip_nan(CVec x) noexcept {
    // NaN marks nothing seen yet: the first non-NaN value replaces it and later ones replace it
    // only if smaller, so an empty or all-NaN input returns NaN.
    double lo = std::numeric_limits<double>::quiet_NaN();
    for (const double v : x)
        if (!std::isnan(v) && (std::isnan(lo) || v < lo)) lo = v;
    return lo;
}

double max_skip_nan(CVec x) noexcept {
    double hi = std::numeric_limits<double>::quiet_NaN();
    for (const double v : x)
        if (!std::isnan(v) && (std::isnan(hi) || v > hi)) hi = v;
    return hi;
}

void matrix_normalize(CMat x, Mat z) noexcept {
    // All entries of x share one minimum and maximum; x.data and z.data are read as x.size()
    // contiguous values, so neither may have gaps between columns.
    vector_normalize(CVec{x.data, static_cast<std::ptrdiff_t>(x.size())},
                     Vec{z.data, static_cast<std::ptrdiff_t>(x.size())});
}

void vector_normalize(CVec x, Vec z) noexcept {
    const double lo = min_skip_nan(x), hi = max_skip_nan(x);
    // e.g. x = (2, 4, 6) gives (0, 0.5, 1); NaN entries stay NaN, and a constant x gives 0/0, NaN,
    // everywhere.
    for (std::ptrdiff_t i = 0; i < x.size(); ++i) z[i] = (x[i] - lo) / (hi - lo);
}

void cumulative_sum(Vec csum, CVec a, double seed) noexcept {
    double s = seed;
    // The seed is not stored itself: seed 10, a = (1, 2, 3) gives (11, 13, 16); the length comes
    // from csum.
    for (std::ptrdiff_t i = 0; i < csum.size(); ++i) csum[i] = s = s + a[i];
}

void cumulative_product(Vec cprod, CVec a, double seed) noexcept {
    double p = seed;
    // seed 2, a = (3, 4) gives (6, 24).
    for (std::ptrdiff_t i = 0; i < cprod.size(); ++i) cprod[i] = p = p * a[i];
}

// ---- modal assurance criterion -----------------------------------------------------

double vector_modal_assurance_criterion(CVec a, CVec b) noexcept {
    const double ab = dot_product(a, b);
    // Independent of scaling: 1 for parallel vectors, 0 for orthogonal ones; e.g. a = (1, 0), b =
    // (1, 1) gives 1 / (1 * 2) = 0.5, and a zero vector gives 0/0.
    return (ab * ab) / (dot_product(a, a) * dot_product(b, b));
}

void matrix_modal_assurance_criterion(CMat xs, CMat ys, Mat mac) {
    const int n = xs.rows;
    const std::ptrdiff_t nn = extent(n) * extent(n);
    // Both n x n buffers are sized from xs.rows, so ys is taken to have the same order.
    SmallBuffer<double, 256> zx(nn), zy(nn);
    matrix_eigenvectors(xs, Mat{zx.data(), n, n}, Vec{});
    matrix_eigenvectors(ys, Mat{zy.data(), n, n}, Vec{});
    // mac(i,j) compares column i of the eigenvector buffer of xs with column j of that of ys.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mac(i, j) = vector_modal_assurance_criterion(vec(&zx[static_cast<std::ptrdiff_t>(i) * n], n),
                                                         vec(&zy[static_cast<std::ptrdiff_t>(j) * n], n));
}

}  // namespace zk::math

// ---------------------------------------------------------------- entries

using zk::CMat;
using zk::vec;
using zk::Mat;

extern "C" {

void matrixvectorproduct_(const double* a, const double* b, double* c, const int* n,
                          const int* m) noexcept {
    zk::guarded_entry([&] {
        // a is n x m column-major, b supplies m entries and c receives n.
        zk::math::matrix_vector_product(zk::CMat{a, *n, *m}, zk::CVec{b, *m}, zk::Vec{c, *n});
    });
}
void vectormatrixproduct_(const double* a, const double* b, double* c, const int* n,
                          const int* m) noexcept {
    zk::guarded_entry([&] {
        // Here n is the length of c and the column count of b, and m its row count: the reverse of
        // matrixvectorproduct_.
        zk::math::vector_matrix_product(zk::CVec{a, *m}, zk::CMat{b, *m, *n}, zk::Vec{c, *n});
    });
}
// The first integer argument is not read; only n sizes the call.
void lumatrixvectorproduct_(const double* a, const double* b, double* c, const int*,
                            const int* n) noexcept {
    zk::guarded_entry([&] {
        const std::ptrdiff_t order = zk::extent(*n);
        // The packed triangle holds order (order + 1) / 2 values, e.g. 10 for order 4.
        zk::math::lu_matrix_vector_product(zk::CVec{a, order * (order + 1) / 2}, zk::CVec{b, order},
                                           zk::Vec{c, order});
    });
}
void kroneckerproduct_(const double* a, const double* b, double* ab, const int* ma, const int* na,
                       const int* pb, const int* qb) noexcept {
    zk::guarded_entry([&] {
        // Result extents are products of the factor extents in long long, e.g. 2 x 3 and 4 x 5
        // give 8 x 15.
        const long long rows = static_cast<long long>(zk::extent(*ma)) * zk::extent(*pb);
        const long long cols = static_cast<long long>(zk::extent(*na)) * zk::extent(*qb);
        zk::math::kronecker_product(zk::CMat{a, *ma, *na}, zk::CMat{b, *pb, *qb}, zk::Mat{ab, rows, cols});
    });
}
void matrixdiagonal_(double* diag, const double* a, const int* k, const int* n) noexcept {
    zk::guarded_entry([&] {
        // diag gets the same length n - |k| that matrix_diagonal loops over.
        const long long len = static_cast<long long>(*n) - std::llabs(static_cast<long long>(*k));
        zk::math::matrix_diagonal(zk::Vec{diag, len}, zk::CMat{a, *n, *n}, *k);
    });
}

}  // extern "C"
