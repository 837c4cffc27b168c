// Energies of a delaminated strip under compression, the load transfer into
// its side strips, the energy release rates by finite extension and the
// Paris-type growth laws.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/delisio.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "zelkor_entries/delisio.hpp"

namespace zk::delisio {

namespace {

template <int N>
double quadratic_form(const SVec<N>& s, const SMat<N>& k) noexcept {
    // With area 1 this is 1/2 s^T K s for the fixed-size vectors.
    return linear_elastic_energy(CVec(s), CMat(k), 1.0);
}

}  // namespace

double linear_elastic_energy(CVec strain, CMat k, double area) noexcept {
    double e = 0.0;
    // Takes the full double sum over the strain's length, so K need not be symmetric and only its
    // leading block is read. Example: one component 0.001, k 1e5 and area 2 give 0.5 * 2 * 1e5 *
    // 1e-6 = 0.1.
    for (std::ptrdiff_t j = 0; j < strain.size(); ++j)
        for (std::ptrdiff_t i = 0; i < strain.size(); ++i) e += strain[i] * k(i, j) * strain[j];
    return 0.5 * area * e;
}

double reduced_elastic_energy(CVec strain, CMat k, int stresszero, int strainzero) noexcept {
    const std::ptrdiff_t n = strain.size();
    // 0 means no component is released, and 1..n name a component 1-based. The message reports
    // stresszero when it is out of range, otherwise strainzero.
    if (stresszero < 0 || stresszero > n || strainzero < 0 || strainzero > n) {
        errorhandling::report_error_value(-3, "reducedElasticEnergy: released component outside the vector,",
                                          stresszero < 0 || stresszero > n ? stresszero : strainzero);
        return 0.0;
    }
    double e = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        // Index j + 1 is compared with the 1-based component, so strainzero 2 drops column j = 1;
        // stresszero drops a row the same way.
        if (j + 1 == strainzero) continue;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (i + 1 != stresszero) e += strain[i] * k(i, j) * strain[j];
    }
    return 0.5 * e;
}

SubEnergy energy_sublaminat(const Mat6& abd, const Vec6& dof, double a_el, double b_el, const Vec6& forces,
                            std::optional<double> buckfactor, std::optional<double> r_in) noexcept {
    // Reduced bending stiffness D* = D - B^T A^-1 B in place of D.
    Mat3 a{}, b{}, bt{}, d{};
    // Splits abd into A, B, B^T and D; bt is filled transposed from the same upper-right block as
    // b.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            a(i, j) = abd(i, j);
            b(i, j) = abd(i, j + 3);
            bt(j, i) = abd(i, j + 3);
            d(i, j) = abd(i + 3, j + 3);
        }
    const Mat3 dr = laminate::operator-(d, laminate::mul(bt, laminate::mul(laminate::inverse(a), b)));
    // Only the bending block of abdr changes while A and B stay as given, and both energies below
    // use abdr.
    Mat6 abdr = abd;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) abdr(i + 3, j + 3) = dr(i, j);

    // pi^2 / (2 b_el)^2, the width term of the critical force for the sub-laminate width 2 b_el.
    const double p = std::numbers::pi * std::numbers::pi / ((2.0 * b_el) * (2.0 * b_el));
    const double d3 = dr(0, 1) + 2.0 * dr(2, 2);
    const double g = std::sqrt(dr(0, 0) * dr(1, 1));
    const double ratio = b_el / a_el;
    // Critical membrane force from the reduced bending stiffnesses and the aspect ratio b_el /
    // a_el. It is negative (compressive) for positive stiffnesses.
    double ncr = -0.5 * p * (2.0 * (d3 + g) + 4.53 * g + 2.62 * dr(0, 0) * ratio * ratio + 2.62 * d3);
    Vec6 epscr{};
    // Strain at which the sub-laminate force reaches ncr under proportional loading. Example:
    // forces(1) = -200 and ncr = -50 give epscr = dof / 4.
    for (int k = 0; k < 6; ++k) epscr[k] = dof[k] * ncr / forces[0];
    const double a11 = abd(0, 0);
    const double bf = buckfactor.value_or(1.0), r = r_in.value_or(0.0);
    // A knock-down scales only the axial critical strain and recomputes ncr from the A11 of the
    // given matrix.
    if (bf != 1.0) {
        epscr[0] *= bf;
        ncr = a11 * epscr[0];
    }
    const double area = 4.0 * a_el * b_el;
    SubEnergy out;
    // Takes the less compressive of the two forces, so an unbuckled sub-laminate keeps its own
    // force.
    out.nsub = std::max(ncr, forces[0]);
    // Only a force strictly less compressive than ncr stays unbuckled; equality counts as buckled.
    if (forces[0] > ncr) {
        out.energy = linear_elastic_energy(CVec(dof), CMat(abdr), area);
        return out;
    }
    // delta is the axial strain beyond buckling, negative further into compression. The energy is
    // the energy at the critical strain plus the work ncr delta and the post-buckling term r A11
    // delta^2 / 2. With r = 0 the sub-laminate holds ncr.
    const double delta = dof[0] - epscr[0];
    out.nsub = ncr + r * a11 * delta;
    out.energy = linear_elastic_energy(CVec(epscr), CMat(abdr), area) + area * delta * (ncr + 0.5 * r * a11 * delta);
    out.buckled = true;
    return out;
}

SideForces momentum_balance(double n11, double nsub, double b, double wr, double wl, double w, double e) noexcept {
    // d is the force carried by the delaminated zone. The two side totals, left wl + right wr, add
    // up to n11 w - d whatever e is. With e = 0, n11 = -100, w = 10, b = 1 and nsub = -40, d = -80
    // and each side carries -460 over its own width.
    const double d = 2.0 * b * nsub;
    const double c1 = (b - e) / 2.0 + w / 4.0, c2 = (b + e) / 2.0 + w / 4.0;
    return {(n11 * w - e * d / c1 - d) / (c2 / c1 + 1.0) / wl, (n11 * w + e * d / c2 - d) / (c1 / c2 + 1.0) / wr};
}

Transfer force_transfer(const Mat6& abd, const SubLaminates& sub, const ForceCases& forces, double nsub1in,
                        double nsub2in, double leftwidth, double rightwidth, double damagewidth, double w, double e,
                        std::optional<double> r_in) noexcept {
    const double r = r_in.value_or(0.0);
    // Force the sub-laminates fall short of their unbuckled forces, times the damage width. A
    // sub-laminate counts as buckled when its given force is less compressive than its unbuckled
    // one.
    const double deficit = damagewidth * ((forces(1, 0) - nsub1in) + (forces(2, 0) - nsub2in));
    const bool buckled1 = nsub1in > forces(1, 0), buckled2 = nsub2in > forces(2, 0);
    // A buckled sub-laminate takes further strain with stiffness r A11, an intact one with its
    // full A11.
    const double k1 = buckled1 ? r * sub[0](0, 0) : sub[0](0, 0);
    const double k2 = buckled2 ? r * sub[1](0, 0) : sub[1](0, 0);
    Transfer t;
    t.nsub1 = nsub1in;
    t.nsub2 = nsub2in;
    if (buckled1 || buckled2) {
        // The deficit is taken up by one common strain change over the stiffness of the
        // sub-laminates across the damage width and of the laminate across both side strips.
        t.deltadof = deficit / ((k1 + k2) * damagewidth + abd(0, 0) * (leftwidth + rightwidth));
        t.nsub1 = nsub1in + k1 * t.deltadof;
        t.nsub2 = nsub2in + k2 * t.deltadof;
        // Trapezoidal work of each sub-laminate force over deltadof.
        t.ie1 = 0.5 * (nsub1in + t.nsub1) * t.deltadof;
        t.ie2 = 0.5 * (nsub2in + t.nsub2) * t.deltadof;
    }
    // Without buckling, deltadof and the works stay 0 and the side forces come from the unchanged
    // sub-laminate forces.
    const SideForces side =
        momentum_balance(forces(0, 0), t.nsub1 + t.nsub2, damagewidth / 2.0, rightwidth, leftwidth, w, e);
    t.nleft = side.left;
    t.nright = side.right;
    return t;
}

double equiv_disp(const Mat6& abd, double a, double b, double width, const Vec6& dof, double nleft, double nright,
                  double l, double r) noexcept {
    const double n0 = abd(0, 0) * dof[0];
    // Side-strip forces relative to the intact force A11 e0x. With both ratios 1 and l + r = width
    // - 2b, the root is 1 and the result is the intact shortening 2 a e0x.
    const double fl = nleft / n0, fr = nright / n0;
    return 2.0 * a * dof[0] * std::sqrt((fl * fl * l + fr * fr * r) / (width - 2.0 * b));
}

Rates energy_release_rate(const Vec6& dof, const Mat6& abd, const SubLaminates& sub, double a, double b, double width,
                          double length, const ForceCases& fc, const RateOptions& opt) noexcept {
    // When absent, these default to no offset, extensions of 0.1, no knock-down and no
    // post-buckling stiffness.
    const double da = opt.da.value_or(0.1), db = opt.db.value_or(0.1), e = opt.e.value_or(0.0);
    const std::optional<double> bf = opt.buckfactor.value_or(1.0), r = opt.r.value_or(0.0);
    // Strain energy per unit area of the intact strip.
    const double e0 = quadratic_form(dof, abd);
    const double n = fc(0, 0);
    Vec6 f1{}, f2{};
    for (int k = 0; k < 6; ++k) {
        f1[k] = fc(1, k);
        f2[k] = fc(2, k);
    }
    // Side widths beside the zone; a positive e narrows the left strip and widens the right one.
    const double left = width / 2.0 - b - e, right = width / 2.0 - b + e;

    struct Config {
        double a, b, left, right, damage, e;
    };
    struct Sub {
        SubEnergy s1, s2;
    };
    // The sub-laminate energies depend only on a, b and the strain, not on the side widths.
    auto subs = [&](double as, double bs) {
        return Sub{energy_sublaminat(sub[0], dof, as, bs, f1, bf, r),
                   energy_sublaminat(sub[1], dof, as, bs, f2, bf, r)};
    };
    struct State {
        double u, x;
    };
    auto state = [&](const Config& c, const Sub& s) {
        // Side-strip energy scales with the square of its force ratio to the intact force. The
        // intact ends cover (length - 2a) x width, and the transfer works act over the zone area
        // 4ab. x is the end shortening of the whole strip.
        const Transfer t = force_transfer(abd, sub, fc, s.s1.nsub, s.s2.nsub, c.left, c.right, c.damage, width, c.e, r);
        const double rl = t.nleft / n, rr = t.nright / n;
        const double sides = rl * rl * 2.0 * c.left * c.a + rr * rr * 2.0 * c.right * c.a;
        const double u = e0 * (sides + (length - 2.0 * c.a) * width) + s.s1.energy + s.s2.energy +
                         4.0 * c.a * c.b * (t.ie1 + t.ie2);
        const double x = equiv_disp(abd, c.a, c.b, width, dof, t.nleft, t.nright, c.left, c.right) +
                         (length - 2.0 * c.a) * dof[0];
        return State{u, x};
    };
    // Computes the base state, then length growth by da. Width growth by db on each side narrows
    // both strips by db. One-sided growth takes the full 2 db from one strip and moves the centre
    // by db, so that left = W/2 - b - e still holds.
    const State base = state({a, b, left, right, 2.0 * b, e}, subs(a, b));
    const State sx = state({a + da, b, left, right, 2.0 * b, e}, subs(a + da, b));
    // Computed once and shared by the three width cases.
    const Sub wide = subs(a, b + db);
    const double dw = 2.0 * (b + db);
    const State sy = state({a, b + db, left - db, right - db, dw, e}, wide);
    const State syl = state({a, b + db, left - 2.0 * db, right, dw, e + db}, wide);
    const State syr = state({a, b + db, left, right - 2.0 * db, dw, e - db}, wide);
    // Rate = (released strain energy + work of the fixed strip force n W over the extra
    // shortening) / new area. Length growth adds 2b x 2da = 4 b da, and width growth adds 2a x 2db
    // = 4 a db.
    auto rate = [&](const State& c, double area) { return (base.u - c.u + n * width * (c.x - base.x)) / area; };
    return {rate(sx, 4.0 * b * da), rate(sy, 4.0 * a * db), rate(syl, 4.0 * a * db), rate(syr, 4.0 * a * db)};
}

// Example: cf 1e-3, deltag 0.5 and nf 2 give 2.5e-4 per cycle.
double growth_rate_paris(double deltag, double cf, double nf) noexcept { return cf * std::pow(deltag, nf); }

void growth_initiation_paris(double& deltag, double& n, double c1, double c2) noexcept {
    // A negative n asks for the cycles: c1 = 2, c2 = 4 and deltag = 1 give n = 16. Otherwise
    // deltag is set from n and n is left unchanged.
    if (n < 0.0)
        n = std::pow(c1 / deltag, c2);
    else
        deltag = c1 * std::pow(n, 1.0 / c2);
}

}  // namespace zk::delisio

using namespace zk;
using delisio::optional_arg;

namespace {

// abdsub(2, 6, 6) as two matrices.
delisio::SubLaminates load_sub(const double* p) noexcept {
    delisio::SubLaminates s;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            // In column-major (2, 6, 6) order, element (i, j) of sub-laminate s sits at s + 2 (i +
            // 6 j).
            s[0](i, j) = p[2 * i + 12 * j];
            s[1](i, j) = p[1 + 2 * i + 12 * j];
        }
    return s;
}

}  // namespace

extern "C" {

void reducedelasticenergy_(const double* strain, const double* abdin, const double* /*area*/, double* energy,
                           const int* stresszero, const int* strainzero, const int* ncomp) noexcept {
    // ncomp sizes both the strain vector and the square stiffness; the component indices are
    // checked inside reduced_elastic_energy.
    guarded_entry([&] {
        *energy = delisio::reduced_elastic_energy(CVec(strain, *ncomp), CMat(abdin, *ncomp, *ncomp), *stresszero,
                                                  *strainzero);
    });
}

void energysublaminat_(zk::Fixed<const double, 6, 6> abd_in, zk::Fixed<const double, 6> dof_in, const double* a_el,
                       const double* b_el, zk::Fixed<const double, 6> forces, double* energy, double* nsub,
                       zk::lgl* bstatus, const double* buckfactor_in, const double* r_in) noexcept {
    // A null buckfactor or r falls back to 1 or 0 inside energy_sublaminat.
    guarded_entry([&] {
        const delisio::SubEnergy s =
            delisio::energy_sublaminat(load<Mat6>(abd_in), load<Vec6>(dof_in), *a_el, *b_el, load<Vec6>(forces),
                                       optional_arg(buckfactor_in), optional_arg(r_in));
        *energy = s.energy;
        *nsub = s.nsub;
        *bstatus = s.buckled;
    });
}

void momentumbalance_(const double* n11, const double* nsub, const double* b, const double* wr, const double* wl,
                      const double* w, const double* e, double* n_left, double* n_right) noexcept {
    guarded_entry([&] {
        const delisio::SideForces f = delisio::momentum_balance(*n11, *nsub, *b, *wr, *wl, *w, *e);
        *n_left = f.left;
        *n_right = f.right;
    });
}

void forcetransfer_(zk::Fixed<const double, 6, 6> abd, zk::Fixed<const double, 2, 6, 6> abdsub,
                    zk::Fixed<const double, 3, 6> forces, const double* nsub1in, const double* nsub2in,
                    const double* /*width*/, const double* leftwidth, const double* rightwidth,
                    const double* damagewidth, const double* w, const double* e, double* nleft_m, double* nright_m,
                    double* nsub1, double* nsub2, double* deltadof, double* ie1_delta, double* ie2_delta,
                    const double* r_in) noexcept {
    guarded_entry([&] {
        // A null r becomes absent and is treated as 0, so buckled sub-laminates take no further
        // load.
        const delisio::Transfer t =
            delisio::force_transfer(load<Mat6>(abd), load_sub(abdsub), load<delisio::ForceCases>(forces), *nsub1in,
                                    *nsub2in, *leftwidth, *rightwidth, *damagewidth, *w, *e, optional_arg(r_in));
        *nleft_m = t.nleft;
        *nright_m = t.nright;
        *nsub1 = t.nsub1;
        *nsub2 = t.nsub2;
        *deltadof = t.deltadof;
        *ie1_delta = t.ie1;
        *ie2_delta = t.ie2;
    });
}

void equivdisp_(zk::Fixed<const double, 6, 6> abd, const double* a, const double* b, const double* width,
                zk::Fixed<const double, 6> dof, const double* /*deltadof*/, const double* nleft, const double* nright,
                const double* l, const double* r, double* deltax) noexcept {
    guarded_entry([&] {
        *deltax = delisio::equiv_disp(load<Mat6>(abd), *a, *b, *width, load<Vec6>(dof), *nleft, *nright, *l, *r);
    });
}

void energyreleaserate_(zk::Fixed<const double, 6> dof, zk::Fixed<const double, 6, 6> abd,
                        zk::Fixed<const double, 2, 6, 6> abdsub, const double* a, const double* b, const double* width,
                        const double* length, const double* /*areaclean*/, zk::Fixed<const double, 3, 6> forcecases,
                        double* gx, double* gy, double* gy_left, double* gy_right, const double* e_in,
                        const double* da_in, const double* db_in, const double* buckfactor_in,
                        const double* r_in) noexcept {
    guarded_entry([&] {
        // Null options become absent and take the defaults of energy_release_rate.
        const delisio::Rates g = delisio::energy_release_rate(
            load<Vec6>(dof), load<Mat6>(abd), load_sub(abdsub), *a, *b, *width, *length,
            load<delisio::ForceCases>(forcecases),
            {optional_arg(e_in), optional_arg(da_in), optional_arg(db_in), optional_arg(buckfactor_in),
             optional_arg(r_in)});
        *gx = g.gx;
        *gy = g.gy;
        *gy_left = g.gy_left;
        *gy_right = g.gy_right;
    });
}

}  // extern "C"
