// Pressure-dependent yield and failure indices of a polymer.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/gpcollection.hpp"

namespace zk::gpcollection {

namespace {
constexpr double inv_sqrt3 = 0.5773502691896258;
constexpr double two_inv_sqrt3 = 1.1547005383792517;

// First stress invariant, the sum of the three normal components that lead the Vec6.
double trace(const Vec6& s) noexcept { return s[0] + s[1] + s[2]; }
double mises(const Vec6& s) noexcept { return lamina::mises_stress(s); }
}  // namespace

// di1 is in stress units and is zero on the yield surface. For xt = xc = 100 it reduces to (100 -
// vm)/sqrt(3), so vm = 100 gives 0 and d = 1.
DruckerPrager drucker_prager(const Vec6& stress, double xt, double xc, double d) noexcept {
    const double vm = mises(stress);
    // sqrt(vm*vm/3) equals vm/sqrt(3) because vm is taken as non-negative.
    const double di1 = two_inv_sqrt3 * xt * xc / (xt + xc) + inv_sqrt3 * (xt - xc) / (xt + xc) * trace(stress) -
                       std::sqrt(vm * vm / 3.0);
    // a band of one stress unit on either side of the surface counts as reached
    return {(di1 >= -1.0 && di1 <= 1.0) ? 1.0 : std::max(0.0, d), di1};
}

// For uniaxial tension s = 50 with xt = 50 and xc = 100, the result is 0.5*0.03*50 + 0.5*0.01*50 =
// 1.0. With xt = xc the result reduces to vm/xt.
double bauwens_index(const Vec6& stress, double xt, double xc) noexcept {
    return 0.5 * (1.0 / xc + 1.0 / xt) * mises(stress) + 0.5 * (1.0 / xt - 1.0 / xc) * trace(stress);
}

// Keeps the result between the caller's d and 1, so the index never drops below a d already
// reached. A d above 1 still gives 1.
double bauwens(const Vec6& stress, double xt, double xc, double d) noexcept {
    return std::min(1.0, std::max(bauwens_index(stress, xt, xc), d));
}

// Quadratic in vm, unlike bauwens_index. For uniaxial s = 50 with xt = 50 and xc = 100, the result
// is (0.02 - 0.01)*50 + 2500/5000 = 1.0.
double raghava_index(const Vec6& stress, double xt, double xc) noexcept {
    const double vm = mises(stress);
    return (1.0 / xt - 1.0 / xc) * trace(stress) + vm * vm / (xt * xc);
}

double raghava(const Vec6& stress, double xt, double xc, double d) noexcept {
    // Same clamp as bauwens, except that the caller's d is first floored at 0.
    return std::min(1.0, std::max(raghava_index(stress, xt, xc), std::max(d, 0.0)));
}

// Worked example with xt = 50, xc = 100 and np = 2. Then r = 2 and rn = 4, so misescr =
// 50*sqrt(2), about 70.7, and i1cr = 50*6/3 = 100.
HaIndex ha(const Vec6& stress, double xt, double xc, double np) noexcept {
    const double r = xc / xt, rn = std::pow(r, np);
    HaIndex h{};
    h.misescr = xt * std::pow((rn + r) / (r + 1.0), 1.0 / np);
    h.i1cr = xt * (rn + r) / (rn - 1.0);
    h.dmises = std::pow(mises(stress) / h.misescr, np);
    h.di1 = trace(stress) / h.i1cr;
    // di1 is signed, so a compressive trace lowers d. d is capped at 1 but has no lower floor.
    h.d = std::min(1.0, h.dmises + h.di1);
    return h;
}

}  // namespace zk::gpcollection

// d and the four parts are always written. life is written only once d reaches 1; otherwise the
// caller's value stays.
extern "C" void gpha_(zk::Fixed<const double, 6> stress, const double* xt, const double* xc, const double* np,
                      double* d, double* di1, double* dmises, double* i1cr, double* misescr, double* life) noexcept {
    zk::guarded_entry([&] {
        const auto h = zk::gpcollection::ha(zk::load<zk::Vec6>(stress), *xt, *xc, *np);
        *d = h.d;
        *di1 = h.di1;
        *dmises = h.dmises;
        *i1cr = h.i1cr;
        *misescr = h.misescr;
        if (h.d >= 1.0) *life = 1.0;
    });
}

extern "C" void gpdruckerprager_(zk::Fixed<const double, 6> stress, const double* xt, const double* xc, double* d,
                                 double* di1) noexcept {
    zk::guarded_entry([&] {
        // d is read as well as written. It supplies the value returned outside the band around the
        // surface.
        const auto r = zk::gpcollection::drucker_prager(zk::load<zk::Vec6>(stress), *xt, *xc, *d);
        *d = r.d;
        *di1 = r.di1;
    });
}
