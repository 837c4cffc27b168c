// Permanent-indentation laws of module permcollection.
#include "mechanics/loads/permcollection.hpp"
#include "zelkor_entries/permcollection.hpp"

#include <cmath>

#include "core/entry.hpp"

namespace zk::permcollection {

// For example, tges = 1 gives 9e-4·delarea.
double airbus(double tges, double delarea) noexcept { return 9e-4 * delarea * std::pow(tges, -0.81); }

double tan_sun_linear(double amax, double acr, double ksc) noexcept { return amax > acr ? ksc * (amax - acr) : 0.0; }

double tan_sun_nonlinear(double amax, double acr) noexcept {
    // For example, amax = 2 with acr = 1 gives 2·(1 - 0.5^0.4) ≈ 0.484.
    return amax > acr ? amax * (1.0 - std::pow(acr / amax, 0.4)) : 0.0;
}

SureshDepth suresh(double amax, double acr, double kcce, bool lbnds, bool llesscrit) noexcept {
    // For example, amax = 3 with acr = 1 and bounds gives (0.666, 2). Without a dent, the bounded
    // result is (0, 0).
    const bool dent = llesscrit && amax > acr;
    if (lbnds) return dent ? SureshDepth{suresh_factor * (amax - acr), amax - acr} : SureshDepth{};
    return {dent ? (1.0 - kcce) * (amax - acr) : 0.0, -1.0};
}

}  // namespace zk::permcollection

extern "C" void pisuresh_(double* a0, double* a1, const double* amax, const double* acr, const double* kcce,
                          const zk::lgl* lbnds, const zk::lgl* llesscrit) noexcept {
    zk::guarded_entry([&] {
        // Any nonzero logical counts as true.
        const auto r = zk::permcollection::suresh(*amax, *acr, *kcce, *lbnds != 0, *llesscrit != 0);
        *a0 = r.a0;
        *a1 = r.a1;
    });
}
