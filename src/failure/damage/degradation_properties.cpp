// Property degradation: the sudden ply discount, the isotropic degradation
// and their viscously regularised forms.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/trace.hpp"
#include "failure/damage/degradation.hpp"
#include "zelkor_entries/degradation.hpp"

namespace zk::degradation {

namespace {

// The ply discount with separate factors for fibre and inter-fibre failure.
void discount(const PlyDiscount& ply, SVecView<const double, 9> peprops, SVecView<const double, 9> psprops,
              SVecView<const double, 2> ttol, double f_ff, double f_iff, const double* nm) noexcept {
    // Absent mode values, or six values of -1, count as six zeros.
    Vec6 modes{};
    // A null nm, or six values that are all -1, leaves every mode at zero, so only the stored
    // flags g_f and g_m can trigger a discount; otherwise the six mode values are copied.
    if (nm != nullptr && !std::all_of(nm, nm + 6, [](double x) { return x == -1.0; })) std::copy_n(nm, 6, modes.begin());

    // A modulus can only go down: the reduced value f times the intact one is kept only when it is
    // below the current degraded value, so repeated calls never restore stiffness. For example,
    // intact 100, current 40 and f 0.5 give min(50, 40) = 40.
    auto modulus = [&](int i, double f) { ply.degpeprops[i] = std::min(f * peprops[i], ply.degpeprops[i]); };
    // The smaller magnitude of the current and the reduced strength, with the
    // sign of the intact one.
    auto strength = [&](int i, double f) {
        // Magnitudes are compared because compressive strengths may be stored negative. For
        // example, intact -200, current -80 and f 0.5 give m = min(80, 100) = 80.
        const double m = std::min(std::abs(ply.degpsprops[i]), std::abs(f * psprops[i]));
        // The sign comes from the intact value, so a degraded compressive strength stays negative,
        // giving -80 in the example.
        ply.degpsprops[i] = psprops[i] < 0.0 ? -m : m;
    };

    // Fibre failure happens when the stored flag reaches ttol[0] or the first mode value exceeds
    // ttol[1]. It sets g_f to 1 and applies f_ff to all six moduli and all nine strengths. When
    // ttol[0] is at most 1, a flag set to 1 triggers this branch again on every later call.
    if (ply.g_f >= ttol[0] || modes[0] > ttol[1]) {
        ply.g_f = 1.0;
        for (int i = 0; i < 6; ++i) modulus(i, f_ff);
        for (int i = 0; i < 9; ++i) strength(i, f_ff);
    }
    // Inter-fibre failure happens when any of modes 2 to 6 exceeds ttol[1] or g_m reaches ttol[0].
    // It lowers moduli 2 to 6 and strengths 3 to 9 only, leaving the first modulus and the first
    // two strengths to the fibre branch. Both branches may run in one call, and the minimum keeps
    // the lower of their results.
    if (std::any_of(modes.begin() + 1, modes.end(), [&](double x) { return x > ttol[1]; }) || ply.g_m >= ttol[0]) {
        ply.g_m = 1.0;
        for (int i = 1; i < 6; ++i) modulus(i, f_iff);
        for (int i = 2; i < 9; ++i) strength(i, f_iff);
    }
    // de and df hold the degraded-to-intact ratio of each property, and they also only decrease.
    // For example, degraded 40 over intact 100 gives 0.4 unless the stored ratio is already
    // smaller.
    for (int i = 0; i < 6; ++i) ply.de[i] = std::min(ply.degpeprops[i] / peprops[i], ply.de[i]);
    for (int i = 0; i < 9; ++i) ply.df[i] = std::min(ply.degpsprops[i] / psprops[i], ply.df[i]);
    // The Poisson ratios follow the moduli.
    ply.degpeprops[6] = std::min(ply.de[0] * peprops[6], ply.degpeprops[6]);
    // Entries 7 and 8 scale with the ratio of the first modulus and entry 9 with the ratio of the
    // second; each is again only lowered.
    ply.degpeprops[7] = std::min(ply.de[0] * peprops[7], ply.degpeprops[7]);
    ply.degpeprops[8] = std::min(ply.de[1] * peprops[8], ply.degpeprops[8]);
}

// The factor kept after one viscous step of the damage 1 - factor from the
// damage 1 - old.
double regularised_factor(double old, double factor, double eta, double dt) noexcept {
    // The factor is turned into damage (1 - factor), regularised, and turned back. For example,
    // old 1 (no damage), factor 0.2 and eta = dt give damage 0.5*0 + 0.5*0.8 = 0.4, so the factor
    // kept is 0.6.
    return 1.0 - viscous_regularisation(1.0 - old, 1.0 - factor, eta, dt);
}

// The modulus scaled by factor k times over, k the whole part of the larger
// of damage and consumed life; the Poisson ratio follows k when degr < 1.
Isotropic isotropic(Isotropic intact, double d, double life, double factor, double degr) noexcept {
    // For d and life both in [0, 1), k is 0 and the properties stay intact. For example, d 0.7 and
    // life 1.3 give k 1, so the modulus becomes factor * E.
    const double k = std::floor(std::max(d, life));
    // With k 1 and degr below 1, nu becomes 0; a degr of 1 or more leaves nu at its intact value
    // whatever k is.
    return {(1.0 - (1.0 - factor) * k) * intact.e, degr < 1.0 ? intact.nu * (1.0 - k) : intact.nu};
}

}  // namespace

double viscous_regularisation(double dold, double dnew, double eta, double dt) noexcept {
    // This is a weighted mean of the new and the old value with weights dt/(dt+eta) and
    // eta/(dt+eta), which sum to 1. An eta of 0 returns dnew, and a large eta keeps the result
    // near dold.
    return dt / (dt + eta) * dnew + eta / (dt + eta) * dold;
}

Isotropic isotropic_degradation(Isotropic intact, double d, double life, double degr) noexcept {
    // Without regularisation the same degr is both the modulus factor and the Poisson switch.
    return isotropic(intact, d, life, degr, degr);
}

Isotropic isotropic_degradation_viscous(Isotropic intact, double d, double life, double degr, double& degr_old,
                                        double eta, double dt) noexcept {
    // degr_old is advanced in place before it is used, so the caller's stored factor moves one
    // viscous step toward degr on each call.
    degr_old = regularised_factor(degr_old, degr, eta, dt);
    // The modulus uses the regularised factor, while the Poisson switch still tests the raw degr.
    return isotropic(intact, d, life, degr_old, degr);
}

void sudden_degradation(const PlyDiscount& ply, SVecView<const double, 9> peprops,
                        SVecView<const double, 9> psprops, SVecView<const double, 2> ttol, double degrfac,
                        const double* nm) noexcept {
    // The same factor serves fibre and inter-fibre failure.
    discount(ply, peprops, psprops, ttol, degrfac, degrfac, nm);
}

void sudden_degradation_viscous(const PlyDiscount& ply, SVecView<const double, 9> peprops,
                                SVecView<const double, 9> psprops, SVecView<const double, 2> ttol,
                                double degrfac, const double* nm, double& degr_old, double eta, double dt) noexcept {
    trace_line("Get regularised degradation factor");
    // The fibre factor is regularised from the stored degr_old and written back, so the next call
    // starts from it.
    const double f_ff = regularised_factor(degr_old, degrfac, eta, dt);
    degr_old = f_ff;
    trace_line("Viskose degradation for FF", f_ff);
    // The inter-fibre factor starts from the smallest of the ratios de[1] to de[5] and is
    // regularised toward degrfac.
    const double f_iff = regularised_factor(*std::min_element(ply.de.begin() + 1, ply.de.end()), degrfac, eta, dt);
    // All five inter-fibre ratios are set to the common regularised factor before the discount, so
    // the minimum in discount compares against this value rather than the older separate ratios.
    std::fill(ply.de.begin() + 1, ply.de.end(), f_iff);
    trace_line("Viskose degradation for IFF", f_iff);
    discount(ply, peprops, psprops, ttol, f_ff, f_iff, nm);
}

}  // namespace zk::degradation

namespace {

using namespace zk;

// Gathers the caller's arrays and the two failure flags into the PlyDiscount that discount
// updates.
degradation::PlyDiscount ply_of(double* degpeprops, double* degpsprops, double* de, double* df, double* g_f,
                                double* g_m) noexcept {
    return {degpeprops, degpsprops, de, df, *g_f, *g_m};
}

}  // namespace

extern "C" {

// Elements 1 and 2 of degpeprops are written; element 3 is left as it is.
void isotropicdegradation_(zk::Fixed<const double, 3> peprops, const double* d, const double* life, const double* degr,
                           zk::Fixed<double, 3> degpeprops) noexcept {
    guarded_entry([&] {
        // Only the first two entries of peprops are read, as the modulus and the Poisson ratio.
        const auto r = degradation::isotropic_degradation({peprops[0], peprops[1]}, *d, *life, *degr);
        degpeprops[0] = r.e;
        degpeprops[1] = r.nu;
    });
}

void isotropicdegradation_viscouse_(zk::Fixed<const double, 3> peprops, const double* d, const double* life,
                                    const double* degr, zk::Fixed<double, 3> degpeprops, double* degr_old,
                                    const double* eta, const double* dt) noexcept {
    guarded_entry([&] {
        // degr_old is passed by reference, so the caller's stored factor advances with each call.
        const auto r =
            degradation::isotropic_degradation_viscous({peprops[0], peprops[1]}, *d, *life, *degr, *degr_old, *eta, *dt);
        degpeprops[0] = r.e;
        degpeprops[1] = r.nu;
    });
}

void suddendegradation_(zk::Fixed<double, 9> degpeprops, zk::Fixed<double, 9> degpsprops,
                        zk::Fixed<const double, 9> peprops, zk::Fixed<const double, 9> psprops, zk::Fixed<double, 6> de,
                        zk::Fixed<double, 9> df, double* g_f, double* g_m, zk::Fixed<const double, 2> ttol,
                        const double* degrfac, zk::Fixed<const double, 6> nm) noexcept {
    guarded_entry([&] {
        // The degraded properties, ratios and flags are updated in place in the caller's arrays.
        degradation::sudden_degradation(ply_of(degpeprops, degpsprops, de, df, g_f, g_m),
                                        zk::span(peprops), zk::span(psprops),
                                        zk::span(ttol), *degrfac, nm);
    });
}

void suddendegradation_viscouse_(zk::Fixed<double, 9> degpeprops, zk::Fixed<double, 9> degpsprops,
                                 zk::Fixed<const double, 9> peprops, zk::Fixed<const double, 9> psprops,
                                 zk::Fixed<double, 6> de, zk::Fixed<double, 9> df, double* g_f, double* g_m,
                                 zk::Fixed<const double, 2> ttol, const double* degrfac, zk::Fixed<const double, 6> nm,
                                 double* degr_old, const double* eta, const double* dt) noexcept {
    guarded_entry([&] {
        // As with the other viscous entry, *degr_old is advanced in the caller's storage.
        degradation::sudden_degradation_viscous(
            ply_of(degpeprops, degpsprops, de, df, g_f, g_m), zk::span(peprops),
            zk::span(psprops), zk::span(ttol), *degrfac, nm, *degr_old,
            *eta, *dt);
    });
}

}  // extern "C"
