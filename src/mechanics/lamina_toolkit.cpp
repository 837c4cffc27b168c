// The numerical toolkit as module lamina uses it.
#include "mechanics/lamina_toolkit.hpp"

#include "numerics/math.hpp"
#include "numerics/math_norms.hpp"

namespace zk::lamina::toolkit {

void eigenvalues(CMat a, double* d) noexcept { math::matrix_eigenvalues(a, d); }

bool inverse(CMat a, Mat ainv) noexcept { return math::matrix_inverse(a, ainv); }

void central_slopes(double* slope, const double* y, const double* x, int n) noexcept {
    // The pointers and the count n become length-n views over slope, y and x.
    math::central_step_derivative(Vec(slope, n), CVec(y, n), CVec(x, n));
}

double interpolate(const double* x, const double* y, int n, double at) noexcept {
    double out = 0.0;
    // The single query point and the result are wrapped as one-element views, so the vector
    // routine evaluates at `at` only. y is passed as a raw pointer.
    math::linear_interpolation(CVec(x, n), y, CVec(&at, 1), Vec(&out, 1));
    return out;
}

Mat3 rotation(const Vec3& axis, double angle_r) noexcept { return math::rotation_matrix(axis.data(), angle_r); }

double angle(const Vec3& x, const Vec3& y) noexcept { return math::euclidean_angle(x, y); }

}  // namespace zk::lamina::toolkit
