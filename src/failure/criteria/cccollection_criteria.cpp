// Core-crushing criteria of Petras and Besant.
#include <cmath>
#include <limits>

#include "core/entry.hpp"
#include "failure/criteria/cccollection.hpp"
#include "zelkor_entries/cccollection.hpp"

namespace zk::cccollection {

namespace {

// A tensile point gets this tiny positive value instead of its criterion, so it governs only when
// every other defined index is below 1e-20.
constexpr double tension_index = 1e-20;  // a point with s33 > 0

// The largest of the three point indices; undefined ones are passed over.
template <class Index>
double largest(const CorePoint& u, const CorePoint& m, const CorePoint& l, Index&& index) noexcept {
    // Starting from NaN lets the first defined value take over; if all three indices are NaN, the
    // result stays NaN.
    double r = std::numeric_limits<double>::quiet_NaN();
    for (const CorePoint* p : {&u, &m, &l}) {
        const double v = p->s33 > 0.0 ? tension_index : index(*p);
        // Once r is defined, a NaN v fails v > r and is skipped; e.g. indices NaN, 0.4, NaN give r
        // = NaN, 0.4, 0.4.
        if (std::isnan(r) || v > r) r = v;
    }
    return r;
}

}  // namespace

double petras(const CorePoint& u, const CorePoint& m, const CorePoint& l, double xc33, double x13,
              double x23) noexcept {
    return largest(u, m, l, [&](const CorePoint& p) {
        // The absolute ratios add linearly, so signs do not matter; e.g. s33 = -1, tau = (0.5, 0),
        // xc33 = 2 and x23 = 1 give 0.5 + 0.5 = 1.
        return std::abs(p.s33) / xc33 + std::abs(p.tau[0]) / x23 + std::abs(p.tau[1]) / x13;
    });
}

double besant(const CorePoint& u, const CorePoint& m, const CorePoint& l, double xc33, double x13, double x23,
              double n) noexcept {
    return largest(u, m, l, [&](const CorePoint& p) {
        // The n-norm of the same three ratios, which reduces to petras at n = 1; e.g. n = 2 with
        // ratios 0.6, 0.8 and 0 gives sqrt(0.36 + 0.64) = 1.
        return std::pow(std::pow(std::abs(p.s33), n) / std::pow(xc33, n) +
                            std::pow(std::abs(p.tau[0]), n) / std::pow(x23, n) +
                            std::pow(std::abs(p.tau[1]), n) / std::pow(x13, n),
                        1.0 / n);
    });
}

}  // namespace zk::cccollection

namespace {
// Builds a point from one normal stress and its (23, 13) shear pair, both read from caller
// storage.
zk::cccollection::CorePoint point(const double* s33, const double* tau) noexcept { return {*s33, {tau[0], tau[1]}}; }
}  // namespace

extern "C" void ccpetras_(double* rcc, const double* s33u, const double* s33m, const double* s33l,
                          zk::Fixed<const double, 2> taou, zk::Fixed<const double, 2> taom,
                          zk::Fixed<const double, 2> taol, const double* xc33, const double* x13,
                          const double* x23) noexcept {
    zk::guarded_entry([&] {
        *rcc = zk::cccollection::petras(point(s33u, taou), point(s33m, taom), point(s33l, taol), *xc33, *x13, *x23);
    });
}

extern "C" void ccbesant_(double* rcc, const double* s33u, const double* s33m, const double* s33l,
                          zk::Fixed<const double, 2> taou, zk::Fixed<const double, 2> taom,
                          zk::Fixed<const double, 2> taol, const double* xc33, const double* x13, const double* x23,
                          const double* besantexponent) noexcept {
    zk::guarded_entry([&] {
        *rcc = zk::cccollection::besant(point(s33u, taou), point(s33m, taom), point(s33l, taol), *xc33, *x13, *x23,
                                        *besantexponent);
    });
}
