// Stiffness-reduction, cycle and temperature laws of module nlcollection.
#include "mechanics/laws/nlcollection.hpp"
#include "zelkor_entries/nlcollection.hpp"

#include <cmath>
#include <string_view>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"

namespace zk::nlcollection {

// Only the magnitude of eps is used; beta = 2, eps = -0.5 gives 1 - e^-1, about 0.632.
double krause(double beta, double eps) noexcept { return 1.0 - std::exp(-beta * std::abs(eps)); }

// beta = 2, eps = 0.5 gives 1 - 1/2 = 0.5, and the sign of eps is dropped.
double kaestner(double beta, double eps) noexcept { return 1.0 - 1.0 / (1.0 + beta * std::abs(eps)); }

// The early return avoids the division by eps. For tg = 1, beta = 1, sig = 1, eps = 2, q is 3 and
// the result is (3 - 1)/4 = 0.5.
double hahn_tsai(double tg, double beta, double sig, double eps) noexcept {
    if (eps == 0.0) return 0.0;
    const double q = 3.0 * beta * tg * sig * sig;
    return (q - 2.0 * beta * sig * sig * sig / eps) / (q + 1.0);
}

// With the same numbers, 1 * 2 * (1 - 0.5) = 1 returns sig unchanged, and 2 = 1/1 + 1 * 1^3
// confirms 1 as the fixed point.
double hahn_tsai_secant_stress(double sig, double eps, double tg, double beta) noexcept {
    if (eps == 0.0) return 0.0;
    return tg * eps * (1.0 - hahn_tsai(tg, beta, sig, eps));
}

// The map reads sig, eps, tg and beta from the argument vector that fixed_point hands it; only the
// root of the search result is returned.
double hahn_tsai_stress(double sig0, double eps, double tg, double beta) noexcept {
    const SVec<hahn_tsai_nargs> args{sig0, eps, tg, beta};
    const auto map = [](CVec a) { return hahn_tsai_secant_stress(a[0], a[1], a[2], a[3]); };
    return math::fixed_point(map, sig0, args, hahn_tsai_tolerance, hahn_tsai_maxit).root;
}

double fp_hahn_tsai(CVec args, int ns) noexcept {
    if (args.size() < hahn_tsai_nargs) {
        errorhandling::report_error_value(-3, "FPHahnTsai: fewer than 4 arguments (sig, eps, tg, beta), na =",
                                          args.size());
        return 0.0;
    }
    const double sig = args[0], eps = args[1], tg = args[2], beta = args[3];
    // ns 1 solves the stress first, ns 2 gives the secant stress at the given sig, and any other
    // value gives the closed form at the given sig.
    switch (ns) {
    case hahn_tsai_solve:
        return hahn_tsai(tg, beta, hahn_tsai_stress(sig, eps, tg, beta), eps);
    case hahn_tsai_secant:
        return hahn_tsai_secant_stress(sig, eps, tg, beta);
    default:
        return hahn_tsai(tg, beta, sig, eps);
    }
}

// With n = lg[0] and beta > 0, e is 0 and dnl is 0. With n = nf, lg[0] = lg[1] and alpha > 0, e is
// 1 and dnl = 1 - x/l; for example, l = 10 and x = 4 give 0.6.
double adam(double l, double x, double n, double nf, double alpha, double beta,
            const Vec2& lg) noexcept {
    const double e = std::pow((std::log10(n) - std::log10(lg[0])) / (std::log10(nf) - std::log10(lg[1])), beta);
    const double r = ((l - x) * std::pow(1.0 - e, 1.0 / alpha) + x) / l;
    return 1.0 - r;
}

namespace {

// props holds P1 .. Pn+1 for the n transitions of shape.
bool props_cover(std::string_view message, CVec props, CVec shape) noexcept {
    // n transitions need P1..Pn+1 and T1..Tn, which is 2n + 1 values; the message reports the
    // transition count.
    if (props.size() >= 2 * shape.size() + 1) return true;
    errorhandling::report_error_value(-3, message, shape.size());
    return false;
}

}  // namespace

double mahieux(double t, CVec props, CVec m) noexcept {
    if (!props_cover("NLMahieux: too few property values for transitions:", props, m)) return 0.0;
    const std::ptrdiff_t n = m.size();
    // The sum starts from the final level P_n+1. For n = 1, props (10, 100, 4) and m = 1, the
    // exponential is 1 at t = 0 and p = 4 + 6 = 10; for large t, p tends to 4.
    double p = props[2 * n];
    for (std::ptrdiff_t i = 0; i < n; ++i)
        p += (props[2 * i] - props[2 * i + 2]) * std::exp(-std::pow(t / props[2 * i + 1], m[i]));
    return p;
}

double gibson(double t, CVec props, CVec xi) noexcept {
    if (!props_cover("NLGibson: too few property values for transitions:", props, xi)) return 0.0;
    double p = 0.0;
    for (std::ptrdiff_t i = 0; i < xi.size(); ++i) {
        // Each transition contributes the mean of its two levels at t = 0 and tends to hi as xi
        // t/T grows positive; props (10, 100, 4) give 7 at t = 0.
        const double lo = props[2 * i], hi = props[2 * i + 2];
        p += 0.5 * (lo + hi) - 0.5 * (lo - hi) * std::tanh(xi[i] * t / props[2 * i + 1]);
    }
    return p;
}

}  // namespace zk::nlcollection

namespace {

// The temperature laws through their entries: a negative count is refused.
template <class Law>
double temperature_law(std::string_view negative_count, Law law, const double* t, const double* props, const double* shape,
                       const int* ntrans) {
    // The views are sized 2 ntrans + 1 and ntrans from the count itself, so the law's length check
    // passes whenever the count is non-negative.
    if (*ntrans < 0) {
        zk::errorhandling::report_error_value(-3, negative_count, *ntrans);
        return 0.0;
    }
    return law(*t, zk::vec(props, 2 * static_cast<std::ptrdiff_t>(*ntrans) + 1), zk::vec(shape, *ntrans));
}

}  // namespace

// A null ns selects the closed form.
extern "C" void fphahntsai_(double* dout, const double* args, const int* na, const int* ns) noexcept {
    zk::guarded_entry([&] {
        *dout = zk::nlcollection::fp_hahn_tsai(zk::vec(args, *na), ns != nullptr ? *ns : 0);
    });
}

extern "C" void nladam_(double* dnl, const double* l, const double* x, const double* n, const double* nf,
                        const double* alpha, const double* beta, zk::Fixed<const double, 2> lg) noexcept {
    zk::guarded_entry([&] {
        // A null lg selects (0.25, 0.25), the same values as the default of adam.
        const zk::Vec2 g = lg != nullptr ? zk::Vec2{lg[0], lg[1]} : zk::Vec2{0.25, 0.25};
        *dnl = zk::nlcollection::adam(*l, *x, *n, *nf, *alpha, *beta, g);
    });
}

extern "C" double nlmahieux_(const double* t, const double* props, const double* m, const int* ntrans) noexcept {
    return zk::guarded_value(0.0, [&] {
        return temperature_law("NLMahieux: negative number of transitions:", zk::nlcollection::mahieux, t, props, m, ntrans);
    });
}

extern "C" double nlgibson_(const double* t, const double* props, const double* xi, const int* ntrans) noexcept {
    return zk::guarded_value(0.0, [&] {
        return temperature_law("NLGibson: negative number of transitions:", zk::nlcollection::gibson, t, props, xi, ntrans);
    });
}
