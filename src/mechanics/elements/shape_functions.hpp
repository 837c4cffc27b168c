// The checked face of the element shape functions (modules truss3, tria6,
// quad4, quad8, hex8) over the unchecked kernels of each module's header:
// node and ordinals 1-based, the ordinals checked before the node; the first
// one out of range records its text (status -2) and gives 0.
#pragma once

#include <array>
#include <string_view>

#include "core/errorhandling.hpp"

namespace zk::shape {

// What an element with D coordinates records: a node out of range in the
// value; an ordinal of a first derivative out of range, then a node out of
// range by that ordinal; the first and the second ordinal of a second
// derivative out of range, then a node out of range by both ordinals.
template <int D>
struct Texts {
    std::string_view value;
    std::string_view first_ordinal;
    std::array<std::string_view, D> first;
    std::string_view second_ordinal1{}, second_ordinal2{};
    std::array<std::array<std::string_view, D>, D> second{};
};

// True when 1 <= k <= count; otherwise records `text` (status -2).
inline bool in_range(int k, int count, std::string_view text) noexcept {
    if (k >= 1 && k <= count) return true;
    errorhandling::report_error(-2, text);
    return false;
}

// The checked functions of element E at the coordinates x...: E has `nodes`,
// `texts` (Texts<number of coordinates>) and the kernels value(x..., a),
// first(x..., a, d) and, with second derivatives, second(x..., a, d, dd),
// all 0-based.
template <class E, class... X>
double value(int inode, X... x) noexcept {
    return in_range(inode, E::nodes, E::texts.value) ? E::value(x..., inode - 1) : 0.0;
}

template <class E, class... X>
double first(int inode, int idvar, X... x) noexcept {
    constexpr int dims = sizeof...(X);
    if (!in_range(idvar, dims, E::texts.first_ordinal) || !in_range(inode, E::nodes, E::texts.first[idvar - 1]))
        return 0.0;
    return E::first(x..., inode - 1, idvar - 1);
}

template <class E, class... X>
double second(int inode, int idvar, int iidvar, X... x) noexcept {
    constexpr int dims = sizeof...(X);
    if (!in_range(idvar, dims, E::texts.second_ordinal1) || !in_range(iidvar, dims, E::texts.second_ordinal2) ||
        !in_range(inode, E::nodes, E::texts.second[idvar - 1][iidvar - 1]))
        return 0.0;
    return E::second(x..., inode - 1, idvar - 1, iidvar - 1);
}

}  // namespace zk::shape
