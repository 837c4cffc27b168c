// The routines of the numerical toolkit that module lamina builds on, on the
// vocabulary of core/views.hpp.
#pragma once

#include "core/views.hpp"

namespace zk::lamina::toolkit {

// Eigenvalues of the symmetric matrix a (upper triangle), ascending.
void eigenvalues(CMat a, double* d) noexcept;
// ainv = a^-1; a singular matrix records the toolkit's message (false).
bool inverse(CMat a, Mat ainv) noexcept;
// One-sided differences at the ends, central ones inside; n >= 2.
void central_slopes(double* slope, const double* y, const double* x, int n) noexcept;
// Piecewise linear interpolation, end intervals extended; x strictly
// increasing (else the interpolation package ends the process).
double interpolate(const double* x, const double* y, int n, double at) noexcept;
// Right-handed rotation by angle_r about the (unnormalised) axis.
Mat3 rotation(const Vec3& axis, double angle_r) noexcept;
// Angle between two vectors in [0, pi].
double angle(const Vec3& x, const Vec3& y) noexcept;

}  // namespace zk::lamina::toolkit
