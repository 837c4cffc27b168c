// The failure-mode dispatchers: one criterion per mode, selected by the
// ply's code, with the parameters of the matrix criteria read from the
// ply's parameter list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/criteria.hpp"
#include "failure/damage.hpp"
#include "failure/delcollection.hpp"
#include "failure/fbcollection.hpp"
#include "failure/gpcollection.hpp"
#include "failure/mccollection.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::damage {

namespace {

using failure::sq;
using gpcollection::PlyStress;

// The warnings of a code outside the table of its mode (80 characters each).
constexpr std::string_view general_default =
    "Warning: Default case in GeneralFailure subroutine.Please check your input param";
// Each message is exactly errorhandling::message_length characters long, which is why the texts
// end mid-word.
constexpr std::string_view fiber_default =
    "Warning: Default case in FiberBreakage subroutine.Please check your input parame";
constexpr std::string_view matrix_default =
    "Warning: Default case in MatrixCracking subroutine. Please check your input para";
constexpr std::string_view delamination_default =
    "Warning: Default case in Delamination subroutine. Please check your input parame";
constexpr std::string_view core_default =
    "Warning: Default case in CoreCrushing subroutine. Please check your input parame";
// A compile-time check that any edited warning keeps the fixed message length.
static_assert(general_default.size() == errorhandling::message_length &&
              fiber_default.size() == errorhandling::message_length &&
              matrix_default.size() == errorhandling::message_length &&
              delamination_default.size() == errorhandling::message_length &&
              core_default.size() == errorhandling::message_length);

// Any -1 among a ply's matrix parameters selects all default settings.
constexpr double unset = -1.0;

// ply copies the six stresses in order, while transverse zeroes only s11.
PlyStress ply(const Vec6& s) noexcept { return {s[0], s[1], s[2], s[3], s[4], s[5]}; }
// The stresses of a criterion that takes no s11.
PlyStress transverse(const Vec6& s) noexcept { return {0.0, s[1], s[2], s[3], s[4], s[5]}; }

// The flag is 1 exactly when the index is at least 1. A NaN index fails the comparison, so it
// gives flag 0 and keeps the NaN as the index.
Outcome judged(double index) noexcept { return {index >= 1.0 ? 1.0 : 0.0, index}; }

// An unknown code is reported with -2 and yields the default Outcome, the same value that code 0
// returns.
Outcome refused(std::string_view warning) noexcept {
    errorhandling::report_error(-2, warning);
    return {};
}

// The nine strengths go in field order; ilss is not passed.
gpcollection::OrthotropicStrengths orthotropic(const Strengths& x) noexcept {
    return {x.xt11, x.xc11, x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23};
}
// The transverse set drops the two 33 strengths.
gpcollection::TransverseStrengths transversal(const Strengths& x) noexcept {
    return {x.xt11, x.xc11, x.xt22, x.xc22, x.x12, x.x13, x.x23};
}

// The general indices shared by the general and the fibre dispatcher.
double max_nominal(const Vec6& s, const Strengths& x) noexcept {
    // These helpers are shared by both dispatchers, so a criterion gives the same index under
    // either dispatcher's code.
    return gpcollection::max_nominal(s[0], x.xt11, x.xc11);
}
double quad_nominal(const Vec6& s, const Strengths& x) noexcept {
    return gpcollection::quad_nominal(s[0], s[3], s[4], x.xt11, x.x12, x.x13);
}
double lin_interaction(const Vec6& s, const Strengths& x) noexcept {
    return gpcollection::lin_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double quad_interaction(const Vec6& s, const Strengths& x) noexcept {
    return gpcollection::quad_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double norris(const Vec6& s, const Strengths& x) noexcept {
    return gpcollection::norris_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double yamada_sun(const Vec6& s, const Strengths& x) noexcept {
    return gpcollection::yamada_sun_interaction(s[0], s[3], s[4], x.xt11, x.xc11, x.x12, x.x13);
}

// The last value of a list truncated towards zero; a value beyond the
// integers (or not a number) counts as 0, which selects the sweep.
int truncated(double v) noexcept {
    // The bound 2147483648 is 2^31, so values outside the int range are never cast. For example,
    // 2.9 becomes 2 and -2.9 becomes -2.
    return std::isfinite(v) && std::abs(v) < 2147483648.0 ? static_cast<int>(v) : 0;
}

}  // namespace

// The ten consecutive values, one ply's column of psprops, fill the Strengths fields in
// declaration order.
Strengths strengths_of(const double* c) noexcept {
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]};
}

// Nine consecutive values form one ply's column of peprops.
Props9 elastic_of(const double* c) noexcept {
    Props9 p;
    std::copy_n(c, 9, p.begin());
    return p;
}

// Code 0 returns the empty outcome without evaluating anything.
Outcome general_failure(const Vec6& s, const Strengths& x, int gpflag) noexcept {
    switch (gpflag) {
        case 0: return {};
        case 1: return judged(max_nominal(s, x));
        case 2: return judged(quad_nominal(s, x));
        case 3: return judged(lin_interaction(s, x));
        case 4: return judged(quad_interaction(s, x));
        case 5: return judged(norris(s, x));
        case 6: return judged(yamada_sun(s, x));
        case 7: return judged(gpcollection::poly_camanho(ply(s), transversal(x)));
        case 8: return judged(gpcollection::polynomial(ply(s), orthotropic(x)));
        default: return refused(general_default);
    }
}

// Fibre codes reuse the general indices but under different numbers; for example, linear
// interaction is general 3 but fibre 8.
Outcome fiber_breakage(const Vec6& s, const Props9& e, const Strengths& x, int fbflag) noexcept {
    switch (fbflag) {
        case 0: return {};
        case 1: return judged(max_nominal(s, x));
        case 2: return judged(quad_nominal(s, x));
        case 3:  // Hashin with alpha 1: the Yamada-Sun expression
        case 11: return judged(yamada_sun(s, x));
        case 4: return judged(fbcollection::chang_chang(s[0], s[3], x.xt11, x.xc11, x.x12));
        case 5: return judged(fbcollection::christensen(s[0], s[1], s[2], x.xt11, x.xc11));
        case 6: return judged(gpcollection::poly_camanho(ply(s), transversal(x)));
        case 7: return judged(gpcollection::polynomial(ply(s), orthotropic(x)));
        case 8: return judged(lin_interaction(s, x));
        case 9: return judged(quad_interaction(s, x));
        case 10: return judged(norris(s, x));
        case 12:
            // LaRC04 also takes elastic entries 0, 1, 6 and 3 of the ply.
            return judged(fbcollection::larc04(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[0], e[1], e[6], e[3]));
        case 13: return judged(fbcollection::larc05(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[6]));
        default: return refused(fiber_default);
    }
}

// Starts from the default settings, with the three shear strengths as xcs, and overrides them only
// when the parameter count fits the code.
MatrixSettings matrix_settings(CVec params, int mcflag, const Strengths& x, double defreal) noexcept {
    MatrixSettings m;
    m.xcs = {x.x12, x.x13, x.x23};
    // Parameters are counted up to the first value equal to defreal, or to the end of the list.
    std::ptrdiff_t count = 0;
    while (count < params.size() && params[count] != defreal) ++count;
    // An empty list stands for the single value -1: all defaults.
    if (count == 0 || std::find(params.begin(), params.begin() + count, unset) != params.begin() + count) return m;
    // Every index below reads only the counted values.
    const CVec v = params.sub(0, count);
    // tail takes the last two counted values as sainc_deg and gsflag. For example, mcflag 10 with
    // (2.0, 1.0) gives a step of 2 and gsflag 1.
    auto tail = [&] {
        m.sainc_deg = v[count - 2];
        m.gsflag = truncated(v[count - 1]);
    };
    // A count that matches no case for the code leaves the defaults in place.
    switch (mcflag) {
        case 9:
            if (count == 4) std::copy_n(v.begin(), 4, m.puck.begin());
            if (count == 2 || count == 6) tail();
            break;
        case 12:
            if (count == 5) {
                std::copy_n(v.begin(), 3, m.xcs.begin());
                m.spc = {v[3], v[4]};
            }
            if (count == 2 || count == 7) tail();
            break;
        case 13:
            if (count == 6) {
                std::copy_n(v.begin(), 4, m.vdi.begin());
                m.weakening = {v[4], v[5]};
            }
            if (count == 2 || count == 8) tail();
            break;
        case 10:
        case 11:
            if (count == 1) m.a0_deg = v[0];
            if (count == 2 || count == 3) tail();
            break;
        case 15:  // LaRC05 reports the angle its own search finds
            break;
        // Any other code takes its first value as a fixed angle in degrees, converted by
        // failure::deg.
        default: m.angle = v[0] * failure::deg;
    }
    return m;
}

MatrixOutcome matrix_cracking(const Vec6& s, const Props9& e, const Strengths& x, CVec params, int mcflag,
                              double defreal) noexcept {
    // Code 0 skips reading the parameters.
    if (mcflag == 0) return {};
    const MatrixSettings m = matrix_settings(params, mcflag, x, defreal);
    const mccollection::Search search{m.sainc_deg, m.gsflag};
    double index = 0.0;
    // The result angle starts from the settings, so a fixed angle is kept.
    double angle = m.angle;
    // a plane criterion puts the angle of its governing plane into the slot
    auto plane = [&](const mccollection::PlaneResult& r) {
        if (r.searched && r.index >= 1.0 && angle < 0.0) angle = r.angle;
        return r.index;
    };
    // Criteria given t never see s11.
    const PlyStress t = transverse(s);
    switch (mcflag) {
        case 1: index = mccollection::hashin_ps(s[1], s[3], x.xt22, x.xc22, x.x12, x.x23); break;
        case 2: index = mccollection::hashin_3d(s[1], s[3], s[4], s[5], x.xt22, x.xc22, x.x12, x.x23); break;
        case 3: index = mccollection::hashin_complete(t, x.xt22, x.xc22, x.x12, x.x23); break;
        case 4:
            index = mccollection::hashin_1989(t, x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23);
            break;
        case 5: index = mccollection::chai(s[1], s[3], s[5], x.xt22, x.xc22, x.x12, x.x23); break;
        case 6: index = mccollection::chang_chang(s[1], s[3], x.xt22, x.xc22, x.x12); break;
        case 7: index = mccollection::cuntze2004(t, x.xt22, x.xc22, x.x12, x.x13); break;
        case 8: index = mccollection::cuntze2012(t, x.xt22, x.xc22, x.x12); break;
        case 9: index = plane(mccollection::puck(t, x.xt22, x.xc22, x.x12, m.puck, search)); break;
        case 10: index = plane(mccollection::wiegand(t, x.xt22, x.xc22, x.x12, m.a0_deg, search)); break;
        case 11: index = plane(mccollection::camanho(t, x.xt22, x.x12, x.x23, m.a0_deg, search)); break;
        case 12: {
            const mccollection::Spc3dStrengths st{x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23, m.xcs};
            index = plane(mccollection::spc3d(t, st, m.spc, search));
            break;
        }
        case 13:
            index = plane(mccollection::vdi2014(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, m.vdi, m.weakening,
                                                search));
            break;
        case 14:  // no angle requested
            index = mccollection::larc04(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[0], e[1], e[6], e[3],
                                         std::nullopt, failure::default_a0_deg, 0, search)
                        .index;
            break;
        case 15: index = plane(mccollection::larc05(t, x.xt22, x.xc22, x.x12, failure::default_a0_deg, search)); break;
        // The refused outcome is copied into the base part, leaving the angle of a default
        // MatrixOutcome.
        default: {
            MatrixOutcome r;
            static_cast<Outcome&>(r) = refused(matrix_default);
            return r;
        }
    }
    // Flag and index are set through the Outcome base, and then the angle is added.
    MatrixOutcome r;
    static_cast<Outcome&>(r) = judged(index);
    r.angle = angle;
    return r;
}

namespace {

// The larger of the lower and the upper index where the upper ply is
// evaluated, else the lower index floored at 0.  An index that is not a
// number (a stress that is not finite, a search without a defined plane)
// stays so: neither the other ply nor the floor turns it into "no failure".
double interface_index(double lower, bool upper_evaluated, double upper) noexcept {
    // For example, lower 0.8 with upper 1.2 gives 1.2, and lower -0.3 without an upper ply gives
    // 0.
    if (std::isnan(lower) || (upper_evaluated && std::isnan(upper))) return failure::undefined_index;
    return upper_evaluated ? std::max(lower, upper) : std::max(0.0, lower);
}

double chai(const InterfacePly& l, const InterfacePly& u) noexcept {
    // Both plies' 3x3 stiffnesses are built from their elastic properties, and the difference of
    // their orientations feeds chai_delam_factors.
    Mat3 ql{}, qu{};
    lamina::nye_stiffness(Mat(ql.data(), 3, 3), l.elastic, 3);
    lamina::nye_stiffness(Mat(qu.data(), 3, 3), u.elastic, 3);
    const double orientations[2] = {l.orientation, u.orientation};
    const double dangle = laminate::d_angle(CVec(orientations, 2), 1, 1);
    const Vec3 f = laminate::chai_delam_factors(ql, qu, dangle, l.thickness, u.thickness, l.elastic[8], u.elastic[8],
                                                l.elastic[7], u.elastic[7]);
    return delcollection::chai(l.stress[1], l.stress[4], u.stress[5], l.strengths.xt22, l.strengths.xc22,
                               u.strengths.x23, l.strengths.ilss, f[0], f[1], f[2]);
}

// SPC3D of one ply on the planes from 178 to 182 degrees, swept by 1 degree.
double spc3d_near_interface(const InterfacePly& p) noexcept {
    const Strengths& x = p.strengths;
    const mccollection::Spc3dStrengths st{x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23, {x.x12, x.x13, x.x23}};
    // This uses fixed parameters and a fixed sweep, not the ply's parameter list.
    return mccollection::spc3d(transverse(p.stress), st, {0.3, -0.3}, {1.0, 0}, {178.0, 182.0}).index;
}

bool all_nonzero(std::initializer_list<double> v) noexcept {
    // The upper ply is evaluated only when every listed strength is non-zero; otherwise the lower
    // index alone decides, floored at 0.
    return std::none_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
}

}  // namespace

// s33i is the interface normal stress shared by both plies, while each ply supplies its own shear
// stresses and strengths.
Outcome delamination(double s33i, const InterfacePly& lower, const InterfacePly& upper, int delflag) noexcept {
    const Strengths &xl = lower.strengths, &xu = upper.strengths;
    const Vec6 &sl = lower.stress, &su = upper.stress;
    switch (delflag) {
        case 0: return {};
        case 1: return judged(chai(lower, upper));
        case 2: {
            // A zero upper ilss falls back to the lower ply's value.
            const double ilssu = xu.ilss == 0.0 ? xl.ilss : xu.ilss;
            return judged(delcollection::choi_chang(sl[1], sl[4], su[5], xl.xt22, xl.xc22, xl.ilss, ilssu));
        }
        case 3: {
            // When the upper ply is skipped, 0.0 is passed and interface_index ignores it.
            const bool up = all_nonzero({xu.xt22, xu.xc22, xu.ilss});
            return judged(interface_index(delcollection::puck(s33i, sl[4], sl[5], xl.xt22, xl.xc22, xl.ilss), up,
                                          up ? delcollection::puck(s33i, su[4], su[5], xu.xt22, xu.xc22, xu.ilss)
                                             : 0.0));
        }
        case 4: {
            // SPC3D needs all nine strengths of the upper ply to be non-zero.
            const bool up = all_nonzero({xu.xt11, xu.xt22, xu.xt33, xu.xc11, xu.xc22, xu.xc33, xu.x12, xu.x13, xu.x23});
            return judged(interface_index(spc3d_near_interface(lower), up, up ? spc3d_near_interface(upper) : 0.0));
        }
        case 5: {
            const bool up = all_nonzero({xu.xt22, xu.xc22, xu.ilss});
            return judged(interface_index(delcollection::hashin(s33i, sl[4], sl[5], xl.xt22, xl.xc22, xl.ilss), up,
                                          up ? delcollection::hashin(s33i, su[4], su[5], xu.xt22, xu.xc22, xu.ilss)
                                             : 0.0));
        }
        case 6: {
            const bool up = all_nonzero({xu.xt33, xu.xc33, xu.ilss});
            return judged(interface_index(
                delcollection::ochoa_engblom(s33i, sl[4], sl[5], xl.xt33, xl.xc33, xl.ilss), up,
                up ? delcollection::ochoa_engblom(s33i, su[4], su[5], xu.xt33, xu.xc33, xu.ilss) : 0.0));
        }
        case 7: {
            const bool up = all_nonzero({xu.xt33, xu.xc33, xu.ilss});
            return judged(interface_index(delcollection::lee(s33i, sl[3], sl[4], xl.xt33, xl.xc33, xl.ilss), up,
                                          up ? delcollection::lee(s33i, su[3], su[4], xu.xt33, xu.xc33, xu.ilss)
                                             : 0.0));
        }
        default: return refused(delamination_default);
    }
}

Outcome core_crushing(int ccflag) noexcept {
    // The core criteria need stresses at three points of the core, which a
    // ply point does not have: codes 1 and 2 are accepted and evaluate nothing.
    if (ccflag >= 0 && ccflag <= 2) return {};
    // Negative codes and codes above 2 warn with -2.
    return refused(core_default);
}

}  // namespace zk::damage

namespace {

using namespace zk::damage;

// Column (layer, isec) of a table of r rows per ply, after the ply and
// section indices were checked; false (with -3) when they do not fit.
struct Column {
    // For example, layer 3, nlayer 4 and isec 2 give 2 + 4*1 = 6, so that ply's strengths start at
    // psprops[60].
    std::ptrdiff_t offset = 0;  // in plies: (layer - 1) + nlayer (isec - 1)
    bool ok = false;
};
// last_layer lets delamination stop one ply short of nlayer.
Column column(std::string_view routine, int layer, int nlayer, int isec, int nsec, int last_layer) noexcept {
    if (layer < 1 || layer > last_layer) {
        zk::errorhandling::report(-3, "%.*s: ply index outside the section, layer = %d", static_cast<int>(routine.size()),
                                  routine.data(), layer);
        return {};
    }
    if (isec < 1 || isec > nsec) {
        zk::errorhandling::report(-3, "%.*s: section index outside the tables, isec = %d",
                                  static_cast<int>(routine.size()), routine.data(), isec);
        return {};
    }
    // nlayer is widened before the multiplication, so large tables do not overflow int.
    return {(layer - 1) + static_cast<std::ptrdiff_t>(nlayer) * (isec - 1), true};
}

// For every routine except delamination, the last allowed layer is nlayer.
Column column(std::string_view routine, const int* layer, const int* nlayer, const int* isec,
              const int* nsec) noexcept {
    return column(routine, *layer, *nlayer, *isec, *nsec, *nlayer);
}

// Copies the six stress components from the caller's array.
zk::Vec6 stress_of(const double* p) noexcept {
    zk::Vec6 s;
    std::copy_n(p, 6, s.begin());
    return s;
}

// Writes the flag and then the index into the two output pointers.
void store(double* flag, double* index, const Outcome& r) noexcept {
    *flag = r.flag;
    *index = r.index;
}

}  // namespace

extern "C" {

void generalfailure_(double* fgp, double* rgp, zk::Fixed<const double, 6> plystress,
                     zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double*,
                     const int* layer, const int* nlayer, const int* isec, const int* nsec,
                     const int* gpflag) noexcept {
    zk::guarded_entry([&] {
        *fgp = *rgp = 0.0;
        // The outputs are zeroed first, so a rejected index leaves flag and index at 0 after the
        // -3 report.
        const Column c = column("GeneralFailure", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        // psprops has ten rows per ply, so the column offset is scaled by 10.
        store(fgp, rgp, general_failure(stress_of(plystress), strengths_of(psprops + 10 * c.offset), *gpflag));
    });
}

void fiberbreakage_(double* ffb, double* rfb, zk::Fixed<const double, 6> plystress,
                    zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                    zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double*,
                    const int* layer, const int* nlayer, const int* isec, const int* nsec, const int* fbflag) noexcept {
    zk::guarded_entry([&] {
        *ffb = *rfb = 0.0;
        const Column c = column("FiberBreakage", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        store(ffb, rfb,
              fiber_breakage(stress_of(plystress), elastic_of(peprops + 9 * c.offset),
                             strengths_of(psprops + 10 * c.offset), *fbflag));
    });
}

void matrixcracking_(double* fmc, double* rmc, zk::Fixed<const double, 6> plystress,
                     zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                     zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double* pdprops,
                     const double*, const int* layer, const int* nlayer, const int* isec, const int* nsec,
                     const int* nprops, const int* mcflag, double* outtheta, const double* defreal) noexcept {
    zk::guarded_entry([&] {
        *fmc = *rmc = 0.0;
        const Column c = column("MatrixCracking", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        // nprops is the number of matrix parameters stored per ply in pdprops.
        const std::ptrdiff_t n = zk::extent(*nprops);
        // The ply's parameters start at n*offset in pdprops. defreal, read through failure::opt
        // with largest_double as its alternative, marks where the list ends.
        const MatrixOutcome r = matrix_cracking(stress_of(plystress), elastic_of(peprops + 9 * c.offset),
                                                strengths_of(psprops + 10 * c.offset),
                                                zk::CVec(pdprops + n * c.offset, n), *mcflag,
                                                zk::failure::opt(defreal, zk::largest_double));
        store(fmc, rmc, r);
        // outtheta receives the angle through report_angle, which is also given the index.
        zk::failure::report_angle(outtheta, r.index, r.angle);
    });
}

void delamination_(double* fdel, double* rdel, const double* s33i, zk::Fixed<const double, 6> lplystress,
                   zk::Fixed<const double, 6> uplystress,
                   zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                   zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double* plyorientation,
                   const double* plythickness, const int* layer, const int* nlayer, const int* isec, const int* nsec,
                   const int* delflag) noexcept {
    zk::guarded_entry([&] {
        *fdel = *rdel = 0.0;
        // the upper ply, layer + 1, must exist
        const Column c = column("Delamination", *layer, *nlayer, *isec, *nsec, zk::count_or(*nlayer - 1LL, 0));
        // Besides the flag check, the column computation has already bounded layer so that
        // c.offset + 1 is still a ply of the same section.
        if (!c.ok) return;
        // k is a column offset in plies, so the orientation and thickness arrays are indexed in
        // the same per-ply, per-section layout as the tables.
        auto interface_ply = [&](const double* stress, std::ptrdiff_t k) {
            return InterfacePly{stress_of(stress), elastic_of(peprops + 9 * k), strengths_of(psprops + 10 * k),
                                plyorientation[k], plythickness[k]};
        };
        // The upper ply is the next column, c.offset + 1.
        store(fdel, rdel,
              delamination(*s33i, interface_ply(lplystress, c.offset), interface_ply(uplystress, c.offset + 1),
                           *delflag));
    });
}

void corecrushing_(double* fcc, double* rcc, zk::Fixed<const double, 6>,
                   zk::Fixed<const double, 10, zk::adjustable, zk::adjustable>, const double*, const int* layer,
                   const int* nlayer, const int* isec, const int* nsec, const int* ccflag) noexcept {
    zk::guarded_entry([&] {
        *fcc = *rcc = 0.0;
        // The ply and section indices are still checked, even though no table is read.
        if (!column("CoreCrushing", layer, nlayer, isec, nsec).ok) return;
        store(fcc, rcc, core_crushing(*ccflag));
    });
}

}  // extern "C"
