// Power iteration and conjugate gradients of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {

namespace {

// Euclidean norm, scaled so that large entries do not overflow.
double scaled_norm(CVec v) noexcept {
    double scale = 0.0, ssq = 1.0;
    for (double x : v) {
        if (x == 0.0) continue;
        const double ax = std::abs(x);
        if (scale < ax) {
            ssq = 1.0 + ssq * (scale / ax) * (scale / ax);
            scale = ax;
        } else {
            ssq += (ax / scale) * (ax / scale);
        }
    }
    return scale * std::sqrt(ssq);
}

}  // namespace

double power_iteration(Vec eigenvec, CMat a, int maxiter, CVec startvec, double abstol) {
    const std::ptrdiff_t n = a.rows;
    // Three scratch vectors: on the stack for n up to 16.
    ScratchMat<48> scratch(n, 3);
    Vec x = scratch.view().col(0), y = scratch.view().col(1);
    const Vec diff = scratch.view().col(2);
    std::fill(x.begin(), x.end(), 1.0);
    if (!startvec.empty()) std::copy_n(startvec.begin(), n, x.begin());
    double delta = 1.0;
    for (int pass = 1; pass <= maxiter; ++pass) {
        // Once the change is NaN the iterate is NaN for good: stop.
        if (delta <= abstol || std::isnan(delta)) break;
        matrix_vector_product(a, x, y);
        const double nu = scaled_norm(y);
        // First entry of largest magnitude, NaN entries skipped.
        std::ptrdiff_t k = 0;
        bool found = false;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (!std::isnan(y[i]) && (!found || std::abs(y[i]) > std::abs(y[k]))) {
                k = i;
                found = true;
            }
        const double scale = 1.0 / nu;
        vector_amplify(y, scale);
        // Align the sign with the previous iterate (negative dominant eigenvalue).
        const double sigma = (n > 0 && std::signbit(y[k] * x[k])) ? -1.0 : 1.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) diff[i] = y[i] - sigma * x[i];
        delta = scaled_norm(diff);
        std::swap(x, y);
    }
    if (!(delta <= abstol))
        zk::errorhandling::report_error(-2, "No convergence in von Mises eigenvalue computation");
    std::copy(x.begin(), x.end(), eigenvec.begin());
    matrix_vector_product(a, x, y);
    return 0.0 + dot_product(x, y);
}

void conjugate_gradient(Vec xgrad, CMat a, CVec b, CVec x0) {
    const std::ptrdiff_t n = a.rows;
    std::fill_n(xgrad.begin(), n, 0.0);
    ScratchMat<48> scratch(n, 3);
    const Vec r = scratch.view().col(0), p = scratch.view().col(1), q = scratch.view().col(2);
    matrix_vector_product(a, x0, q);
    for (std::ptrdiff_t i = 0; i < n; ++i) r[i] = b[i] - q[i];
    std::copy(r.begin(), r.end(), p.begin());
    double rho = dot_product(r, r);
    // A start vector that solves the system already needs no correction.
    if (rho == 0.0) return;
    for (int pass = 1; pass <= n; ++pass) {
        matrix_vector_product(a, p, q);
        const double alpha = rho / dot_product(p, q);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            xgrad[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        const double rho_new = dot_product(r, r);
        if (std::sqrt(rho_new) < 1e-10) break;
        for (std::ptrdiff_t i = 0; i < n; ++i) p[i] = r[i] + (rho_new / rho) * p[i];
        rho = rho_new;
    }
}

}  // namespace zk::math

extern "C" {

void poweriteration_(double* eigenval, double* eigenvec, const double* a, const int* n,
                     const int* maxiter, const double* startvec, const double* abstol) noexcept {
    zk::guarded_entry([&] {
        *eigenval = zk::math::power_iteration(zk::vec(eigenvec, *n), zk::mat(a, *n, *n), maxiter ? *maxiter : 2000,
                                              startvec ? zk::vec(startvec, *n) : zk::CVec(),
                                              abstol ? *abstol : 1e-10);
    });
}

void conjugategradient_(double* xgrad, const double* a, const double* b, const double* x0,
                        const int* n, const int* m) noexcept {
    zk::guarded_entry([&] {
        if (*n != *m) {
            // Defined for a square matrix only.
            std::fill_n(xgrad, zk::extent(*m), 0.0);
            return;
        }
        zk::math::conjugate_gradient(zk::vec(xgrad, *m), zk::mat(a, *m, *m), zk::vec(b, *m), zk::vec(x0, *m));
    });
}

}  // extern "C"
