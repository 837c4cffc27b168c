// Module signalprocessing: peak and valley detection, moving averages,
// sigmoid-type shaping functions, the generalised mean, a logarithmic barrier
// and clamps.  No routine keeps state; the window of the moving average lives
// in the caller's array.
#pragma once


#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::signalprocessing {

// Marker of the rows of the peak tables beyond the counts (smallest positive
// normal double).
inline constexpr double peak_padding = 2.2250738585072014e-308;

// Peaks and valleys of v separated by more than |delta|.  maxtab and mintab
// are n x 2 column-major (abscissa, value); x may be null or all zeros (the
// abscissae are then 1..n).
void get_peaks(double* maxtab, double* mintab, int& nmax, int& nmin, const double* v, double delta,
               int n, const double* x) noexcept;

// One step of the weighted moving average over the window a(1..wb) holding
// denom values; wi may be null.  Returns the average.
double weighted_moving_average(double rval, double* a, int& denom, int wb, const double* wi) noexcept;

double cumulative_moving_average(double& cma, double x, int n) noexcept;
double general_sigmoidal(double x, double k) noexcept;
double general_smooth_step(double x, int n) noexcept;
double general_logistic(double x, double a, double k, double b, double q, double v, double c) noexcept;
double logistic(double x, double k, double x0, double l) noexcept;
// Weighted power mean; wi may be null (every weight 1/n).
double generalized_mean(CVec x, double p, const double* wi) noexcept;
double logarithmic_barrier(double x, double b) noexcept;
double limit(double x, double xlow, double xup) noexcept;
int limit(int x, int xlow, int xup) noexcept;
int mod_limit(int x, int xmod) noexcept;

}  // namespace zk::signalprocessing

// The entries (extern "C") are declared from python/signalprocessing.pyf in the
// generated header "zelkor_entries/signalprocessing.hpp". x of getpeaks_ and wi
// may be null (absent); wi of generalizedmean_: every weight 1/n.
