// Power iteration and conjugate gradients of module math.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/errorhandling.hpp"
#include "numerics/math.hpp"

namespace zk::math {

namespace {

std::size_t count(int n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0u; }

// y = a x for the n x n matrix a.
void multiply(std::span<const double> a, int n, std::span<const double> x,
              std::span<double> y) noexcept {
    matrix_vector_product(CMatRef{a.data(), n, n}, x.data(), y.data());
}

// Euclidean norm, scaled so that large entries do not overflow.
double scaled_norm(std::span<const double> v) noexcept {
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

// Scratch vectors of n doubles each: on the stack for small n, else on the heap.
template <std::size_t Count>
class Scratch {
public:
    explicit Scratch(std::size_t n) : n_(n) {
        if (n > small) heap_.resize(Count * n);
    }
    std::span<double> operator[](std::size_t k) noexcept {
        double* base = n_ > small ? heap_.data() : stack_.data();
        return {base + k * n_, n_};
    }

private:
    static constexpr std::size_t small = 16;
    std::size_t n_;
    std::array<double, Count * small> stack_{};
    std::vector<double> heap_;
};

}  // namespace

double power_iteration(std::span<double> eigenvec, std::span<const double> a, int n, int maxiter,
                       std::span<const double> startvec, double abstol) noexcept {
    const std::size_t N = count(n);
    Scratch<3> scratch(N);
    std::span<double> x = scratch[0], y = scratch[1], diff = scratch[2];
    std::fill(x.begin(), x.end(), 1.0);
    if (!startvec.empty()) std::copy_n(startvec.begin(), N, x.begin());
    double delta = 1.0;
    for (int pass = 1; pass <= maxiter; ++pass) {
        // Once the change is NaN the iterate is NaN for good: stop.
        if (delta <= abstol || std::isnan(delta)) break;
        multiply(a, n, x, y);
        const double nu = scaled_norm(y);
        // First entry of largest magnitude, NaN entries skipped.
        std::size_t k = 0;
        bool found = false;
        for (std::size_t i = 0; i < N; ++i)
            if (!std::isnan(y[i]) && (!found || std::abs(y[i]) > std::abs(y[k]))) {
                k = i;
                found = true;
            }
        const double scale = 1.0 / nu;
        vector_amplify(y, scale);
        // Align the sign with the previous iterate (negative dominant eigenvalue).
        const double sigma = (N > 0 && std::signbit(y[k] * x[k])) ? -1.0 : 1.0;
        for (std::size_t i = 0; i < N; ++i) diff[i] = y[i] - sigma * x[i];
        delta = scaled_norm(diff);
        std::swap(x, y);
    }
    if (!(delta <= abstol))
        zk::errorhandling::report_error(-2, "No convergence in von Mises eigenvalue computation");
    std::copy(x.begin(), x.end(), eigenvec.begin());
    multiply(a, n, x, y);
    return 0.0 + dot_product(x, y);
}

void conjugate_gradient(std::span<double> xgrad, std::span<const double> a,
                        std::span<const double> b, std::span<const double> x0, int n) noexcept {
    const std::size_t N = count(n);
    std::fill_n(xgrad.begin(), N, 0.0);
    Scratch<3> scratch(N);
    const std::span<double> r = scratch[0], p = scratch[1], q = scratch[2];
    multiply(a, n, x0, q);
    for (std::size_t i = 0; i < N; ++i) r[i] = b[i] - q[i];
    std::copy(r.begin(), r.end(), p.begin());
    double rho = dot_product(r, r);
    // A start vector that solves the system already needs no correction.
    if (rho == 0.0) return;
    for (int pass = 1; pass <= n; ++pass) {
        multiply(a, n, p, q);
        const double alpha = rho / dot_product(p, q);
        for (std::size_t i = 0; i < N; ++i) {
            xgrad[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        const double rho_new = dot_product(r, r);
        if (std::sqrt(rho_new) < 1e-10) break;
        for (std::size_t i = 0; i < N; ++i) p[i] = r[i] + (rho_new / rho) * p[i];
        rho = rho_new;
    }
}

}  // namespace zk::math

extern "C" {

void poweriteration_(double* eigenval, double* eigenvec, const double* a, const int* n,
                     const int* maxiter, const double* startvec, const double* abstol) noexcept {
    const std::size_t N = *n > 0 ? static_cast<std::size_t>(*n) : 0u;
    *eigenval = zk::math::power_iteration({eigenvec, N}, {a, N * N}, *n, maxiter ? *maxiter : 2000,
                                    startvec ? std::span<const double>(startvec, N)
                                             : std::span<const double>(),
                                    abstol ? *abstol : 1e-10);
}

void conjugategradient_(double* xgrad, const double* a, const double* b, const double* x0,
                        const int* n, const int* m) noexcept {
    const std::size_t M = *m > 0 ? static_cast<std::size_t>(*m) : 0u;
    if (*n != *m) {
        // Defined for a square matrix only.
        std::fill_n(xgrad, M, 0.0);
        return;
    }
    zk::math::conjugate_gradient({xgrad, M}, {a, M * M}, {b, M}, {x0, M}, *m);
}

}  // extern "C"
