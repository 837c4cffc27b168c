// In-plane orientation of an element and characteristic lengths of a 4-node
// shell, measured in the element plane.
#include <cmath>

#include "core/entry.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

// Cross product a × b of two 3-component arrays, read through raw pointers; each pointer must
// reach at least three values.
Vec3 cross(const double* a, const double* b) noexcept {
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

// Projection of p onto the plane through the origin spanned by the first two
// columns of t.
zk::Vec3 in_plane(CMat t, const Vec3& p) noexcept {
    return math::coordinate_projection({t(0, 0), t(1, 0), t(2, 0)}, {t(0, 1), t(1, 1), t(2, 1)}, p);
}

}  // namespace

// Projects global X and Y onto the element plane as rr and rs. Returns the angle from rr to rm in
// degrees. The sign comes from comparing rr × rm with rr × rs: when rm lies on the same side of rr
// as the projected Y axis, the dot product s is positive and the angle stays positive, otherwise
// it is negated.
double abq_element_orientation(CVec rm, CMat tdirect) noexcept {
    static constexpr Vec3 x_axis{1.0, 0.0, 0.0}, y_axis{0.0, 1.0, 0.0};
    const zk::Vec3 rr = in_plane(tdirect, x_axis);
    const zk::Vec3 rs = in_plane(tdirect, y_axis);
    const Vec3 a = cross(rr.data(), rm.data), b = cross(rr.data(), rs.data());
    const double s = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double angle = math::euclidean_angle(rr, rm.span()) * math::rad_to_deg;
    return std::signbit(s) ? -angle : angle;
}

// len[0] is the edge from node 0 to node 1, len[1] the edge from node 0 to node 3, and len[2] the
// diagonal from node 0 to node 2. Each comes from the node-coordinate difference after projection
// onto the element plane.
Vec3 quad4_lengths(CMat tdirect, CMat x) noexcept {
    Vec3 len{};
    static constexpr int order[3] = {1, 3, 2};  // first edge, last edge, diagonal
    for (int m = 0; m < 3; ++m) {
        const int k = order[m];
        const Vec3 d{x(0, k) - x(0, 0), x(1, k) - x(1, 0), x(2, k) - x(2, 0)};
        const zk::Vec3 p = in_plane(tdirect, d);
        double v2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            // v is component i of tdirect · p. The sum of squares gives |tdirect · p|, which
            // equals |p| when the columns of tdirect are orthonormal.
            const double v = tdirect(i, 0) * p[0] + tdirect(i, 1) * p[1] + tdirect(i, 2) * p[2];
            v2 += v * v;
        }
        len[m] = std::sqrt(v2);
    }
    return len;
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

extern "C" double getabqelementorientation_(zk::Fixed<const double, 3> rm,
                                            zk::Fixed<const double, 3, 3> tdirect) noexcept {
    return zk::guarded_value(0.0, [&] { return eh::abq_element_orientation(zk::vec(rm), zk::mat(tdirect)); });
}

extern "C" void getquad4elemlength_(zk::Fixed<double, 3> elemlength, zk::Fixed<const double, 3, 3> tdirect,
                                    zk::Fixed<const double, 3, 4> nodalcoord) noexcept {
    zk::guarded_entry([&] {
        const auto len = eh::quad4_lengths(zk::mat(tdirect), zk::mat(nodalcoord));
        zk::store(elemlength, len);
    });
}
