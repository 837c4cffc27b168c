// Module math: root finders with callbacks and the golden-section maximum
// search.
#include "numerics/math.hpp"
#include "zelkor_entries/math.hpp"

#include <algorithm>

#include "core/entry.hpp"

namespace zk::math {

// ---- golden-section maximum search --------------------------------------

namespace {

// Copies the first four entries of xmove and ymove into a bracket; both views must hold at least
// four.
GoldenBracket bracket(CVec xmove, CVec ymove) noexcept {
    GoldenBracket g;
    std::copy_n(xmove.begin(), 4, g.x.begin());
    std::copy_n(ymove.begin(), 4, g.f.begin());
    return g;
}

}  // namespace

// Resets counters and flags and clears the x and y history. Golden mode (gsflag 1) seeds x(1..4)
// and xmove from golden_start and keeps the tolerance dx and the bracket length in lplimits; sweep
// mode keeps the range xlow..xup there.
void ini_golden_search(Vec x, Vec y, Vec xmove,
                       Vec lplimits, int& incr, int& subcall, lgl& golden, lgl& finish,
                       double xlow, double xup, double dx, int gsflag) noexcept {
    incr = 0;
    subcall = 0;
    golden = to_lgl(gsflag == 1);
    finish = false_v;
    // The history is usually fresh zero-filled storage: only entries that
    // differ are written, so the untouched pages of a long history stay
    // unmapped.
    for (Vec v : {x, y})
        for (double& e : v)
            if (e != 0.0 || std::signbit(e)) e = 0.0;
    // start stays zero outside golden mode, and that is what xmove receives then.
    Vec4 start{};
    if (golden) {
        start = golden_start(xlow, xup);
        // A history shorter than four entries takes only as many starting points.
        std::copy_n(start.begin(), std::min<std::ptrdiff_t>(4, x.size()), x.begin());
        // gssafe ends the golden phase once lplimits[0] exceeds lplimits[1], which it passes to
        // next_from_golden_search as dx.
        lplimits[0] = dx;
        lplimits[1] = xup - xlow;
    } else {
        // x(1..4) are zero here
        lplimits[0] = xlow;
        lplimits[1] = xup;
    }
    std::copy(start.begin(), start.end(), xmove.begin());
}

void next_from_golden_search(double& xnext, double& dx, Vec x, CVec y,
                             Vec xmove, Vec ymove, int& xdir,
                             int& increment) noexcept {
    // increment counts abscissae handed out so far; an out-of-range value leaves every output
    // unchanged.
    const int n = increment;
    // x(n + 1) receives the abscissa handed out, y(n) is read
    if (n < 0 || n >= x.size() || n > y.size()) return;
    if (n < 4) {
        // the four starting points, in turn
        xnext = x[n];
        // The value returned for the previous starting point goes into ymove; for n = 2, xnext =
        // x[2] and ymove[1] = y[1]. y[3] is not copied here but passed to golden_step at n = 4
        // with its first-step flag set.
        if (n >= 1) ymove[n - 1] = y[n - 1];
        xdir = 0;
    } else {
        GoldenBracket g = bracket(xmove, ymove);
        double xnew = 0.0;
        // x[n] is written only when golden_step yields a new point; otherwise the stored entry,
        // cleared at initialisation, is handed out.
        if (golden_step(g, xdir, y[n - 1], n == 4, dx, xnew)) x[n] = xnew;
        // The updated bracket is written back so the next call continues from it.
        std::copy(g.x.begin(), g.x.end(), xmove.begin());
        std::copy(g.f.begin(), g.f.end(), ymove.begin());
        xnext = x[n];
    }
    // After this, y[increment - 1] is where the value for xnext belongs.
    increment = n + 1;
}

double maximum_from_golden_search(CVec y, CVec xmove,
                                  CVec ymove, double defaultvalue, int xdir,
                                  int increment) noexcept {
    const int n = increment;
    // Outside 1..y.size() the latest value cannot be read, so golden_vertex gets direction 0 and
    // value 0.
    const bool valid = n >= 1 && n <= y.size();
    return golden_vertex(bracket(xmove, ymove), valid ? xdir : 0, valid ? y[n - 1] : 0.0, defaultvalue);
}

// A step machine driven by the caller: while update is true the caller evaluates its function at
// xi, stores the result in yi and calls again; finish marks the end. proc is 0 before the first
// call, 1 while iterating, 2 for the closing step, 3 or -1 when over.
void gssafe(const GoldenSearchRecord& r, double dx, double defaultvalue) noexcept {
    // Only as many points as both histories hold are used.
    const std::ptrdiff_t npoints = std::min(r.x.size(), r.y.size());
    auto history_full = [&r] {
        // proc -1 routes every later call to the default branch.
        r.proc = -1;
        r.update = false_v;
        r.finish = true_v;
    };
    switch (r.proc) {
    case 0:
        r.proc = 1;
        r.finish = false_v;
        if (r.isgolden) {
            // Checked here because next_from_golden_search would return without setting xi.
            if (r.increment < 0 || r.increment >= npoints) return history_full();
            next_from_golden_search(r.xi, r.lplimits[1], r.x, r.y, r.xmove, r.ymove, r.xdir, r.increment);
        } else {
            // The sweep begins at the lower limit.
            r.xi = r.lplimits[0];
        }
        r.update = true_v;
        return;
    case 1:
        if (r.isgolden) {
            if (r.increment < 1 || r.increment > npoints) return history_full();
            // increment was advanced when xi was handed out, so slot increment - 1 belongs to the
            // value just returned.
            r.y[r.increment - 1] = r.yi;
            if (r.lplimits[0] > r.lplimits[1]) {
                // tolerance above the bracket length: the closing parabolic step
                r.proc = 2;
                r.finish = false_v;
                // The vertex of the final bracket is handed out for one last evaluation.
                r.xi = maximum_from_golden_search(r.y, r.xmove, r.ymove, defaultvalue, r.xdir, r.increment);
                r.update = true_v;
            } else if (r.increment == npoints) {
                history_full();
                // With the history exhausted, xi stays the last point and yi its stored value.
                r.yi = r.y[r.increment - 1];
            } else {
                r.proc = 1;
                r.finish = false_v;
                next_from_golden_search(r.xi, r.lplimits[1], r.x, r.y, r.xmove, r.ymove, r.xdir, r.increment);
                r.update = true_v;
            }
        } else {
            if (npoints == 0) return history_full();
            // In sweep mode the last history slot holds the best point so far, passed by reference
            // to sweep_step.
            double& xbest = r.x[npoints - 1];
            double& ybest = r.y[npoints - 1];
            const bool over = sweep_step(r.xi, r.yi, dx, r.lplimits[1], xbest, ybest);
            // lplimits[0] tracks the current sweep position.
            r.lplimits[0] = r.xi;
            if (over) {
                r.proc = 2;
                r.update = false_v;
                // The best pair is returned without another evaluation.
                r.xi = xbest;
                r.yi = ybest;
                r.finish = true_v;
            } else {
                r.proc = 1;
                r.finish = false_v;
                r.update = true_v;
            }
        }
        return;
    case 2:
        if (r.isgolden) {
            // the caller has returned the value at the vertex
            r.proc = 3;
            r.update = false_v;
            r.finish = true_v;
            return;
        }
        // Sweep mode has no closing step and ends like the default case.
        [[fallthrough]];
    default:
        // the search is over: nothing more to evaluate
        r.update = false_v;
        r.finish = true_v;
        return;
    }
}

}  // namespace zk::math

// ---- entries ------------------------------------------------------------

namespace {

// The caller's function as the bracket finders call it.  It is handed the
// caller's argument array itself (the library only reads it; what the
// function writes into it is the caller's business, as the Python face
// documents).  The values a function may leave unset start at 0.
zk::math::RootResult bracket_search(zk_bracket_callback dfunc, const double* args, const int* na, const int* nfun,
                              bool newton, double x1, double x2, double xacc, int maxit) {
    const zk::Callback call(dfunc);
    double* shared_args = const_cast<double*>(args);
    auto f = [&](double x, double& fx, double& dfx) {
        fx = 0.0;
        dfx = 0.0;
        // Fresh copies of na and nfun for each call, so writes by the function never reach the
        // caller's counts or later calls.
        int na_arg = static_cast<int>(zk::extent(*na));
        int nfun_arg = *nfun;
        call(&fx, &dfx, &x, shared_args, &na_arg, &nfun_arg);
    };
    // newton selects newton_root, otherwise brent_root; both get the same wrapped function.
    return newton ? zk::math::newton_root(f, x1, x2, xacc, maxit) : zk::math::brent_root(f, x1, x2, xacc, maxit);
}

}  // namespace

// istat is zeroed before the guarded search; root and istat take the search's results only when it
// completes.
extern "C" void bdsafe_(zk_bracket_callback dfunc, const double* x1, const double* x2, double* root,
                        const double* args, const double* xacc, const int* maxit, const int* na,
                        const int* nfun, int* istat) noexcept {
    *istat = 0;
    zk::guarded_entry([&] {
        const zk::math::RootResult r = bracket_search(dfunc, args, na, nfun, false, *x1, *x2, *xacc, *maxit);
        *root = r.root;
        *istat = r.istat;
    });
}

// Same as bdsafe_ but with the Newton-based search.
extern "C" void nrsafe_(zk_bracket_callback dfunc, const double* x1, const double* x2, double* root,
                        const double* args, const double* xacc, const int* maxit, const int* na,
                        const int* nfun, int* istat) noexcept {
    *istat = 0;
    zk::guarded_entry([&] {
        const zk::math::RootResult r = bracket_search(dfunc, args, na, nfun, true, *x1, *x2, *xacc, *maxit);
        *root = r.root;
        *istat = r.istat;
    });
}

extern "C" void fpsafe_(zk_fixpoint_callback dfunc, double* xs, const double* args, const double* xacc,
                        const int* maxit, const int* na, const int* nfun, int* istat) noexcept {
    *istat = 0;
    // na and nfun are read once, and each call of the map gets fresh copies of them.
    const int na_arg = static_cast<int>(zk::extent(*na));
    const int nfun_arg = *nfun;
    zk::guarded_entry([&] {
        const zk::Callback call(dfunc);
        // The new iterate starts as the current one, so a map that leaves it
        // unset reads as the identity.
        auto g = [&](zk::Vec fargs) {
            double xnew = fargs[0];
            int n = na_arg, k = nfun_arg;
            // fixed_point's argument vector goes to the map as is, its first entry being the
            // current iterate.
            call(&xnew, fargs.data, &n, &k);
            return xnew;
        };
        // The iteration starts from *xs, and its result and status are written back.
        const zk::math::RootResult r = zk::math::fixed_point(g, *xs, zk::vec(args, *na), *xacc, *maxit);
        *xs = r.root;
        *istat = r.istat;
    });
}

extern "C" void inigoldensearch_(double* x, double* y, zk::Fixed<double, 4> xmove, zk::Fixed<double, 2> lplimits,
                                 int* incr, int* subcall, zk::lgl* golden, zk::lgl* finish, const double* xlow,
                                 const double* xup, const double* dx, const int* gsflag, const int* npoints) noexcept {
    zk::guarded_entry([&] {
        // The raw history arrays become views of npoints entries; xmove and lplimits are fixed at
        // 4 and 2 entries.
        const std::ptrdiff_t n = zk::extent(*npoints);
        zk::math::ini_golden_search({x, n}, {y, n}, zk::Vec{xmove, 4}, zk::Vec{lplimits, 2},
                              *incr, *subcall, *golden, *finish, *xlow, *xup, *dx, *gsflag);
    });
}

extern "C" void getnextfromgoldensearch_(double* xnext, double* dx, double* x, const double* y,
                                         zk::Fixed<double, 4> xmove, zk::Fixed<double, 4> ymove, int* xdir,
                                         int* increment, const int* npoints) noexcept {
    zk::guarded_entry([&] {
        const std::ptrdiff_t n = zk::extent(*npoints);
        zk::math::next_from_golden_search(*xnext, *dx, {x, n}, {y, n}, zk::Vec{xmove, 4},
                                    zk::Vec{ymove, 4}, *xdir, *increment);
    });
}

extern "C" void getmaximumfromgoldensearch_(double* xmax, const double* y, zk::Fixed<const double, 4> xmove,
                                            zk::Fixed<const double, 4> ymove, const double* defaultvalue,
                                            const int* xdir, const int* increment, const int* npoints) noexcept {
    zk::guarded_entry([&] {
        *xmax = zk::math::maximum_from_golden_search(zk::vec(y, *npoints), zk::CVec{xmove, 4},
                                               zk::CVec{ymove, 4}, *defaultvalue, *xdir,
                                               *increment);
    });
}

extern "C" void gssafe_(double* xi, double* yi, const double* dx, double* x, double* y, zk::Fixed<double, 4> xmove,
                        zk::Fixed<double, 4> ymove, zk::Fixed<double, 2> lplimits, int* xdir, int* increment, int* proc,
                        zk::lgl* isgolden, zk::lgl* update, zk::lgl* finish, const double* defaultvalue,
                        const int* npoints) noexcept {
    zk::guarded_entry([&] {
        const std::ptrdiff_t n = zk::extent(*npoints);
        // The record gathers the caller's arrays and scalars for one step of gssafe.
        const zk::math::GoldenSearchRecord r{{x, n},      {y, n},   zk::Vec{xmove, 4},
                                       zk::Vec{ymove, 4},
                                       zk::Vec{lplimits, 2},
                                       *xdir,       *increment, *proc, *isgolden, *update, *finish, *xi, *yi};
        zk::math::gssafe(r, *dx, *defaultvalue);
    });
}
