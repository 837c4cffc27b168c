// The numerical toolkit as the lamina measures use it (raw column-major
// storage in, so this file needs nothing of the six-component vocabulary).
#include <span>

#include "numerics/math.hpp"

namespace zk::lamina::toolkit {

void eigenvalues3(const double* a, double* d) noexcept { matrix_eigenvalues(CMatRef{a, 3, 3}, d); }

void inverse3(const double* a, double* ainv) noexcept { matrix_inverse(CMatRef{a, 3, 3}, MatRef{ainv, 3, 3}); }

void central_slopes(double* slope, const double* y, const double* x, int n) noexcept {
    central_step_derivative(slope, y, x, n);
}

double interpolate(const double* x, const double* y, int n, double at) noexcept {
    double out = 0.0;
    linear_interpolation({x, static_cast<std::size_t>(n)}, y, {&at, 1}, {&out, 1});
    return out;
}

}  // namespace zk::lamina::toolkit
