// Gradual fatigue degradation of one stress component (normalised residual-
// strength and residual-stiffness laws of Shokrieh and Lessard) and the
// accumulated damage of a ply stack.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/trace.hpp"
#include "failure/degradation.hpp"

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

void gradual_degradation(const FatigueState& st, const FatigueLaw& law, const FatigueStep& step) noexcept {
    for (double* s : {&st.sbottom_t, &st.speak_t, &st.sbottom_c, &st.speak_c})
        if (*s == 0.0) *s = zero_stress;

    const double sigma_o = std::max(st.sbottom_t, st.speak_t);
    const double sigma_u = std::min(st.sbottom_t, st.speak_t);
    const double kappa = sigma_u / sigma_o;
    const double smax_c = std::abs(std::min(st.sbottom_c, st.speak_c));
    const double c = std::abs(law.xctratio);
    const double s_a = (sigma_o - sigma_u) / 2.0;
    const double q = (sigma_u + sigma_o) / 2.0;
    double f = s_a / (std::pow(1.0 - q, law.u) * std::pow(c + q, law.v));
    const double f_top = law.a * std::pow(10.0, law.b);
    if (f > f_top) f = f_top;
    const double lg_nf = std::log10(f / law.a) / law.b;
    const double nf = std::min(std::pow(10.0, lg_nf), huge);

    const bool tracing = step.noel == debugdata::edebug;
    if (tracing) {
        trace_line("New Implementation for stiffness degradation");
        trace_line("DmgFlag", step.dmgflag);
        trace_line("A", law.a);
        trace_line("B", law.b);
        trace_line("u", law.u);
        trace_line("v", law.v);
        trace_line("isShear", trace_logical(step.isshear));
        trace_line("kappa", kappa);
        trace_line("sigma_o", sigma_o);
        trace_line("sigma_u", sigma_u);
        trace_line("smax_t", sigma_o);
        trace_line("smax_c", smax_c);
        trace_line("a", s_a);
        trace_line("q", q);
        trace_line("c", c);
        trace_line("f", f);
        trace_line("NF", nf);
        trace_line("Strength ratio Tension/Compression", law.xctratio);
        trace_line("current dF_t", st.df_t);
        trace_line("current dF_c", st.df_c);
        trace_line("Cycle jump", step.cjimp);
        trace_line("real current/last cycle", step.n - step.cjimp);
        trace_line("alpha_t (Exp. im Kehrwert)", law.alpha_t);
        trace_line("beta_t (Exp. ohne Kehrwert)", law.beta_t);
        trace_line("alpha_c (Exp. im Kehrwert)", law.alpha_c);
        trace_line("beta_c (Exp. ohne Kehrwert)", law.beta_c);
        trace_line("gamma (Exp. mit Kehrwert)", law.gamma);
        trace_line("lambda (Exp. ohne Kehrwert)", law.lambda);
        trace_line("lim", step.lim);
    }

    // The loaded side: tension for 0 <= kappa < 1, compression for kappa > 1
    // (both stresses compressive); a sign change goes to the larger
    // magnitude; kappa = 1 (no amplitude) or not a number selects neither.
    Load load = Load::none;
    if (kappa >= 0.0 && kappa < 1.0)
        load = Load::tension;
    else if (kappa > 1.0)
        load = Load::compression;
    else if (kappa < 0.0)
        load = smax_c <= std::abs(sigma_o) ? Load::tension : Load::compression;
    const Side tension{sigma_o, law.alpha_t, law.beta_t};
    const Side compression{smax_c, law.alpha_c, law.beta_c};
    // The other side's law as the cycle jump applies it: the tension side
    // there takes the magnitude of sigma_o.
    const Side tension_other{std::abs(sigma_o), law.alpha_t, law.beta_t};
    auto strength = [&](double lg_n, const Side& side) { return residual(lg_n, lg_nf, side.s, side.beta, side.alpha); };
    auto stiffness = [&](double lg_n, double s) { return residual(lg_n, lg_nf, s, law.lambda, law.gamma); };

    // Not computed in every branch; shown as 0 then (as Nf when the
    // component is already fully damaged).
    double n_eq = 0.0;
    switch (step.dmgflag) {
    case 1: {
        st.nm = std::max(st.nm + step.cjimp / nf, st.nm);
        const double n = std::max(st.nm * nf, 1.0);
        const double lg_n = std::log10(n);
        if (load == Load::tension) {
            if (nf <= n) {
                st.df_t = step.degr_fac;
                if (!step.isshear) st.df_c = std::min(st.df_c, step.degr_fac);
                st.de = step.degr_fac;
            } else {
                st.df_t = std::min(strength(lg_n, tension), st.df_t);
                if (!step.isshear) st.df_c = std::min(st.df_t, st.df_c);
                st.de = std::min(stiffness(lg_n, sigma_o), st.de);
            }
        } else if (load == Load::compression) {
            if (nf <= n) {
                st.df_c = step.degr_fac;
                if (!step.isshear) st.df_t = std::min(st.df_t, step.degr_fac);
                st.de = std::min(step.degr_fac, st.de);
            } else {
                st.df_c = std::min(strength(lg_n, compression), st.df_c);
                if (!step.isshear) st.df_t = std::min(st.df_c, st.df_t);
                st.de = std::min(stiffness(lg_n, smax_c), st.de);
            }
        }
        break;
    }
    case 2: {
        if (step.degr_fac >= st.de || step.degr_fac >= st.df_t || step.degr_fac >= st.df_c) {
            st.nm = 1.0;
            st.cjump_nf = huge;
            n_eq = nf;
            if (tracing) trace_line("Already fully damaged, no cyclic degradation");
            break;
        }
        if (nf >= fatigue_limit) {
            st.cjump_nf = nf;
            if (tracing) trace_line("Fatigue limit exceeded, no cyclic degradation");
            break;
        }
        if (load == Load::none) {
            // Only a stress that is not a number gets here (zero amplitude
            // has met the fatigue limit above).
            st.cjump_nf = huge;
            errorhandling::report_error(-3, "No loaded side in GradualDegradation: stresses not a number");
            break;
        }
        const bool on_tension = load == Load::tension;
        const Side& side = on_tension ? tension : compression;
        const Side& other = on_tension ? compression : tension_other;
        double& d_g = on_tension ? st.df_t : st.df_c;
        double& d_o = on_tension ? st.df_c : st.df_t;
        if (tracing) trace_line(on_tension ? "T-T or T-dominated" : "C-C or C-dominated");

        // Equivalent cycles already spent at the governing strength.
        const double done = step.n - step.cjimp;
        if (done == 0.0)
            n_eq = 0.0;
        else if (side.s > 1.0 || done >= nf)
            n_eq = nf;
        else
            n_eq = std::min(huge - step.cjimp, std::pow(10.0, lg_cycles_at(d_g, lg_nf, side)));
        st.nm = std::min((n_eq + step.cjimp) / nf, 1.0);
        const double n = std::max(st.nm * nf, 1.0);
        const double lg_n = std::log10(n);
        double g;
        if (nf <= n) {
            g = std::min(d_g, step.degr_fac);
        } else {
            g = std::min(d_g, strength(lg_n, side));
            // Before d_g takes g: one variable for both (a shear component)
            // ends with the governing value.
            d_o = std::min(d_o, strength(lg_n, other));
        }
        d_g = g;
        const double lg_nj = std::min(lg_cycles_at(g - step.lim, lg_nf, side), lg_huge);
        if (nf <= n)
            st.de = std::min(st.de, step.degr_fac);
        else if (law.lambda != law.beta_t || law.gamma != law.alpha_t)
            st.de = std::min(stiffness(lg_n, side.s), st.de);
        else
            st.de = std::min((g + d_o) / 2.0, st.de);
        const double jump = std::min(std::max(std::pow(10.0, lg_nj) - n_eq - step.cjimp, 0.0), huge);
        st.cjump_nf = jump == 0.0 ? huge : jump;
        if (tracing) {
            trace_line("(n_eq+cjimp)", n_eq + step.cjimp);
            trace_line("NM", st.nm);
            trace_line("log_cjump_nf", lg_nj);
            trace_line("cjump_nf", jump);
            trace_line("dF n", st.df_t);
            trace_line("dF n", st.df_c);
            trace_line("dF nach cjump_nf", strength(lg_nj, side));
        }
        break;
    }
    default: {
        char message[errorhandling::message_length];
        errorhandling::join_message("Error: Default case in subroutine GradualDegrada",
                                    "tion. Please check your input parameters.", message);
        errorhandling::report_error_single(-2, {message, errorhandling::message_length});
        break;
    }
    }

    if (tracing) {
        trace_line("Updated results in GradualDegradation");
        trace_line("n_eq", n_eq);
        trace_line("(n_eq+cjimp)", n_eq + step.cjimp);
        trace_line("Nf", nf);
        trace_line("new NM", st.nm);
        trace_line("cjump_nf", st.cjump_nf);
        trace_line("new dE", st.de);
        trace_line("new dF_t", st.df_t);
        trace_line("new dF_c", st.df_c);
    }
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
