// Shokrieh model data at a temperature, the equivalent fatigue stress of a
// resin and its fatigue life by the linear damage sum.
#include <algorithm>
#include <cmath>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/materialdata.hpp"
#include "core/trace.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/fatigue.hpp"

namespace zk::fatigue {

namespace {

// Entries 1-74 form set A and 75-148 set B, each with its temperature as its last entry (74 and
// 148); entry 150 is the degradation factor and 151-159 hold the optional temperature-law
// coefficients.
constexpr int set_size = 74;  // values of one data set, its temperature last
constexpr double kelvin = 273.15;
constexpr double room = 293.0;  // separates the two forms of the temperature laws

// Entry k (1-based) of a data set.
struct DataSet {
    const double* v;
    // Shifts to 0-based, so k runs from 1 to set_size.
    double operator()(int k) const noexcept { return v[k - 1]; }
};

// Entry k of the set at the temperature: the lower set below TL, the upper
// above TH, linear between; compressive strengths (13-15) by magnitude.
struct Interpolated {
    DataSet lo, hi;
    double tl, th, temp;
    // Example: tl 293, th 353, temp 323, l 10, h 4 gives 10 + (4 - 10) * 30 / 60 = 7; outside [tl,
    // th] the nearer set is held constant, not extrapolated.
    double operator()(int k) const noexcept {
        const bool magnitude = k >= 13 && k <= 15;
        const double l = magnitude ? std::abs(lo(k)) : lo(k), h = magnitude ? std::abs(hi(k)) : hi(k);
        if (temp < tl) return l;
        if (temp > th) return h;
        return l + (h - l) * (temp - tl) / (th - tl);
    }
};

}  // namespace

// Resets out first, so a refused property count returns false with out at its defaults; exactly
// shokrieh_nprops values use the two sets alone, while shokrieh_nprops_laws or more also apply the
// temperature laws.
bool shokrieh_properties(ShokriehProps& out, CVec props, double temp) noexcept {
    out = ShokriehProps{};
    const auto nprops = props.size();
    if (nprops < shokrieh_nprops || (nprops > shokrieh_nprops && nprops < shokrieh_nprops_laws)) return false;
    auto p = [&](int k) { return props[k - 1]; };
    out.degr_fac = p(150);
    const DataSet a{props.data}, b{props.data + set_size};
    // The sets may come in either order; with equal temperatures set B counts as the lower one.
    const bool a_lower = p(148) > p(74);
    const DataSet lo = a_lower ? a : b, hi = a_lower ? b : a;
    const double tl = a_lower ? p(74) : p(148), th = a_lower ? p(148) : p(74);
    const Interpolated x{lo, hi, tl, th, temp};

    for (int k = 0; k < 9; ++k) out.eprops[k] = x(1 + k);
    // Strengths go to xfprops as tension at even and compression at odd indices 0-5, with the
    // compression sign restored negative after the magnitude interpolation; the three shear
    // strengths go to 6-8.
    for (int j = 0; j < 3; ++j) {
        out.xfprops[2 * j] = x(10 + j);
        out.xfprops[2 * j + 1] = -x(13 + j);
        out.xfprops[6 + j] = x(16 + j);
    }
    // The three direct components take tension and compression exponents from adjacent entries;
    // components 3-5 share one value for both.
    for (int j = 0; j < 3; ++j) {
        out.alpha_t[j] = x(19 + 2 * j);
        out.alpha_c[j] = x(20 + 2 * j);
        out.alpha_t[3 + j] = out.alpha_c[3 + j] = x(25 + j);
        out.beta_t[j] = x(28 + 2 * j);
        out.beta_c[j] = x(29 + 2 * j);
        out.beta_t[3 + j] = out.beta_c[3 + j] = x(34 + j);
    }
    for (int j = 0; j < 6; ++j) {
        out.lambda[j] = x(37 + j);
        out.gamma[j] = x(43 + j);
        out.a[j] = x(49 + 2 * j);
        out.b[j] = x(50 + 2 * j);
        out.u[j] = x(62 + j);
        out.v[j] = x(68 + j);
    }
    out.eta = x(61);

    // Moduli 2-6: at or below p(154) they take the lower set; up to room temperature, a quadratic
    // in Celsius times set A's modulus; above it, a decay from f(room) toward p(156). Modulus 1
    // interpolates linearly up to room temperature and decays toward p(158) beyond.
    if (nprops > shokrieh_nprops) {
        // temperature laws of the moduli, against set A
        const double c2 = p(151), c1 = p(152), c0 = p(153);
        auto f = [&](double t) {
            const double tc = t - kelvin;
            return c2 * (tc * tc) + c1 * tc + c0;
        };
        const double f_ref = f(room);
        const double tr = p(155) - kelvin;
        // At temp = p(155) the base of the power is 1, so the decay is exp(-1), about 0.37,
        // whatever m is.
        auto decay = [&](double m) { return std::exp(-std::pow((temp - kelvin) / tr, m)); };
        for (int k = 2; k <= 6; ++k) {
            if (temp <= p(154))
                out.eprops[k - 1] = lo(k);
            else if (temp < room)
                out.eprops[k - 1] = f(temp) * a(k);
            else
                out.eprops[k - 1] = (f_ref - (f_ref - p(156)) * decay(p(157))) * a(k);
        }
        if (temp <= tl)
            out.eprops[0] = lo(1);
        else if (temp <= room)
            out.eprops[0] = lo(1) + (hi(1) - lo(1)) * (temp - tl) / (th - tl);  // continued beyond TH
        else
            out.eprops[0] = (1.0 - (1.0 - p(158)) * decay(p(159))) * a(1);
    }

    // Failure strains are strength over modulus: indices 0-5 pair with modulus k / 2 (k = 3 uses
    // eprops[1]), and shear 6-8 with eprops[3-5]; compressive strains stay negative.
    for (int k = 0; k < 6; ++k) out.epsfprops[k] = out.xfprops[k] / out.eprops[k / 2];
    for (int k = 6; k < 9; ++k) out.epsfprops[k] = out.xfprops[k] / out.eprops[k - 3];
    return true;
}

// The tensile result is the positive root of k s^2 - (k - 1) I1 s - vm^2 = 0. When the gradient
// ratio of the ha evaluation marks the state compression-dominated, minus k times that root is
// returned instead. With k = 1 it reduces to plus or minus the Mises stress.
double equivalent_fatigue_stress(const Vec6& stress, double xt, double xc, double np) noexcept {
    const auto ha = gpcollection::ha(stress, xt, xc, np);
    const double k = std::abs(xc / xt);
    const double i1 = stress[0] + stress[1] + stress[2];
    const double vm = lamina::mises_stress(stress);
    const double g = std::sqrt((k - 1.0) * (k - 1.0) * i1 * i1 + 4.0 * k * vm * vm);
    if (ha.di1 / ha.dmises >= -0.05) return ((k - 1.0) * i1 + g) / (2.0 * k);  // tension-dominated
    return -((k - 1.0) * i1 + g) / 2.0;
}

// The Woehler life nf = (f / a_woehler)^(1 / exp_woehler) gives an increment dn / nf. Life is
// raised by it, never lowered, and capped at 1, and the increment is returned.
double fatigue_life(double eq_min, double eq_max, double a_woehler, double exp_woehler, double dn, double& nf,
                    double& life, int noel) noexcept {
    namespace md = materialdata;
    if (md::r_crit.size() == 0) {  // no resin fatigue data: no life consumed
        nf = largest_double;
        return 0.0;
    }
    const bool tracing = noel == debugdata::edebug;
    // Only the first critical ratio is used.
    const double rc = md::r_crit.data()[0];
    // Example: rc = 0.1 gives m_crit = 0.9 / 1.1, about 0.818.
    const double m_crit = (1.0 - rc) / (1.0 + rc);
    const double eq_m = (eq_max + eq_min) / 2.0, eq_a = (eq_max - eq_min) / 2.0;
    if (tracing) {
        trace_values("R_crit", md::r_crit.span());
        trace_line("eq_min", eq_min);
        trace_line("eq_max", eq_max);
        trace_line("eq_m", eq_m);
        trace_line("eq_a", eq_a);
        trace_line("m_crit", m_crit);
    }
    // the amplitude at the critical ratio on the line through the cycle's
    // point and the static strength (1, 0), or (-|rc|, 0) for a compressive
    // mean with a small amplitude
    double f;
    // Example at zero mean: m_crit 0.818 and eq_a 0.5 give f = 0.409 / 1.318, about 0.31.
    if (eq_m == 0.0)
        f = m_crit * eq_a / (m_crit + eq_a);
    else if (eq_a / eq_m >= 0.0 || std::abs(eq_a / eq_m) >= std::abs(m_crit))
        f = m_crit * eq_a / ((1.0 - eq_m) * m_crit + eq_a);
    else
        f = m_crit * std::abs(rc) * eq_a / ((eq_m + std::abs(rc)) * m_crit - eq_a);
    nf = std::pow(f / a_woehler, 1.0 / exp_woehler);
    if (tracing) {
        trace_line("f", f);
        trace_line("Nf", nf);
    }
    const double increment = single_precision(dn) / nf;
    life = std::min(1.0, std::max(life, life + increment));
    return increment;
}

}  // namespace zk::fatigue

using namespace zk;

extern "C" {

// The success flag of shokrieh_properties is not passed on, so a refused property count writes out
// the reset values.
void getshokriehproperties_(const double* props, const int* nprops, const double* temp, zk::Fixed<double, 9> eprops,
                            zk::Fixed<double, 9> xfprops, zk::Fixed<double, 9> epsfprops, zk::Fixed<double, 6> alpha_t,
                            zk::Fixed<double, 6> alpha_c, zk::Fixed<double, 6> beta_t, zk::Fixed<double, 6> beta_c,
                            zk::Fixed<double, 6> lambda, zk::Fixed<double, 6> gamma, zk::Fixed<double, 6> a,
                            zk::Fixed<double, 6> b, zk::Fixed<double, 6> u, zk::Fixed<double, 6> v, double* eta,
                            double* degr_fac) noexcept {
    guarded_entry([&] {
        fatigue::ShokriehProps s;
        fatigue::shokrieh_properties(s, CVec(props, *nprops), *temp);
        store(eprops, s.eprops);
        store(xfprops, s.xfprops);
        store(epsfprops, s.epsfprops);
        store(alpha_t, s.alpha_t);
        store(alpha_c, s.alpha_c);
        store(beta_t, s.beta_t);
        store(beta_c, s.beta_c);
        store(lambda, s.lambda);
        store(gamma, s.gamma);
        store(a, s.a);
        store(b, s.b);
        store(u, s.u);
        store(v, s.v);
        *eta = s.eta;
        *degr_fac = s.degr_fac;
    });
}

}  // extern "C"
