// Delamination-onset criteria.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/delcollection.hpp"
#include "zelkor_entries/delcollection.hpp"

namespace zk::delcollection {

using failure::sq;

namespace {
// Tensile strength for a positive normal stress, else the compressive one.
constexpr double by_sign_strict(double s, double tensile, double compressive) noexcept {
    // Unlike failure::by_sign, a zero stress takes the compressive strength here.
    return s > 0.0 ? tensile : compressive;
}
}  // namespace

double lee(double s33, double s12, double s13, double xt33, double xc33, double ilss) noexcept {
    // The normal ratio keeps its sign, so a compressive s33 gives a negative term (s33 = -50, xc33
    // = 200: -0.25) and the resultant shear governs.
    return std::max(s33 / by_sign_strict(s33, xt33, xc33), std::sqrt(s12 * s12 + s13 * s13) / ilss);
}

double ochoa_engblom(double s33, double s13, double s23, double xt33, double xc33, double ilss) noexcept {
    // Normal and resultant out-of-plane shear terms are combined under one square root.
    return std::sqrt(sq(s33 / by_sign_strict(s33, xt33, xc33)) + (s13 * s13 + s23 * s23) / (ilss * ilss));
}

double hashin(double s33, double s13, double s23, double xt22, double xc22, double ilss) noexcept {
    // The transverse strengths xt22 and xc22 serve as the through-thickness normal strengths.
    return std::sqrt(sq(s33 / by_sign_strict(s33, xt22, xc22)) + sq(s13 / ilss) + sq(s23 / ilss));
}

double puck(double s33, double s13, double s23, double xt22, double xc22, double ilss,
            const Vec4& gp) noexcept {
    // the action-plane formula on the interface plane
    return failure::puck_action_plane(s33, s13, s23, xt22, xc22, ilss, gp);
}

double choi_chang(double s22l, double s13l, double s23u, double xt22l, double xc22l, double ilssl, double ilssu,
                  double da) noexcept {
    // da multiplies the whole sum inside the root, so the default 1.8 scales the index by
    // sqrt(1.8).
    return std::sqrt(da * (sq(s23u / ilssu) + sq(s22l / failure::by_sign(s22l, xt22l, xc22l)) + sq(s13l / ilssl)));
}

double chai(double s22l, double s13l, double s23u, double xt22l, double xc22l, double x23u, double ilssl,
            double df1, double df2, double df3) noexcept {
    // The s13 term carries the fixed factor 1.875 on top of its weight df3.
    const double s = df1 * sq(s22l / failure::by_sign(s22l, xt22l, xc22l)) + df2 * sq(s23u / x23u) +
                     1.875 * df3 * sq(s13l / ilssl);
    // Negative weights can make the sum negative; 0 is returned then instead of the NaN of sqrt.
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

}  // namespace zk::delcollection

using namespace zk::delcollection;

extern "C" void delpuck_(double* rdel, const double* s33, const double* s13, const double* s23, const double* xt22,
                         const double* xc22, const double* ilss, zk::Fixed<const double, 4> gp) noexcept {
    // given_or takes the four default inclinations when gp is null.
    zk::guarded_entry([&] {
        *rdel = puck(*s33, *s13, *s23, *xt22, *xc22, *ilss, zk::failure::given_or(gp, puck_inclinations));
    });
}

