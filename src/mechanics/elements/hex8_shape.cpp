// Shape functions of the 8-node brick.
#include "core/entry.hpp"
#include "mechanics/elements/hex8.hpp"
#include "mechanics/elements/shape_checks.hpp"

namespace zk::hex8 {

// Only after the check passes is the 1-based inode turned into the 0-based index that value reads
// from node_coords. For example, inode 7 at (1, 1, 1) gives factors 2, 2, 2 and so 8 / 8 = 1.
double sf(double xi, double eta, double zeta, int inode) noexcept {
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Hex8SF.")) return 0.0;
    return value(xi, eta, zeta, inode - 1);
}

// idvar 1 to 3 becomes d 0 to 2, and first replaces that factor of the node with its corner
// coordinate. For example, inode 2 with idvar 1 at the origin gives 1 * 1 * 1 / 8 = 0.125.
double first_deriv_sf(double xi, double eta, double zeta, int inode, int idvar) noexcept {
    // There is one message per coordinate, ordered xi, eta, zeta.
    static constexpr const char* overflow[3] = {"Warning: Overflow in Hex8FirstDerivSF.Xi.",
                                                "Warning: Overflow in Hex8FirstDerivSF.Eta.",
                                                "Warning: Overflow in Hex8FirstDerivSF.Zeta."};
    if (!detail::first_deriv_args_ok(inode, idvar, nodes, "Warning: Invalid 1st ordinal in Hex8FirstDerivSF.",
                                     overflow))
        return 0.0;
    return first(xi, eta, zeta, inode - 1, idvar - 1);
}

// When the ordinals differ, second replaces both of their factors. For example, inode 7 with idvar
// 1 and iidvar 2 gives (1 + zeta) / 8, which is 0.25 at zeta = 1. Equal ordinals get 0 from
// second.
double second_deriv_sf(double xi, double eta, double zeta, int inode, int idvar, int iidvar) noexcept {
    // There are nine messages, one for each ordered pair of coordinates, the equal pairs included.
    static constexpr const char* overflow[3][3] = {
        {"Warning: Overflow in Hex8SecondDerivSF.XiXi.", "Warning: Overflow in Hex8SecondDerivSF.XiEta.",
         "Warning: Overflow in Hex8SecondDerivSF.XiZeta."},
        {"Warning: Overflow in Hex8SecondDerivSF.EtaXi.", "Warning: Overflow in Hex8SecondDerivSF.EtaEta.",
         "Warning: Overflow in Hex8SecondDerivSF.EtaZeta."},
        {"Warning: Overflow in Hex8SecondDerivSF.ZetaXi.", "Warning: Overflow in Hex8SecondDerivSF.ZetaEta.",
         "Warning: Overflow in Hex8SecondDerivSF.ZetaZeta."}};
    if (!detail::second_deriv_args_ok(inode, idvar, iidvar, nodes, "Warning: Invalid 1st ordinal in Hex8SecondDerivSF",
                                      "Warning: Invalid 2nd ordinal in Hex8SecondDerivSF.", overflow))
        return 0.0;
    return second(xi, eta, zeta, inode - 1, idvar - 1, iidvar - 1);
}

}  // namespace zk::hex8

