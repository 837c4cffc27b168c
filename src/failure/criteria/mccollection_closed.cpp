// Closed-form matrix criteria: Bahei-El-Din, Hashin (four forms),
// Christensen, Chai, Chang-Chang and Cuntze (2004, 2012).
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/mccollection.hpp"
#include "zelkor_entries/mccollection.hpp"

namespace zk::mccollection {

using failure::sq;

namespace {
constexpr std::string_view hashin_note =
    "Note: Negative root during Hashin failureevaluation. Please check your input par";
constexpr std::string_view christensen_note =
    "Note: Negative root during Christensen failureevaluation. Please check your inpu";
constexpr std::string_view cuntze_note =
    "Note: Negative root during Cuntze failureevaluation. Please check your input par";
}  // namespace

// If the interphase data is absent or either entry is -1, returns the bulk index with mode 1.
// Otherwise returns the larger of the interphase shear and normal indices.
Bahei bahei(CVec v, double xnorm, double xshear, std::optional<Vec2> interphase) noexcept {
    const Vec6 s = failure::nye_from_vector(v);
    const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s13 = s[4], s23 = s[5];
    if (!interphase || (*interphase)[0] == -1.0 || (*interphase)[1] == -1.0) {
        // This is a squared index, with no root taken. With xshear = xnorm it equals (von Mises
        // stress / xnorm)^2, so uniaxial s11 = 0.5 xnorm gives 0.25.
        const double a = (s11 * s11 + s22 * s22 + s33 * s33 - s11 * s22 - s22 * s33 - s33 * s11) / (xnorm * xnorm) +
                         3.0 * (s12 * s12 + s13 * s13 + s23 * s23) / (xshear * xshear);
        return {a, 1};
    }
    const auto [strength, friction] = *interphase;
    // When s33 is compressive and friction is positive, friction lowers the shear term. For
    // example, a shear resultant of 30, friction 0.5 and s33 = -20 give |30 - 10| / strength.
    const double shear = std::abs(std::sqrt(s13 * s13 + s23 * s23) + friction * std::min(s33, 0.0)) / strength;
    const double normal = std::max(s33, 0.0) / xnorm;
    // A candidate replaces the current result only if strictly larger. A tie between shear and
    // normal keeps mode 2, and an all-zero state gives 0 with mode 2.
    Bahei r{0.0, 2};
    if (shear > r.index) r = {shear, 2};
    if (normal > r.index) r = {normal, 3};
    return r;
}

double hashin_ps(double s22, double s12, double xt22, double xc22, double x12, double x23) noexcept {
    // s22 = 0 takes the tension branch. The compressive branch passes its quadratic and linear
    // parts to stress_exposure with an empty note.
    if (s22 >= 0.0) return std::sqrt(sq(s22 / xt22) + sq(s12 / x12));
    return failure::stress_exposure(sq(s22 / (2.0 * x23)) + sq(s12 / x12),
                                    (sq(xc22 / (2.0 * x23)) - 1.0) * s22 / xc22, {});
}

double hashin_3d(double s22, double s12, double s13, double s23, double xt22, double xc22, double x12,
                 double x23) noexcept {
    // s12 and s13 share x12 in this shear part, which both branches use.
    const double t = (s12 * s12 + s13 * s13) / (x12 * x12) + sq(s23 / x23);
    if (s22 >= 0.0) return std::sqrt(sq(s22 / xt22) + t);
    return failure::stress_exposure(sq(s22 / (2.0 * x23)) + t, (sq(xc22 / (2.0 * x23)) - 1.0) * s22 / xc22, {});
}

double hashin_complete(const PlyStress& s, double xt22, double xc22, double x12, double x23) noexcept {
    const double sum = s.s22 + s.s33;
    const double t = (s.s23 * s.s23 - s.s22 * s.s33) / (x23 * x23) + (s.s12 * s.s12 + s.s13 * s.s13) / (x12 * x12);
    // The branch is chosen by the sign of s22 + s33. t can be negative through the -s22*s33 term,
    // so a non-positive v gives 0 instead of a root.
    if (sum >= 0.0) {
        const double v = sq(sum / xt22) + t;
        return v > 0.0 ? std::sqrt(v) : 0.0;
    }
    return failure::stress_exposure(sum * sum / (4.0 * x23 * x23) + t, (sq(xc22 / (2.0 * x23)) - 1.0) * sum / xc22,
                                    {});
}

double hashin_1989(const PlyStress& s, double xt22, double xc22, double xt33, double xc33, double x12, double x13,
                   double x23) noexcept {
    const double sum = s.s22 + s.s33;
    const double t = (s.s23 * s.s23 - s.s22 * s.s33) / (x23 * x23) + sq(s.s12 / x12) + sq(s.s13 / x13);
    if (sum >= 0.0) {
        const double v = sum * sum / (xt22 * xt33) + t;
        // Unlike hashin_complete, a non-positive v here also issues the note before 0 is returned.
        if (v > 0.0) return std::sqrt(v);
        failure::note(hashin_note);  // an unloaded point included
        return 0.0;
    }
    const double v = sum * sum / (4.0 * x23 * x23) + t;
    // The compressive linear term mixes both compressive strengths. With xc22 = xc33 it reduces to
    // the linear term of hashin_complete.
    const double b = (s.s22 / xc22 + s.s33 / xc33) * (xc22 * xc33 / (4.0 * x23 * x23) - 1.0);
    return failure::stress_exposure(v, b, hashin_note, true);
}

double christensen(const PlyStress& s, double xt22, double xc22, double xt33, double xc33, double x12, double x13,
                   double x23) noexcept {
    // Each direction's linear term vanishes when its tensile and compressive strengths are equal.
    const double b = (1.0 / xt22 - 1.0 / xc22) * s.s22 + (1.0 / xt33 - 1.0 / xc33) * s.s33;
    const double q = (s.s23 * s.s23 - s.s22 * s.s33) / (x23 * x23) + sq(s.s12 / x12) + sq(s.s13 / x13) +
                     sq(s.s22 + s.s33) / std::sqrt(xt22 * xc22 * xt33 * xc33);
    return failure::stress_exposure(q, b, christensen_note, true);
}

double chai(double s22, double s12, double s23, double xt22, double xc22, double x12, double x23) noexcept {
    return std::sqrt(sq(s22 / failure::by_sign(s22, xt22, xc22)) + sq(s12 / x12) + sq(s23 / x23));
}

double chang_chang(double s22, double s12, double xt22, double xc22, double x12) noexcept {
    // The strict > sends s22 = 0 to xc22, where it contributes 0 either way.
    return std::sqrt(sq(s22 / (s22 > 0.0 ? xt22 : xc22)) + sq(s12 / x12));
}

CuntzeEfforts cuntze2004_efforts(const PlyStress& s, double xt22, double xc22, double x12, double x13,
                                 const Vec3& gp) noexcept {
    // a negative effort counts as 0.01, a zero one stays 0
    auto floor = [](double e) { return e < 0.0 ? 0.01 : e; };
    // i2 is the transverse normal sum, i4 the squared principal transverse difference, and i3 the
    // squared longitudinal shear resultant.
    const double i2 = s.s22 + s.s33;
    const double i4 = sq(s.s22 - s.s33) + 4.0 * s.s23 * s.s23;
    const double i3 = s.s12 * s.s12 + s.s13 * s.s13;
    CuntzeEfforts e{};
    // the larger principal transverse stress over xt22
    e.tension = floor((i2 + std::sqrt(i4)) / (2.0 * xt22));
    const double bracket = std::pow(i3, 1.5) + 2.0 * gp[0] * (s.s22 * s.s12 * s.s12 + s.s33 * s.s13 * s.s13 +
                                                               2.0 * s.s12 * s.s13 * s.s23);
    // A negative bracket gives 0.01. For s12 = 30 alone with x12 = x13 = 60, the bracket is 27000
    // and 27000/216000 = 0.125, whose cube root is 0.5.
    e.shear = bracket < 0.0 ? 0.01 : std::cbrt(bracket / std::pow(0.5 * (x12 + x13), 3));
    const double i = gp[2] * i3 + gp[1] * i4;
    double ec;
    if (i == 0.0) {
        // no shear and equal transverse stresses: the quadratic in the effort
        // degenerates to E^2 = b E, b = (gp(2) - 1) I2 / xc22
        ec = std::max(0.0, (gp[1] - 1.0) * i2 / xc22);
    } else {
        // j and h are the terms of the quadratic in the effort. If h is negative, error -3 is
        // reported and k stays 0.
        const double j = (gp[1] - 1.0) * i2 * xc22 / i;
        const double h = xc22 * xc22 / i + 0.25 * j * j;
        double k = 0.0;
        if (h < 0.0)
            errorhandling::report_error(-3, cuntze_note);
        else
            k = std::sqrt(h);
        // Takes the larger of the two reciprocal roots.
        ec = std::max(1.0 / (-0.5 * j - k), 1.0 / (k - 0.5 * j));
    }
    // A negative compressive effort counts as 0.01, like the other two efforts.
    e.compression = floor(ec);
    return e;
}

double cuntze2004(const PlyStress& s, double xt22, double xc22, double x12, double x13,
                  const Vec3& gp, double mint) noexcept {
    if (s.s22 + s.s12 + s.s13 + s.s23 == 0.0) return 0.0;
    const CuntzeEfforts e = cuntze2004_efforts(s, xt22, xc22, x12, x13, gp);
    // Power-mean combination, to which even floored 0.01 efforts add. For example, efforts 0.8,
    // 0.5 and 0.01 with mint = 2.5 give about 0.89.
    return std::pow(std::pow(e.tension, mint) + std::pow(e.shear, mint) + std::pow(e.compression, mint), 1.0 / mint);
}

double cuntze2012(const PlyStress& s, double xt22, double xc22, double x12, const Vec2& gp,
                  double mint) noexcept {
    if (s.s22 + s.s33 + s.s12 + s.s13 + s.s23 == 0.0) return 0.0;
    // h is the difference of the two principal transverse stresses, so et is the larger principal
    // stress over xt22. Negative values are floored at 0 here, not 0.01.
    const double h = std::sqrt(sq(s.s22 - s.s33) + 4.0 * s.s23 * s.s23);
    const double et = std::max(0.0, (s.s22 + s.s33 + h) / (2.0 * xt22));
    // With gp[1] = 1.16 and uniaxial s22 = -xc22 (so h = xc22), ec = (-0.16 xc22 + 1.16 xc22) /
    // xc22 = 1.
    const double ec = std::max(0.0, ((gp[1] - 1.0) * (s.s22 + s.s33) + gp[1] * h) / xc22);
    const double b = gp[0] * (2.0 * s.s22 * s.s12 * s.s12 + 2.0 * s.s33 * s.s13 * s.s13 + 4.0 * s.s12 * s.s13 * s.s23);
    // With s12 alone and b = 0, w = 2*x12*s12^2, so es reduces to |s12|/x12.
    const double w = b + std::sqrt(4.0 * x12 * x12 * sq(s.s12 * s.s12 + s.s13 * s.s13) + b * b);
    const double es = std::sqrt(w / (2.0 * x12 * x12 * x12));
    return std::pow(std::pow(et, mint) + std::pow(ec, mint) + std::pow(es, mint), 1.0 / mint);
}

}  // namespace zk::mccollection

using namespace zk::mccollection;
using zk::failure::given_or;
using zk::failure::opt;


// At most six stress components are read. A null interphase judges the bulk.
extern "C" void mcrckbahei_(double* rmc, const double* stressvector, const double* xnorm, const double* xshear,
                            const int* nstress, zk::Fixed<const double, 2> interphase, int* failmode) noexcept {
    zk::guarded_entry([&] {
        std::optional<zk::Vec2> ip;
        if (interphase) ip = zk::Vec2{interphase[0], interphase[1]};
        const auto r = bahei(zk::CVec(stressvector, std::min(*nstress, 6)), *xnorm, *xshear, ip);
        *rmc = r.index;
        // failmode is written only if it is given and still negative, and the index reaches 1.
        // This keeps the first mode recorded.
        if (failmode && *failmode < 0 && r.index >= 1.0) *failmode = r.mode;
    });
}

extern "C" void mcrckhashincomplete_(double* rmc, const double* s22, const double* s33, const double* s12,
                                     const double* s13, const double* s23, const double* xt22, const double* xc22,
                                     const double* x12, const double* x23) noexcept {
    // These matrix entries take no s11, so it is set to 0.
    zk::guarded_entry([&] { *rmc = hashin_complete({0, *s22, *s33, *s12, *s13, *s23}, *xt22, *xc22, *x12, *x23); });
}

extern "C" void mcrckhashin1989_(double* rmc, const double* s22, const double* s33, const double* s12,
                                 const double* s13, const double* s23, const double* xt22, const double* xc22,
                                 const double* xt33, const double* xc33, const double* x12, const double* x13,
                                 const double* x23) noexcept {
    zk::guarded_entry([&] {
        *rmc = hashin_1989({0, *s22, *s33, *s12, *s13, *s23}, *xt22, *xc22, *xt33, *xc33, *x12, *x13, *x23);
    });
}

extern "C" void mcrckchristensen_(double* rmc, const double* s22, const double* s33, const double* s12,
                                  const double* s13, const double* s23, const double* xt22, const double* xc22,
                                  const double* xt33, const double* xc33, const double* x12, const double* x13,
                                  const double* x23) noexcept {
    zk::guarded_entry([&] {
        *rmc = christensen({0, *s22, *s33, *s12, *s13, *s23}, *xt22, *xc22, *xt33, *xc33, *x12, *x13, *x23);
    });
}

extern "C" void mcrckcuntze2004_(double* rmc, const double* s22, const double* s33, const double* s12,
                                 const double* s13, const double* s23, const double* xt22, const double* xc22,
                                 const double* x12, const double* x13, zk::Fixed<const double, 3> gp,
                                 const double* mint) noexcept {
    zk::guarded_entry([&] {
        *rmc = cuntze2004({0, *s22, *s33, *s12, *s13, *s23}, *xt22, *xc22, *x12, *x13, given_or<3>(gp, {0.13, 1.5, 0.4}),
                          opt(mint, 2.5));
    });
}

extern "C" void mcrckcuntze2012_(double* rmc, const double* s22, const double* s33, const double* s12,
                                 const double* s13, const double* s23, const double* xt22, const double* xc22,
                                 const double* x12, zk::Fixed<const double, 2> gp, const double* mint) noexcept {
    zk::guarded_entry([&] {
        *rmc = cuntze2012({0, *s22, *s33, *s12, *s13, *s23}, *xt22, *xc22, *x12, given_or<2>(gp, {0.16, 1.16}),
                          opt(mint, 2.4));
    });
}
