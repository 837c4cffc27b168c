// Gradual fatigue degradation of one stress component (normalised residual-
// strength and residual-stiffness laws of Shokrieh and Lessard) and the
// accumulated damage of a ply stack.
#include <algorithm>
#include <cmath>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/trace.hpp"
#include "failure/damage/degradation.hpp"
#include "zelkor_entries/degradation.hpp"

namespace zk::degradation {

namespace {

constexpr double zero_stress = 1e-8;        // replaces a stress of exactly 0
constexpr double fatigue_limit = 1e20;      // life without cyclic degradation
constexpr double lg_huge = 308.25471555991675;

// One side of the laws: its stress level s and its exponents.
struct Side {
    double s, alpha, beta;
};

// (1 - x^p)^(1/q) (1 - s) + s with x = (lg N + L4)/(lg Nf + L4): the
// residual strength (p = beta, q = alpha) or stiffness (p = lambda,
// q = gamma) after N cycles, given as lg N.
double residual(double lg_n, double lg_nf, double s, double p, double q) noexcept {
    const double x = (lg_n + lg4) / (lg_nf + lg4);
    return std::pow(1.0 - std::pow(x, p), 1.0 / q) * (1.0 - s) + s;
}

// lg of the cycle count at which the residual strength of the side has
// fallen to d.
double lg_cycles_at(double d, double lg_nf, const Side& side) noexcept {
    return std::pow(1.0 - std::pow((d - side.s) / (1.0 - side.s), side.alpha), 1.0 / side.beta) * (lg_nf + lg4) - lg4;
}

enum class Load { none, tension, compression };

}  // namespace

namespace {

// The cycle's stresses and the life Nf at them, shared by the stages.
struct Cycle {
    double sigma_o, sigma_u, kappa, smax_c, c, s_a, q, f, lg_nf, nf;
    Load load;
};

Cycle cycle_of(const FatigueState& st, const FatigueLaw& law) noexcept {
    for (double* s : {&st.sbottom_t, &st.speak_t, &st.sbottom_c, &st.speak_c})
        if (*s == 0.0) *s = zero_stress;

    Cycle y;
    y.sigma_o = std::max(st.sbottom_t, st.speak_t);
    y.sigma_u = std::min(st.sbottom_t, st.speak_t);
    y.kappa = y.sigma_u / y.sigma_o;
    y.smax_c = std::abs(std::min(st.sbottom_c, st.speak_c));
    y.c = std::abs(law.xctratio);
    y.s_a = (y.sigma_o - y.sigma_u) / 2.0;
    y.q = (y.sigma_u + y.sigma_o) / 2.0;
    y.f = y.s_a / (std::pow(1.0 - y.q, law.u) * std::pow(y.c + y.q, law.v));
    const double f_top = law.a * std::pow(10.0, law.b);
    if (y.f > f_top) y.f = f_top;
    y.lg_nf = std::log10(y.f / law.a) / law.b;
    y.nf = std::min(std::pow(10.0, y.lg_nf), largest_double);
    // The loaded side: tension for 0 <= kappa < 1, compression for kappa > 1
    // (both stresses compressive); a sign change goes to the larger
    // magnitude; kappa = 1 (no amplitude) or not a number selects neither.
    y.load = Load::none;
    if (y.kappa >= 0.0 && y.kappa < 1.0)
        y.load = Load::tension;
    else if (y.kappa > 1.0)
        y.load = Load::compression;
    else if (y.kappa < 0.0)
        y.load = y.smax_c <= std::abs(y.sigma_o) ? Load::tension : Load::compression;
    return y;
}

void trace_inputs(const FatigueState& st, const FatigueLaw& law, const FatigueStep& step, const Cycle& y) noexcept {
    trace_lines({{"New Implementation for stiffness degradation"},
                 {"DmgFlag", step.dmgflag},
                 {"A", law.a},
                 {"B", law.b},
                 {"u", law.u},
                 {"v", law.v},
                 {"isShear", trace_logical(step.isshear)},
                 {"kappa", y.kappa},
                 {"sigma_o", y.sigma_o},
                 {"sigma_u", y.sigma_u},
                 {"smax_t", y.sigma_o},
                 {"smax_c", y.smax_c},
                 {"a", y.s_a},
                 {"q", y.q},
                 {"c", y.c},
                 {"f", y.f},
                 {"NF", y.nf},
                 {"Strength ratio Tension/Compression", law.xctratio},
                 {"current dF_t", st.df_t},
                 {"current dF_c", st.df_c},
                 {"Cycle jump", step.cjimp},
                 {"real current/last cycle", step.n - step.cjimp},
                 {"alpha_t (Exp. im Kehrwert)", law.alpha_t},
                 {"beta_t (Exp. ohne Kehrwert)", law.beta_t},
                 {"alpha_c (Exp. im Kehrwert)", law.alpha_c},
                 {"beta_c (Exp. ohne Kehrwert)", law.beta_c},
                 {"gamma (Exp. mit Kehrwert)", law.gamma},
                 {"lambda (Exp. ohne Kehrwert)", law.lambda},
                 {"lim", step.lim}});
}

// The laws of the two sides as the stages apply them.
struct Laws {
    const FatigueLaw& law;
    const Cycle& y;
    Side tension{y.sigma_o, law.alpha_t, law.beta_t};
    Side compression{y.smax_c, law.alpha_c, law.beta_c};
    // The other side's law as the cycle jump applies it: the tension side
    // there takes the magnitude of sigma_o.
    Side tension_other{std::abs(y.sigma_o), law.alpha_t, law.beta_t};
    double strength(double lg_n, const Side& side) const noexcept {
        return residual(lg_n, y.lg_nf, side.s, side.beta, side.alpha);
    }
    double stiffness(double lg_n, double s) const noexcept { return residual(lg_n, y.lg_nf, s, law.lambda, law.gamma); }
};

// dmgflag 1: degradation within the cycle.
void degrade_within_cycle(const FatigueState& st, const FatigueStep& step, const Laws& w) noexcept {
    const Cycle& y = w.y;
    st.nm = std::max(st.nm + step.cjimp / y.nf, st.nm);
    const double n = std::max(st.nm * y.nf, 1.0);
    const double lg_n = std::log10(n);
    if (y.load == Load::tension) {
        if (y.nf <= n) {
            st.df_t = step.degr_fac;
            if (!step.isshear) st.df_c = std::min(st.df_c, step.degr_fac);
            st.de = step.degr_fac;
        } else {
            st.df_t = std::min(w.strength(lg_n, w.tension), st.df_t);
            if (!step.isshear) st.df_c = std::min(st.df_t, st.df_c);
            st.de = std::min(w.stiffness(lg_n, y.sigma_o), st.de);
        }
    } else if (y.load == Load::compression) {
        if (y.nf <= n) {
            st.df_c = step.degr_fac;
            if (!step.isshear) st.df_t = std::min(st.df_t, step.degr_fac);
            st.de = std::min(step.degr_fac, st.de);
        } else {
            st.df_c = std::min(w.strength(lg_n, w.compression), st.df_c);
            if (!step.isshear) st.df_t = std::min(st.df_c, st.df_t);
            st.de = std::min(w.stiffness(lg_n, y.smax_c), st.de);
        }
    }
}

// dmgflag 2: degradation at a cycle jump and the cycles the next jump may
// take; returns the equivalent cycles spent (0 where not computed, Nf when
// the component is already fully damaged).
double degrade_at_jump(const FatigueState& st, const FatigueLaw& law, const FatigueStep& step, const Laws& w,
                       bool tracing) noexcept {
    const Cycle& y = w.y;
    const double nf = y.nf;
    if (step.degr_fac >= st.de || step.degr_fac >= st.df_t || step.degr_fac >= st.df_c) {
        st.nm = 1.0;
        st.cjump_nf = largest_double;
        if (tracing) trace_line("Already fully damaged, no cyclic degradation");
        return nf;
    }
    if (nf >= fatigue_limit) {
        st.cjump_nf = nf;
        if (tracing) trace_line("Fatigue limit exceeded, no cyclic degradation");
        return 0.0;
    }
    if (y.load == Load::none) {
        // Only a stress that is not a number gets here (zero amplitude
        // has met the fatigue limit above).
        st.cjump_nf = largest_double;
        errorhandling::report_error(-3, "No loaded side in GradualDegradation: stresses not a number");
        return 0.0;
    }
    const bool on_tension = y.load == Load::tension;
    const Side& side = on_tension ? w.tension : w.compression;
    const Side& other = on_tension ? w.compression : w.tension_other;
    double& d_g = on_tension ? st.df_t : st.df_c;
    double& d_o = on_tension ? st.df_c : st.df_t;
    if (tracing) trace_line(on_tension ? "T-T or T-dominated" : "C-C or C-dominated");

    // Equivalent cycles already spent at the governing strength.
    double n_eq;
    const double done = step.n - step.cjimp;
    if (done == 0.0)
        n_eq = 0.0;
    else if (side.s > 1.0 || done >= nf)
        n_eq = nf;
    else
        n_eq = std::min(largest_double - step.cjimp, std::pow(10.0, lg_cycles_at(d_g, y.lg_nf, side)));
    st.nm = std::min((n_eq + step.cjimp) / nf, 1.0);
    const double n = std::max(st.nm * nf, 1.0);
    const double lg_n = std::log10(n);
    double g;
    if (nf <= n) {
        g = std::min(d_g, step.degr_fac);
    } else {
        g = std::min(d_g, w.strength(lg_n, side));
        // Before d_g takes g: one variable for both (a shear component)
        // ends with the governing value.
        d_o = std::min(d_o, w.strength(lg_n, other));
    }
    d_g = g;
    const double lg_nj = std::min(lg_cycles_at(g - step.lim, y.lg_nf, side), lg_huge);
    if (nf <= n)
        st.de = std::min(st.de, step.degr_fac);
    else if (law.lambda != law.beta_t || law.gamma != law.alpha_t)
        st.de = std::min(w.stiffness(lg_n, side.s), st.de);
    else
        st.de = std::min((g + d_o) / 2.0, st.de);
    const double jump = std::min(std::max(std::pow(10.0, lg_nj) - n_eq - step.cjimp, 0.0), largest_double);
    st.cjump_nf = jump == 0.0 ? largest_double : jump;
    if (tracing)
        trace_lines({{"(n_eq+cjimp)", n_eq + step.cjimp},
                     {"NM", st.nm},
                     {"log_cjump_nf", lg_nj},
                     {"cjump_nf", jump},
                     {"dF n", st.df_t},
                     {"dF n", st.df_c},
                     {"dF nach cjump_nf", w.strength(lg_nj, side)}});
    return n_eq;
}

}  // namespace

void gradual_degradation(const FatigueState& st, const FatigueLaw& law, const FatigueStep& step) noexcept {
    const Cycle y = cycle_of(st, law);
    const bool tracing = step.noel == debugdata::edebug;
    if (tracing) trace_inputs(st, law, step, y);
    const Laws w{law, y};

    double n_eq = 0.0;
    switch (step.dmgflag) {
    case 1: degrade_within_cycle(st, step, w); break;
    case 2: n_eq = degrade_at_jump(st, law, step, w, tracing); break;
    default:
        errorhandling::report_error_single(-2, errorhandling::join_message("Error: Default case in subroutine GradualDegrada",
                                                                           "tion. Please check your input parameters."));
        break;
    }

    if (tracing)
        trace_lines({{"Updated results in GradualDegradation"},
                     {"n_eq", n_eq},
                     {"(n_eq+cjimp)", n_eq + step.cjimp},
                     {"Nf", y.nf},
                     {"new NM", st.nm},
                     {"cjump_nf", st.cjump_nf},
                     {"new dE", st.de},
                     {"new dF_t", st.df_t},
                     {"new dF_c", st.df_c}});
}

double accumulated_damage(CMat degr, double nodmg) noexcept {
    double sum = 0.0;
    for (std::ptrdiff_t j = 0; j < degr.cols; ++j) {
        double ply = 0.0;
        for (std::ptrdiff_t i = 0; i < degr.rows; ++i) {
            const double t = nodmg <= lost ? 1.0 - degr(i, j) : degr(i, j) / nodmg;
            ply += std::log10(std::max(t, lost));
        }
        sum += ply / (-20.0 * static_cast<double>(degr.rows));
    }
    return sum / static_cast<double>(degr.cols);
}

}  // namespace zk::degradation

using namespace zk;

extern "C" {

void gradualdegradation_(double* speak_t, double* sbottom_t, double* speak_c, double* sbottom_c,
                         const double* xctratio, const double* a, const double* b, const double* u, const double* v,
                         double* nm, const double* n, const double* cjimp, const double* alpha_t,
                         const double* alpha_c, const double* beta_t, const double* beta_c, const double* gamma,
                         const double* lambda, double* de, double* df_t, double* df_c, const double* degr_fac,
                         const int* dmgflag, const zk::lgl* isshear, const int* noel, double* cjump_nf,
                         const double* lim) noexcept {
    guarded_entry([&] {
        const degradation::FatigueLaw law{*xctratio, *a, *b, *u, *v, *alpha_t, *alpha_c, *beta_t, *beta_c, *gamma,
                                          *lambda};
        degradation::gradual_degradation({*speak_t, *sbottom_t, *speak_c, *sbottom_c, *nm, *de, *df_t, *df_c, *cjump_nf},
                                         law, {*n, *cjimp, *degr_fac, *dmgflag, *isshear != 0, *noel, *lim});
    });
}

}  // extern "C"
