// Module quad8: shape functions of the 8-node (serendipity) quadrilateral:
// the four corners (-1,-1), (1,-1), (1,1), (-1,1), then the mid-sides
// (0,-1), (1,0), (0,1), (-1,0).
#pragma once

#include <array>

#include "core/views.hpp"

namespace zk::quad8 {

inline constexpr int nodes = 8;
inline constexpr std::array<Vec2, nodes> node_coords{
    {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

// Node a (0-based, a < nodes), unchecked: N, N,xi, N,eta, N,xixi, N,etaeta,
// N,xieta at (xi, eta).
inline Vec6 derivatives(double xi, double eta, int a) noexcept {
    const auto [xa, ya] = node_coords[a];
    if (a < 4) {
        const double fx = 1.0 + xa * xi, fy = 1.0 + ya * eta, s = xa * xi + ya * eta;
        return {fx * fy * (s - 1.0) / 4.0,  xa * fy * (2.0 * xa * xi + ya * eta) / 4.0,
                ya * fx * (xa * xi + 2.0 * ya * eta) / 4.0, fy / 2.0, fx / 2.0, xa * ya * (2.0 * s + 1.0) / 4.0};
    }
    if (xa == 0.0) {  // mid-sides of the edges eta = -1, +1
        const double fy = 1.0 + ya * eta, q = 1.0 - xi * xi;
        return {q * fy / 2.0, -xi * fy, ya * q / 2.0, -fy, 0.0, -xi * ya};
    }
    const double fx = 1.0 + xa * xi, q = 1.0 - eta * eta;  // mid-sides of xi = -1, +1
    return {fx * q / 2.0, xa * q / 2.0, -eta * fx, 0.0, -fx, -eta * xa};
}

// Coordinates d, dd: 0 xi, 1 eta.
inline double value(double xi, double eta, int a) noexcept { return derivatives(xi, eta, a)[0]; }
inline double first(double xi, double eta, int a, int d) noexcept { return derivatives(xi, eta, a)[1 + d]; }
inline double second(double xi, double eta, int a, int d, int dd) noexcept {
    return derivatives(xi, eta, a)[d == dd ? 3 + d : 5];
}

// Node inode and ordinals idvar, iidvar 1-based.  The ordinals are checked
// first, then the node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept;
double second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept;

}  // namespace zk::quad8

