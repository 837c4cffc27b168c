// Shape functions of the 8-node quadrilateral.
#include "core/entry.hpp"
#include "mechanics/elements/quad8.hpp"
#include "mechanics/elements/shape_checks.hpp"

namespace zk::quad8 {

// inode is shifted to 0-based only after the check. Nodes 1 to 4 take the corner branch of
// derivatives and nodes 5 to 8 a mid-side branch. For example, inode 5 at the origin gives 1 * 1 /
// 2 = 0.5.
double sf(double xi, double eta, int inode) noexcept {
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Quad8SF.")) return 0.0;
    return value(xi, eta, inode - 1);
}

// idvar picks entry 1 + d of the six values that derivatives computes, so each call evaluates all
// six and keeps one.
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    static constexpr const char* overflow[2] = {"Warning: Overflow in Quad8FirstDerivSF.Xi.",
                                                "Warning: Overflow in Quad8FirstDerivSF.Eta."};
    if (!detail::first_deriv_args_ok(inode, idvar, nodes, "Warning: Invalid 1st ordinal in Quad8FirstDerivSF.",
                                     overflow))
        return 0.0;
    return first(xi, eta, inode - 1, idvar - 1);
}

// Equal ordinals read the pure entry 3 + d and differing ones the mixed entry 5, so (1, 2) and (2,
// 1) agree. For example, inode 1 at the origin gives 1 * (0 + 1) / 4 = 0.25 for the mixed
// derivative.
double second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept {
    // There are four messages, one per ordered pair of xi and eta.
    static constexpr const char* overflow[2][2] = {
        {"Warning: Overflow in Quad8SecondDerivSF.XiXi.", "Warning: Overflow in Quad8SecondDerivSF.XiEta."},
        {"Warning: Overflow in Quad8SecondDerivSF.EtaXi.", "Warning: Overflow in Quad8SecondDerivSF.EtaEta."}};
    if (!detail::second_deriv_args_ok(inode, idvar, iidvar, nodes, "Warning: Invalid 1st ordinal in Quad8SecondDerivSF",
                                      "Warning: Invalid ordinal in Quad8SecondDerivSF.", overflow))
        return 0.0;
    return second(xi, eta, inode - 1, idvar - 1, iidvar - 1);
}

}  // namespace zk::quad8

