// The numerical toolkit as module lamina uses it.
#include "mechanics/lamina_toolkit.hpp"

#include <algorithm>
#include <span>

#include "numerics/math.hpp"
#include "numerics/math_norms.hpp"

namespace zk::lamina::toolkit {

namespace {

math::CMatRef ref(CMat a) noexcept { return {a.data, static_cast<int>(a.rows), static_cast<int>(a.cols)}; }
math::MatRef ref(Mat a) noexcept { return {a.data, static_cast<int>(a.rows), static_cast<int>(a.cols)}; }

}  // namespace

void eigenvalues(CMat a, double* d) noexcept { math::matrix_eigenvalues(ref(a), d); }

bool inverse(CMat a, Mat ainv) noexcept { return math::matrix_inverse(ref(a), ref(ainv)); }

void central_slopes(double* slope, const double* y, const double* x, int n) noexcept {
    math::central_step_derivative(slope, y, x, n);
}

double interpolate(const double* x, const double* y, int n, double at) noexcept {
    double out = 0.0;
    math::linear_interpolation({x, static_cast<std::size_t>(n)}, y, {&at, 1}, {&out, 1});
    return out;
}

Mat3 rotation(const Vec3& axis, double angle_r) noexcept {
    const math::Mat3 r = math::rotation_matrix(axis.data(), angle_r);
    Mat3 out;
    std::copy(r.begin(), r.end(), out.begin());
    return out;
}

double angle(const Vec3& x, const Vec3& y) noexcept { return math::euclidean_angle(x, y); }

}  // namespace zk::lamina::toolkit
