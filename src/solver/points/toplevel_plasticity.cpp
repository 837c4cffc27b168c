// The isotropic plasticity material routine umat_hail: von Mises plasticity
// with tabulated isotropic hardening (radial return, scalar Newton iteration,
// consistent tangent) and a tensile hydrostatic cut-off.  An increment that
// meets a value that is not finite stores nothing (the cut-off included):
// stress, spd and state as they came, a zero tangent, -3 "umat_hail: <what>
// not finite (<value>); state kept".
#include <atomic>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/c_io.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nonfinite.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/points/toplevel_plasticity.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

constexpr int newton = 10;         // iteration limit of the return mapping
constexpr double toler = 1e-6;     // relative tolerance of the return mapping
constexpr double yield_test = 1.000001;
// Near incompressibility (0.4999 < nu < 0.5001 in single precision) the
// plasticity moduli take nu = 0.499 (single precision).
constexpr double nu_low = 0.4999000132083893, nu_high = 0.5001000165939331;
constexpr double one_minus_2nu = 0.001999974250793457, one_plus_nu = 1.4990000128746033;

// Set by the first point whose mean stress exceeds its props(4); solvers
// call from several threads, hence atomic.
std::atomic<bool> cutoff{false};

void warn_not_converged() noexcept {
    // "(//,30X,'***WARNING - PLASTICITY ALGORITHM DID NOT ','CONVERGE AFTER ',I3,' ITERATIONS')"
    c_io::print("\n\n%30s***WARNING - PLASTICITY ALGORITHM DID NOT CONVERGE AFTER %3d ITERATIONS\n", "", newton);
    c_io::flush(stdout);
}

// The radial return of a trial stress s (ntens values, ndi direct) beyond
// the yield stress syiel0 at the equivalent plastic strain eqplas: updates s,
// the elastic and plastic strains, eqplas, spd and the tangent dd.
void radial_return(Vec s, Vec eelas, Vec eplas, double& eqplas, double& spd, Mat dd, int ndi, double smises,
                   double shydro, lamina::Hardening h0, const lamina::HardeningCurve& curve, double ebulk3, double eg) {
    const std::ptrdiff_t n = s.size();
    const double eg3 = 3.0 * eg;
    double deqpl = 0.0, syield = h0.yield, hard = h0.gradient;
    bool converged = false;
    for (int k = 0; k < newton && !converged; ++k) {
        const double rhs = smises - eg3 * deqpl - syield;
        deqpl += rhs / (eg3 + hard);
        const auto h = curve.at(eqplas + deqpl);
        syield = h.yield;
        hard = h.gradient;
        converged = std::abs(rhs) < toler * h0.yield;
    }
    if (!converged) warn_not_converged();

    const double effhrd = eg3 * hard / (eg3 + hard);
    Vec6 flow{};
    lamina::mises_flow(s, Vec(flow.data(), n));
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const bool direct = k < ndi;
        s[k] = flow[k] * syield + (direct ? shydro : 0.0);
        const double dp = (direct ? 1.5 : 3.0) * flow[k] * deqpl;
        eplas[k] += dp;
        eelas[k] -= dp;
    }
    eqplas += deqpl;
    spd = deqpl * (h0.yield + syield) / 2.0;

    const double effg = eg * syield / smises, effg2 = 2.0 * effg, effg3 = 3.0 * effg;
    const double efflam = (ebulk3 - effg2) / 3.0;
    for (int i = 0; i < ndi; ++i) {
        for (int j = 0; j < ndi; ++j) dd(j, i) = efflam;
        dd(i, i) = effg2 + efflam;
    }
    for (std::ptrdiff_t i = ndi; i < n; ++i) dd(i, i) = effg;
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i) dd(i, j) += (effhrd - effg3) * flow[i] * flow[j];
}

// The neutral result of an increment that met a value that is not finite:
// stress and spd as they came, a zero tangent, -3 naming the value (the
// stress, its von Mises or mean stress, the equivalent plastic strain or
// the cut-off stress).  Out of line: the common path keeps its registers.
[[gnu::cold, gnu::noinline]] void not_taken(Vec s, const Vec6& stress_in, double spd_in, double* spd, Mat dd,
                                           std::initializer_list<std::pair<const char*, double>> values) noexcept {
    NonFinite bad;
    bad.check("stress", s.span());
    for (const auto& [what, v] : values) bad.check(what, v);
    copy_values(stress_in.data(), static_cast<std::size_t>(s.size()), s.data);
    *spd = spd_in;
    for (std::ptrdiff_t j = 0; j < dd.cols; ++j)
        for (std::ptrdiff_t i = 0; i < dd.rows; ++i) dd(i, j) = 0.0;
    bad.report("umat_hail");
}

}  // namespace

bool hail_cutoff_active() noexcept { return cutoff.load(); }

void reset_hail_cutoff() noexcept { cutoff.store(false); }

}  // namespace zk::toplevel

using namespace zk;

namespace {

// umat_hail's point.
void hail_point(const convention::Umat& u) {
    double* const stress = u.stress.data;
    double* const statev = u.statev.data;
    double* const ddsdde = u.ddsdde.data;
    const double* const dstran = u.dstran.data;
    const double* const props = u.props.data;
    const int n = u.ntens, np = u.nprops;
    const std::ptrdiff_t nn = extent(n);
    const Mat dd(ddsdde, n, n);
    // a refused call: zero tangent, stress and state as they came
    auto refuse = [&](const char* text, int value) {
        errorhandling::report_error_value(-3, text, value);
        std::fill_n(ddsdde, dd.size(), 0.0);
    };
    if (u.ndi < 0 || u.ndi > n) return refuse("ndi outside 0 .. ntens in umat_hail: ndi =", u.ndi);
    if (u.nstatv < 2 * nn + 1) return refuse("Too few state variables in umat_hail: nstatv =", u.nstatv);
    if (np < 2) return refuse("Too few properties in umat_hail: nprops =", np);
    const double e = props[0], nu = props[1];
    double m1 = 1.0 - 2.0 * nu, m2 = 1.0 + nu;
    if (nu > toplevel::nu_low && nu < toplevel::nu_high) {
        m1 = toplevel::one_minus_2nu;
        m2 = toplevel::one_plus_nu;
    }
    const double ebulk3 = e / m1, eg = e / m2 / 2.0;

    Props9 p{};
    lamina::get_nye_properties(p, CVec(props, 2));
    if (!lamina::nye_stiffness(dd, p, n)) return;  // recorded, dd cleared; stress and state as they came
    const Vec s(stress, n);
    // stress and spd as they came, put back when the increment meets a
    // value that is not finite
    Vec6 stress_in{};
    if (n == 6)
        stress_in = load<Vec6>(stress);
    else
        copy_values(stress, static_cast<std::size_t>(n), stress_in.data());
    const double spd_in = u.spd;
    const CVec de(dstran, n);
    lamina::stress_vector(s, dd, de, de, u.ndi, false, false);

    Vec6 eelas{}, eplas{};
    for (int k = 0; k < n; ++k) {
        eelas[k] = statev[k] + dstran[k];
        eplas[k] = statev[n + k];
    }
    double eqplas = statev[2 * n];

    const int rows = (np - 3) / 2;
    const bool hardening = np > 2 && props[2] > 0.0 && rows >= 1;
    if (np > 2 && props[2] > 0.0) {
        if (rows < 1) {
            errorhandling::report_error_value(-3, "No hardening table in umat_hail: nprops =", np);
        } else {
            // rows (yield stress, equivalent plastic strain), pairwise from props(4)
            const lamina::HardeningCurve curve(props + 3, props + 4, rows, 2);
            const double smises = lamina::mises_stress(s);
            const double shydro = lamina::trace(s) / 3.0;
            const auto h0 = curve.at(eqplas);
            if (smises > toplevel::yield_test * h0.yield)
                toplevel::radial_return(s, Vec(eelas.data(), n), Vec(eplas.data(), n), eqplas, u.spd, dd, u.ndi,
                                        smises, shydro, h0, curve, ebulk3, eg);
            // Nothing is stored before here, the process-wide cut-off
            // included: the trial stress is finite when its von Mises and
            // mean stresses are, the returned one then when the
            // equivalent plastic strain is.
            if (!(std::isfinite(smises) && std::isfinite(shydro) && std::isfinite(eqplas) &&
                  std::isfinite(props[3]))) [[unlikely]]
                return toplevel::not_taken(s, stress_in, spd_in, &u.spd, dd,
                                           {{"von Mises stress", smises}, {"mean stress", shydro},
                                            {"equivalent plastic strain", eqplas}, {"cut-off stress", props[3]}});
            if (shydro > props[3]) toplevel::cutoff.store(true);
            if (toplevel::cutoff.load()) {
                // kept: with three components the third, the 12 shear, is set as well
                std::fill(s.begin(), s.end(), 0.0);
                for (int k = 0; k < std::min(n, 3); ++k) s[k] = props[3];
            }
        }
    }
    if (!hardening && !all_finite(s.span())) [[unlikely]]
        return toplevel::not_taken(s, stress_in, spd_in, &u.spd, dd, {});
    for (int k = 0; k < n; ++k) {
        statev[k] = eelas[k];
        statev[n + k] = eplas[k];
    }
    statev[2 * n] = eqplas;
}

}  // namespace

extern "C" void umat_hail_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<hail_point>(ZK_UMAT_NAMES, n);
}
