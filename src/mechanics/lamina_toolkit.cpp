// The numerical toolkit as module lamina uses it.
#include "mechanics/lamina_toolkit.hpp"

#include <span>

#include "numerics/math.hpp"
#include "numerics/math_norms.hpp"

namespace zk::lamina::toolkit {

void eigenvalues(CMat a, double* d) noexcept { matrix_eigenvalues(CMatRef{a.data, int(a.rows), int(a.cols)}, d); }

bool inverse(CMat a, Mat ainv) noexcept {
    return matrix_inverse(CMatRef{a.data, int(a.rows), int(a.cols)}, MatRef{ainv.data, int(ainv.rows), int(ainv.cols)});
}

void central_slopes(double* slope, const double* y, const double* x, int n) noexcept {
    central_step_derivative(slope, y, x, n);
}

double interpolate(const double* x, const double* y, int n, double at) noexcept {
    double out = 0.0;
    linear_interpolation({x, static_cast<std::size_t>(n)}, y, {&at, 1}, {&out, 1});
    return out;
}

Mat3 rotation(const Vec3& axis, double angle_r) noexcept { return rotation_matrix(axis.data(), angle_r); }

double angle(const Vec3& x, const Vec3& y) noexcept { return euclidean_angle(x, y); }

}  // namespace zk::lamina::toolkit
