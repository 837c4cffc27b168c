// Shokrieh-type progressive fatigue of a unidirectional ply point: static
// failure and sudden degradation within each load cycle, gradual
// degradation and the next cycle jump at its end.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "core/nonfinite.hpp"
#include "core/shokriehdata.hpp"
#include "core/trace.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/damage/degradation.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/fatigue.hpp"

namespace zk::fatigue {

namespace {

namespace sd = shokriehdata;

// State slots (1-based, as the layout of the 77 values counts them).
enum Slot : int {
    // Layout: 9 degraded strengths from slot 5, 6 degraded moduli from 14, four blocks of 6 cycle
    // extremes from 20, 6 relative lives from 47, 6 stresses from 53, 6 stiffness factors from 59
    // and 9 strength factors from 65; slots 74-76 hold the lowest, highest and mean cycle
    // temperature.
    s_n = 1, s_gf = 2, s_gm = 3, s_angle = 4, s_strengths = 5, s_moduli = 14,
    s_tmax = 20, s_tmin = 26, s_cmax = 32, s_cmin = 38,  // cycle extremes per component
    s_jump = 44, s_fibre = 45, s_matrix = 46, s_life = 47, s_stress = 53, s_de = 59, s_df = 65,
    s_tlow = 74, s_thigh = 75, s_tmean = 76, s_cycles_left = 77,
};

// Strength of component j (0-based) in tension and compression.
constexpr int t_of[6] = {0, 2, 4, 6, 7, 8};
// Shear components 3-5 have one strength each, so both tables give 6, 7 and 8 for them.
constexpr int c_of[6] = {1, 3, 5, 6, 7, 8};
// Moduli whose value follows the shear nonlinearity (G12, G13).
constexpr int curve_of[6] = {0, 0, 0, 1, 1, 0};

// The nearest integer, halves away from zero; beyond the integer range the
// nearest end of it, not a number 0.
int nearest_int(double x) noexcept {
    // NaN maps to 0 before rounding; infinities clamp to the ends of the integer range like any
    // other out-of-range value.
    if (std::isnan(x)) return 0;
    x = std::round(x);
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

// Whether the nearest integer of 1000 t is a whole number of periods p (p
// in thousandths of the time unit, not 0).
bool on_period(double t, double p) noexcept { return std::fmod(std::round(1000.0 * t), p) == 0.0; }

// An entrywise product in which a zero value or factor gives 0.
double product(double a, double b) noexcept { return a == 0.0 || b == 0.0 ? 0.0 : a * b; }

// The step's parameters from its column of the cycle table.
struct StepParams {
    bool fatigue = false;
    int algo = 0;
    double njimp_min = 0.0, njimp_max = 0.0;
    int nmaxcycles = 0;
    double period = 0.0, time_calc = 0.0;
    int ncycles = 0;
    double maxcycle = 0.0;
    // Stays 0.1 unless algorithm 4 finds a table of exactly 11 rows.
    double lim = 0.1;
};

// Without cycle parameters the step is not a fatigue step; a table without a
// column for the step, or of fewer than 10 rows, records -3 as well.
StepParams step_params(int kstep, bool tracing) noexcept {
    StepParams p;
    // An unallocated table means no fatigue and no error.
    if (!sd::cycleprops.allocated()) return p;
    const extent_t rows = sd::cycleprops.extent(0);
    if (rows < 10) {
        errorhandling::report_error_value(-3, "Too few cycle parameters in GetShokrieh:", rows);
        return p;
    }
    if (kstep < 1 || kstep > sd::cycleprops.extent(1)) {
        errorhandling::report_error_value(-3, "Step outside the cycle parameters in GetShokrieh:", kstep);
        return p;
    }
    auto row = [&](int r) { return sd::cycleprops(r, kstep); };
    if (tracing) trace_values("CycleProps current Step", {&sd::cycleprops(1, kstep), static_cast<std::size_t>(rows)});
    if (tracing && sd::cycles.contains(1, kstep))
        trace_values("Cycles allocated:", {&sd::cycles(1, kstep), static_cast<std::size_t>(sd::cycles.extent(0))});
    // Fatigue applies only when row 2 is exactly 1.0.
    p.fatigue = row(2) == 1.0;
    p.algo = nearest_int(row(3));
    p.period = row(4);
    p.time_calc = row(5);
    p.nmaxcycles = nearest_int(row(6));
    p.njimp_min = row(7);
    p.njimp_max = row(8);
    p.maxcycle = row(10);
    // Cycles per step are row 5 over row 4, rounded; for example, 10 / 0.5 gives 20.
    p.ncycles = nearest_int(row(5) / row(4));
    if (p.algo == 4 && rows == 11) p.lim = row(11);
    return p;
}

// One call of the material law.
class ShokriehCall {
public:
    // Holds references to the point, the increment and the properties, which must outlive run().
    ShokriehCall(const ShokriehPoint& pt, CVec props, const ShokriehIncrement& inc, const ShokriehProps& prop) noexcept
        : pt_(pt), props_(props), inc_(inc), p_(prop), tracing_(inc.noel == debugdata::edebug) {}

    // The incoming stress is saved in old_ for the shear curve fitting before any update.
    // synchronise may refuse the increment before any state is read. read_state fills the working
    // copies that within_cycle and fatigue_part change, and write_back stores them.
    ShokriehOutcome run() noexcept {
        std::copy(pt_.stress.begin(), pt_.stress.end(), old_.begin());
        if (tracing_) {
            trace_values("Stress", pt_.stress);
            trace_values("old_stress", old_);
            trace_line("Get data from shared arrays");
        }
        step_ = step_params(inc_.kstep[0], tracing_);
        trace_start();
        if (!synchronise()) {
            out_.refused = true;
            return out_;
        }
        read_state();
        within_cycle();
        bool ended = false;
        if (step_.fatigue) ended = fatigue_part();
        write_back(ended);
        out_.bad.check("stress", pt_.stress);
        return out_;
    }

private:
    // 1-based slot access into the state array.
    double& sv(int slot) noexcept { return pt_.statev[slot - 1]; }
    // df_ is laid out like xfprops: direct component j has tension at 2j and compression at 2j +
    // 1, and shear j shares j + 3. For example, j = 1 gives 2 and 3, and j = 4 gives 7 for both.
    double& df_t(int j) noexcept { return df_[j < 3 ? 2 * j : j + 3]; }
    double& df_c(int j) noexcept { return df_[j < 3 ? 2 * j + 1 : j + 3]; }

    void trace_start() noexcept {
        if (!tracing_) return;
        trace_line("Fatigue?", trace_logical(step_.fatigue));
        for (int k = 0; k < 2; ++k) trace_line("**************************************************");
        trace_line(" ---------------- START Shokrieh  ----------------");
        trace_line(" -- iDCFlag ", inc_.idcflag);
        trace_values(" -- Time ", inc_.time);
        trace_line(" -- Time + dtime", inc_.time[0] + inc_.dtime);
        trace_line(" -- Temp", inc_.temp);
        trace_line(" -- Increment ", inc_.kinc);
        trace_values(" -- Strain ", inc_.stran);
        trace_values(" -- Stress last ink", old_);
        trace_line(" -- isFatigue", trace_logical(step_.fatigue));
        if (inc_.time[0] == 0.0) {
            trace_line(" -- Time step ", inc_.dtime);
            trace_line(" -- Time total", inc_.time[1]);
            trace_line(" -- Step No.", inc_.kstep[0]);
            trace_line(" -- Temp", inc_.temp);
            trace_line(" -- Time_Periode ", step_.period);
            trace_line(" -- Time_Calculation ", step_.time_calc);
            trace_line(" -- nCyles", step_.ncycles);
            trace_line(" -- isFatigue", trace_logical(step_.fatigue));
        }
    }

    // Packs the step, time and cycle data for cycle_count; the algorithm and the allowed jump vary
    // by caller.
    CycleStep cycle_step(int algo, double allowed) const noexcept {
        return {step_.maxcycle, inc_.time[0], step_.time_calc, step_.period, step_.njimp_min, step_.njimp_max,
                allowed, step_.ncycles, step_.nmaxcycles, inc_.kstep[0], jobdata::nsteps, algo,
                step_.fatigue ? 1 : 0};
    }

    // In the solver's cyclic procedures the first increment of a step either
    // starts a new cycle (the state is saved) or computes the current one
    // again (the state is restored).  False, touching nothing, when the
    // counter refuses the step's tabulated cycle.
    bool synchronise() noexcept {
        // Only the first increment of a step with idcflag 1 consults the counter.
        if (inc_.idcflag != 1 || inc_.kinc != 1) return true;
        double n_msg = sv(s_n), jump = 0.0;
        // Uses algorithm 5 with no jump limit; the counter writes the tabulated cycle number into
        // n_msg.
        if (cycle_count(jump, n_msg, cycle_step(5, largest_double)) != Counted::taken) return false;
        // A larger count starts a new cycle: the jump is the difference, and the state is saved to
        // the backup. Otherwise the backup is copied back, so a recomputed cycle starts from the
        // same state.
        if (n_msg > sv(s_n)) {
            if (tracing_) {
                trace_line("Cycle number from initial statv", sv(s_n));
                trace_line("Cycle number from msg-file", n_msg);
                trace_line(" set new cycle number");
            }
            sv(s_jump) = n_msg - sv(s_n);
            sv(s_n) = n_msg;
            std::copy(pt_.statev.begin(), pt_.statev.end(), pt_.statev_backup.begin());
        } else {
            std::copy(pt_.statev_backup.begin(), pt_.statev_backup.end(), pt_.statev.begin());
            if (tracing_) trace_line("this is the same cycle again");
        }
        // held_ becomes the jump that the later counter calls start from.
        held_ = sv(s_jump);
        return true;
    }

    void read_state() noexcept {
        n_ = sv(s_n);
        g_f_ = sv(s_gf);
        g_m_ = sv(s_gm);
        angle_ = sv(s_angle);
        for (int j = 0; j < 6; ++j) {
            life_[j] = sv(s_life + j);
            de_[j] = sv(s_de + j);
        }
        for (int k = 0; k < 9; ++k) df_[k] = sv(s_df + k);
        // On the first increment the temperature extremes start at the current temperature, but
        // only when it passes the check.
        if (inc_.kinc == 1 && out_.bad.check("temperature", inc_.temp)) sv(s_tlow) = sv(s_thigh) = inc_.temp;
        // degraded properties: moduli by de, nu12 and nu13 by de(E1), nu23 by de(E2)
        for (int k = 0; k < 6; ++k) pe_[k] = product(p_.eprops[k], de_[k]);
        pe_[6] = product(p_.eprops[6], de_[0]);
        pe_[7] = product(p_.eprops[7], de_[0]);
        pe_[8] = product(p_.eprops[8], de_[1]);
        for (int k = 0; k < 9; ++k) ps_[k] = product(p_.xfprops[k], df_[k]);
        eta_n_ = p_.eta;
        // The shear nonlinearity is switched off once the G12 factor de_[3] has fallen to
        // degr_fac, except when degr_fac is 1 or more.
        if (de_[3] <= p_.degr_fac) eta_n_ = 0.0;
        if (p_.degr_fac >= 1.0) eta_n_ = p_.eta;
    }

    // The stiffness of the degraded moduli with the shear nonlinearity, and
    // the Poisson ratios nu (E1, E2, E3, nu12, nu13, nu23, G12, G13, G23).
    void stiffness(const Vec9& nu_from) noexcept {
        // A modulus whose factor has reached degr_fac stays linear; the others are refitted from
        // the old stress, the strain and its increment, using curve 1 for indices 3 and 4.
        double m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = de_[i] <= p_.degr_fac ? pe_[i]
                                         : lamina::mat_param_by_curve_fitting(pe_[i], eta_n_, old_[i], inc_.stran[i],
                                                                              inc_.dstran[i], curve_of[i]);
        // Poisson ratios come from nu_from: the degraded set within a cycle, the undegraded one at
        // a cycle's end.
        const Props9 eff{{m[0], m[1], m[2], nu_from[6], nu_from[7], nu_from[8], m[3], m[4], m[5]}};
        if (tracing_) trace_values("Used Properties for DDSDDE", eff);
        lamina::nye_stiffness(Mat(pt_.ddsdde.data(), 6, 6), eff, 6, inc_.iszflag);
    }

    void stress_update() noexcept {
        lamina::stress_vector(pt_.stress, CMat(pt_.ddsdde.data(), 6, 6), inc_.stran, inc_.dstran, 3, true, false);
    }

    degradation::PlyDiscount discount() noexcept { return {pe_, ps_, de_, df_, g_f_, g_m_}; }

    // Null lives give the static degradation within the cycle; the end of a cycle passes the
    // relative lives. Once either index reaches 1 with degr_fac below 1, the nonlinearity is
    // switched off.
    void sudden(const double* lives) noexcept {
        static constexpr SVec<2> ttol{1.0, 1.0};
        degradation::sudden_degradation(discount(), p_.eprops, p_.xfprops, ttol, p_.degr_fac, lives);
        if (std::max(g_f_, g_m_) == 1.0 && p_.degr_fac < 1.0) eta_n_ = 0.0;
    }

    void within_cycle() noexcept {
        stiffness(pe_);
        stress_update();
        for (int k = 0; k < 6; ++k) sv(s_stress + k) = pt_.stress[k];
        if (tracing_) {
            trace_values(" -- Current stiffness matrix", pt_.ddsdde);
            trace_values(" -- Current stress", pt_.stress);
        }

        // failure indices with the degraded strengths
        const double s11 = pt_.stress[0];
        // ps_[1] is negative, so -ps_[1] is the compressive strength magnitude; for example, s11
        // -300 against ps_[1] -600 gives 0.5.
        const double g_f_n = s11 > 0.0 ? std::abs(s11 / ps_[0]) : std::abs(s11 / -ps_[1]);
        // The fibre-direction stress is zeroed for the Puck matrix evaluation.
        const gpcollection::PlyStress s{0.0, pt_.stress[1], pt_.stress[2], pt_.stress[3], pt_.stress[4], pt_.stress[5]};
        const auto puck = mccollection::puck(s, ps_[2], std::abs(ps_[3]), ps_[6], mccollection::puck_inclinations,
                                             mccollection::Search{1.0, 0});
        const double g_m_n = puck.index;
        out_.bad.check("stress", pt_.stress);
        out_.bad.check("fibre failure index", g_f_n);
        out_.bad.check("matrix failure index", g_m_n);
        failure::report_angle(&angle_, puck.index, puck.angle);
        // Indices never decrease from one increment to the next and are capped at 1.
        g_f_ = std::min(1.0, std::max(sv(s_gf), g_f_n));
        g_m_ = std::min(1.0, std::max(sv(s_gm), g_m_n));
        sv(s_gf) = g_f_;
        sv(s_gm) = g_m_;
        sv(s_angle) = angle_;
        if (tracing_) {
            trace_line(" -- Current Fiber failure index ", g_f_n);
            trace_line(" -- Current matrix failure index ", g_m_n);
            trace_line(" -- Fracture angle ", angle_);
            trace_line(" -- Total fiber failure index ", g_f_);
            trace_line(" -- Total matrix failure index ", g_m_);
            trace_line("Apply degradation within cycle");
        }

        sudden(nullptr);
        if (g_f_ >= 1.0) sv(s_fibre) = 1.0;
        if (g_m_ >= 1.0) sv(s_matrix) = 1.0;
        // If either index reached 1, stiffness and stress are recomputed at once with the moduli
        // that sudden just degraded.
        const bool update = std::max(g_f_, g_m_) >= 1.0;
        if (tracing_) {
            trace_line("Sudden degradation static within cycle");
            trace_line("-- Fibre failure flag STAEV46(45)", sv(s_fibre));
            trace_line("-- Matrix failure flag STAEV46(46)", sv(s_matrix));
            for (int k = 0; k < 9; ++k) trace_line(" -- dF", k + 1, df_[k]);
            trace_values(" -- dE", de_);
            trace_values(" -- dnu", {pe_.data() + 6, 3});
            trace_line(" -- eta_n/eta", eta_n_, p_.eta);
            trace_line("Stress Update?", trace_logical(update));
        }
        if (update) {
            if (tracing_) trace_line("Iterative damage --> Stress update");
            stiffness(pe_);
            stress_update();
            if (tracing_) {
                trace_values("Stress update ", pt_.stress);
                trace_values("New tangent matrix ", pt_.ddsdde);
                trace_line("Stress Update Ende");
            }
        }

        // extremes of the cycle, normalised by the undegraded strengths
        if (tracing_) trace_line("Save peak / bottom stresses");
        // r_t is signed against the tension strength, and r_c is a magnitude against the
        // compression strength; for example, stress -50 with strengths 1000 and -500 gives r_t
        // -0.05 and r_c 0.1.
        for (int j = 0; j < 6; ++j) {
            const double r_t = pt_.stress[j] / p_.xfprops[t_of[j]];
            const double r_c = std::abs(pt_.stress[j] / p_.xfprops[c_of[j]]);
            out_.bad.check("normalised stress", r_t);
            out_.bad.check("normalised stress", r_c);
            sv(s_tmax + j) = std::max(sv(s_tmax + j), r_t);
            sv(s_tmin + j) = std::min(sv(s_tmin + j), r_t);
            sv(s_cmax + j) = std::max(sv(s_cmax + j), r_c);
            sv(s_cmin + j) = std::min(sv(s_cmin + j), r_c);
        }
        // The end-of-increment temperature widens the cycle's temperature range.
        const double t = inc_.temp + inc_.dtemp;
        out_.bad.check("temperature", t);
        sv(s_tlow) = std::min(sv(s_tlow), t);
        sv(s_thigh) = std::max(sv(s_thigh), t);
        if (tracing_) {
            trace_values("Saved peak / bottom stresses", {&sv(s_tmax), 24});
            trace_line("Saved temperature values", sv(s_tlow), sv(s_thigh));
        }
    }

    // The end-of-cycle evaluation and the cycle jumps of a fatigue step;
    // returns whether the increment ended a cycle.
    bool fatigue_part() noexcept {
        // The period is counted in thousandths; below 0.0005 it rounds to 0.
        const double p = std::round(1000.0 * step_.period);
        if (p == 0.0) {  // no period to count cycles by
            errorhandling::report_error(-3, "Load period below 0.0005 in GetShokrieh: no load cycles");
            return false;
        }
        const double te = inc_.time[0] + inc_.dtime;
        if (tracing_) trace_line("Bottom of cycle?");
        // Example with period 1: te 3.0 gives round(2000) fmod 1000 = 0, a cycle end; te 0.5
        // passes the half-period test, but -500 fmod 1000 is not 0.
        const bool ends = te >= 0.5 * step_.period && on_period(te - step_.period, p);
        if (ends) {
            if (tracing_) trace_line("Bottom of cycle?", trace_logical(true));
            end_of_cycle();
        }
        // Start-of-cycle jumps need the start time on a period and a nonzero total time.
        if (on_period(inc_.time[0], p) && inc_.time[1] != 0.0) start_of_cycle();
        return ends;
    }

    void end_of_cycle() noexcept {
        // Once fibre failure is reached, no gradual degradation is evaluated.
        const bool catastrophic = g_f_ >= 1.0 || sv(s_fibre) == 1.0;
        sv(s_tmean) = (sv(s_tlow) + sv(s_thigh)) / 2.0;
        if (tracing_) trace_line("GetShokriehProperties");
        ShokriehProps ev;
        // End-of-cycle properties are taken at the mean of the cycle's lowest and highest
        // temperature.
        shokrieh_properties(ev, props_, sv(s_tmean));

        Vec6 cycles_left;
        cycles_left.fill(largest_double);  // a component not evaluated sets no limit
        if (!catastrophic) {
            for (int j = 0; j < 6; ++j) {
                const double xf_t = ev.xfprops[t_of[j]], xf_c = ev.xfprops[c_of[j]];
                const degradation::FatigueLaw law{std::abs(xf_c) / xf_t, ev.a[j], ev.b[j], ev.u[j], ev.v[j],
                                                  ev.alpha_t[j], ev.alpha_c[j], ev.beta_t[j], ev.beta_c[j],
                                                  ev.gamma[j], ev.lambda[j]};
                // Given the component's extremes, life, factors and cycle data; j >= 3 is passed
                // for the three shear components.
                degradation::gradual_degradation(
                    {sv(s_tmax + j), sv(s_tmin + j), sv(s_cmax + j), sv(s_cmin + j), life_[j], de_[j], df_t(j),
                     df_c(j), cycles_left[j]},
                    law, {n_, sv(s_jump), p_.degr_fac, 2, j >= 3, inc_.noel, step_.lim});
            }
            // Moduli are rebuilt from the stiffness factors after the gradual degradation.
            for (int k = 0; k < 6; ++k) pe_[k] = product(p_.eprops[k], de_[k]);
        }

        if (tracing_) trace_line("Apply sudden cyclic degradation");
        sudden(life_.data());
        // After matrix failure components 1-5, and after fibre failure component 0, set no limit;
        // the stored cycles left is the least remaining.
        if (g_m_ == 1.0) std::fill(cycles_left.begin() + 1, cycles_left.end(), largest_double);
        if (g_f_ == 1.0) cycles_left[0] = largest_double;
        sv(s_cycles_left) = *std::min_element(cycles_left.begin(), cycles_left.end());
        // A second static pass; failure flags are set by index or by a relative life of 1 or more.
        sudden(nullptr);
        if (g_f_ >= 1.0 || life_[0] >= 1.0) sv(s_fibre) = 1.0;
        if (g_m_ >= 1.0 || std::any_of(life_.begin() + 1, life_.end(), [](double x) { return x >= 1.0; }))
            sv(s_matrix) = 1.0;

        double allowed = largest_double;
        // Algorithm 6 limits the jump by the least allowable jump of all six components and by
        // held_; that least value replaces the stored cycles left.
        if (step_.algo == 6) {
            double least = largest_double;
            for (int j = 0; j < 6; ++j) least = std::min(least, allowable_jump(ev, j));
            sv(s_cycles_left) = least;
            allowed = std::min(least, held_);
        }
        // Algorithms 4 and 5 count elsewhere: 4 at the start of a cycle, 5 in synchronise.
        if (step_.algo != 4 && step_.algo != 5) {
            // a tabulated cycle that is not finite: recorded by the counter
            if (cycle_count(held_, n_, cycle_step(step_.algo, allowed)) == Counted::not_finite) out_.refused = true;
            out_.bad.check("cycle jump", held_);
            sv(s_jump) = held_;
            if (tracing_) {
                trace_line(" -- Cycle No. next cycle", n_);
                trace_line(" -- Cycle jump parameter", held_);
            }
        }
        // The tangent for the next increment uses the undegraded Poisson ratios.
        stiffness(p_.eprops);  // the Poisson ratios of the undegraded set
    }

    // The allowable jump of component j (0-based) at the end of a cycle.
    double allowable_jump(const ShokriehProps& ev, int j) noexcept {
        // Compressive when the least compressive ratio exceeds the largest tensile one in
        // magnitude. The peak, strength, failure strain, exponents and degraded strength are then
        // all taken from the compression side.
        const bool compressive = std::abs(sv(s_cmin + j)) > std::abs(sv(s_tmax + j));
        const int t = t_of[j], c = c_of[j];
        const double e_0 = ev.eprops[j];
        JumpComponent jc{};
        jc.speak = compressive ? sv(s_cmax + j) : sv(s_tmax + j);
        jc.ft = ev.xfprops[t];
        jc.fc = ev.xfprops[c];
        jc.f0 = compressive ? ev.xfprops[c] : ev.xfprops[t];
        jc.e0 = e_0;
        jc.eps_f = compressive ? ev.epsfprops[c] : ev.epsfprops[t];
        jc.a = ev.a[j];
        jc.b = ev.b[j];
        jc.u = ev.u[j];
        jc.v = ev.v[j];
        jc.nm = life_[j];
        jc.alpha = compressive ? ev.alpha_c[j] : ev.alpha_t[j];
        jc.beta = compressive ? ev.beta_c[j] : ev.beta_t[j];
        jc.gamma = ev.gamma[j];
        jc.lambda = ev.lambda[j];
        jc.x_n = compressive ? product(ev.xfprops[c], df_[c]) : product(ev.xfprops[t], df_[t]);
        jc.e_n = product(e_0, de_[j]);
        jc.de = de_[j];
        jc.df = compressive ? df_c(j) : df_t(j);
        jc.degr_fac = p_.degr_fac;
        jc.njimp_dtol = 0.9;
        return allowable_cycle_jump(jc, compressive ? sv(s_cmin + j) : sv(s_tmin + j));
    }

    // Algorithms 4 and 7 jump at the start of a cycle.
    void start_of_cycle() noexcept {
        // Algorithms 4 and 7 need dnfshok to pass the check; otherwise no jump is made.
        if ((step_.algo == 4 || step_.algo == 7) && !out_.bad.check("allowed jump dnfshok", sd::dnfshok)) return;
        if (step_.algo == 4) {
            double jump = held_;
            cycle_count(jump, n_, cycle_step(4, sd::dnfshok));
            out_.bad.check("cycle jump", jump);
            sv(s_jump) = jump;
        } else if (step_.algo == 7) {
            // Algorithm 7 jumps by dnfshok rounded up, so 12.3 gives 13.
            const double jump = std::ceil(sd::dnfshok);
            sv(s_jump) = jump;
            n_ += jump;
        }
    }

    // The values it stores are tested here, before they reach the state
    // (a test of the state itself would read it back right after writing).
    void write_back(bool ended) noexcept {
        out_.bad.check("cycle number", n_);
        out_.bad.check("fibre failure index", g_f_);
        out_.bad.check("matrix failure index", g_m_);
        out_.bad.check("fracture angle", angle_);
        out_.bad.check("degraded strength", ps_);
        out_.bad.check("degraded property", pe_);
        out_.bad.check("relative life", life_);
        out_.bad.check("stiffness factor", de_);
        out_.bad.check("strength factor", df_);
        // Any failed check leaves the slots this writes as within_cycle left them.
        if (out_.bad) return;
        if (tracing_) trace_line("Update State variables");
        sv(s_n) = n_;
        sv(s_gf) = g_f_;
        sv(s_gm) = g_m_;
        sv(s_angle) = angle_;
        for (int k = 0; k < 9; ++k) sv(s_strengths + k) = ps_[k];
        for (int k = 0; k < 6; ++k) {
            sv(s_moduli + k) = pe_[k];
            sv(s_life + k) = life_[k];
            sv(s_de + k) = de_[k];
        }
        for (int k = 0; k < 9; ++k) sv(s_df + k) = df_[k];
        // After a cycle ends, past total time 0.5, the maxima reset to 0 and the minima to
        // largest_double, so the next cycle's first values replace them.
        if (ended && inc_.time[1] > 0.5) {  // extremes of the next cycle
            sv(s_tlow) = sv(s_thigh) = inc_.temp + inc_.dtemp;
            for (int j = 0; j < 6; ++j) {
                sv(s_tmax + j) = sv(s_cmax + j) = 0.0;
                sv(s_tmin + j) = sv(s_cmin + j) = largest_double;
            }
        }
    }

    const ShokriehPoint& pt_;
    CVec props_;
    const ShokriehIncrement& inc_;
    const ShokriehProps& p_;
    const bool tracing_;
    ShokriehOutcome out_;
    StepParams step_;
    Vec6 old_{};
    double held_ = 0.0;  // the jump held by the routine (0 until set)
    double n_ = 0.0, g_f_ = 0.0, g_m_ = 0.0, angle_ = 0.0, eta_n_ = 0.0;
    Vec6 life_{}, de_{};
    Vec9 df_{};
    Vec9 pe_{}, ps_{};  // degraded moduli and Poisson ratios, degraded strengths
};

}  // namespace

// Properties are taken at the end-of-increment temperature; a refused property count zeroes stress
// and tangent and returns a default outcome.
ShokriehOutcome shokrieh(const ShokriehPoint& pt, CVec props, const ShokriehIncrement& inc) noexcept {
    ShokriehProps prop;
    if (!shokrieh_properties(prop, props, inc.temp + inc.dtemp)) {
        std::fill(pt.stress.begin(), pt.stress.end(), 0.0);
        std::fill(pt.ddsdde.begin(), pt.ddsdde.end(), 0.0);
        return {};
    }
    return ShokriehCall(pt, props, inc, prop).run();
}

}  // namespace zk::fatigue

using namespace zk;

extern "C" void getshokrieh_(zk::Fixed<double, 6> stress, zk::Fixed<double, 6, 6> ddsdde, zk::Fixed<double, 77> statev,
                             zk::Fixed<const double, 6> stran, zk::Fixed<const double, 6> dstran, const double* props,
                             zk::Fixed<const double, 2> time, const double* dtime, const double* temp,
                             const double* dtemp, const int* nprops, const int* noel, zk::Fixed<const int, 4> kstep,
                             const int* kinc, const int* iszflag, const int* idcflag,
                             zk::Fixed<double, 77> statev_backup) noexcept {
    guarded_entry([&] {
        // ns is the state count of each array; kept holds both arrays and the 6 stresses.
        constexpr std::size_t ns = fatigue::nstatev;
        // the point as it came, put back when the increment is not taken
        StateCopy<2 * ns + 6> kept;
        kept.keep(statev.data(), ns);
        kept.keep(statev_backup.data(), ns);
        kept.keep(stress.data(), 6);
        const fatigue::ShokriehPoint pt{zk::span(stress), zk::span(ddsdde), zk::span(statev), zk::span(statev_backup)};
        const fatigue::ShokriehIncrement inc{load<Vec6>(stran),
                                             load<Vec6>(dstran),
                                             load<SVec<2>>(time),
                                             *dtime,
                                             *temp,
                                             *dtemp,
                                             *noel,
                                             zk::span(kstep),
                                             *kinc,
                                             *iszflag,
                                             *idcflag};
        fatigue::ShokriehOutcome out = fatigue::shokrieh(pt, CVec(props, *nprops), inc);
        // A taken increment returns with the law's stress and tangent.
        if (out.taken()) return;
        kept.restore();  // stress as it came, a zero tangent
        std::fill_n(ddsdde.data(), 36, 0.0);
        // Reports the values that failed their checks.
        out.bad.report("GetShokrieh");
    });
}
