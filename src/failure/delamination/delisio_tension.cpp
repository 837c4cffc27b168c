// Delaminations growing from ply cracks under tension: the energy the crack
// releases, the growth history, the no-growth allowables of the cracked plies
// and the rate of a fibre crack.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/delisio.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "zelkor_entries/delisio.hpp"

namespace zk::delisio {

namespace {

// The strain of each allowable search runs from inc to 100 inc, so a ply whose threshold is not
// reached by then stays NaN.
constexpr int allowable_steps = 100;
constexpr double deg = std::numbers::pi / 180.0;

// The state of a delamination at the crack of ply ncrack (1-based) under the
// section strain dof: laminate force, rates along and across the principal
// direction and the projections of the crack.
struct CrackState {
    double nx = 0.0, g1 = 0.0, g2 = 0.0, lx = 0.0, ly = 0.0;
};

// nx is row 0 of the laminate ABD applied to all six entries of dof. The release rates g1 and g2
// come from the cracked ply alone, turned into the principal frame of its stress.
CrackState crack_state(const laminate::Stack& s, double tply, const Vec6& dof, int ncrack, double l_crack) noexcept {
    CrackState out;
    const Mat6 abd = stiffness(s);
    for (int j = 0; j < 6; ++j) out.nx += abd(0, j) * dof[j];

    // Ply stress and its principal direction; equal normal stresses without
    // shear have the direction 0.
    const laminate::Stack ply = s.sub(ncrack - 1, 1);
    const Mat3 ap = laminate::a_matrix(ply);
    double sig[3] = {};
    // Ply stress from the in-plane strains dof[0..2] only, through the single-ply a_matrix divided
    // by tply.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sig[i] += ap(i, j) * dof[j] / tply;
    // Equal normal stresses with shear make the denominator zero and atan infinite, so theta is
    // +45 or -45.
    const double theta =
        (sig[0] == sig[1] && sig[2] == 0.0) ? 0.0 : 0.5 * std::atan(2.0 * sig[2] / (sig[0] - sig[1])) / deg;
    // phi is the ply orientation measured from the principal direction. ar is the ply matrix at
    // that angle, and lx, ly below project l_crack onto the principal axes with it.
    const double phi = s.orientation[ncrack - 1] - theta;
    const Mat3 ar = laminate::a_matrix(laminate::Stack(ply.elastic, CVec(&phi, 1), ply.thickness));

    // Membrane strain in the principal frame (tensor shear in, engineering out).
    lamina::StressComponents eps;
    eps.s11 = dof[0];
    eps.s22 = dof[1];
    // Tensor shear, half the engineering value, goes into the rotation; entry 3 of the result is
    // doubled back for dofr.
    eps.s12 = 0.5 * dof[2];
    const Vec6 rot = lamina::rotated_stresses(theta * deg, Vec3{0.0, 0.0, 1.0}, eps);
    const Vec6 dofr{rot[0], rot[1], 2.0 * rot[3], 0.0, 0.0, 0.0};

    // A crack in the first or last ply is outer, so serr_dela_tension divides its energy by 1
    // instead of 2.
    const int outer = (ncrack == 1 || ncrack == s.size()) ? 1 : 0;
    out.lx = std::cos(phi * deg) * l_crack;
    out.ly = std::sin(phi * deg) * l_crack;
    out.g1 = serr_dela_tension(dofr, ar, 1, outer);
    out.g2 = serr_dela_tension(dofr, ar, 2, outer);
    return out;
}

// ncrack is 1-based; a value outside 1 to the number of plies records error -3.
bool ply_fits(const Strip& strip, int ncrack) noexcept {
    if (ncrack >= 1 && ncrack <= strip.layup.size()) return true;
    errorhandling::report_error_value(-3, "delaTension: cracked ply outside the stack, ncrack =", ncrack);
    return false;
}

}  // namespace

// The result is the elastic energy of the in-plane strains minus the energy with component dir
// released. It is divided by 1 for an outer ply and by 2 otherwise, so a difference of 0.4 gives
// 0.4 or 0.2. An absent outer counts as inner, and dir outside 0..3 records error -3 and gives 0.
double serr_dela_tension(const Vec6& dof_r, const Mat3& a_r, int dir, std::optional<int> outer) noexcept {
    if (dir < 0 || dir > 3) {
        errorhandling::report_error_value(-3, "sERR_delaTension: released stress outside 0..3, dir =", dir);
        return 0.0;
    }
    const double n = (outer && *outer == 1) ? 1.0 : 2.0;
    const CVec s(dof_r.data(), 3);
    return (linear_elastic_energy(s, CMat(a_r), 1.0) - reduced_elastic_energy(s, CMat(a_r), dir, 0)) / n;
}

// Column 0 holds the start state: cycle 0, force, strain, length, width, area pi/4 w l, g1, area
// rate, g2 and onset ratio. Column k holds cycle k h, with length, width and area grown linearly
// by h times rates that are computed once and never updated.
void dela_tension(Mat results, const Strip& strip, const Vec6& dof, int ncrack, double dmgwidth, double dmglength,
                  double l_crack, int totalcycles, std::optional<int> jump,
                  std::optional<Vec2> paris_ng) {
    // Zeroed first, so every early return leaves zeros, and rows 9 to 12 of the history columns
    // stay zero.
    for (std::ptrdiff_t j = 0; j < results.cols; ++j)
        for (std::ptrdiff_t i = 0; i < results.rows; ++i) results(i, j) = 0.0;
    if (!enough_props(strip, "delaTension") || !ply_fits(strip, ncrack)) return;
    if (results.rows < 13 || results.cols < 1) {
        errorhandling::report_error_value(-3, "delaTension: no room for the history, columns =",
                                          static_cast<long>(results.cols));
        return;
    }
    // Without a jump the step is a tenth of totalcycles and at least 1. 1000 cycles give h = 100
    // and ten history columns; 5 cycles give h = 1 and five columns.
    const int h = jump ? *jump : std::max(1, totalcycles / 10);
    // Without Paris values the onset row is (1/g1)^0 = 1.
    const Vec2 onset = paris_ng.value_or(Vec2{1.0, 0.0});

    const StripPlies plies(strip.layup, strip.tply, strip.props);
    const CrackState st = crack_state(plies.stack(), strip.tply, dof, ncrack, l_crack);
    const double pn = strip.props[10], cn = strip.props[11];
    // Both rates are props[11] times the release rate raised to props[10].
    const double r1 = cn * std::pow(st.g1, pn), r2 = cn * std::pow(st.g2, pn);
    const double column0[13] = {0.0, st.nx, dof[0], dmglength, dmgwidth, std::numbers::pi / 4.0 * dmgwidth * dmglength,
                                st.g1, 2.0 * st.lx * r1, st.g2, std::pow(onset[0] / st.g1, onset[1]), 0.0, 0.0, 0.0};
    for (int i = 0; i < 13; ++i) results(i, 0) = column0[i];

    if (h == 0) {
        errorhandling::report_error_value(-3, "delaTension: cycle jump of zero, incyclejump =", h);
        return;
    }
    // A negative jump, or fewer cycles than one jump, keeps only column 0.
    if (h < 0 || totalcycles < h) return;
    const int jumps = totalcycles / h;
    // Column 0 is taken, so at most cols - 1 jumps fit: 999 in the 13 x 1000 array of the entry.
    if (jumps > results.cols - 1) {
        errorhandling::report_error_value(-3, "delaTension: more jumps than the history holds, jumps =", jumps);
        return;
    }
    for (int k = 1; k <= jumps; ++k) {
        results(0, k) = static_cast<double>(k) * h;
        results(1, k) = st.nx;
        results(2, k) = dof[0];
        results(3, k) = results(3, k - 1) + h * r1;
        results(4, k) = results(4, k - 1) + h * r2;
        // The area rate is 2 lx r1 + 2 ly r2, whose first term alone fills row 7.
        results(5, k) = results(5, k - 1) + h * (2.0 * st.lx * r1 + 2.0 * st.ly * r2);
        results(6, k) = st.g1;
        results(7, k) = 2.0 * st.lx * r1;
        results(8, k) = st.g2;
    }
}

// For each ply with a nonzero fibre crack, the x strain rises in steps of inc until the larger of
// g1 and g2 passes gth. The crossing is then interpolated linearly between the last two steps.
// Uncracked plies get 0 and cracked plies that never pass gth get NaN. The result is the smallest
// finite allowable, NaN when cracked plies exist but none passed, 0 when none is cracked, and
// nullopt when props is too short.
std::optional<double> find_allowable_nogrowth_tension(Vec allowables, Vec forceallowables, const Strip& strip,
                                                      CVec fibercrack, CMat /*dmgsizes*/, const AllowableOptions& opt) {
    if (!enough_props(strip, "Find_Allowable_nogrowth_tension")) return std::nullopt;
    // The default increment is 0.001, and a negative increment is used by its magnitude.
    const double inc = std::abs(opt.increment.value_or(0.001));
    const double gth = growth_threshold(strip.props, opt.loadcycles);
    // (The delamination sizes enter only the lengths and areas of the
    // history, not its rates.)
    const StripPlies plies(strip.layup, strip.tply, strip.props);
    double best = 0.0;
    bool any = false, valid = false;
    for (std::ptrdiff_t j = 0; j < fibercrack.size(); ++j) {
        allowables[j] = forceallowables[j] = 0.0;
        if (fibercrack[j] == 0.0) continue;
        allowables[j] = forceallowables[j] = std::numeric_limits<double>::quiet_NaN();
        double gprev = 0.0, nprev = 0.0;
        for (int k = 1; k <= allowable_steps; ++k) {
            const double eps = k * inc;
            const CrackState st = crack_state(plies.stack(), strip.tply, Vec6{eps, 0, 0, 0, 0, 0},
                                              static_cast<int>(j) + 1, fibercrack[j]);
            const double gk = std::max(st.g1, st.g2);
            if (gk > gth) {
                // gprev = 1, gk = 3 and gth = 2 give t = -0.5: the strain half a step back, with
                // the force interpolated the same way.
                const double t = (gth - gk) / (gk - gprev);
                allowables[j] = eps + inc * t;
                forceallowables[j] = st.nx + (st.nx - nprev) * t;
                break;
            }
            gprev = gk;
            nprev = st.nx;
        }
        any = true;
        if (!std::isnan(allowables[j])) {
            // best starts at the first finite allowable, so its initial 0 never wins the minimum.
            best = valid ? std::min(best, allowables[j]) : allowables[j];
            valid = true;
        }
    }
    if (any && !valid) return std::numeric_limits<double>::quiet_NaN();
    return best;
}

double fiber_tension_lefm(double sigma11_ply, double b_crack, double e1) noexcept {
    // K = sigma sqrt(pi b) and G = K^2 / E1; sigma = 100 and b = 1/pi give K = 100 and G = 10000 /
    // E1.
    const double k = sigma11_ply * std::sqrt(std::numbers::pi * b_crack);
    return k * k / e1;
}

}  // namespace zk::delisio

using namespace zk;
using delisio::optional_arg;

extern "C" {

void find_allowable_nogrowth_tension_(const double* layup, const double* tply, const double* extensdmg,
                                      const double* length, const double* width, const double* props,
                                      const double* fibercrack, zk::Fixed<const double, zk::adjustable, 2> dmgsizes,
                                      const int* nplies, const int* nprops, const int* ninter,
                                      double* allowables_perply, double* strainallowable,
                                      double* forceallowables_perply, const double* inincrement,
                                      const double* inloadcycles) noexcept {
    guarded_entry([&] {
        // The strip carries length, width and extensdmg here; dmgsizes goes in as an ninter x 2
        // view that the search does not read.
        const delisio::Strip strip{CVec(layup, *nplies), *tply, CVec(props, *nprops), *length, *width, *extensdmg};
        const std::ptrdiff_t n = extent(*nplies);
        const std::optional<double> s = delisio::find_allowable_nogrowth_tension(
            Vec(allowables_perply, n), Vec(forceallowables_perply, n), strip, CVec(fibercrack, n),
            CMat(dmgsizes, *ninter, 2), {optional_arg(inincrement), std::nullopt, optional_arg(inloadcycles)});
        if (s) *strainallowable = *s;
    });
}

void fiber_tension_lefm_(const double* sigma11_ply, const double* b_crack, const double* /*gic*/, const int* nprops,
                         const double* props, double* serr_f_t) noexcept {
    guarded_entry([&] {
        if (*nprops < 1) {
            errorhandling::report_error_value(-3, "fiber_tension_lefm: no material values, nprops =", *nprops);
            return;
        }
        *serr_f_t = delisio::fiber_tension_lefm(*sigma11_ply, *b_crack, props[0]);
    });
}

void delatension_(const double* layup, const double* tply, const double* indof, const int* ncrack, const double* props,
                  const double* /*length*/, const double* /*width*/, const double* /*extensdmg*/,
                  zk::Fixed<double, 13, 1000> results, const double* indmgwidth, const double* indmglength,
                  const double* l_crack, const int* totalcycles, const int* nplies, const int* nprops, const int* ndof,
                  const int* incyclejump, const double* /*instressratio*/,
                  zk::Fixed<const double, 2> paris_ng) noexcept {
    guarded_entry([&] {
        if (*ndof < 6) {
            errorhandling::report_error_value(-3, "delaTension: fewer than six strains, ndof =", *ndof);
            return;
        }
        // Only layup, tply and props enter the history, so the damage sizes are left zero.
        const delisio::Strip strip{CVec(layup, *nplies), *tply, CVec(props, *nprops), 0.0, 0.0, 0.0};
        const Vec6 dof = load<Vec6>(indof);
        // results is viewed as 13 rows by 1000 columns. A null paris_ng means no Paris values, so
        // the onset row is 1.
        delisio::dela_tension(Mat(results, 13, 1000), strip, dof, *ncrack, *indmgwidth, *indmglength, *l_crack,
                              *totalcycles, optional_arg(incyclejump),
                              paris_ng ? std::optional<Vec2>({paris_ng[0], paris_ng[1]})
                                       : std::nullopt);
    });
}

void serr_delatension_(zk::Fixed<const double, 6> dof_r, zk::Fixed<const double, 3, 3> a_r, const double* /*a_dmg*/,
                       const double* /*b_dmg*/, const double* /*l_crack_proj*/, const double* /*delta_angle*/,
                       double* serr_d_t, const int* dir, const int* outer) noexcept {
    guarded_entry([&] {
        Vec6 d;
        // The views are copied into the fixed-size vector and matrix that serr_dela_tension takes;
        // the geometric arguments are not read.
        std::copy_n(dof_r.data(), 6, d.data());
        Mat3 a;
        std::copy_n(a_r.data(), 9, a.data());
        *serr_d_t = delisio::serr_dela_tension(d, a, *dir, optional_arg(outer));
    });
}

}  // extern "C"
