// Module truss3: shape functions of the 3-node line element, nodes at
// xi = -1, 0, +1.
#pragma once

#include "core/views.hpp"

namespace zk::truss3 {

inline constexpr int nodes = 3;
inline constexpr SVec<nodes> node_coords{-1.0, 0.0, 1.0};

// Node a (0-based, a < nodes), unchecked.
inline double value(double xi, int a) noexcept {
    switch (a) {
        case 0: return -xi * (1.0 - xi) / 2.0;
        case 1: return 1.0 - xi * xi;
        default: return xi * (1.0 + xi) / 2.0;
    }
}

inline double first(double xi, int a) noexcept {
    switch (a) {
        case 0: return xi - 0.5;
        case 1: return -2.0 * xi;
        default: return xi + 0.5;
    }
}

// Node inode (1-based); a node outside 1..3 records a warning (-2) and gives 0.
double sf(double xi, int inode) noexcept;
double first_deriv_sf(double xi, int inode) noexcept;

}  // namespace zk::truss3

