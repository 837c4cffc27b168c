// Growth of a strip delamination under compression and the no-growth strain
// allowables of the delaminated interfaces.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/delisio.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "zelkor_entries/delisio.hpp"

namespace zk::delisio {

namespace {

// Number of strain steps tried per interface. It is also the last extent of eps_th (ninter x 6 x
// 100), so the shape of the entry's array depends on it.
constexpr int allowable_steps = 100;

// The whole laminate and the two sub-laminates of an interface.
struct StripStiffness {
    // Stiffness of the whole stack, used for the strip force and the side strips.
    Mat6 abd;
    // Stiffnesses of the plies on either side of the interface, the first part first.
    SubLaminates sub;
};

// Splits the stack at `interface`. The first part starts at ply 0 and has `interface` plies; the
// second starts there and has the remaining size() - interface plies. With 8 plies and interface
// 3, the parts hold 3 and 5 plies.
StripStiffness strip_stiffness(const laminate::Stack& s, int interface) noexcept {
    return {stiffness(s), {stiffness(s.sub(0, interface)), stiffness(s.sub(interface, s.size() - interface))}};
}

// Each row c is stiffness c times the same strain vector. Row 0 gives the laminate's forces, and
// rows 1 and 2 give what each sub-laminate would carry if it strained with the laminate. f starts
// at zero because the loop accumulates into it.
ForceCases force_cases(const StripStiffness& st, const Vec6& dof) noexcept {
    ForceCases f{};
    const Mat6* m[3] = {&st.abd, &st.sub[0], &st.sub[1]};
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) f(c, i) += (*m[c])(i, j) * dof[j];
    return f;
}

// The rates of one growth pass of the delamination (a, b) of the strip.
Rates pass_rates(const StripStiffness& st, const ForceCases& fc, const Strip& strip, const Vec6& dof, double a,
                 double b, double dinc) noexcept {
    // Uses a fixed buckfactor of 1 and r of 0, so there is no knock-down and buckled sub-laminates
    // take no further load. The same finite extension dinc is used in length and width, and
    // extensdmg serves as the centre offset.
    return energy_release_rate(dof, st.abd, st.sub, a, b, strip.width, strip.length, fc,
                               {strip.extensdmg, dinc, dinc, 1.0, 0.0});
}

// Valid interfaces lie between two plies, 1..n-1; with 4 plies, only 1, 2 and 3 pass.
bool interface_fits(const Strip& strip, int interface, const char* text) noexcept {
    if (interface >= 1 && interface < strip.layup.size()) return true;
    errorhandling::report_error_value(-3, text, interface);
    return false;
}

}  // namespace

void dela_comp_growth(Mat results, const Strip& strip, const Vec6& dof, int interface, double dmgwidth,
                      double dmglength, int totalcycles, std::optional<int> jump,
                      std::optional<double> dmgincrement) {
    // Zeroes the whole view first, so every early return below leaves a zero history rather than
    // stale values.
    for (std::ptrdiff_t j = 0; j < results.cols; ++j)
        for (std::ptrdiff_t i = 0; i < results.rows; ++i) results(i, j) = 0.0;
    if (!enough_props(strip, "DelaCompGrowth")) return;
    if (!interface_fits(strip, interface, "DelaCompGrowth: interface outside the stack, dela_interface =")) return;
    // Needs 13 rows for one column and room for at least column 0.
    if (totalcycles < 0 || results.rows < 13 || results.cols < 1) {
        errorhandling::report_error_value(-3, "DelaCompGrowth: no room for the history, totalcycles =", totalcycles);
        return;
    }
    const StripPlies plies(strip.layup, strip.tply, strip.props);
    const StripStiffness st = strip_stiffness(plies.stack(), interface);
    const ForceCases fc = force_cases(st, dof);
    // The strain never changes between passes, so the strip force and the end shortening e0x *
    // length are the same in every column.
    const double nx = fc(0, 0), shortening = dof[0] * strip.length;
    results(1, 0) = nx;
    results(2, 0) = shortening;
    results(3, 0) = dmglength;
    results(4, 0) = dmgwidth;
    results(5, 0) = dmglength * dmgwidth;

    // Column 0 is already written when this check fails, which is why a bad jump leaves only the
    // initial state.
    const int step = jump.value_or(1);
    if (step < 1) {
        errorhandling::report_error_value(-3, "DelaCompGrowth: cycle jump below 1, incyclejump =", step);
        return;
    }
    // f serves both as the cycle step and as the number of cycles over which each pass's growth
    // rate is applied.
    const double f = step, dinc = dmgincrement.value_or(0.1);
    // props(12) is the Paris coefficient and props(11) the exponent.
    const double cn = strip.props[11], pn = strip.props[10];
    double ncycle = 0.0;
    // Runs until the columns are full or the cycle count has reached totalcycles, so the last pass
    // may overshoot. For example, jump 3 and totalcycles 10 give passes at cycles 3, 6, 9 and 12.
    for (std::ptrdiff_t c = 1; c < results.cols && ncycle < totalcycles; ++c) {
        ncycle = std::trunc(ncycle + f);
        // Rows 3 and 4 hold the full length and width; halving them gives the half-sizes a and b
        // that energy_release_rate expects.
        const double a = results(3, c - 1) / 2.0, b = results(4, c - 1) / 2.0;
        const Rates g = pass_rates(st, fc, strip, dof, a, b, dinc);
        const double rx = cn * std::pow(g.gx, pn), ry = cn * std::pow(g.gy, pn);
        // Explicit step: the rates of the old size are held for all f cycles, so a larger jump
        // gives a coarser history.
        const double an = a + f * rx, bn = b + f * ry;
        // Rows are: cycle, Nx, shortening, length, width, area (4 a b = length x width), the two
        // growth rates, gx, gy, gy_left, gy_right, and a zero in row 12.
        const double column[13] = {ncycle, nx, shortening, 2 * an, 2 * bn, 4 * an * bn, rx, ry,
                                   g.gx, g.gy, g.gy_left, g.gy_right, 0.0};
        for (int i = 0; i < 13; ++i) results(i, c) = column[i];
    }
}

std::optional<double> find_allowable_nogrowth_comp(Vec allowables, Vec forceallowables, double* eps_th,
                                                   const Strip& strip, CMat dmgsizes, const AllowableOptions& opt) {
    const std::ptrdiff_t ninter = dmgsizes.rows;
    if (!enough_props(strip, "Find_Allowable_nogrowth_comp")) return std::nullopt;
    if (ninter > strip.layup.size() - 1) {
        errorhandling::report_error_value(-3, "Find_Allowable_nogrowth_comp: too many interfaces, ninter =",
                                          static_cast<long>(ninter));
        return std::nullopt;
    }
    // Only the magnitude of the given increment counts: 0.001 and -0.001 both step the strain into
    // compression by -0.001.
    const double inc = -std::abs(opt.increment.value_or(-0.001));
    const double dinc = opt.dmgincrement.value_or(0.1);
    const double gth = growth_threshold(strip.props, opt.loadcycles);
    print_line(" ERR for a life of  " + list_directed(opt.loadcycles.value_or(1.0)) + "  cycles is  " +
               list_directed(gth));
    // Stored column-major as ninter x 6 x 100, so value v of step k for interface row i sits at i
    // + ninter (v + 6 k). With ninter 2, v 3 and k 1, that is i + 18.
    std::fill_n(eps_th, 6 * allowable_steps * ninter, 0.0);
    auto at = [&](std::ptrdiff_t i, int v, int k) -> double& { return eps_th[i + ninter * (v + 6 * k)]; };

    const StripPlies plies(strip.layup, strip.tply, strip.props);
    // Starts at minus the largest double, which is what is returned when no row describes a
    // delamination.
    double best = -largest_double;
    bool any = false, valid = false;
    for (std::ptrdiff_t i = 0; i < ninter; ++i) {
        allowables[i] = forceallowables[i] = 0.0;
        const double length = dmgsizes(i, 0), width = dmgsizes(i, 1);
        // A zero length or width means no delamination at this interface; its allowables stay 0
        // and it does not count towards the result.
        if (length == 0.0 || width == 0.0) continue;
        // Row i of dmgsizes belongs to interface i + 1.
        const StripStiffness st = strip_stiffness(plies.stack(), static_cast<int>(i) + 1);
        double gprev = 0.0, nprev = 0.0;
        bool found = false;
        allowables[i] = forceallowables[i] = std::numeric_limits<double>::quiet_NaN();
        for (int k = 0; k < allowable_steps; ++k) {
            // Steps the strain through inc, 2 inc, ..., 100 inc (-0.001 to -0.1 by default),
            // applying only e0x.
            const double eps = (k + 1) * inc;
            const Vec6 dof{eps, 0, 0, 0, 0, 0};
            const ForceCases fc = force_cases(st, dof);
            const Rates g = pass_rates(st, fc, strip, dof, length / 2.0, width / 2.0, dinc);
            const double nx = fc(0, 0);
            const double row[6] = {eps, g.gx, g.gy, nx, g.gy_left, g.gy_right};
            for (int v = 0; v < 6; ++v) at(i, v, k) = row[v];
            // Growth in length or in symmetric width governs; the one-sided width rates are
            // recorded but not compared.
            const double gk = std::max(g.gx, g.gy);
            // Only the first crossing sets the allowable; the remaining steps are still recorded
            // in eps_th.
            if (!found && gk > gth) {
                // t lies in [-1, 0) and interpolates linearly back toward the previous step. For
                // example, gprev 0.8, gk 1.2 and gth 1.0 give t = -0.5, half a step back. At k = 0
                // the previous values are 0, so the interpolation runs from the unloaded state.
                const double t = (gth - gk) / (gk - gprev);
                allowables[i] = eps + inc * t;
                forceallowables[i] = nx + (nx - nprev) * t;
                found = true;
            }
            gprev = gk;
            nprev = nx;
        }
        any = true;
        if (!std::isnan(allowables[i])) {
            // Allowables are negative, so the maximum is the least compressive one.
            best = valid ? std::max(best, allowables[i]) : allowables[i];
            valid = true;
        }
    }
    // the least compressive allowable; a delamination that never grows is
    // passed over unless none grows
    if (any && !valid) return std::numeric_limits<double>::quiet_NaN();
    return best;
}

}  // namespace zk::delisio

using namespace zk;
using delisio::optional_arg;

extern "C" {

void delacompgrowth_(const double* layup, const double* tply, const double* indof, const int* dela_interface,
                     const double* props, const double* length, const double* width, const double* extensdmg,
                     zk::Fixed<double, 13, zk::adjustable> results, const double* dmgwidth, const double* dmglength,
                     const int* totalcycles, const int* nplies, const int* nprops, const int* ndof,
                     const int* incyclejump, const double* /*instressratio*/, const double* dmgincrement_in) noexcept {
    guarded_entry([&] {
        // At least six strains must be present before load<Vec6> reads them.
        if (*ndof < 6) {
            errorhandling::report_error_value(-3, "DelaCompGrowth: fewer than six strains, ndof =", *ndof);
            return;
        }
        const delisio::Strip strip{CVec(layup, *nplies), *tply, CVec(props, *nprops), *length, *width, *extensdmg};
        const Vec6 dof = load<Vec6>(indof);
        // The history has totalcycles + 1 columns, a count formed in long long so the sum cannot
        // overflow int. A null incyclejump or dmgincrement_in becomes absent.
        delisio::dela_comp_growth(Mat(results, 13, *totalcycles + 1LL), strip, dof, *dela_interface, *dmgwidth,
                                  *dmglength, *totalcycles,
                                  optional_arg(incyclejump), optional_arg(dmgincrement_in));
    });
}

void find_allowable_nogrowth_comp_(const double* layup, const double* tply, const double* extensdmg,
                                   const double* length, const double* width, const double* props,
                                   double* strainallowable, double* forceallowables_perinterface,
                                   zk::Fixed<double, zk::adjustable, 6, 100> eps_th_results,
                                   zk::Fixed<const double, zk::adjustable, 2> dmgsizes, double* allowables_perinterface,
                                   const int* nplies, const int* nprops, const int* ninter, const double* inincrement,
                                   const double* dmgincrement_in, const double* inloadcycles) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t n = extent(*ninter);
        const delisio::Strip strip{CVec(layup, *nplies), *tply, CVec(props, *nprops), *length, *width, *extensdmg};
        const std::optional<double> s = delisio::find_allowable_nogrowth_comp(
            Vec(allowables_perinterface, n), Vec(forceallowables_perinterface, n), eps_th_results, strip,
            CMat(dmgsizes, n, 2),
            {optional_arg(inincrement), optional_arg(dmgincrement_in), optional_arg(inloadcycles)});
        // With no result (too few constants or too many interfaces), strainallowable keeps
        // whatever the caller passed.
        if (s) *strainallowable = *s;
    });
}

}  // extern "C"
