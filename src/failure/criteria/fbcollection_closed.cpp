// Closed-form fibre criteria: Chang-Chang, Hashin, Christensen, Bahei-El-Din.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/entry.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/fbcollection.hpp"
#include "zelkor_entries/fbcollection.hpp"

namespace zk::fbcollection {

using failure::by_sign;
using failure::sq;

double chang_chang(double s11, double s12, double xt11, double xc11, double x12) noexcept {
    // A zero s11 takes the tensile strength through by_sign.
    return std::sqrt(sq(s11 / by_sign(s11, xt11, xc11)) + sq(s12 / x12));
}

double hashin(double s11, double s12, double s13, double xt11, double xc11, double x12, double x13,
              double alpha) noexcept {
    // alpha weights only the two shear terms; the fibre normal term is unweighted.
    return std::sqrt(alpha * (sq(s12 / x12) + sq(s13 / x13)) + sq(s11 / by_sign(s11, xt11, xc11)));
}

double christensen(double s11, double s22, double s33, double xt11, double xc11) noexcept {
    // Worked case: s11 = xt11 with s22 = s33 = 0 and a = xt11 / xc11 gives l = 1 - a and q = a.
    const double l = (1.0 / xt11 - 1.0 / xc11) * s11;
    const double q = s11 * s11 / (xt11 * xc11) - 0.25 * sq(1.0 / xt11 + 1.0 / xc11) * s11 * (s22 + s33);
    // Continuing the case, d = (1 + a)^2, so e = 2a and the result is 2a / 2a = 1, failure at the
    // tensile strength.
    const double d = l * l + 4.0 * q;
    if (d < 0.0) {
        failure::note("Note: Negative root during Christensen failureevaluation. Please check your inpu");
        return 0.0;
    }
    const double e = std::sqrt(d) - l;
    // Unlike failure::stress_exposure, a zero denominator is noted and gives 0, even where the
    // limit would be l.
    if (e == 0.0) {
        failure::note("Note: Division by Zero during Christensen failureevaluation. Please check your i");
        return 0.0;
    }
    return 2.0 * q / e;
}

Bahei bahei(CVec v, double xlnorm, double xtnorm, double xlshear, double xtshear, double mu) noexcept {
    const Vec6 s = failure::nye_from_vector(v);
    const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s13 = s[4], s23 = s[5];
    double mode[4] = {};
    // The comparison is strict: s11 equal to xlnorm takes the else branch. A tensile s11 above
    // xlnorm sets only mode 1, and the other three stay 0.
    if (s11 > xlnorm) {
        mode[0] = std::abs(s11 / xlnorm);
    } else {
        const double t2 = s12 * s12 + s13 * s13;
        const double taul = std::sqrt(t2);
        // normal stress on the plane of largest longitudinal shear; none without shear
        const double sn = t2 != 0.0 ? (s12 * s12 * s22 + s13 * s13 * s33 + 2.0 * s12 * s13 * s23) / t2 : 0.0;
        // Only a compressive sn enters; with mu > 0 it lowers the longitudinal shear term.
        mode[1] = std::abs((taul + mu * std::min(sn, 0.0)) / xlshear);
        const double sm = 0.5 * (s22 + s33);
        // taut is the largest shear in the 2-3 plane (Mohr radius), and sm is the mean normal
        // stress of that plane.
        const double taut = 0.5 * std::sqrt(sq(s22 - s33) + 4.0 * s23 * s23);
        mode[2] = std::abs((taut + mu * std::min(sm, 0.0)) / xtshear);
        // si is the larger principal stress of the 2-3 plane; only its tensile part counts.
        const double si = sm + std::sqrt(0.25 * sq(s22 - s33) + s23 * s23);
        mode[3] = std::max(si, 0.0) / xtnorm;
    }
    // the largest index, undefined ones passed over
    Bahei r{std::numeric_limits<double>::quiet_NaN(), 1};
    // The NaN start makes mode 1 the first choice. A later mode replaces it only when strictly
    // larger or when the current index is NaN, so ties keep the lower mode.
    for (int k = 0; k < 4; ++k)
        if (std::isnan(r.index) || mode[k] > r.index) r = {mode[k], k + 1};
    return r;
}

}  // namespace zk::fbcollection

extern "C" void fbbahei_(double* rfb, const double* stressvector, const double* xlnorm, const double* xtnorm,
                         const double* xlshear, const double* xtshear, const double* mu, const int* nstress,
                         int* failmode) noexcept {
    zk::guarded_entry([&] {
        // At most six components are read, whatever nstress claims.
        const auto r = zk::fbcollection::bahei(zk::CVec(stressvector, std::min(*nstress, 6)), *xlnorm, *xtnorm,
                                               *xlshear, *xtshear, *mu);
        *rfb = r.index;
        // failmode follows the outtheta rule: it is written only when given and negative, and the
        // index is at least 1.
        if (failmode && *failmode < 0 && r.index >= 1.0) *failmode = r.mode;
    });
}
