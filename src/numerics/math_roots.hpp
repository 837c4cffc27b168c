// Module math: root finders that call back a function (bdsafe, nrsafe,
// fpsafe) and the golden-section maximum search by reverse communication
// (IniGoldenSearch, GSSAFE and its two golden steps).
//
// Root finders.  The C++ interface takes any callable; the extern "C"
// entries take the library's callback convention (every argument by
// reference) and call the function through zk::Callback, so a callback that
// asks to abandon stops the search at that call.  Reports go to the
// first-error record: an unbracketed root (status -2) and the iteration
// limit (status -1, also signalled by istat = 1).
//
// Maximum search.  All state lives in the caller's record; the routines keep
// nothing between calls, so any number of searches can run at once.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/callback.hpp"
#include "core/errorhandling.hpp"
#include "core/fortran.hpp"
#include "core/views.hpp"
#include "numerics/small_buffer.hpp"

extern "C" {
// Function of bdsafe and nrsafe: stores f(x) into f and, for nrsafe, f'(x)
// into df; args(na) and nfun are the caller's, handed on unchanged.
using zk_bracket_callback = void (*)(double* f, double* df, double* x, double* args, int* na, int* nfun);
// Map of fpsafe: stores g into xnew; fargs(1) holds the current iterate,
// fargs(2..na) the caller's further arguments.
using zk_fixpoint_callback = void (*)(double* xnew, double* fargs, int* na, int* nfun);
}

namespace zk::math {

struct RootResult {
    double root = 0.0;
    int istat = 0;  // 0: search ended by its tests; 1: iteration limit reached
};

inline constexpr double brent_eps = 4.440892098500626e-16;  // 2 x machine epsilon
inline constexpr double golden_a = 2.618033988749895;       // 1 + golden ratio
inline constexpr double golden_b = 1.618033988749895;       // golden ratio

// Zero of f on the bracket [x1, x2] by Brent's method.  f(x, fx, dfx) stores
// the function value into fx (dfx is not read).  The first two calls
// evaluate x1 and then x2.
template <class F>
RootResult brent_root(F&& f, double x1, double x2, double xacc, int maxit) {
    RootResult r;
    double a = x1, b = x2, c = 0.0, d = 0.0, e = 0.0;
    double fa = 0.0, fb = 0.0, fc = 0.0, unused = 0.0;
    f(a, fa, unused);
    f(b, fb, unused);
    if (fa == 0.0) return {x1, 0};
    if (fb == 0.0) return {x2, 0};
    if (fa * fb >= 0.0) {
        errorhandling::report_error(-2, "Error in BISECTION: Root must be bracketed.");
        return {0.0, 0};
    }
    auto warn = [&r] {
        errorhandling::report_error(-1, "Warning in BrentsMethod: Max iterations exceeded.");
        r.istat = 1;
    };
    if (maxit <= 0) {
        // No pass runs; "pass 0" is the evaluation of the bracket.
        r.root = b;
        if (maxit == 0) warn();
        return r;
    }
    c = a;
    fc = fa;
    d = e = b - a;
    for (int iter = 1;; ++iter) {
        if (iter > 1 && fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = brent_eps * std::abs(b) + xacc;
        const double xm = 0.5 * (c - b);
        if (std::abs(xm) <= tol1 || fb == 0.0) {
            r.root = b;
            if (iter == maxit) warn();
            return r;
        }
        bool bisect = true;
        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double rr = fb / fc;
                p = s * (2.0 * xm * q * (q - rr) - (b - a) * (rr - 1.0));
                q = (q - 1.0) * (rr - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < 3.0 * xm * q - std::abs(tol1 * q) && 2.0 * p < std::abs(e * q)) {
                e = d;
                d = p / q;
                bisect = false;
            }
        }
        if (bisect) {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        if (std::abs(d) > tol1)
            b += d;
        else
            b += xm > 0.0 ? tol1 : -tol1;
        f(b, fb, unused);
        if (iter == maxit) {
            r.root = b;
            warn();
            return r;
        }
    }
}

// Zero of f on the bracket [x1, x2] by Newton steps safeguarded with
// bisection.  f(x, fx, dfx) stores f(x) into fx and f'(x) into dfx.
template <class F>
RootResult newton_root(F&& f, double x1, double x2, double xacc, int maxit) {
    RootResult r;
    double fl = 0.0, fh = 0.0, dfl = 0.0;
    f(x1, fl, dfl);
    f(x2, fh, dfl);
    if (fl == 0.0) return {x1, 0};
    if (fh == 0.0) return {x2, 0};
    if (fl * fh >= 0.0) errorhandling::report_error(-2, "Error in BISECTION: Root must be bracketed.");
    double xl, xh;
    if (fl < 0.0) {
        xl = x1;
        xh = x2;
    } else {
        xl = x2;
        xh = x1;
    }
    double root = 0.5 * (x1 + x2);
    double dxold = std::abs(x2 - x1);
    double dx = dxold;
    double fv = 0.0, df = 0.0;
    f(root, fv, df);
    for (long long j = 1; j <= maxit; ++j) {
        if (((root - xh) * df - fv) * ((root - xl) * df - fv) >= 0.0 ||
            std::abs(2.0 * fv) > std::abs(dxold * df)) {
            dxold = dx;
            dx = 0.5 * (xh - xl);
            root = xl + dx;
            if (xl == root) return {root, 0};
        } else {
            dxold = dx;
            dx = fv / df;
            const double before = root;
            root -= dx;
            if (before == root) return {root, 0};
        }
        if (std::abs(dx) < xacc) return {root, 0};
        f(root, fv, df);
        if (fv < 0.0)
            xl = root;
        else
            xh = root;
    }
    errorhandling::report_error(-1, "Warning in subroutine RTSAFE: Max iterations exceeded.");
    return {root, 1};
}

// Fixed point x = g(x) by plain iteration from xs.  g(fargs) returns g at
// the iterate held in fargs[0]; fargs[1..] are the further arguments args[1..].
// fargs is a private copy (at least one entry, so that it can carry the
// iterate when args is empty).  At most maxit + 2 calls.
// The iteration on the caller's copy `work` of the arguments (at least one
// entry).
template <class G>
RootResult fixed_point_on(G&& g, double xs, Vec work, double xacc, int maxit) {
    double xold = xs;
    work[0] = xold;
    double xnew = g(work);
    long long i = 0;
    while (std::abs(xold - xnew) > xacc && i <= maxit) {
        xold = xnew;
        work[0] = xold;
        ++i;
        xnew = g(work);
    }
    RootResult r{xnew, 0};
    if (i > maxit) {
        errorhandling::report_error(-1, "Warning in FixPointIteration:Max iterations exceeded.");
        r.istat = 1;
    }
    return r;
}

template <class G>
RootResult fixed_point(G&& g, double xs, CVec args, double xacc, int maxit) {
    // short argument lists (the usual case) stay off the heap
    SmallBuffer<double, 8> buffer(args.size());  // at least one entry
    const Vec work = buffer;
    std::copy(args.begin(), args.end(), work.begin());
    return fixed_point_on(g, xs, work, xacc, maxit);
}

// The same for a fixed number of arguments: no heap work.
template <class G, std::size_t N>
    requires(N >= 1)
RootResult fixed_point(G&& g, double xs, std::array<double, N> args, double xacc, int maxit) {
    return fixed_point_on(g, xs, Vec(args.data(), N), xacc, maxit);
}

// ---- golden-section maximum search --------------------------------------

// The golden bracket: abscissae (a, b, c, d), that is lower end, upper end,
// lower and upper interior point, and the values there.
struct GoldenBracket {
    std::array<double, 4> x{};
    std::array<double, 4> f{};
};

// The four starting abscissae of a golden search of [xlow, xup].
inline std::array<double, 4> golden_start(double xlow, double xup) noexcept {
    const double h = (xup - xlow) / golden_a;
    return {xlow, xup, xlow + h, (xlow + h) + h / golden_b};
}

// One golden step from the fifth abscissa on.  arrived is the value at the
// abscissa handed out last; it enters as fd on the first step (the fourth
// starting point is d) and when xdir is 1, as fc when xdir is -1.  With
// fd >= fc the upper part [c, b] is kept (xdir 1), else the lower part
// [a, d] (xdir -1); length receives the new bracket length and xnext the new
// interior point.  When the two interior values do not compare the bracket
// and xdir stay, length is b - a and the step returns false (no new point).
inline bool golden_step(GoldenBracket& g, int& xdir, double arrived, bool first, double& length,
                        double& xnext) noexcept {
    const auto [a, b, c, d] = g.x;
    double& fa = g.f[0];
    double& fb = g.f[1];
    double& fc = g.f[2];
    double& fd = g.f[3];
    if (first || xdir == 1)
        fd = arrived;
    else if (xdir == -1)
        fc = arrived;
    if (fd >= fc) {
        xdir = 1;
        g.x = {c, b, d, d + (b - c) / golden_a / golden_b};
        fa = fc;
        fc = fd;
        length = b - c;
        xnext = g.x[3];
        return true;
    }
    if (fd < fc) {
        xdir = -1;
        g.x = {a, d, a + (d - a) / golden_a, c};
        fb = fd;
        fd = fc;
        length = d - a;
        xnext = g.x[2];
        return true;
    }
    length = b - a;
    return false;
}

// The closing parabolic step: the vertex of the parabola through (c, d, b)
// when fd >= fc, else through (a, c, d); defaultvalue when it is flat.
// arrived (the value at the abscissa handed out last) enters as fd when xdir
// is 1 and as fc when xdir is -1; any other xdir leaves the values as they are.
inline double golden_vertex(const GoldenBracket& g, int xdir, double arrived, double defaultvalue) noexcept {
    const auto [a, b, c, d] = g.x;
    auto [fa, fb, fc, fd] = g.f;
    if (xdir == 1)
        fd = arrived;
    else if (xdir == -1)
        fc = arrived;
    double u, v, w, fu, fv, fw;
    if (fd >= fc) {
        u = c, fu = fc, v = d, fv = fd, w = b, fw = fb;
    } else {
        u = a, fu = fa, v = c, fv = fc, w = d, fw = fd;
    }
    const double beta =
        ((fv - fw) * (u * u - v * v) - (v * v - w * w) * (fu - fv)) / ((u - w) * (v - w) * (u - v));
    const double alpha = ((fu - fv) - (u - v) * beta) / (u * u - v * v);
    if (alpha == 0.0) return defaultvalue;
    return -beta / (2.0 * alpha);
}

// A whole golden search of f on [xlow, xup] with tolerance tol, run as the
// search record below runs it with a history of npoints entries, without the
// record: the same abscissae in the same order and the same result
// (abscissa, value).  It ends with the parabolic step once tol exceeds the
// bracket length, or after npoints values with the last abscissa handed out.
// A step whose interior values do not compare hands out 0 (the record's
// unused history entry).  No value when npoints < 1: (0, 0).
template <class F>
std::pair<double, double> golden_maximum(F&& f, double xlow, double xup, double tol, double defaultvalue,
                                         std::ptrdiff_t npoints) {
    if (npoints < 1) return {0.0, 0.0};
    GoldenBracket g{golden_start(xlow, xup), {}};
    int xdir = 0;
    double length = xup - xlow;
    double xi = xlow;
    double yi = f(xi);
    for (std::ptrdiff_t n = 1;; ++n) {  // n values received
        if (tol > length) {
            xi = golden_vertex(g, xdir, yi, defaultvalue);
            return {xi, f(xi)};
        }
        if (n == npoints) return {xi, yi};
        if (n < 4) {
            // the starting points in turn
            g.f[n - 1] = yi;
            xi = g.x[n];
            xdir = 0;
        } else if (!golden_step(g, xdir, yi, n == 4, length, xi)) {
            xi = 0.0;
        }
        yi = f(xi);
    }
}

// The caller's search record, field by field.  x and y hold npoints entries
// (at least 4 for a search; the routines never index outside them).
struct GoldenSearchRecord {
    Vec x;
    Vec y;
    Vec xmove;     // bracket a, b, c, d
    Vec ymove;     // values at a, b, c, d
    Vec lplimits;  // golden: (tolerance, bracket length); sweep: (abscissa, upper end)
    int& xdir;
    int& increment;
    int& proc;
    lgl& isgolden;
    lgl& update;
    lgl& finish;
    double& xi;
    double& yi;
};

// One sample of a sweep: (xi, yi) becomes the best pair when yi is strictly
// larger, then xi moves on by dx; true when the new xi lies above xup (the
// sweep is over).
inline bool sweep_step(double& xi, double yi, double dx, double xup, double& xbest, double& ybest) noexcept {
    if (yi > ybest) {
        ybest = yi;
        xbest = xi;
    }
    xi += dx;
    return xi > xup;
}

// A whole sweep of f at xlow, xlow + dx, ... (repeated addition) while not
// above xup, as the search record below runs it: the first largest value
// above 0 and its abscissa, (0, 0) when there is none.  It stops after
// max_samples samples (a bound the caller picks above the count of the sweep).
template <class F>
std::pair<double, double> sweep_maximum(F&& f, double xlow, double xup, double dx, long long max_samples) {
    double xbest = 0.0, ybest = 0.0, xi = xlow;
    for (long long k = 0; k < max_samples; ++k)
        if (sweep_step(xi, f(xi), dx, xup, xbest, ybest)) break;
    return {xbest, ybest};
}

// Prepares a record for a search of [xlow, xup]: golden mode when gsflag is
// 1 (dx is the bracket length at which it stops), else sweep mode.  Sets x,
// y, xmove, lplimits, increment (incr), proc (subcall), isgolden, finish.
void ini_golden_search(Vec x, Vec y, Vec xmove,
                       Vec lplimits, int& incr, int& subcall, lgl& golden, lgl& finish,
                       double xlow, double xup, double dx, int gsflag) noexcept;

// One golden-section step: hands out the next abscissa (xnext) and, from the
// fifth call on, the new bracket length (dx).
void next_from_golden_search(double& xnext, double& dx, Vec x, CVec y,
                             Vec xmove, Vec ymove, int& xdir,
                             int& increment) noexcept;

// The closing parabolic step: the vertex of the parabola through the three
// best points of the bracket, defaultvalue when it is flat.
double maximum_from_golden_search(CVec y, CVec xmove,
                                  CVec ymove, double defaultvalue, int xdir,
                                  int increment) noexcept;

// One step of the reverse-communication search: when update comes back true
// evaluate the function at xi, store it in yi and call again; when finish
// comes back true (xi, yi) is the result.  dx is the sweep step.
void gssafe(const GoldenSearchRecord& r, double dx, double defaultvalue) noexcept;

// A search record with its own storage of N history entries.
template <std::size_t N>
struct GoldenSearch {
    static_assert(N >= 4);
    std::array<double, N> x{}, y{};
    std::array<double, 4> xmove{}, ymove{};
    std::array<double, 2> lplimits{};
    int xdir = 0, increment = 0, proc = 0;
    lgl isgolden = false_v, update = false_v, finish = false_v;
    double xi = 0.0, yi = 0.0;

    GoldenSearchRecord record() noexcept {
        return {x, y, xmove, ymove, lplimits, xdir, increment, proc, isgolden, update, finish, xi, yi};
    }
};

// Runs a whole search of f on [xlow, xup] (step: golden tolerance and sweep
// step; defaultvalue: xup) and returns (abscissa, value) of the maximum.
template <std::size_t N, class F>
std::pair<double, double> search_maximum(F&& f, double xlow, double xup, double step, int gsflag) {
    GoldenSearch<N> s;
    ini_golden_search(s.x, s.y, s.xmove, s.lplimits, s.increment, s.proc, s.isgolden, s.finish, xlow, xup,
                      step, gsflag);
    const GoldenSearchRecord r = s.record();
    while (!s.finish) {
        gssafe(r, step, xup);
        if (s.update) s.yi = f(s.xi);
    }
    return {s.xi, s.yi};
}

}  // namespace zk::math

extern "C" {
void bdsafe_(zk_bracket_callback dfunc, const double* x1, const double* x2, double* root, const double* args,
             const double* xacc, const int* maxit, const int* na, const int* nfun, int* istat) noexcept;
void nrsafe_(zk_bracket_callback dfunc, const double* x1, const double* x2, double* root, const double* args,
             const double* xacc, const int* maxit, const int* na, const int* nfun, int* istat) noexcept;
void fpsafe_(zk_fixpoint_callback dfunc, double* xs, const double* args, const double* xacc, const int* maxit,
             const int* na, const int* nfun, int* istat) noexcept;

void inigoldensearch_(double* x, double* y, zk::Fixed<double, 4> xmove, zk::Fixed<double, 2> lplimits, int* incr,
                      int* subcall, zk::lgl* golden, zk::lgl* finish, const double* xlow, const double* xup,
                      const double* dx, const int* gsflag, const int* npoints) noexcept;
void getnextfromgoldensearch_(double* xnext, double* dx, double* x, const double* y, zk::Fixed<double, 4> xmove,
                              zk::Fixed<double, 4> ymove, int* xdir, int* increment, const int* npoints) noexcept;
void getmaximumfromgoldensearch_(double* xmax, const double* y, zk::Fixed<const double, 4> xmove,
                                 zk::Fixed<const double, 4> ymove, const double* defaultvalue, const int* xdir,
                                 const int* increment, const int* npoints) noexcept;
void gssafe_(double* xi, double* yi, const double* dx, double* x, double* y, zk::Fixed<double, 4> xmove,
             zk::Fixed<double, 4> ymove, zk::Fixed<double, 2> lplimits, int* xdir, int* increment, int* proc,
             zk::lgl* isgolden, zk::lgl* update, zk::lgl* finish, const double* defaultvalue,
             const int* npoints) noexcept;
}
