// Monotone piecewise cubic Hermite package (double precision).
//
// A curve through n points with strictly increasing abscissae x, values f
// and slopes d (point i in f[(i-1)*incfd], d[(i-1)*incfd]): on each interval
// the cubic with the end values and end slopes; beyond the data the first
// or last cubic is continued.  Rejected arguments set a negative ierr and
// are reported through xermsg, which ends the process under the package's
// error control.  The package does not use the library's first-error record.
#pragma once


namespace zk::pchip {

// Sign test: 0 when either argument is zero (of either sign), otherwise +1
// for equal and -1 for different sign bits.
double dpchst(double arg1, double arg2) noexcept;

// Shape-preserving slopes (Fritsch-Butland with Brodlie's weights); ierr is
// the number of changes of monotonicity, or -1/-2/-3 for a rejected call.
void dpchim(int n, const double* x, const double* f, double* d, int incfd, int& ierr) noexcept;

// Cubic-spline slopes with not-a-knot end conditions (ic = (0, 0) only);
// wk needs at least 2 n doubles.
void dpchsp(const int ic[2], const double vc[2], int n, const double* x, const double* f, double* d,
            int incfd, double* wk, int nwk, int& ierr) noexcept;

// Slope driver: dpchim when !spline, else dpchsp with ic = (0, 0).
void dpchez(int n, const double* x, const double* f, double* d, bool spline, double* wk, int lwk,
            int& ierr) noexcept;

// Values of one cubic (values f1, f2, slopes d1, d2 at x1, x2) at ne points.
void dchfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne,
            const double* xe, double* fe, int next[2], int& ierr) noexcept;

// Values of the curve at ne points in any order; ierr counts the points
// outside [x(1), x(n)].
void dpchfe(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ne,
            const double* xe, double* fe, int& ierr) noexcept;

// Integral of one cubic from a to b (limits anywhere, in either order).
double dchfie(double x1, double x2, double f1, double f2, double d1, double d2, double a,
              double b) noexcept;

// Integral of the curve from data point ia to data point ib (1-based).
double dpchid(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ia,
              int ib, int& ierr) noexcept;

// Integral of the curve from a to b; ierr 1/2/3 when a/b/both lie outside.
double dpchia(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, double a,
              double b, int& ierr) noexcept;

// dpchia with unit stride on data already checked.
double dpchqa(int n, const double* x, const double* f, const double* d, double a, double b,
              int& ierr) noexcept;

// Derivative at x(k) of the polynomial through k points from the first
// divided differences s (overwritten).
double dpchdf(int k, const double* x, double* s, int& ierr) noexcept;

}  // namespace zk::pchip

// Library entries: arguments by reference, 4-byte logicals as int.
extern "C" {
double dpchst_(const double* arg1, const double* arg2) noexcept;
void dpchim_(const int* n, const double* x, const double* f, double* d, const int* incfd,
             int* ierr) noexcept;
void dpchsp_(const int* ic, const double* vc, const int* n, const double* x, const double* f, double* d,
             const int* incfd, double* wk, const int* nwk, int* ierr) noexcept;
void dpchez_(const int* n, const double* x, const double* f, double* d, const int* spline, double* wk,
             const int* lwk, int* ierr) noexcept;
void dchfev_(const double* x1, const double* x2, const double* f1, const double* f2, const double* d1,
             const double* d2, const int* ne, const double* xe, double* fe, int* next,
             int* ierr) noexcept;
void dpchfe_(const int* n, const double* x, const double* f, const double* d, const int* incfd, int* skip,
             const int* ne, const double* xe, double* fe, int* ierr) noexcept;
double dchfie_(const double* x1, const double* x2, const double* f1, const double* f2, const double* d1,
               const double* d2, const double* a, const double* b) noexcept;
double dpchid_(const int* n, const double* x, const double* f, const double* d, const int* incfd,
               int* skip, const int* ia, const int* ib, int* ierr) noexcept;
double dpchia_(const int* n, const double* x, const double* f, const double* d, const int* incfd,
               int* skip, const double* a, const double* b, int* ierr) noexcept;
double dpchqa_(const int* n, const double* x, const double* f, const double* d, const double* a,
               const double* b, int* ierr) noexcept;
double dpchdf_(const int* k, const double* x, double* s, int* ierr) noexcept;
}
