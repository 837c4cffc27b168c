// Module quad4: shape functions of the 4-node quadrilateral, nodes at
// (-1,-1), (1,-1), (1,1), (-1,1).
#pragma once

#include <array>

#include "core/views.hpp"

namespace zk::quad4 {

inline constexpr int nodes = 4;
inline constexpr std::array<Vec2, nodes> node_coords{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};

// Node a (0-based, a < nodes), coordinate d (0 xi, 1 eta), unchecked.
inline double value(double xi, double eta, int a) noexcept {
    const auto [xa, ya] = node_coords[a];
    return (1.0 + xa * xi) * (1.0 + ya * eta) / 4.0;
}

inline double first(double xi, double eta, int a, int d) noexcept {
    const auto [xa, ya] = node_coords[a];
    return d == 0 ? xa * (1.0 + ya * eta) / 4.0 : ya * (1.0 + xa * xi) / 4.0;
}

// Node inode and ordinal idvar 1-based; the ordinal is checked before the
// node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept;

}  // namespace zk::quad4

