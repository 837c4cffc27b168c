// The criterion tables of the failure modes: per code its name and its
// criterion as a typed function of a ply point (general and fibre criteria
// of its stress and columns, matrix criteria under the settings of the
// parameter list, delamination criteria of an interface).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "failure/criteria/criteria.hpp"
#include "failure/criteria/delcollection.hpp"
#include "failure/criteria/fbcollection.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/damage/damage.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::damage {

namespace {

using gpcollection::PlyStress;
using mccollection::PlaneResult;

// Copies the six stress components in column order (s11, s22, s33, s12, s13, s23) into the
// collection's stress type, for criteria that read all of them, s11 included.
PlyStress ply(const Vec6& s) noexcept { return {s[0], s[1], s[2], s[3], s[4], s[5]}; }
// The stresses of a criterion that takes no s11.
PlyStress transverse(const Vec6& s) noexcept { return {0.0, s[1], s[2], s[3], s[4], s[5]}; }

// Reorders the strength column, which lists the three tensile strengths before the three
// compressive ones, into tension and compression pairs per direction followed by the three shear
// strengths; ilss is not passed on.
gpcollection::OrthotropicStrengths orthotropic(const Strengths& x) noexcept {
    return {x.xt11, x.xc11, x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23};
}
// Same pairing as orthotropic but without direction 33: seven values, for criteria that take no
// xt33 or xc33.
gpcollection::TransverseStrengths transversal(const Strengths& x) noexcept {
    return {x.xt11, x.xc11, x.xt22, x.xc22, x.x12, x.x13, x.x23};
}

// Every searched matrix criterion gets its plane sweep from here: the angle increment in degrees
// and the golden-section flag of the parameter list.
mccollection::Search search(const MatrixSettings& m) noexcept { return {m.sainc_deg, m.gsflag}; }

// A closed-form matrix criterion: no plane searched.
PlaneResult closed(double index) noexcept { return {index, 0.0, false}; }

// The criteria shared by the general and the fibre table.
double max_nominal(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    // Reads only s11 and the fibre strengths, so general code 1 and fibre code 1 give the same
    // index for the same point.
    return gpcollection::max_nominal(s[0], x.xt11, x.xc11);
}
double quad_nominal(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    // In-plane and out-of-plane shear with s11: (s11, s12, s13) against (xt11, x12, x13).
    return gpcollection::quad_nominal(s[0], s[3], s[4], x.xt11, x.x12, x.x13);
}
double lin_interaction(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    // In-plane stress only (s11, s22, s12); s33, s13 and s23 play no part.
    return gpcollection::lin_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double quad_interaction(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    return gpcollection::quad_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double norris(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    return gpcollection::norris_interaction(s[0], s[1], s[3], x.xt11, x.xc11, x.xt22, x.xc22, x.x12);
}
double yamada_sun(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    // Also serves fibre code 3, which is why the fibre table names it Hashin there.
    return gpcollection::yamada_sun_interaction(s[0], s[3], s[4], x.xt11, x.xc11, x.x12, x.x13);
}
double poly_camanho(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    // Takes the seven-strength transversal form, so xt33 and xc33 do not enter this index.
    return gpcollection::poly_camanho(ply(s), transversal(x));
}
double polynomial(const PlyPoint& p) noexcept {
    const auto& [s, e, x] = p;
    return gpcollection::polynomial(ply(s), orthotropic(x));
}

// The larger of the lower and the upper index where the upper ply is
// evaluated, else the lower index floored at 0.  An index that is not a
// number (a stress that is not finite, a search without a defined plane)
// stays so: neither the other ply nor the floor turns it into "no failure".
double interface_index(double lower, bool upper_evaluated, double upper) noexcept {
    // std::max alone would not keep NaN: max(0.4, NaN) returns 0.4 because 0.4 < NaN is false. The
    // explicit test keeps an undefined index from being hidden by the other ply.
    if (std::isnan(lower) || (upper_evaluated && std::isnan(upper))) return failure::undefined_index;
    // The floor at 0 applies only to a lone lower ply: lower -0.2 alone gives 0, while lower -0.2
    // with upper -0.5 gives -0.2.
    return upper_evaluated ? std::max(lower, upper) : std::max(0.0, lower);
}

// A strength counts as given only when it is not exactly zero; any non-zero value, however small,
// lets the ply be evaluated.
bool all_nonzero(std::initializer_list<double> v) noexcept {
    return std::none_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
}

// A criterion of both plies of an interface, index(ply), the upper ply
// evaluated where the strengths it needs (picked by needed) are non-zero.
template <class Index, class Needed>
double both_plies(const InterfacePly& lower, const InterfacePly& upper, const Index& index,
                  const Needed& needed) noexcept {
    // Only the upper ply is tested; the lower ply is evaluated whatever its strengths hold.
    const bool up = needed(upper.strengths);
    // The 0.0 placeholder for an unevaluated upper ply is ignored by interface_index, since up is
    // then false.
    return interface_index(index(lower), up, up ? index(upper) : 0.0);
}

// An interface criterion f(s33i, stress a, stress b, tensile and compressive
// strength, ilss) of both plies, each with its own stresses and strengths.
using PlyInterfaceForm = double(double, double, double, double, double, double) noexcept;
// A and B pick the two stress components of each ply (4, 5 are s13, s23; 3, 4 are s12, s13), and T
// and C pick the tensile and compressive strengths. Each instantiation is a plain function with
// the InterfaceCriterion signature, so it can sit in a constexpr table.
template <PlyInterfaceForm* F, int A, int B, double Strengths::*T, double Strengths::*C>
double each_ply(double s33i, const InterfacePly& l, const InterfacePly& u) noexcept {
    const auto index = [&](const InterfacePly& p) {
        const Strengths& x = p.strengths;
        // Each ply uses its own stresses and strengths, while both share the interface's normal
        // stress s33i.
        return F(s33i, p.stress[A], p.stress[B], x.*T, x.*C, x.ilss);
    };
    // The upper ply is evaluated only when its T, C and ilss are all non-zero.
    return both_plies(l, u, index, [](const Strengths& x) { return all_nonzero({x.*T, x.*C, x.ilss}); });
}
// Puck's form with its default inclinations.
double puck_form(double s33, double s13, double s23, double xt, double xc, double ilss) noexcept {
    // The wrapper gives the call the exact six-argument PlyInterfaceForm type that each_ply needs
    // as a template argument.
    return delcollection::puck(s33, s13, s23, xt, xc, ilss);
}

// Chai takes no s33i. It builds both plies' Nye stiffness matrices and their orientation angle and
// turns them into three factors for the criterion.
double chai_interface(double, const InterfacePly& l, const InterfacePly& u) noexcept {
    Mat3 ql{}, qu{};
    lamina::nye_stiffness(Mat(ql.data(), 3, 3), l.elastic, 3);
    lamina::nye_stiffness(Mat(qu.data(), 3, 3), u.elastic, 3);
    const double orientations[2] = {l.orientation, u.orientation};
    // The two ply orientations, lower first, form the two-entry list from which laminate::d_angle
    // gives the angle passed to the Chai factors.
    const double dangle = laminate::d_angle(CVec(orientations, 2), 1, 1);
    // With the column order E1 to G23, elastic[8] is G23 and elastic[7] is G13, so each ply passes
    // G23 before G13.
    const Vec3 f = laminate::chai_delam_factors(ql, qu, dangle, l.thickness, u.thickness, l.elastic[8], u.elastic[8],
                                                l.elastic[7], u.elastic[7]);
    // The plies are mixed: s22 and s13 come from the lower ply and s23 from the upper one; the
    // transverse strengths and ilss are the lower ply's, x23 is the upper ply's.
    return delcollection::chai(l.stress[1], l.stress[4], u.stress[5], l.strengths.xt22, l.strengths.xc22,
                               u.strengths.x23, l.strengths.ilss, f[0], f[1], f[2]);
}

// SPC3D of one ply on the planes from 178 to 182 degrees, swept by 1 degree.
double spc3d_near_interface(const InterfacePly& p) noexcept {
    const Strengths& x = p.strengths;
    const mccollection::Spc3dStrengths st{x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23, {x.x12, x.x13, x.x23}};
    // The parameters are fixed, not read from a list: the compressive shear strengths are the
    // ply's own x12, x13, x23, spc is {0.3, -0.3}, and the sweep uses a 1 degree step with the
    // golden-section flag 0. Only the index is kept.
    return mccollection::spc3d(transverse(p.stress), st, {0.3, -0.3}, {1.0, 0}, {178.0, 182.0}).index;
}

// ---- the tables: one row per code, in code order

constexpr PlyRow general_table[] = {
    {1, "maximum nominal stress", max_nominal},
    {2, "quadratic nominal stress", quad_nominal},
    {3, "linear interaction", lin_interaction},
    {4, "quadratic interaction", quad_interaction},
    {5, "Norris", norris},
    {6, "Yamada-Sun", yamada_sun},
    {7, "Camanho polynomial", poly_camanho},
    {8, "polynomial", polynomial},
};

// Hashin (code 3) and the interaction criteria reuse the general table's functions, so those codes
// agree across both modes.
constexpr PlyRow fibre_table[] = {
    {1, "maximum nominal stress", max_nominal},
    {2, "quadratic nominal stress", quad_nominal},
    {3, "Hashin", yamada_sun},  // with alpha 1: the Yamada-Sun expression
    {4, "Chang-Chang",
     [](const PlyPoint& p) noexcept {
         const auto& [s, e, x] = p;
         return fbcollection::chang_chang(s[0], s[3], x.xt11, x.xc11, x.x12);
     }},
    {5, "Christensen",
     [](const PlyPoint& p) noexcept {
         const auto& [s, e, x] = p;
         return fbcollection::christensen(s[0], s[1], s[2], x.xt11, x.xc11);
     }},
    {6, "Camanho polynomial", poly_camanho},
    {7, "polynomial", polynomial},
    {8, "linear interaction", lin_interaction},
    {9, "quadratic interaction", quad_interaction},
    {10, "Norris", norris},
    {11, "Yamada-Sun", yamada_sun},
    {12, "LaRC04",
     [](const PlyPoint& p) noexcept {
         const auto& [s, e, x] = p;
         // From the elastic column: e[0] is E1, e[1] E2, e[6] G12 and e[3] nu12.
         return fbcollection::larc04(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[0], e[1], e[6], e[3]);
     }},
    {13, "LaRC05",
     [](const PlyPoint& p) noexcept {
         const auto& [s, e, x] = p;
         return fbcollection::larc05(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[6]);
     }},
};

// The matrix criteria: (s, e, x, m) are the ply's stress, elastic and
// strength columns and the settings of its parameter list.
constexpr MatrixRow matrix_table[] = {
    {1, "Hashin plane stress", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // Closed forms report no plane, so the dispatcher takes its angle from the parameter list
         // (layout angle) instead.
         return closed(mccollection::hashin_ps(s[1], s[3], x.xt22, x.xc22, x.x12, x.x23));
     }},
    {2, "Hashin 3-D", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(mccollection::hashin_3d(s[1], s[3], s[4], s[5], x.xt22, x.xc22, x.x12, x.x23));
     }},
    {3, "Hashin complete", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // transverse zeroes s11, so these matrix indices do not depend on the fibre-direction
         // stress.
         return closed(mccollection::hashin_complete(transverse(s), x.xt22, x.xc22, x.x12, x.x23));
     }},
    {4, "Hashin 1989", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(
             mccollection::hashin_1989(transverse(s), x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23));
     }},
    {5, "Chai", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(mccollection::chai(s[1], s[3], s[5], x.xt22, x.xc22, x.x12, x.x23));
     }},
    {6, "Chang-Chang", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(mccollection::chang_chang(s[1], s[3], x.xt22, x.xc22, x.x12));
     }},
    {7, "Cuntze 2004", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(mccollection::cuntze2004(transverse(s), x.xt22, x.xc22, x.x12, x.x13));
     }},
    {8, "Cuntze 2012", MatrixLayout::angle,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return closed(mccollection::cuntze2012(transverse(s), x.xt22, x.xc22, x.x12));
     }},
    {9, "Puck", MatrixLayout::inclinations,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // The four Puck inclinations come from the parameter list, or from the defaults of
         // MatrixSettings when the list gives none.
         return mccollection::puck(transverse(s), x.xt22, x.xc22, x.x12, m.puck, search(m));
     }},
    {10, "Wiegand", MatrixLayout::a0,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // a0_deg is the fracture angle from the list, 53 degrees by default.
         return mccollection::wiegand(transverse(s), x.xt22, x.xc22, x.x12, m.a0_deg, search(m));
     }},
    {11, "Camanho", MatrixLayout::a0,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return mccollection::camanho(transverse(s), x.xt22, x.x12, x.x23, m.a0_deg, search(m));
     }},
    {12, "SPC3D", MatrixLayout::spc3d,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // xcs supplies the compressive shear strengths of SPC3D, taken from the parameter list;
         // spc holds its two parameters.
         return mccollection::spc3d(
             transverse(s), {x.xt22, x.xc22, x.xt33, x.xc33, x.x12, x.x13, x.x23, m.xcs}, m.spc, search(m));
     }},
    {13, "VDI 2014", MatrixLayout::vdi2014,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // Unlike the other matrix rows, VDI 2014 reads the full stress with s11 and the fibre
         // strengths, together with the inclinations and weakening parameters.
         return mccollection::vdi2014(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, m.vdi, m.weakening,
                                                   search(m));
     }},
    {14, "LaRC04", MatrixLayout::angle,  // no angle requested: the index alone
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         // The search result is reduced to its index and wrapped as closed, so any plane it found
         // is dropped and the row reports none.
         return closed(mccollection::larc04(ply(s), x.xt11, x.xc11, x.xt22, x.xc22, x.x12, e[0], e[1], e[6],
                                                         e[3], std::nullopt, failure::default_a0_deg, 0, search(m))
                                        .index);
     }},
    {15, "LaRC05", MatrixLayout::none,
     [](const MatrixPoint& p) noexcept -> PlaneResult {
         const auto& [s, e, x, m] = p;
         return mccollection::larc05(transverse(s), x.xt22, x.xc22, x.x12, m.a0_deg, search(m));
     }},
};

// The delamination criteria: s33i the interface's normal stress, l and u
// its lower and upper ply.
constexpr InterfaceRow delamination_table[] = {
    {1, "Chai", chai_interface},
    {2, "Choi-Chang",
     [](double, const InterfacePly& l, const InterfacePly& u) noexcept {
         // A zero upper ilss falls back to the lower ply's ilss.
         const double ilssu = u.strengths.ilss == 0.0 ? l.strengths.ilss : u.strengths.ilss;
         return delcollection::choi_chang(l.stress[1], l.stress[4], u.stress[5], l.strengths.xt22, l.strengths.xc22,
                                          l.strengths.ilss, ilssu);
     }},
    {3, "Puck", each_ply<puck_form, 4, 5, &Strengths::xt22, &Strengths::xc22>},
    {4, "SPC3D",
     [](double, const InterfacePly& l, const InterfacePly& u) noexcept {
         return both_plies(l, u, spc3d_near_interface, [](const Strengths& x) {
             return all_nonzero({x.xt11, x.xt22, x.xt33, x.xc11, x.xc22, x.xc33, x.x12, x.x13, x.x23});
         });
     }},
    {5, "Hashin", each_ply<delcollection::hashin, 4, 5, &Strengths::xt22, &Strengths::xc22>},
    {6, "Ochoa-Engblom", each_ply<delcollection::ochoa_engblom, 4, 5, &Strengths::xt33, &Strengths::xc33>},
    {7, "Lee", each_ply<delcollection::lee, 3, 4, &Strengths::xt33, &Strengths::xc33>},
};

// Core rows carry only a name; core_crushing has no criterion to call.
constexpr CoreRow core_table[] = {
    {1, "Petras"},
    {2, "Besant"},
};

template <class Row, std::size_t N>
consteval bool in_code_order(const Row (&table)[N]) {
    for (std::size_t k = 0; k < N; ++k)
        if (table[k].code != static_cast<int>(k) + 1 || table[k].name.empty()) return false;
    return true;
}
static_assert(in_code_order(general_table) && in_code_order(fibre_table) && in_code_order(matrix_table) &&
              in_code_order(delamination_table) && in_code_order(core_table));

template <class Row, std::size_t N>
const Row* row_of(const Row (&table)[N], int code) noexcept {
    // Codes below 1 or above N give null. For the thirteen-row fibre table, code 13 gives
    // &table[12] and code 14 gives null.
    return code >= 1 && static_cast<std::size_t>(code) <= N ? &table[code - 1] : nullptr;
}

}  // namespace

// These public lookups are the only way in to the tables; the dispatchers treat a null result as a
// code outside the mode's table.
const PlyRow* general_row(int code) noexcept { return row_of(general_table, code); }
const PlyRow* fibre_row(int code) noexcept { return row_of(fibre_table, code); }
const MatrixRow* matrix_row(int code) noexcept { return row_of(matrix_table, code); }
const InterfaceRow* delamination_row(int code) noexcept { return row_of(delamination_table, code); }
const CoreRow* core_row(int code) noexcept { return row_of(core_table, code); }

}  // namespace zk::damage
