// Module math: interpolation, integration and derivatives of sampled curves.
//
// The curve is given by samples (x(i), y(i)), i = 1 .. n.  Linear and
// nearest-sample rules come from the interpolation package, the monotone
// piecewise cubic Hermite curve (shape-preserving slopes, end cubics
// continued beyond the data) from the cubic Hermite package.  Data that a
// package refuses end the process with that package's message (see
// interp.hpp and pchip_xerror.hpp).
#pragma once


#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::math {

// y holds at least x.size() values in every routine below.

// Value of the sample nearest to each p (halfway: the larger x); x sorted.
void nearest_interpolation(CVec x, const double* y, CVec p,
                           Vec out) noexcept;

// Piecewise linear, end intervals extended; x strictly increasing.
void linear_interpolation(CVec x, const double* y, CVec p,
                          Vec out) noexcept;

// Monotone piecewise cubic Hermite curve at p (any order).
void cubic_hermitian_interpolation(CVec x, const double* y, CVec p,
                                   Vec out);

// Integral of the monotone cubic Hermite curve from a to b (anywhere).
double cubic_hermitian_integration(CVec x, const double* y, double a, double b);

// Arc length from a to b: the integral, along its own monotone cubic
// Hermite curve, of sqrt(1 + d(i)^2) at the samples (d the slopes).
double cubic_hermitian_arc_length(CVec x, const double* y, double a, double b);

// Trapezoid rule; 0 for fewer than two samples.
double trapezoid_integration(CVec x, const double* y) noexcept;

// sqrt(dy * dy + 1).
double partial_curve_length(double dy) noexcept;

// jac(i, j) = dy(i, j) / dx(j), column-major a x b.
void gradient(Mat jac, CMat dy, CVec dx) noexcept;

// derivative(i) = Im y(i) / Im x(i).
void complex_step_derivative(Vec derivative, VecView<const cplx> y, VecView<const cplx> x) noexcept;

// One-sided differences at the ends, central differences inside; n >= 2.
void central_step_derivative(Vec derivative, CVec y, CVec x) noexcept;

}  // namespace zk::math

// Library entries.  Arrays that carry their own extents come as
// zk::FArray; an array-valued function receives its result array first.
extern "C" {
void nearestinterpolation_(zk::FArray<double, 1> result, zk::FArray<const double, 1> x, const double* y,
                           zk::FArray<const double, 1> p) noexcept;
void linearinterpolation_(zk::FArray<double, 1> result, zk::FArray<const double, 1> x, const double* y,
                          zk::FArray<const double, 1> p) noexcept;
void cubichermitianinterpolation_(zk::FArray<double, 1> result, zk::FArray<const double, 1> x, const double* y,
                                  zk::FArray<const double, 1> p) noexcept;
double cubichermitianintegration_(zk::FArray<const double, 1> x, const double* y, const double* a,
                                  const double* b) noexcept;
double cubichermitianarclength_(zk::FArray<const double, 1> x, const double* y, const double* a,
                                const double* b) noexcept;
double trapezoidintegration_(zk::FArray<const double, 1> x, const double* y) noexcept;
}
