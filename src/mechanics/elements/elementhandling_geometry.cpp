// Registration of solver elements, truss geometry, brick lengths and polygon
// edge mid-points.
#include <algorithm>
#include <cmath>

#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

// Accepts names starting with S, and names starting with C unless "IN" begins at index 1. For
// example "C3D8" is accepted and "CINPE4" is rejected.
bool accepted_name(std::string_view name) noexcept {
    if (name.starts_with('S')) return true;
    return name.starts_with('C') && name.find("IN") != 1;
}

}  // namespace

// Returns the new 1-based slot, iele + 1, on success. Every rejection returns iele unchanged, so
// the caller's counter does not advance.
int register_element(int iele, VecView<const int> connectivity, int elemid, std::string_view elemtype) noexcept {
    using namespace elementdata;
    if (!elemlist.allocated() || !elemkind.allocated() || !elemnodes.allocated()) return iele;
    if (!accepted_name(elemtype)) return iele;
    const long slot = static_cast<long>(iele) + 1;
    // The usable slots are bounded by the smallest of the three tables.
    const long slots = std::min({elemlist.extent(0), elemkind.extent(0), elemnodes.extent(1)});
    if (slot < 1 || slot > slots) {
        errorhandling::report_error_value(-3, "getabqelementconnectivity: element slot out of range, iele =", iele);
        return iele;
    }
    const long nconnect = static_cast<long>(connectivity.size());
    // A shorter connectivity leaves the remaining node slots of this column as they were.
    if (nconnect > elemnodes.extent(0)) {
        errorhandling::report_error_value(-3, "getabqelementconnectivity: more nodes than node slots, nconnect =", nconnect);
        return iele;
    }
    elemlist(slot) = elemid;
    elemkind(slot) = abq_element_kind(elemtype);
    for (long i = 0; i < nconnect; ++i) elemnodes(i + 1, slot) = connectivity[i];
    return static_cast<int>(slot);
}

double truss3_length(CMat x) noexcept {
    // Columns of x are the two nodes and rows are x, y, z.
    return std::hypot(x(0, 1) - x(0, 0), x(1, 1) - x(1, 0), x(2, 1) - x(2, 0));
}

SMat<2, 6> truss3_transformation(CMat x) noexcept {
    SMat<2, 6> te{};
    // Coinciding nodes make the length zero and the inverse infinite; this is caught here and the
    // zero matrix is returned.
    const double inv = 1.0 / truss3_length(x);
    if (!std::isfinite(inv)) {
        errorhandling::report_error(-2, "GetTruss3TransformationMatrix: the two nodes coincide");
        return te;
    }
    // Row 0 holds the direction cosines on the first node's three DOFs and row 1 the same on the
    // second node's. Example: (0,0,0) to (3,4,0) gives length 5 and cosines (0.6, 0.8, 0).
    for (int i = 0; i < 3; ++i) {
        te(0, i) = (x(i, 1) - x(i, 0)) * inv;
        te(1, 3 + i) = te(0, i);
    }
    return te;
}

Vec3 hex8_lengths(CMat matcos, CMat x) noexcept {
    // Pairs of opposite corners. Length j is the mean of the four absolute projections of these
    // diagonals onto column j of matcos.
    static constexpr int diagonals[4][2] = {{6, 0}, {7, 1}, {4, 2}, {5, 3}};  // (to, from), 0-based
    Vec3 len{};
    for (int j = 0; j < 3; ++j) {
        for (const auto& d : diagonals)
            for (int i = 0; i < 3; ++i) len[j] += std::abs((x(i, d[0]) - x(i, d[1])) * matcos(i, j));
        len[j] *= 0.25;
    }
    return len;
}

// Column i becomes the midpoint of vertices i and i+1, and the last one wraps to vertex 0.
// Example: for a square, column 3 is the midpoint of vertices 3 and 0. Unused columns stay zero.
void center_nodes(Mat center, CMat vertices) noexcept {
    for (std::ptrdiff_t j = 0; j < center.cols; ++j)
        for (std::ptrdiff_t i = 0; i < center.rows; ++i) center(i, j) = 0.0;
    const std::ptrdiff_t npt = std::min(center.cols, vertices.cols);
    const std::ptrdiff_t ndim = std::min(center.rows, vertices.rows);
    for (std::ptrdiff_t i = 0; i < npt; ++i) {
        const std::ptrdiff_t next = i + 1 < npt ? i + 1 : 0;
        for (std::ptrdiff_t r = 0; r < ndim; ++r) center(r, i) = (vertices(r, i) + vertices(r, next)) / 2.0;
    }
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

extern "C" void getabqelementconnectivity_(int* iele, const int* connectivity, const int* elemid,
                                           const char* elemtype, const int* nconnect,
                                           std::size_t elemtype_len) noexcept {
    zk::guarded_entry([&] {
        // Rejected before the view is built, so no negative size reaches register_element.
        if (*nconnect < 0) {
            zk::errorhandling::report_error_value(-3, "getabqelementconnectivity: negative node count, nconnect =", *nconnect);
            return;
        }
        *iele = eh::register_element(*iele, zk::vec(connectivity, *nconnect), *elemid, {elemtype, elemtype_len});
    });
}

extern "C" void gettruss3elemlength_(double* elemlength, zk::Fixed<const double, 3, 2> nodalcoord) noexcept {
    zk::guarded_entry([&] { *elemlength = eh::truss3_length(zk::mat(nodalcoord)); });
}

extern "C" void gettruss3transformationmatrix_(zk::Fixed<double, 2, 6> te,
                                               zk::Fixed<const double, 3, 2> nodalcoord) noexcept {
    zk::guarded_entry([&] {
        const auto t = eh::truss3_transformation(zk::mat(nodalcoord));
        zk::store(te, t);
    });
}

extern "C" void gethex8elemlength_(zk::Fixed<double, 3> elemlength, zk::Fixed<const double, 3, 3> matcos,
                                   zk::Fixed<const double, 3, 8> nodalcoord) noexcept {
    zk::guarded_entry([&] {
        const auto len = eh::hex8_lengths(zk::mat(matcos), zk::mat(nodalcoord));
        zk::store(elemlength, len);
    });
}

