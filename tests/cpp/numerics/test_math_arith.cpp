// The element-wise and Kronecker products and the in-place updates of math
// on views of any leading dimension: blocks of larger matrices are read and
// written entry by entry, and nothing outside them is touched.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "numerics/math.hpp"
#include "zelkor_entries.hpp"

namespace {

namespace zm = zk::math;

constexpr double untouched = -777.0;

// Column-major storage of rows x cols, every entry `untouched`, of which a
// view sees the leading m x n block.
struct Storage {
    std::ptrdiff_t rows, cols;
    std::vector<double> v;
    Storage(std::ptrdiff_t r, std::ptrdiff_t c) : rows(r), cols(c), v(static_cast<std::size_t>(r * c), untouched) {}
    double& at(std::ptrdiff_t i, std::ptrdiff_t j) { return v[static_cast<std::size_t>(i + j * rows)]; }
    zk::Mat block(std::ptrdiff_t m, std::ptrdiff_t n) { return {v.data(), m, n, rows}; }
    // Every entry outside the leading m x n block still `untouched`.
    void expect_untouched_outside(std::ptrdiff_t m, std::ptrdiff_t n) {
        for (std::ptrdiff_t j = 0; j < cols; ++j)
            for (std::ptrdiff_t i = 0; i < rows; ++i) {
                if (i >= m || j >= n) {
                    EXPECT_EQ(at(i, j), untouched) << "(" << i << ", " << j << ")";
                }
            }
    }
};

// a(i, j) and b(i, j) of the 2 x 3 operands: finite and non-zero.
double a_entry(std::ptrdiff_t i, std::ptrdiff_t j) { return 1.5 + static_cast<double>(i) - 2.0 * static_cast<double>(j); }
double b_entry(std::ptrdiff_t i, std::ptrdiff_t j) { return 0.25 + static_cast<double>(3 * i + j); }
double out_entry(std::ptrdiff_t i, std::ptrdiff_t j) { return 10.0 * static_cast<double>(i) - static_cast<double>(j); }

TEST(MathArith, ElementWiseOperationsOnBlocksOfLargerMatrices) {
    struct Case {
        const char* name;
        std::function<void(zk::CMat a, zk::CMat b, zk::Mat out)> op;
        std::function<double(double x, double y, double out)> expected;
    };
    const Case cases[] = {
        {"hadamard_product", [](auto a, auto b, auto out) { zm::hadamard_product(a, b, out); },
         [](double x, double y, double) { return x * y; }},
        {"hadamard_division", [](auto a, auto b, auto out) { zm::hadamard_division(a, b, out); },
         [](double x, double y, double) { return x / y; }},
        {"matrix_shrinkage", [](auto a, auto b, auto out) { zm::matrix_shrinkage(a, b, out, 0.25); },
         [](double x, double y, double) { return 0.25 * x + 0.75 * y; }},
        {"matrix_sum", [](auto, auto b, auto out) { zm::matrix_sum(out, b); },
         [](double, double y, double out) { return out + y; }},
        {"matrix_sub", [](auto, auto b, auto out) { zm::matrix_sub(out, b); },
         [](double, double y, double out) { return out - y; }},
        {"matrix_scalar_multiplication", [](auto, auto b, auto out) { zm::matrix_scalar_multiplication(out, b, 2.5); },
         [](double, double y, double out) { return out + 2.5 * y; }},
        {"matrix_amplify", [](auto, auto, auto out) { zm::matrix_amplify(out, -3.0); },
         [](double, double, double out) { return -3.0 * out; }},
    };
    constexpr std::ptrdiff_t m = 2, n = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // three different leading dimensions, all above the row count
        Storage a(4, 4), b(5, 3), out(3, 5);
        for (std::ptrdiff_t j = 0; j < n; ++j)
            for (std::ptrdiff_t i = 0; i < m; ++i) {
                a.at(i, j) = a_entry(i, j);
                b.at(i, j) = b_entry(i, j);
                out.at(i, j) = out_entry(i, j);
            }
        c.op(a.block(m, n), b.block(m, n), out.block(m, n));
        for (std::ptrdiff_t j = 0; j < n; ++j)
            for (std::ptrdiff_t i = 0; i < m; ++i)
                EXPECT_DOUBLE_EQ(out.at(i, j), c.expected(a_entry(i, j), b_entry(i, j), out_entry(i, j)))
                    << "(" << i << ", " << j << ")";
        out.expect_untouched_outside(m, n);
        a.expect_untouched_outside(m, n);
        b.expect_untouched_outside(m, n);
    }
}

TEST(MathArith, KroneckerProductIntoABlockAndThroughTheEntry) {
    // a 2 x 2, b 2 x 3: ab is 4 x 6 with ab(i pb + r, j qb + s) = a(i, j) b(r, s)
    Storage a(3, 2), b(4, 3), ab(7, 8);
    for (std::ptrdiff_t j = 0; j < 2; ++j)
        for (std::ptrdiff_t i = 0; i < 2; ++i) a.at(i, j) = a_entry(i, j);
    for (std::ptrdiff_t j = 0; j < 3; ++j)
        for (std::ptrdiff_t i = 0; i < 2; ++i) b.at(i, j) = b_entry(i, j);
    zm::kronecker_product(a.block(2, 2), b.block(2, 3), ab.block(4, 6));
    for (std::ptrdiff_t j = 0; j < 2; ++j)
        for (std::ptrdiff_t i = 0; i < 2; ++i)
            for (std::ptrdiff_t s = 0; s < 3; ++s)
                for (std::ptrdiff_t r = 0; r < 2; ++r)
                    EXPECT_EQ(ab.at(i * 2 + r, j * 3 + s), a_entry(i, j) * b_entry(r, s));
    ab.expect_untouched_outside(4, 6);

    // the entry: contiguous arrays, the result exactly 4 x 6
    std::array<double, 4> ac{};
    std::array<double, 6> bc{};
    std::array<double, 24 + 1> abc{};
    abc.fill(untouched);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) ac[static_cast<std::size_t>(i + 2 * j)] = a_entry(i, j);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) bc[static_cast<std::size_t>(i + 2 * j)] = b_entry(i, j);
    const int ma = 2, na = 2, pb = 2, qb = 3;
    kroneckerproduct_(ac.data(), bc.data(), abc.data(), &ma, &na, &pb, &qb);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(abc[static_cast<std::size_t>(i + 4 * j)], a_entry(i / 2, j / 3) * b_entry(i % 2, j % 3));
    EXPECT_EQ(abc[24], untouched);
}

TEST(MathArith, MatrixProductsIntoBlocksOfLargerMatrices) {
    // l x n times n x m for the row counts of the general loop and of the
    // fixed-size kernels (3 and 6), every operand a block of larger storage
    for (const std::ptrdiff_t l : {2, 3, 5, 6}) {
        SCOPED_TRACE(l);
        constexpr std::ptrdiff_t n = 4, m = 3;
        Storage a(l + 2, n + 1), b(n + 3, m), c(l + 1, m + 2), v(n, 1), w(l + 2, 1);
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            for (std::ptrdiff_t i = 0; i < l; ++i) a.at(i, k) = a_entry(i, k);
            for (std::ptrdiff_t j = 0; j < m; ++j) b.at(k, j) = k == 1 ? 0.0 : b_entry(k, j);  // a zero row is skipped
            v.at(k, 0) = b_entry(k, 0);
        }
        zm::matrix_product(a.block(l, n), b.block(n, m), c.block(l, m));
        for (std::ptrdiff_t j = 0; j < m; ++j)
            for (std::ptrdiff_t i = 0; i < l; ++i) {
                double sum = 0.0;
                for (std::ptrdiff_t k = 0; k < n; ++k) sum += a_entry(i, k) * (k == 1 ? 0.0 : b_entry(k, j));
                EXPECT_DOUBLE_EQ(c.at(i, j), sum) << "(" << i << ", " << j << ")";
            }
        c.expect_untouched_outside(l, m);
        zm::matrix_vector_product(a.block(l, n), zk::CVec{v.v.data(), n}, zk::Vec{w.v.data(), l});
        for (std::ptrdiff_t i = 0; i < l; ++i) {
            double sum = 0.0;
            for (std::ptrdiff_t k = 0; k < n; ++k) sum += a_entry(i, k) * b_entry(k, 0);
            EXPECT_DOUBLE_EQ(w.at(i, 0), sum) << i;
        }
        w.expect_untouched_outside(l, 1);
    }
}

#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
TEST(MathArithDeathTest, OperandsSmallerThanTheFirstAreCaughtInTheCheckedBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::array<double, 24> s{};
    const zk::CMat a{s.data(), 2, 3}, small{s.data(), 2, 2};
    const zk::Mat out{s.data(), 3, 6};
    EXPECT_DEATH(zm::hadamard_product(a, small, zk::Mat{s.data(), 2, 3}),
                 "zelkor: checked view: MatView index 2 of dimension 2 outside extent 2");
    EXPECT_DEATH(zm::kronecker_product(small, a, out),
                 "zelkor: checked view: MatView index 3 of dimension 1 outside extent 3");
}
#endif

}  // namespace
