// Module hex8: shape functions of the 8-node brick: the quad4 corners at
// zeta = -1 (nodes 1 to 4), then the same at zeta = +1 (nodes 5 to 8).
#pragma once

#include <array>

#include "core/views.hpp"

namespace zk::hex8 {

inline constexpr int nodes = 8;
inline constexpr std::array<Vec3, nodes> node_coords{{{-1, -1, -1},
                                                       {1, -1, -1},
                                                       {1, 1, -1},
                                                       {-1, 1, -1},
                                                       {-1, -1, 1},
                                                       {1, -1, 1},
                                                       {1, 1, 1},
                                                       {-1, 1, 1}}};

// Node a (0-based, a < nodes), coordinates d, dd (0 xi, 1 eta, 2 zeta),
// unchecked.  The pure second derivatives are 0.
// The three factors (1 + xa xi), (1 + ya eta), (1 + za zeta) of node a.
inline Vec3 node_factors(double xi, double eta, double zeta, int a) noexcept {
    const auto& c = node_coords[a];
    return {1.0 + c[0] * xi, 1.0 + c[1] * eta, 1.0 + c[2] * zeta};
}

inline double value(double xi, double eta, double zeta, int a) noexcept {
    const auto f = node_factors(xi, eta, zeta, a);
    return f[0] * f[1] * f[2] / 8.0;
}

inline double first(double xi, double eta, double zeta, int a, int d) noexcept {
    auto f = node_factors(xi, eta, zeta, a);
    f[d] = node_coords[a][d];
    return f[0] * f[1] * f[2] / 8.0;
}

inline double second(double xi, double eta, double zeta, int a, int d, int dd) noexcept {
    if (d == dd) return 0.0;
    auto f = node_factors(xi, eta, zeta, a);
    f[d] = node_coords[a][d];
    f[dd] = node_coords[a][dd];
    return f[0] * f[1] * f[2] / 8.0;
}

// Node inode and ordinals idvar, iidvar 1-based.  The ordinals are checked
// first, then the node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, double zeta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, double zeta, int inode, int idvar) noexcept;
double second_deriv_sf(double xi, double eta, double zeta, int inode, int idvar, int iidvar) noexcept;

}  // namespace zk::hex8

