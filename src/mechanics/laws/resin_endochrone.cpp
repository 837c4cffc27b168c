// Endochronic visco-plasticity: an equilibrium part with softening moduli,
// an endochronic part relaxing with the strain-path length and six Maxwell
// branches, in one closed-form trapezoidal step.
#include <cmath>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "mechanics/laws/resin.hpp"
#include "zelkor_entries/resin.hpp"

namespace zk::resin {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace {

constexpr int branches = 6;
// relaxation times of the Maxwell branches, in the time unit of dtime
constexpr double tau[branches] = {0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0};
constexpr double inverse_tau[branches] = {1.0 / tau[0], 1.0 / tau[1], 1.0 / tau[2],
                                          1.0 / tau[3], 1.0 / tau[4], 1.0 / tau[5]};
constexpr double third = 1.0 / 3.0;
constexpr double direct[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};  // the direct components
constexpr int needed_props = 11;          // with the full law
constexpr int needed_props_reduced = 3;   // the reduced elastic law reads e1, alpha (replaced) and nu
constexpr int needed_statev = 6 + 6 * branches;
constexpr double sqrt_two_thirds = 0.816496580927726;

// Volumetric part (trace) and deviator of a six-component strain or stress.
struct Split {
    double trace;
    Vec6 dev;
};

Split split(const Vec6& v) noexcept {
    Split s{v[0] + v[1] + v[2], v};
    for (int i = 0; i < 3; ++i) s.dev[i] -= s.trace * third;
    return s;
}

// Norm with the shear components (4 to 6) counted twice.
double tensor_norm(const Vec6& v) noexcept {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 2.0 * (v[3] * v[3] + v[4] * v[4] + v[5] * v[5]));
}

Vec6 load(const double* p) noexcept {
    Vec6 v;
    for (int i = 0; i < 6; ++i) v[i] = p[i];
    return v;
}

}  // namespace

void endochrone_visco_plasticity(CVec stran, CVec dstrain, CVec props, Vec stress, Vec statev, double dtime,
                                 bool writesdv, bool matstate) noexcept {
    static constexpr const char* routine = "EndochroneViscoPlasticity";
    const int need = matstate ? needed_props : needed_props_reduced;
    const bool short_props = props.size() < need;
    const bool short_statev = matstate && statev.size() < needed_statev;
    if (short_props || short_statev) {
        report_error(-3,
                     short_props ? ErrorText("%s: props holds %d values, needs %d", routine,
                                             static_cast<int>(props.size()), need)
                                 : ErrorText("%s: statev holds %d values, needs %d", routine,
                                             static_cast<int>(statev.size()), needed_statev),
                     short_props ? "NPROPS" : "NSTATEV");
        for (double& s : stress) s = 0.0;
        return;
    }

    const double nu = props[2];
    const double e1 = matstate ? props[0] : 15.0;
    const double alpha = matstate ? props[1] : 0.0;
    const double shear_div = 1.0 / (2.0 * (1.0 + nu));       // G = E shear_div
    const double bulk_div = 1.0 / (3.0 * (1.0 - 2.0 * nu));  // K = E bulk_div

    Vec6 strain = load(stran.data);
    const Vec6 dstr = load(dstrain.data);
    for (int i = 0; i < 6; ++i) strain[i] += dstr[i];
    const Split eps = split(strain);
    const Split deps = split(dstr);

    // equilibrium part with exponentially softening moduli:
    // alphag = alpha / (sqrt(2/3) (1 + nu)), alphak = alpha / (1 - 2 nu)
    const double alphag = alpha * shear_div * (2.0 / sqrt_two_thirds);
    const double alphak = alpha * bulk_div * 3.0;
    const double two_g1_soft = 2.0 * e1 * shear_div * std::exp(-alphag * tensor_norm(eps.dev));
    const double vol_elas = e1 * bulk_div * eps.trace * std::exp(-alphak * std::abs(eps.trace));
    Vec6 total;
    for (int i = 0; i < 6; ++i) total[i] = two_g1_soft * eps.dev[i] + direct[i] * vol_elas;
    if (!matstate) {
        for (int i = 0; i < 6; ++i) stress[i] = total[i];
        return;
    }

    // endochronic part: relaxes with the strain-path length of the increment
    const double absdstrain = tensor_norm(dstr);
    const double g2 = props[3] * shear_div, k2 = props[3] * bulk_div;
    const double betag = props[4] / std::sqrt(1.0 + 2.0 * nu * nu), betak = betag * third;
    const Split sp = split(load(statev.data));
    const double dev_div = 1.0 / (1.0 + 0.5 * betag * absdstrain);
    const double dvol_plas = (3.0 * k2 * deps.trace - 3.0 * betak * sp.trace * absdstrain) /
                             (1.0 + 1.5 * betak * absdstrain);
    Vec6 plas;
    for (int i = 0; i < 6; ++i) {
        const double ddev = (2.0 * g2 * deps.dev[i] - betag * sp.dev[i] * absdstrain) * dev_div;
        plas[i] = statev[i] + ddev + direct[i] * (dvol_plas * third);
        total[i] += plas[i];
    }

    // Maxwell branches.  With G rg = dtime / (2 tau) and K rk = dtime / (3 tau)
    // (the viscosities are tau E / (1 + nu) and tau E / (1 - 2 nu)) the
    // trapezoidal step of branch k is, deviator and trace together,
    //   sv_new = r sv + E / (1 + c / 2) u,   c = dtime / tau, r = (1 - c / 2) / (1 + c / 2),
    // with u = 2 ddev / (2 (1 + nu)) + dvol / (3 (1 - 2 nu)) on the direct
    // components: the stored trace relaxes like the deviator.  A branch of
    // zero modulus therefore stays at rest instead of meeting 0 / 0.
    Vec6 u;
    for (int i = 0; i < 6; ++i) u[i] = 2.0 * shear_div * deps.dev[i] + direct[i] * (bulk_div * deps.trace);
    double r[branches], w[branches];
    for (int k = 0; k < branches; ++k) {
        const double c = dtime * inverse_tau[k];
        const double div = 1.0 / (1.0 + 0.5 * c);
        r[k] = (1.0 - 0.5 * c) * div;
        w[k] = props[5 + k] * div;
    }
    // written in place when the state is stored (each slot is read before it is written)
    const double* sv = statev.data + 6;
    double* out = writesdv ? statev.data + 6 : nullptr;
    for (int k = 0; k < branches; ++k) {
        double next[6];
        for (int i = 0; i < 6; ++i) next[i] = r[k] * sv[6 * k + i] + w[k] * u[i];
        for (int i = 0; i < 6; ++i) total[i] += next[i];
        if (out != nullptr)
            for (int i = 0; i < 6; ++i) out[6 * k + i] = next[i];
    }
    if (writesdv)
        for (int i = 0; i < 6; ++i) statev[i] = plas[i];
    for (int i = 0; i < 6; ++i) stress[i] = total[i];
}

}  // namespace zk::resin

extern "C" void endochroneviscoplasticity_(zk::Fixed<const double, 6> stran, zk::Fixed<const double, 6> dstrain,
                                           const double* props, zk::Fixed<double, 6> stress, double* statev,
                                           const double* dtime, const int* nprops, const int* nstatev,
                                           const zk::lgl* writesdv, const zk::lgl* matstate) noexcept {
    zk::guarded_entry([&] {
        zk::resin::endochrone_visco_plasticity(zk::vec(stran), zk::vec(dstrain), zk::vec(props, *nprops),
                                               zk::vec(stress), zk::vec(statev, *nstatev), *dtime,
                                               *writesdv != 0, *matstate != 0);
    });
}
