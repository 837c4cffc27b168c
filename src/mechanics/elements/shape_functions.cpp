// The checked shape functions of the element modules truss3, tria6, quad4,
// quad8 and hex8: one template (shape_functions.hpp) over each module's
// kernels and the texts it records.
#include "mechanics/elements/hex8.hpp"
#include "mechanics/elements/quad4.hpp"
#include "mechanics/elements/quad8.hpp"
#include "mechanics/elements/shape_functions.hpp"
#include "mechanics/elements/tria6.hpp"
#include "mechanics/elements/truss3.hpp"

namespace zk {
namespace {

// Adapter of module truss3 for the shape:: templates: the node count, the texts each check records
// and the kernels. Tria6, Quad4, Quad8 and Hex8 below follow the same pattern for their modules.
struct Truss3 {
    static constexpr int nodes = truss3::nodes;
    // one ordinal: the first derivative takes none
    static constexpr shape::Texts<1> texts{"Warning: Overflow in Truss3SF.", "",
                                           {"Warning: Overflow in Truss3FirstDerivSF."}};
    static constexpr auto value = truss3::value;
    // shape::first passes the 0-based ordinal after the node, but truss3::first takes none, so
    // this wrapper drops it. With one coordinate that ordinal can only be 0.
    static double first(double xi, int a, int) noexcept { return truss3::first(xi, a); }
};

struct Tria6 {
    static constexpr int nodes = tria6::nodes;
    // Texts<2> because the element has two coordinates. The second-derivative texts fill the last
    // three fields and are indexed [idvar - 1][iidvar - 1], so idvar 2, iidvar 1 selects the EtaXi
    // text.
    static constexpr shape::Texts<2> texts{
        "Warning: Overflow in Tria6SF.",
        "Warning: Invalid ordinal in Tria6FirstDerivSF.",
        {"Warning: Overflow in Tria6.Xi.", "Warning: Overflow in Tria6.Eta."},
        "Warning: Invalid 1st ordinal in Tria6",
        "Warning: Invalid 2nd ordinal in Tria6.",
        {{{"Overflow in Tria6.XiXi.", "Warning: Overflow in Tria6.XiEta."},
          {"Warning: Overflow in Tria6.EtaXi.", "Warning: Overflow in Tria6.EtaEta."}}}};
    static constexpr auto value = tria6::value;
    static constexpr auto first = tria6::first;
    // constant second derivatives
    static double second(double, double, int a, int d, int dd) noexcept { return tria6::second(a, d, dd); }
};

struct Quad4 {
    static constexpr int nodes = quad4::nodes;
    // Only the first three fields are given, so the second-derivative texts stay empty. No quad4
    // second derivative is defined here, so shape::second is never instantiated for Quad4.
    static constexpr shape::Texts<2> texts{
        "Warning: Overflow in Quad4SF.",
        "Warning: Invalid 1st ordinal in Quad4FirstDerivSF.",
        {"Warning: Overflow in Quad4FirstDerivSF.Xi.", "Warning: Overflow in Quad4FirstDerivSF.Eta."}};
    static constexpr auto value = quad4::value;
    static constexpr auto first = quad4::first;
};

struct Quad8 {
    static constexpr int nodes = quad8::nodes;
    // A full set of texts, since Quad8 has both first and second derivative kernels.
    static constexpr shape::Texts<2> texts{
        "Warning: Overflow in Quad8SF.",
        "Warning: Invalid 1st ordinal in Quad8FirstDerivSF.",
        {"Warning: Overflow in Quad8FirstDerivSF.Xi.", "Warning: Overflow in Quad8FirstDerivSF.Eta."},
        "Warning: Invalid 1st ordinal in Quad8SecondDerivSF",
        "Warning: Invalid ordinal in Quad8SecondDerivSF.",
        {{{"Warning: Overflow in Quad8SecondDerivSF.XiXi.", "Warning: Overflow in Quad8SecondDerivSF.XiEta."},
          {"Warning: Overflow in Quad8SecondDerivSF.EtaXi.", "Warning: Overflow in Quad8SecondDerivSF.EtaEta."}}}};
    static constexpr auto value = quad8::value;
    static constexpr auto first = quad8::first;
    static constexpr auto second = quad8::second;
};

struct Hex8 {
    static constexpr int nodes = hex8::nodes;
    // Three coordinates, so dims in shape::first and shape::second is 3 and both ordinals range
    // over 1..3. For example, idvar 3, iidvar 1 with a bad node records the ZetaXi text.
    static constexpr shape::Texts<3> texts{
        "Warning: Overflow in Hex8SF.",
        "Warning: Invalid 1st ordinal in Hex8FirstDerivSF.",
        {"Warning: Overflow in Hex8FirstDerivSF.Xi.", "Warning: Overflow in Hex8FirstDerivSF.Eta.",
         "Warning: Overflow in Hex8FirstDerivSF.Zeta."},
        "Warning: Invalid 1st ordinal in Hex8SecondDerivSF",
        "Warning: Invalid 2nd ordinal in Hex8SecondDerivSF.",
        {{{"Warning: Overflow in Hex8SecondDerivSF.XiXi.", "Warning: Overflow in Hex8SecondDerivSF.XiEta.",
           "Warning: Overflow in Hex8SecondDerivSF.XiZeta."},
          {"Warning: Overflow in Hex8SecondDerivSF.EtaXi.", "Warning: Overflow in Hex8SecondDerivSF.EtaEta.",
           "Warning: Overflow in Hex8SecondDerivSF.EtaZeta."},
          {"Warning: Overflow in Hex8SecondDerivSF.ZetaXi.", "Warning: Overflow in Hex8SecondDerivSF.ZetaEta.",
           "Warning: Overflow in Hex8SecondDerivSF.ZetaZeta."}}}};
    static constexpr auto value = hex8::value;
    static constexpr auto first = hex8::first;
    static constexpr auto second = hex8::second;
};

}  // namespace

// inode 1..3 reaches the kernel as 0..2. inode 4 fails in_range, records "Warning: Overflow in
// Truss3SF." and gives 0.
double truss3::sf(double xi, int inode) noexcept { return shape::value<Truss3>(inode, xi); }
// The line element has a single derivative, so the ordinal is fixed at 1. Its check always passes
// and the empty first_ordinal text is never recorded.
double truss3::first_deriv_sf(double xi, int inode) noexcept { return shape::first<Truss3>(inode, 1, xi); }

double tria6::sf(double xi, double eta, int inode) noexcept { return shape::value<Tria6>(inode, xi, eta); }
// The ordinal is checked before the node, and the check short-circuits. With inode 7, idvar 3,
// only the invalid-ordinal text is recorded and 0 returned; the node is not examined.
double tria6::first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    return shape::first<Tria6>(inode, idvar, xi, eta);
}
// Both ordinals must lie in 1..2 before the node is checked. A bad node with idvar 1, iidvar 2
// then records the XiEta text.
double tria6::second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept {
    return shape::second<Tria6>(inode, idvar, iidvar, xi, eta);
}

// Quad4 offers only the value and the first derivative, because its adapter has no second kernel.
double quad4::sf(double xi, double eta, int inode) noexcept { return shape::value<Quad4>(inode, xi, eta); }
double quad4::first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    return shape::first<Quad4>(inode, idvar, xi, eta);
}

double quad8::sf(double xi, double eta, int inode) noexcept { return shape::value<Quad8>(inode, xi, eta); }
double quad8::first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    return shape::first<Quad8>(inode, idvar, xi, eta);
}
double quad8::second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept {
    return shape::second<Quad8>(inode, idvar, iidvar, xi, eta);
}

// The coordinates travel as a pack in the order xi, eta, zeta and reach the kernel ahead of the
// 0-based node.
double hex8::sf(double xi, double eta, double zeta, int inode) noexcept {
    return shape::value<Hex8>(inode, xi, eta, zeta);
}
double hex8::first_deriv_sf(double xi, double eta, double zeta, int inode, int idvar) noexcept {
    return shape::first<Hex8>(inode, idvar, xi, eta, zeta);
}
double hex8::second_deriv_sf(double xi, double eta, double zeta, int inode, int idvar, int iidvar) noexcept {
    return shape::second<Hex8>(inode, idvar, iidvar, xi, eta, zeta);
}

}  // namespace zk
