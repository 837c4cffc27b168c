// The resin material routine: umat_resin (UMAT list) and its ANSYS entry
// usermat_resin (the USERMAT bridge around umat_resin).
//
// One call at a point: the resin constants of the job's model
// (materialdata::modelid), the stress law on six components, the polymer
// criterion of the material-name tag, the degradation of a failed point and
// its stress again, the equivalent stress of the load cycle, the tangent and
// the strain energy; in fatigue mode the load cycles, the fatigue damage of
// every completed cycle and the cycle jumps.  Everything lives on the stack:
// no heap work per call.
//
// Slots beyond the state table of the routine's description:
//   11  model 4: the equivalent plastic strain, read at the start and
//       written at the end of every increment, fatigue steps included
//       (slot 13 holds only the cycles to failure of the last cycle)
//   14  load cycles completed before the current step (0 in the first
//       step): slot 20 less this is the load cycle of the step's own time,
//       which the cycle tests compare with time(1) / period.  A later
//       step's first increment (time(1) = 0, time(2) != 0) completes the
//       cycle the step before ended with and sets it to slot 20 - 1.
//
// An increment that meets a value that is not finite (its stress, a
// failure index, a fatigue damage increment, dnf, a new state value; +inf
// is a number of cycles in slots 12 and 13) stores nothing: the stress and
// state as they came, a zero tangent, and -3 "umat_resin: <what> not finite
// (<value>); state kept".  So does one whose tabulated cycle is not finite
// (the cycle counter records it).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "core/materialdata.hpp"
#include "core/nonfinite.hpp"
#include "core/shokriehdata.hpp"
#include "core/trace.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/damage/degradation.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "mechanics/laws/resin.hpp"
#include "solver/bridges/wrapper.hpp"
#include "solver/points/toplevel_resin.hpp"
#include "zelkor_entries/elasticity.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel::resin_point {

namespace {

namespace md = materialdata;
namespace sd = shokriehdata;

constexpr int mynstatv = 22;         // slots the routine addresses
constexpr int cycle_rows = 10;       // rows of a cycleprops column it reads
constexpr double tangent_step = 1e-6;
constexpr double cycle_tolerance = 1e-15;
constexpr int plastic_slot = 11;     // model 4's equivalent plastic strain (see the top)
constexpr int cycle_base = 14;       // cycles completed before the step (see the top)
constexpr int six = 6, three = 3;

// ---- the material name ---------------------------------------------------------

// The name as 80 blank-padded characters; fields by 1-based positions.
struct MaterialName {
    char text[80];
    MaterialName(const char* s, std::size_t len) noexcept {
        std::memset(text, ' ', sizeof text);
        if (s != nullptr) std::memcpy(text, s, std::min<std::size_t>(len, sizeof text));
    }
    std::string_view field(int first, int last) const noexcept {
        return {text + first - 1, static_cast<std::size_t>(last - first + 1)};
    }
    bool has(int first, std::string_view tag) const noexcept {
        return field(first, first + static_cast<int>(tag.size()) - 1) == tag;
    }
};

enum class Criterion { none, ha_strain, ha_stress, raghava, bauwens, drucker_prager };

// The first tag of the table that the name holds at its place.
Criterion criterion_of(const MaterialName& name) noexcept {
    if (name.has(10, "_GPHASTRAIN")) return Criterion::ha_strain;
    if (name.has(10, "_GPHA")) return Criterion::ha_stress;
    if (name.has(10, "_GPRA")) return Criterion::raghava;
    if (name.has(10, "_GPBA")) return Criterion::bauwens;
    if (name.has(10, "_GPDP")) return Criterion::drucker_prager;
    return Criterion::none;
}

// ---- shared values ---------------------------------------------------------------

// Entry k of materialdata::regularization: 0 when the table is absent; 0 and
// -3 (when `record`) when it is shorter.
double regularization(int k, bool record) noexcept {
    const auto& r = md::regularization;
    if (!r.allocated()) return 0.0;
    if (r.extent(0) < k) {
        if (record) errorhandling::report_error_value(-3, "Too few regularization values for umat_resin:", k);
        return 0.0;
    }
    return r(k);
}

// The column of cycleprops of step jstep1 (rows 1 to 10), or null: no table
// (nothing recorded), a step outside its columns or fewer than 10 rows (-3).
const double* cycle_column(int jstep1) noexcept {
    const auto& cp = sd::cycleprops;
    if (!cp.allocated()) return nullptr;
    if (jstep1 < 1 || jstep1 > cp.extent(1)) {
        errorhandling::report_error_value(-3, "Step outside the cycle parameters in umat_resin: jstep(1) =", jstep1);
        return nullptr;
    }
    if (cp.extent(0) < cycle_rows) {
        errorhandling::report_error_value(-3, "Too few cycle parameter rows for umat_resin:",
                                          static_cast<long>(cp.extent(0)));
        return nullptr;
    }
    return &cp(1, jstep1);
}

// The nearest integer of x within the 4-byte range (NaN: 0).
int nint(double x) noexcept {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT_MAX;
    if (x <= -2147483648.0) return INT_MIN;
    return static_cast<int>(std::lround(x));
}

// ---- the point -------------------------------------------------------------------

using Props12 = SVec<12>;
using Strengths = SVec<9>;

// One call's arguments as the routine reads them.
struct Call {
    double* sv;  // statev, slots from 1 through slot()
    const MaterialName& name;
    CVec props;
    const double* time;
    double dtime, temp;
    const double* dfgrd0;
    const double* dfgrd1;
    int noel, kinc, jstep1;
    bool tracing;
    double& slot(int k) const noexcept { return sv[k - 1]; }
};

// The working values of one call.
struct Point {
    int model = 0;
    Vec6 stress{}, stran{}, dstran{}, endstran{}, oldstress{};
    Mat6 ddsdde{}, oldddsdde{};
    int anzprops = 8;
    Props12 peprops{}, degpeprops{};
    Strengths psprops{}, degpsprops{};
    Vec6 de{};
    Strengths df{};
    double e = 0, nu = 0, num = 0, gamma = 0;  // isotropic constants
    double degr = 0, xt = 0, xc = 0, np = 0, a_woehler = 0, exp_woehler = 0;
    double d = 0, life = 0;
    double eqpl_old = 0, eqpl_new = 0;  // model 4
    double index = 0.0;                 // the criterion's index (0 without a tag)
    double eq = 0.0, eq_max = 0.0, eq_min = 0.0;  // F6: the equivalent stress, the new extremes
    NonFinite bad;                      // the first value that was not finite
    bool counter_refused = false;       // a tabulated cycle not finite (recorded by the counter)
    double cubic[2] = {};               // model 6: temperature and factor of the last evaluation
    std::span<const double> pe() const noexcept { return {peprops.data(), static_cast<std::size_t>(anzprops)}; }
    std::span<const double> degpe() const noexcept {
        return {degpeprops.data(), static_cast<std::size_t>(anzprops)};
    }
    // Model 7: the isotropic reference (E, E, E, G, G, G, nu x 6).
    Props12 reference() const noexcept {
        const double g = e / (2.0 * (1.0 + nu));
        return {e, e, e, g, g, g, nu, nu, nu, nu, nu, nu};
    }
};

void apply_strengths(Point& p, double degr, double xt, double xc, double np, double aw, double ew) noexcept {
    p.degr = degr, p.xt = xt, p.xc = xc, p.np = np, p.a_woehler = aw, p.exp_woehler = ew;
}

// The isotropy ratio of model 7's constants against the isotropic ones.
double isotropy_ratio(const Point& p, const resin::OrthotropicConstants& o) noexcept {
    const double nu = p.nu, g = p.e / (2.0 * (1.0 + p.nu));
    const double ratio = (1.0 - 3.0 * nu * nu - 2.0 * nu * nu * nu) /
                         (1.0 - o.nu12 * o.nu21 - o.nu23 * o.nu32 - o.nu13 * o.nu31 - 2.0 * o.nu21 * o.nu32 * o.nu13);
    return ratio * std::min({o.g12 / g, o.g13 / g, o.g23 / g, o.e1 / p.e, o.e2 / p.e, o.e3 / p.e});
}

// Step 8: the constants and property vector of the model; slot 17 of a point
// that has not failed.
void load_properties(Point& p, const Call& c) {
    const bool intact = c.slot(18) == 0.0;
    p.anzprops = p.model == 7 ? 12 : 8;
    switch (p.model) {
    case 0:
    case 4: {
        const double eqpl = p.model == 4 ? p.eqpl_old : 0.0;
        const auto k = resin::resin_plastic_properties(c.props, c.temp, eqpl);
        apply_strengths(p, k.degr, k.xt, k.xc, k.np, k.a_woehler, k.exp_woehler);
        if (p.model == 4) {
            p.peprops = {k.et, k.ec, k.g, k.nut, k.nuc, k.a0, k.a1, k.alpha};
        } else {
            const double eq = resin::equivalent_strain(p.endstran);
            p.peprops = {resin::modulus_from_table(eq, c.temp), 0.0, eq < 0.0 ? k.nuc : k.nut};
        }
        break;
    }
    default: {
        const auto k = resin::resin_properties(c.props, c.temp, c.noel);
        p.e = k.e, p.nu = k.nu, p.num = k.num, p.gamma = k.gamma;
        apply_strengths(p, k.degr, k.xt, k.xc, k.np, k.a_woehler, k.exp_woehler);
        if (p.model != 7) {
            const double law = p.model == 5 ? 1.0 : static_cast<double>(p.model);
            p.peprops = {p.e, p.gamma, p.nu, p.num, law};
            if (c.tracing && p.model != 5) trace_values("PEProps", p.pe());
            if (intact && p.model != 5) c.slot(17) = regularization(1, true);
            break;
        }
        if (c.tracing) {
            trace_values("props", c.props.span());
            trace_line("E", p.e);
            trace_line("nu", p.nu);
            trace_line("num", p.num);
            trace_line("gamma", p.gamma);
            trace_line("degr", p.degr);
            trace_line("XT", p.xt);
            trace_line("XC", p.xc);
            trace_line("np", p.np);
            trace_line("A_woehler", p.a_woehler);
            trace_line("exp_woehler", p.exp_woehler);
            trace_line("Get Resin orthotropic properties");
        }
        const auto o =
            resin::resin_orthotropic_properties(c.props, c.temp, c.dtime, p.endstran, c.noel, c.slot(18));
        apply_strengths(p, o.degr, o.xt, o.xc, o.np, o.a_woehler, o.exp_woehler);
        p.peprops = {o.e1, o.e2, o.e3, o.g12, o.g13, o.g23, o.nu12, o.nu13, o.nu23, o.nu21, o.nu31, o.nu32};
        p.psprops = {p.xt, p.xc};
        if (intact) {
            const double r1 = regularization(1, true);
            c.slot(17) = r1 != 0.0 ? r1 : isotropy_ratio(p, o);
        }
        if (c.tracing) {
            trace_values("PEProps", p.pe());
            trace_line("Props considering damage");
            trace_line("degr", p.degr);
            trace_line("Statev 17", c.slot(17));
            trace_line("failure indicator", c.slot(18));
        }
    }
    }
}

// The ply discount of model 7 on the first nine values of its vector.
degradation::PlyDiscount discount_of(Point& p, const Call& c) noexcept {
    return {p.degpeprops.data(), p.degpsprops, p.de, p.df, c.slot(18), c.slot(18)};
}

constexpr SVec<2> thresholds{1.0, 1.0};

// The isotropic degradation of models 0 to 6 (entries 1 and 2).
void isotropic_degradation(Point& p) noexcept {
    const auto r = degradation::isotropic_degradation({p.peprops[0], p.peprops[1]}, p.d, p.life, p.degr);
    p.degpeprops[0] = r.e;
    p.degpeprops[1] = r.nu;
}

// The viscous degradation of model 7 against the isotropic reference, with
// the failure measure nm in all six places; the Poisson ratios become nu.
void viscous_degradation(Point& p, const Call& c, double nm) {
    const Props12 ref = p.reference();
    const Vec6 measures{nm, nm, nm, nm, nm, nm};
    const double eta = regularization(2, true);
    // Without viscosity the new factor holds at once, also over a zero step.
    const double dt = eta == 0.0 && c.dtime == 0.0 ? 1.0 : c.dtime;
    degradation::sudden_degradation_viscous(discount_of(p, c), ref.data(), p.psprops, thresholds.data(), p.degr,
                                            measures.data(), c.slot(17), eta, dt);
    std::fill(p.degpeprops.begin() + 6, p.degpeprops.end(), p.nu);
}

// Step 10: the degradation before the stress law.
void degrade_before_law(Point& p, const Call& c) noexcept {
    p.degpeprops = p.peprops;
    if (p.model != 7) {
        isotropic_degradation(p);
        return;
    }
    p.degpsprops = p.psprops;
    const Vec6 measures{p.life, p.life, p.life, p.life, p.life, p.life};
    degradation::sudden_degradation(discount_of(p, c), p.peprops.data(), p.psprops, thresholds.data(), c.slot(17),
                                    measures.data());
    std::copy(p.peprops.begin() + 6, p.peprops.end(), p.degpeprops.begin() + 6);
}

// Model 6's stiffness factor.
double cubic_factor(const Point& p) noexcept { return 1.0 - (1.0 - p.degr) * std::floor(std::max(p.life, p.d)); }

void isotropic_law(double* stress, const double* strain, const double* props) noexcept {
    static constexpr int eight = 8;
    getstressfromisotropicviscoelasticity_(stress, strain, props, &six, &three, &eight);
}

void cubic_law(double* stress, const double* strain, const double* props) noexcept {
    static constexpr int two = 2, no_element = 0;
    static constexpr double no_tangent[36] = {};  // the law reads none
    getstressfromcubicelasticity_(stress, strain, props, &six, &three, &two, no_tangent, &no_element);
}

void orthotropic_law(double* stress, const double* strain, const double* props) noexcept {
    static constexpr int twelve = 12;
    getstressfromorthotropicelasticity_(stress, strain, props, &six, &three, &twelve);
}

// Step 11 (and F4 for a failed point): the stress by the model's law.  Model 4
// takes the intact vector first and the degraded one after failure, both
// from the stress and equivalent plastic strain the increment started with.
void stress_law(Point& p, const Call& c, bool after_failure) {
    switch (p.model) {
    case 0:
    case 1:
    case 2:
    case 3:
        isotropic_law(p.stress.data(), p.endstran.data(), p.degpeprops.data());
        break;
    case 4: {
        p.stress = p.oldstress;
        p.eqpl_new = p.eqpl_old;
        const auto& props = after_failure ? p.degpeprops : p.peprops;
        elasticity::plasticity_update(p.stress, p.eqpl_new, p.ddsdde, p.stran, p.dstran, CVec(props.data(), 8), 3);
        break;
    }
    case 5: {
        static constexpr int five = 5;
        getstressfromdevvoldecomposition_(p.stress.data(), p.endstran.data(), p.degpeprops.data(), &six, &three,
                                          &five, p.ddsdde.data());
        break;
    }
    case 6:
        p.cubic[0] = c.temp;
        p.cubic[1] = cubic_factor(p);
        cubic_law(p.stress.data(), p.endstran.data(), p.cubic);
        break;
    default:
        if (c.tracing && !after_failure) trace_values("Spannungsberechnung mit DegPEProps", p.degpe());
        lamina::generalized_on_axis(p.ddsdde, CVec(p.degpeprops.data(), 12), 6, 1, 1, false);
        lamina::stress_vector(p.stress, p.ddsdde, p.stran, p.dstran, 3, true, false);
    }
}

// F1 and F2: the criterion of the name's tag.
void evaluate_criterion(Point& p, const Call& c) noexcept {
    const Criterion crit = criterion_of(c.name);
    switch (crit) {
    case Criterion::ha_strain:
    case Criterion::ha_stress: {
        if (c.tracing) trace_line(crit == Criterion::ha_strain ? "GPHASTRAIN auswerten" : "GPHA Stress auswerten");
        Vec6 tensor = p.stress;
        if (crit == Criterion::ha_strain) {
            tensor = p.endstran;
            for (int i = 3; i < 6; ++i) tensor[i] *= 0.5;
        }
        const auto h = gpcollection::ha(tensor, p.xt, p.xc, p.np);
        p.index = h.dmises + h.di1;
        p.d = h.d;
        c.slot(2) = h.di1;
        c.slot(7) = h.dmises;
        if (crit == Criterion::ha_strain) {
            if (h.d >= 1.0) p.life = 1.0;
            c.slot(18) = std::max(c.slot(18), p.life);  // a failed point stays failed
        } else if (h.d >= 1.0) {
            c.slot(18) = 1.0;
        }
        break;
    }
    case Criterion::raghava:
        if (c.tracing) trace_line("GPRA Stress auswerten");
        p.index = gpcollection::raghava_index(p.stress, p.xt, p.xc);
        p.d = gpcollection::raghava(p.stress, p.xt, p.xc, p.d);
        break;
    case Criterion::bauwens:
        if (c.tracing) trace_line("GPBA Stress auswerten");
        p.index = gpcollection::bauwens_index(p.stress, p.xt, p.xc);
        p.d = gpcollection::bauwens(p.stress, p.xt, p.xc, p.d);
        break;
    case Criterion::drucker_prager: {
        const auto r = gpcollection::drucker_prager(p.stress, p.xt, p.xc, p.d);
        p.index = r.di1;
        p.d = r.d;
        c.slot(2) = r.di1;
        break;
    }
    case Criterion::none:
        break;
    }
    c.slot(3) = p.d;
    if (c.tracing) {
        trace_line("d = ", p.d);
        trace_line("failure indicator = ", c.slot(18));
        trace_line("OLD DEGR", c.slot(17));
        trace_line("DTIME", c.dtime);
    }
}

// F1 to F5 (inlined into the one caller, as they were with F6).
[[gnu::always_inline]] inline void failure_steps(Point& p, const Call& c) {
    evaluate_criterion(p, c);
    if (c.slot(18) >= 1.0) {
        if (p.model == 7) {
            if (c.tracing) trace_values("Degradation auf Basis", p.reference());
            const double slot17 = c.slot(17);
            viscous_degradation(p, c, p.life);
            p.bad.check_changed("degradation factor", slot17, c.slot(17));
            if (c.tracing) {
                trace_values("DegPEProps", p.degpe());
                trace_values("PEProps", p.pe());
            }
        } else {
            isotropic_degradation(p);
        }
        stress_law(p, c, true);
        if (c.tracing) {
            trace_line("NEW DEGR", c.slot(17));
            trace_values("DegPEProps", p.degpe());
            trace_values("DegPSProps", p.model == 7 ? std::span<const double>(p.degpsprops)
                                                    : std::span<const double>());
            trace_values("Stress", p.stress);
        }
    }
}

// F6: the equivalent stress and the extremes of the load cycle (slots 22,
// 8 and 19, written by store_extremes once every value of the increment
// has been tested).
void cycle_extremes(Point& p, const Call& c) noexcept {
    const double eq = p.eq = fatigue::equivalent_fatigue_stress(p.stress, p.xt, p.xc, p.np);
    p.eq_max = std::max(c.slot(8), eq / p.xt);
    p.eq_min = std::min(c.slot(19), eq / p.xt);
    if (c.tracing) {
        trace_line("Equivalent Stress", eq);
        trace_line("statev(22)", eq);
        trace_line("current xt", p.xt);
        trace_line("sdv 3", c.slot(3));
        trace_line("statev(8)", p.eq_max);
        trace_line("statev(19)", p.eq_min);
    }
}

void store_extremes(const Point& p, const Call& c) noexcept {
    c.slot(22) = p.eq;
    c.slot(8) = p.eq_max;
    c.slot(19) = p.eq_min;
}

// Step 13.  The cubic law of model 6 gives no tangent of its own: it takes
// the numerical one too (without the trace line of the others).
void tangent(Point& p, const Call& c) {
    const bool numerical = p.model <= 3 || (p.model == 7 && p.d >= 1.0);
    if (numerical && c.tracing) trace_line("Numerische Tangente");
    const elasticity::TangentInput in{p.stress, p.oldstress, p.endstran, 3, false, CMat{}, tangent_step};
    const double* props = p.degpeprops.data();
    if (p.model == 6) {
        const double* cubic = p.cubic;
        elasticity::numerical_tangent<double>(
            p.ddsdde, [cubic](double* s, const double* e) { cubic_law(s, e, cubic); }, in);
    } else if (numerical && p.model == 7) {
        elasticity::numerical_tangent<double>(
            p.ddsdde, [props](double* s, const double* e) { orthotropic_law(s, e, props); }, in);
    } else if (numerical) {
        elasticity::numerical_tangent<double>(
            p.ddsdde, [props](double* s, const double* e) { isotropic_law(s, e, props); }, in);
    }
    if (c.tracing) {
        trace_line("DDSDDE");
        trace_values("", p.ddsdde);
    }
}

// Step 14: the strain energy of the increment by the trapezoidal rule over
// the tangents at its start and end.
double energy_increment(const Point& p) noexcept {
    double dsse = 0.0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            dsse += 0.5 * (p.stran[i] * p.oldddsdde(i, j) + (p.stran[i] + p.dstran[i]) * p.ddsdde(i, j)) * p.dstran[j];
    return dsse;
}

// The fatigue mode of the call: the step's cycle parameters, its fatigue flag
// and the working cycle number and jump.
struct Fatigue {
    const double* column = nullptr;  // cycleprops(1.., jstep1); null: no fatigue steps
    bool on = false;
    int stepflag = 0;
    double n = 0.0, njimp = 0.0;
    double row(int r) const noexcept { return column[r - 1]; }
};

// The cycle-jump settings of the step from its cycleprops column.
fatigue::CycleStep cycle_step_of(const Call& c, const Fatigue& f) noexcept {
    fatigue::CycleStep step;
    step.jumpalgo = nint(f.row(3));
    step.time_period = f.row(4);
    step.time_calc = f.row(5);
    step.nmaxcycles = nint(f.row(6));
    step.njimp_min = f.row(7);
    step.njimp_max = f.row(8);
    step.njimp_zul = f.row(9);
    step.maxcycle = f.row(10);
    step.ncycles = nint(step.time_calc / step.time_period);
    step.time = c.time[0];
    step.istep = c.jstep1;
    step.nstep = jobdata::nsteps;
    step.stepflag = f.stepflag;
    return step;
}

// C1 to C6.
void fatigue_cycles(Point& p, const Call& c, Fatigue& f) {
    const bool tr = c.tracing;
    if (tr) {
        trace_line("fatigue starts");
        trace_line("Step", c.jstep1);
    }
    fatigue::CycleStep step = cycle_step_of(c, f);

    const double period = step.time_period;
    const double period_ms = std::isfinite(period) ? std::round(1000.0 * period) : 0.0;
    if (period_ms == 0.0 || std::abs(period_ms) > INT_MAX) {
        errorhandling::report_error_value(-3, "Load period unusable in umat_resin: nint(1000 period) =",
                                          std::isfinite(period_ms) ? static_cast<long>(std::clamp(period_ms, -9e18, 9e18))
                                                                   : 0L);
        return;  // no cycle completes, no jump
    }
    const long long pms = static_cast<long long>(period_ms);
    const double tms = std::round(1000.0 * c.time[0]);
    // a step time beyond the integers never ends a cycle by the remainder
    const bool tms_exact = std::abs(tms) < 9e18;
    const long long rem = tms_exact ? static_cast<long long>(tms) % pms : pms;
    const double ratio = c.time[0] / period;
    // the load cycle of the step's own time
    const auto step_cycle = [&c] { return c.slot(20) - c.slot(cycle_base); };
    if (tr) {
        trace_line("CycleProps(2,JSTEP(1))", f.row(2));
        trace_line("mod", static_cast<int>(rem));
        trace_line("(time(1)/Time_period)", ratio);
        trace_line("Statev(20)", c.slot(20));
        trace_line("(time(1)/Time_period) .GE. STATEV(20) ", trace_logical(ratio >= step_cycle()));
        trace_line("(time(1)/Time_period) - STATEV(20) ", ratio - step_cycle());
    }
    if ((rem == 0 || ratio >= step_cycle()) && c.time[1] != 0.0) {
        c.slot(20) += 1.0;
        // a later step's first increment: its cycles count from here
        if (c.time[0] == 0.0) c.slot(cycle_base) = c.slot(20) - 1.0;
        if (tr) trace_line("Cycle completed");
        const double dmax = c.slot(8), dmin = c.slot(19);
        double nf = 0.0;
        p.bad.check("fatigue damage increment",
                    fatigue::fatigue_life(dmin, dmax, p.a_woehler, p.exp_woehler, f.njimp, nf, p.life, c.noel));
        c.slot(13) = nf;
        if (tr) {
            trace_line("So", dmax);
            trace_line("Su", dmin);
            trace_line("Nf", nf);
            trace_line("life", p.life);
            trace_line("Cycle", c.slot(1));
            trace_line("dn", f.njimp);
        }
        if (p.model == 7) {
            if (p.life == 1.0) viscous_degradation(p, c, 1.0);
            if (tr) {
                trace_values("Degradation based on ", p.reference());
                trace_values("Props after degradation", p.degpe());
            }
        } else {
            isotropic_degradation(p);
        }
        c.slot(6) = p.life;
        if (p.life == 1.0) {
            c.slot(18) = 1.0;
            c.slot(12) = largest_double;
        } else {
            c.slot(12) = (1.0 - p.life) * nf;
        }
        if (tr) trace_line("statev(12)", c.slot(12));
        if (step.jumpalgo <= 3) {
            if (fatigue::cycle_count(f.njimp, f.n, step) == fatigue::Counted::not_finite) p.counter_refused = true;
            c.slot(1) = f.n;
            c.slot(9) = f.njimp;
        }
        c.slot(8) = -largest_double;
        c.slot(19) = largest_double;
    }
    if (tr) {
        trace_line("time(1)/Time_period", ratio);
        trace_line("statev(20)", c.slot(20));
        trace_line("statev(21)", c.slot(21));
        trace_line("statev(20)-1", c.slot(20) - 1.0);
    }
    if (ratio - (step_cycle() - 1.0) >= cycle_tolerance && ratio - step_cycle() <= cycle_tolerance &&
        c.slot(20) != c.slot(21) && c.time[1] != 0.0) {
        c.slot(21) += 1.0;
        if (tr) {
            trace_line("get global cycle jump");
            trace_line("dnf", sd::dnf);
        }
        if (step.jumpalgo == 4 && p.bad.check("allowed jump dnf", sd::dnf)) {
            step.njimp_zul = sd::dnf;
            if (tr) trace_line("njimp_zul", step.njimp_zul);
            fatigue::cycle_count(f.njimp, f.n, step);
            const bool after_first = c.time[0] > period;
            if (tr) trace_line("((time(1)) .GT. Time_period)", trace_logical(after_first));
            if (after_first) {
                c.slot(9) = f.njimp;
                c.slot(1) = f.n;
                if (tr) {
                    trace_line("statev(9)", c.slot(9));
                    trace_line("statev(1)", c.slot(1));
                }
            }
            if (tr) {
                trace_line("n", f.n);
                trace_line("njimp", f.njimp);
                trace_line("statev(9)", c.slot(9));
                trace_line("statev(1)", c.slot(1));
            }
        }
    }
}

void trace_start(const Point& p, const Call& c) noexcept {
    trace_line("-----------------------------");
    trace_line("NOEL", c.noel);
    trace_line("ModelID", p.model);
    trace_line("Increment", c.kinc);
    trace_values("ENDSTRAN", p.endstran);
    trace_values("DSTRAN", p.dstran);
    const Mat3 f0 = load<Mat3>(c.dfgrd0), f1 = load<Mat3>(c.dfgrd1);
    Mat3 f1t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f1t(i, j) = f1(j, i);
    trace_values("DFGRD0", f0);
    trace_values("DFGRD1", f1);
    trace_values("DFGRD1 transponse", f1t);
    trace_values("Greenendstran", lamina::green_strain(f1));
    trace_line("time(1)", c.time[0]);
    trace_line("time(1)+dtime", c.time[0] + c.dtime);
    // a diagnostic read: nothing recorded for a short table
    trace_line("Regularization", regularization(1, false), regularization(2, false));
}

// +inf in slot 12 or 13 is a number of cycles (a cycle without range).
bool infinite_cycles(std::size_t slot, double v) noexcept {
    return (slot == 12 || slot == 13) && v == std::numeric_limits<double>::infinity();
}

// What a call has written before the test of its values, to be put back
// when one is not finite.  Outside fatigue mode: the slots written up to the
// failure degradation (2, 3, 7, 16, 17, 18), the marker and the slots of a
// fresh state; every later slot is written only after the test.  In fatigue
// mode the 22 slots.
class Written {
public:
    Written(const Call& c, Vec statev, bool fatigue) noexcept : c_(c), statev_(statev), fatigue_(fatigue) {
        marker_ = statev[statev.size() - 1];
        if (fatigue_) {
            all_.keep(statev.data, mynstatv);
            return;
        }
        for (int i = 0; i < early; ++i) early_[i] = c.slot(early_slots[i]);
    }
    void fresh() noexcept { fresh_ = true; }
    // The state as it came; spannung and tangente have not been written.
    void put_back() const noexcept {
        if (fatigue_) {
            all_.restore();
        } else {
            if (fresh_)
                for (int k : {1, 8, 19, 20}) c_.slot(k) = 0.0;
            for (int i = 0; i < early; ++i) c_.slot(early_slots[i]) = early_[i];
        }
        statev_[statev_.size() - 1] = marker_;
    }
    // The slots a fatigue call changed to values that are not finite.
    void check(NonFinite& bad) const noexcept { all_.check(bad, 0, "state variable", infinite_cycles); }

private:
    static constexpr int early = 6;
    static constexpr int early_slots[early] = {2, 3, 7, 16, 17, 18};
    const Call& c_;
    Vec statev_;
    bool fatigue_, fresh_ = false;
    double marker_;
    double early_[early] = {};
    StateCopy<mynstatv, 1> all_;
};

// The values an increment has stored or will store, up to the strain
// energy: one test of them all (a sum of x - x is 0 exactly when every x is
// finite), the first one that is not named in bad only when the test fails.
bool increment_finite(Point& p, double dsse) noexcept {
    const double eq_n = p.eq / p.xt;
    const double values[8] = {p.index, p.xt, p.eq, eq_n, dsse, p.degpeprops[0], p.degpeprops[1],
                              p.model == 4 ? p.eqpl_new : 0.0};
    if (all_finite(p.stress.span()) && all_finite(std::span(values)))
        [[likely]]
        return true;
    p.bad.check("stress", p.stress);
    p.bad.check("failure index", p.index);
    p.bad.check("tensile strength", p.xt);
    p.bad.check("equivalent stress", p.eq);
    p.bad.check("normalised equivalent stress", eq_n);
    p.bad.check("strain energy increment", dsse);
    p.bad.check("degraded properties", p.degpeprops.span().first<2>());
    p.bad.check("equivalent plastic strain", values[7]);
    return false;
}

// The whole call on a checked argument set (nstatv >= 22, ntens 4 or 6,
// model 0 to 7).
void update(Vec spannung, Vec statev, Mat tangente, CVec dehnung, CVec ddehnung, const Call& c, int model) {
    const int ntens = static_cast<int>(spannung.size());
    Point p;
    p.model = model;
    // Step 2: six components whatever the solver's count.
    for (int i = 0; i < ntens; ++i) {
        p.stress[i] = spannung[i];
        p.stran[i] = dehnung[i];
        p.dstran[i] = ddehnung[i];
    }
    for (int j = 0; j < ntens; ++j)
        for (int i = 0; i < ntens; ++i) p.ddsdde(i, j) = tangente(i, j);
    p.de.fill(1.0);
    p.df.fill(1.0);
    for (int i = 0; i < 6; ++i) p.endstran[i] = p.stran[i] + p.dstran[i];
    if (c.tracing) trace_start(p, c);

    // Step 5: fatigue mode.
    Fatigue f;
    f.column = cycle_column(c.jstep1);
    f.on = f.column != nullptr && c.name.has(29, "_FATIGUE");
    if (f.column != nullptr && f.row(2) == 1.0) {
        f.on = true;
        f.stepflag = 1;
    }
    if (c.tracing) trace_line("isFatigue", trace_logical(f.on));
    Written written(c, statev, f.on);
    const auto not_taken = [&] {  // the neutral result: tangente stays zero
        written.put_back();
        p.bad.report("umat_resin");
    };

    // Step 6: the fresh state.
    const int nstatv = static_cast<int>(statev.size());
    if (statev[nstatv - 1] == largest_double && c.kinc <= 1) statev[nstatv - 1] = 0.0;
    if (c.kinc <= 1 && std::all_of(statev.begin(), statev.end(), [](double v) { return v == 0.0; })) {
        written.fresh();
        c.slot(1) = 1.0;
        c.slot(19) = largest_double;
        c.slot(20) = 1.0;
        c.slot(8) = -largest_double;
        if (f.on) f.n = f.njimp = 1.0;
    } else if (f.on) {
        f.n = c.slot(1);
        f.njimp = f.n == 1.0 ? 1.0 : c.slot(9);
    }

    // Step 7.
    p.life = c.slot(6);
    p.d = c.slot(3);
    p.eqpl_old = c.slot(plastic_slot);
    if (c.tracing) {
        trace_line("d-old", p.d);
        trace_line("failure indicator", c.slot(18));
    }

    const double slot17 = c.slot(17);
    load_properties(p, c);                 // step 8
    c.slot(16) = p.xt;                     // step 9
    p.bad.check_changed("degradation factor", slot17, c.slot(17));
    p.oldddsdde = p.ddsdde;
    p.oldstress = p.stress;
    degrade_before_law(p, c);              // step 10
    stress_law(p, c, false);               // step 11
    if (c.tracing) {
        trace_values("STRESS", p.stress);
        trace_line(c.name.field(10, 14));
    }
    failure_steps(p, c);                   // step 12
    cycle_extremes(p, c);
    tangent(p, c);                         // step 13
    const double dsse = energy_increment(p);  // step 14
    if (p.bad || !increment_finite(p, dsse)) return not_taken();
    store_extremes(p, c);
    c.slot(10) += dsse;
    if (c.tracing) trace_line("isFatigue", trace_logical(f.on));
    if (f.on) {                            // step 15
        fatigue_cycles(p, c, f);
        written.check(p.bad);
        p.bad.check("degraded properties", p.degpeprops.span().first<2>());
        if (p.bad || p.counter_refused) return not_taken();
    }

    // Step 16.
    if (p.model == 4) c.slot(plastic_slot) = p.eqpl_new;
    c.slot(4) = p.degpeprops[0];
    c.slot(5) = p.degpeprops[1];
    for (int i = 0; i < ntens; ++i) spannung[i] = p.stress[i];
    for (int j = 0; j < ntens; ++j)
        for (int i = 0; i < ntens; ++i) tangente(i, j) = p.ddsdde(i, j);
}

}  // namespace

}  // namespace zk::toplevel::resin_point

using namespace zk;

namespace {

// umat_resin's point (the law's names: spannung the stress, tangente the
// tangent, dehnung the strain, nstresscomp the component count).
void resin_umat_point(const convention::Umat& u) {
    namespace rp = toplevel::resin_point;
    const rp::MaterialName name(u.materl.data(), u.materl.size());
    const int n = u.ntens;
    // The neutral result: stress and state as they came, a zero tangent.
    std::fill_n(u.ddsdde.data, u.stress.size() * u.stress.size(), 0.0);
    if (u.nstatv < rp::mynstatv) {
        if (u.kinc <= 1) trace_line("WARNING: Too less nstatev allocated for material ", name.field(1, 80));
        errorhandling::report_error_value(-3, "Too few state variables for umat_resin: nstatv =", u.nstatv);
        return;
    }
    if (n != 4 && n != 6) {
        errorhandling::report_error_value(-3, "Unsupported component count in umat_resin: nstresscomp =", n);
        return;
    }
    const int model = materialdata::modelid;
    if (model < 0 || model > 7) {
        errorhandling::report_error_value(-3, "Unknown resin model in umat_resin: modelid =", model);
        return;
    }
    const rp::Call c{u.statev.data, name,    u.props, u.time.data(), u.dtime, u.temp, u.dfgrd0, u.dfgrd1, u.noel,
                     u.kinc,        u.jstep[0], u.noel == debugdata::edebug};
    rp::update(u.stress, u.statev, u.ddsdde, u.stran, u.dstran, c, model);
}

}  // namespace

extern "C" {

void umat_resin_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<resin_umat_point>(ZK_UMAT_NAMES, n);
}

ZK_USERMAT_THROUGH_BRIDGE(usermat_resin_, umat_resin_)

}  // extern "C"
