// Interpolation package: piecewise linear and nearest-sample interpolation
// of a sampled curve whose points are vectors of m components.
//
// Data points p_data(m, data_num) at parameter values t_data(data_num) are
// evaluated at t_interp(interp_num) into p_interp(m, interp_num); arrays are
// column-major.  interp_linear needs strictly increasing t_data and ends the
// process otherwise (three lines on standard output, "STOP 1" on standard
// error, exit status 1); interp_nearest needs sorted t_data (either order).
#pragma once

namespace zk::interp {

// False when some x(i+1) <= x(i) (so true for n <= 1; a NaN passes).
bool r8vec_ascends_strictly(int n, const double* x) noexcept;

// For ascending x (n >= 2): the interval (left, right = left + 1), 1-based,
// whose first i in 2 .. n-1 with xval < x(i) gives (i-1, i), else (n-1, n).
// `hint` (a previous left, or 0) is tried first.
void r8vec_bracket(int n, const double* x, double xval, int& left, int& right, int hint = 0) noexcept;

// Index (1-based) of the entry of the sorted a(n) nearest to value; a value
// halfway between two entries takes the larger one; -1 when n < 1.
int r8vec_sorted_nearest(int n, const double* a, double value) noexcept;

void interp_linear(int m, int data_num, const double* t_data, const double* p_data, int interp_num,
                   const double* t_interp, double* p_interp) noexcept;

void interp_nearest(int m, int data_num, const double* t_data, const double* p_data, int interp_num,
                    const double* t_interp, double* p_interp) noexcept;

}  // namespace zk::interp

extern "C" {
int r8vec_ascends_strictly_(const int* n, const double* x) noexcept;  // 4-byte logical
void r8vec_bracket_(const int* n, const double* x, const double* xval, int* left, int* right) noexcept;
int r8vec_sorted_nearest_(const int* n, const double* a, const double* value) noexcept;
void interp_linear_(const int* m, const int* data_num, const double* t_data, const double* p_data,
                    const int* interp_num, const double* t_interp, double* p_interp) noexcept;
void interp_nearest_(const int* m, const int* data_num, const double* t_data, const double* p_data,
                     const int* interp_num, const double* t_interp, double* p_interp) noexcept;
}
