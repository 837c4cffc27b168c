// Nodal and element frames of curved 6- and 8-node shells, and their build
// over the shared element and nodal tables.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nodaldata.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/elements/quad8.hpp"
#include "mechanics/elements/tria6.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

// Error text for a node count other than 6 or 8, shared by nodal_shape and nodal_transformation.
constexpr std::string_view invalid_node_count = "Unknown or invalid number of nodes";
// Error text used by element_transformation for the same node-count check.
constexpr std::string_view unsupported_element = "Unknown or unsupported element type.";

Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}
double dot(const Vec3& a, const Vec3& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3& a) noexcept { return std::sqrt(dot(a, a)); }
// Divides by the Euclidean length, so the result has length 1 for any nonzero input.
Vec3 unit(const Vec3& a) noexcept {
    const double r = norm(a);
    return {{a[0] / r, a[1] / r, a[2] / r}};
}
// The angle is in degrees; every caller passes degrees, after converting radians with
// math::rad_to_deg where needed.
Vec3 turned(const Vec3& axis, const Vec3& p, double angle_d) noexcept {
    return math::coordinate_rotation(axis, p, angle_d);
}
Vec3 row(const ElementCoords& on, int k) noexcept { return {{on(k, 0), on(k, 1), on(k, 2)}}; }

// Natural tangents sum_m nshape(m, 1 + d) on(m, :) of n nodes.
template <class M>
Vec3 tangent(const M& nshape, const ElementCoords& on, int n, int d) noexcept {
    // d = 0 gives the derivative along the first natural coordinate (column 1 of nshape) and d = 1
    // along the second (column 2); column 0 is never read here.
    Vec3 g{};
    for (int m = 0; m < n; ++m)
        for (int c = 0; c < 3; ++c) g[c] += nshape(m, 1 + d) * on(m, c);
    return g;
}

// The three vectors become rows, so the product t * x gives (r0·x, r1·x, r2·x), which are the
// components of x in that triad.
void set_rows(Mat3& t, const Vec3& r0, const Vec3& r1, const Vec3& r2) noexcept {
    for (int j = 0; j < 3; ++j) {
        t(0, j) = r0[j];
        t(1, j) = r1[j];
        t(2, j) = r2[j];
    }
}

// Shape-function matrix of n (6 or 8) nodes at the natural coordinates of
// node k (0-based), in the leading n rows of an 8 x 6 matrix.
SMat<8, 6> shape_at_node(int n, int k) noexcept {
    // Starts zeroed, so for 6 nodes rows 6 and 7 stay zero and later sums over 8 rows add nothing.
    SMat<8, 6> m{};
    if (n == 8) return quad8_shape_matrix(quad8::node_coords[k][0], quad8::node_coords[k][1]);
    const SMat<6, 6> t = tria6_shape_matrix(tria6::node_coords[k][0], tria6::node_coords[k][1]);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r) m(r, c) = t(r, c);
    return m;
}

}  // namespace

// Clears the whole output first, so both error returns leave nshape all zero. locnode is 1-based.
void nodal_shape(Mat nshape, int locnode, int inodes) noexcept {
    for (std::ptrdiff_t j = 0; j < nshape.cols; ++j)
        for (std::ptrdiff_t i = 0; i < nshape.rows; ++i) nshape(i, j) = 0.0;
    if (inodes != 6 && inodes != 8) {
        errorhandling::report_error(-3, invalid_node_count);
        return;
    }
    if (locnode < 1 || locnode > inodes) {
        errorhandling::report_error_value(-3, "GetNodalShape: node number out of range, locnode =", locnode);
        return;
    }
    const SMat<8, 6> m = shape_at_node(inodes, locnode - 1);
    // Copies only the overlap, at most inodes rows and 6 columns. For example, a 10 x 6 nshape
    // with inodes = 6 keeps rows 6 to 9 at zero.
    const std::ptrdiff_t rows = std::min<std::ptrdiff_t>(nshape.rows, inodes);
    for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(nshape.cols, 6); ++j)
        for (std::ptrdiff_t i = 0; i < rows; ++i) nshape(i, j) = m(static_cast<int>(i), static_cast<int>(j));
}

// Builds one 3 x 3 frame per node from the two natural tangents at that node. A bad count returns
// the zero-initialised frames, and for 6 nodes frames 6 and 7 also stay zero.
NodalFrames nodal_transformation(const ElementCoords& on, int inodes) noexcept {
    NodalFrames ti{};
    if (inodes != 6 && inodes != 8) {
        errorhandling::report_error(-3, invalid_node_count);
        return ti;
    }
    constexpr double inv_sqrt2 = 0.7071067811865475;
    for (int k = 0; k < inodes; ++k) {
        const SMat<8, 6> nshape = shape_at_node(inodes, k);
        const Vec3 g1 = tangent(nshape, on, inodes, 0), g2 = tangent(nshape, on, inodes, 1);
        const Vec3 n = unit(cross(g1, g2));
        const Vec3 e1 = unit(g1), e2 = unit(g2);
        // b bisects the unit tangents, c = n × b lies in the tangent plane perpendicular to b, and
        // u2 is b turned 45° toward c. Example: with e1 = (1,0,0), e2 = (0,1,0) and n = (0,0,1),
        // we get c = (-1,1,0) and u2 = (0,1,0).
        const Vec3 b{{e1[0] + e2[0], e1[1] + e2[1], e1[2] + e2[2]}};
        const Vec3 c = cross(n, b);
        const Vec3 bu = unit(b), cu = unit(c);
        const Vec3 u2{{(bu[0] + cu[0]) * inv_sqrt2, (bu[1] + cu[1]) * inv_sqrt2, (bu[2] + cu[2]) * inv_sqrt2}};
        // The rows (u2 × n, u2, n) are orthonormal and right-handed. In the example above they are
        // (1,0,0), (0,1,0), (0,0,1), which are e1, e2 and n.
        set_rows(ti[k], cross(u2, n), u2, n);
    }
    return ti;
}

// Returns, in radians, the angle from r12 to so, with a positive sign when r12 × so points along
// nvector. Example: r12 = (1,0,0), so = (0,1,0) and nvector = (0,0,1) give +π/2.
double section_ref_orientation(const Vec3& so, const Vec3& nvector, const Vec3& r12) noexcept {
    const Vec3 c = cross(r12, so);
    // The 1e-8 threshold is absolute, so whether two vectors count as parallel depends on their
    // lengths as well as their angle.
    if (norm(c) > 1e-8) {
        // clamped on both sides: rounding may carry the cosine just past -1
        const double cosine = std::clamp(dot(so, r12) / (norm(so) * norm(r12)), -1.0, 1.0);
        const double theta = std::acos(cosine);
        return dot(c, nvector) <= 0.0 ? -theta : theta;
    }
    // For parallel vectors the result is 0 if they point the same way, otherwise π. A zero-length
    // vector also makes the dot product 0 and so gives π.
    return dot(so, r12) <= 0.0 ? std::numbers::pi : 0.0;
}

// Computes the element origin, a base triad (t1, t2, n), the curvatures in that triad and the
// rotated curvature frame. A bad count returns a default ElementFrame.
ElementFrame element_transformation(const ElementCoords& on, CVec refdir, int inodes) noexcept {
    ElementFrame out;
    if (inodes != 6 && inodes != 8) {
        errorhandling::report_error(-3, unsupported_element);
        return out;
    }
    SMat<8, 6> nshape{};
    Vec3 t1{}, t2{}, n{};
    // For 8 nodes, the origin is the mean of the four corner nodes and the tangents are taken at
    // the centre, natural coordinates (0,0).
    if (inodes == 8) {
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c) out.origin[c] += on(k, c) / 4.0;
        nshape = quad8_shape_matrix(0.0, 0.0);
        const Vec3 g1 = tangent(nshape, on, 8, 0), g2 = tangent(nshape, on, 8, 1);
        const Vec3 e1 = unit(g1), e2 = unit(g2);
        n = unit(cross(g1, g2));
        // a is the angle between the tangents in degrees. t1 is e1 turned about n by -(45 - a/2):
        // a = 90 gives no turn, so t1 = e1, and a = 60 gives -15°.
        const double a = std::acos(std::clamp(dot(e1, e2), -1.0, 1.0)) * math::rad_to_deg;
        t1 = turned(n, e1, -(45.0 - a / 2.0));
        // Turning about n keeps t1 perpendicular to n, so n × t1 completes an orthonormal triad.
        t2 = cross(n, t1);
    } else {
        // Each d[i] is the length of the edge opposite corner i, so the origin is the corner
        // facing the longest edge. On ties max_element picks the lowest index.
        const Vec3 x0 = row(on, 0), x1 = row(on, 1), x2 = row(on, 2);
        const Vec3 d12{{x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]}};
        const Vec3 d02{{x0[0] - x2[0], x0[1] - x2[1], x0[2] - x2[2]}};
        const Vec3 d01{{x0[0] - x1[0], x0[1] - x1[1], x0[2] - x1[2]}};
        const double d[3] = {norm(d12), norm(d02), norm(d01)};
        const int corner = static_cast<int>(std::max_element(d, d + 3) - d);  // first on ties
        out.origin = row(on, corner);
        // The tangents are taken at node 0 whatever the origin corner is. t1 and t2 are unit
        // vectors but are not made orthogonal, so base need not be a rotation here.
        nshape = shape_at_node(6, 0);
        const Vec3 g1 = tangent(nshape, on, 6, 0), g2 = tangent(nshape, on, 6, 1);
        t1 = unit(g1);
        t2 = unit(g2);
        n = unit(cross(g1, g2));
    }
    Mat3 base{};
    set_rows(base, t1, t2, n);

    // r12 is the edge from node 0 to node 1, the direction against which the section angle is
    // measured.
    const Vec3 r12{{on(1, 0) - on(0, 0), on(1, 1) - on(0, 1), on(1, 2) - on(0, 2)}};
    // refdir holds an angle in degrees followed by two candidate directions. The candidate chosen
    // is the one with the smaller cross-product norm with v, and a tie picks r2.
    const Vec3 v = turned(n, t1, refdir[0]);
    const Vec3 r1{{refdir[1], refdir[2], refdir[3]}}, r2{{refdir[4], refdir[5], refdir[6]}};
    const Vec3& reference = norm(cross(v, r1)) < norm(cross(v, r2)) ? r1 : r2;
    const double theta = section_ref_orientation(reference, n, r12);

    // Node positions relative to the origin, expressed in the base triad. Only the first inodes
    // rows are filled and passed on.
    SMat<8, 3> lncoords{};
    for (int k = 0; k < inodes; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) lncoords(k, i) += base(i, j) * (on(k, j) - out.origin[j]);
    // The shape matrix used is the one at the element centre for 8 nodes and at node 0 for 6
    // nodes.
    const Curvatures cv = curvatures(nshape.view().block(inodes, 6), lncoords.view().block(inodes, 3));
    out.kappa = cv.kappa;

    // A nonzero delta from curvatures overrides theta. If both are zero, angle is 0 and the
    // frame's first row is t1. Example: theta = π/2 with delta = 0 gives 90°.
    double angle = 0.0;
    if (theta != 0.0) angle = theta * math::rad_to_deg;
    if (cv.delta != 0.0) angle = cv.delta * math::rad_to_deg;
    const Vec3 w = turned(n, t1, angle);
    set_rows(out.tcurv, w, cross(n, w), n);
    return out;
}

// Returns 0 without doing anything if any table is unallocated, and -3 on a size mismatch or an
// unknown kind. Elements before a failing one have already been written.
int node_reference_data(bool keep_global_coords) noexcept {
    using namespace elementdata;
    using namespace nodaldata;
    if (!elemkind.allocated() || !nodalcoords.allocated() || !tcurvmatrices.allocated() ||
        !tnodalmatrices.allocated() || !elemcurvatures.allocated() || !elemreforientation.allocated())
        return 0;
    const long ne = nelem;
    // All tables are 1-based with the element as their last index. These extents cover every
    // access below, including the 7 reference entries per element that element_transformation
    // reads.
    const bool fits = ne <= elemkind.extent(0) && ne <= nodalcoords.extent(2) && nodalcoords.extent(0) >= 3 &&
                      ne <= tcurvmatrices.extent(2) && tcurvmatrices.extent(0) >= 3 &&
                      tcurvmatrices.extent(1) >= 3 && ne <= tnodalmatrices.extent(3) &&
                      tnodalmatrices.extent(0) >= 3 && tnodalmatrices.extent(1) >= 3 &&
                      tnodalmatrices.extent(2) >= max_nodes && ne <= elemcurvatures.extent(1) &&
                      elemcurvatures.extent(0) >= 2 && ne <= elemreforientation.extent(1) &&
                      elemreforientation.extent(0) >= 7;
    if (!fits) {
        errorhandling::report_error_value(-3, "GetNodeReferenceData: tables smaller than the element count, nelem =",
                                          ne);
        return -3;
    }
    const long slots = nodalcoords.extent(1);
    for (long e = 1; e <= ne; ++e) {
        const int kind = elemkind(e);
        int n = 0;
        // Kinds 0 to 11 are accepted, but only the S4 kinds (with 8 slots), S8R, S8R5 and STRI get
        // frames; all others are skipped with n = 0.
        if (kind < 0 || kind > 11) {
            errorhandling::report_error(-3, "Unknown element type detected");
            return -3;
        }
        if (kind == kind_s4 || kind == kind_s4r || kind == kind_s4r5) {
            // An S4 kind is treated as 8-node only when the table has exactly 8 slots and slots 5
            // to 8 are not all equal to the first coordinate of slot 5, for example when they are
            // not all zero.
            if (slots == 8) {
                bool equal = true;
                for (long k = 5; k <= 8 && equal; ++k)
                    for (long c = 1; c <= 3; ++c) equal = equal && nodalcoords(c, k, e) == nodalcoords(1, 5, e);
                if (!equal) n = 8;
            }
        } else if (kind == kind_s8r || kind == kind_s8r5) {
            n = 8;
        } else if (kind == kind_stri) {
            n = 6;
        }
        if (n == 0) continue;
        if (slots < n) {
            errorhandling::report_error_value(-3, "GetNodeReferenceData: fewer node slots than nodes, nnodes =",
                                              slots);
            return -3;
        }
        ElementCoords on{};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) on(k, c) = nodalcoords(c + 1, k + 1, e);
        // Every frame slot up to max_nodes is written, so for 6 nodes slots 6 and 7 receive the
        // zero frames.
        const NodalFrames ti = nodal_transformation(on, n);
        for (int k = 0; k < max_nodes; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) tnodalmatrices(i + 1, j + 1, k + 1, e) = ti[k](i, j);
        // The 7 reference entries of column e are passed in place, as the angle followed by two
        // direction vectors.
        const ElementFrame f = element_transformation(on, CVec(&elemreforientation(1, e), 7), n);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) tcurvmatrices(i + 1, j + 1, e) = f.tcurv(i, j);
        elemcurvatures(1, e) = f.kappa[0];
        elemcurvatures(2, e) = f.kappa[1];
        // When keep_global_coords is false, coordinates are replaced in place by positions in the
        // curvature frame relative to the origin. A second run would then start from these local
        // values.
        if (keep_global_coords) continue;
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < 3; ++i) {
                double x = 0.0;
                for (int j = 0; j < 3; ++j) x += f.tcurv(i, j) * (on(k, j) - f.origin[j]);
                nodalcoords(i + 1, k + 1, e) = x;
            }
    }
    return 0;
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

namespace {
// Copies exactly m.size() values in storage order, so on must hold that many.
eh::ElementCoords load_on(const double* on) noexcept {
    eh::ElementCoords m;
    std::copy(on, on + m.size(), m.begin());
    return m;
}
zk::Vec3 load3(const double* p) noexcept { return {{p[0], p[1], p[2]}}; }
}  // namespace

extern "C" void getnodaltransformation_(zk::Fixed<double, 3, 3, 8> ti, zk::Fixed<const double, 8, 3> on,
                                        const int* inodes) noexcept {
    zk::guarded_entry([&] {
        const eh::NodalFrames f = eh::nodal_transformation(load_on(on), *inodes);
        // Frame k goes to ti at offset 9k, in Mat3 storage order.
        for (std::size_t k = 0; k < f.size(); ++k) std::copy(f[k].begin(), f[k].end(), ti + 9 * k);
    });
}

extern "C" void getelementtransformation_(zk::Fixed<double, 3, 3> tcurv, zk::Fixed<double, 3> origin,
                                          zk::Fixed<double, 2> kappa, zk::Fixed<const double, 8, 3> on,
                                          zk::Fixed<const double, 7> refdir, const int* inodes) noexcept {
    zk::guarded_entry([&] {
        const eh::ElementFrame f = eh::element_transformation(load_on(on), zk::vec(refdir), *inodes);
        zk::store(tcurv, f.tcurv);
        zk::store(origin, f.origin);
        zk::store(kappa, f.kappa);
    });
}

extern "C" void getsectionreforientation_(double* theta, zk::Fixed<const double, 3> so,
                                          zk::Fixed<const double, 3> nvector, zk::Fixed<const double, 3> r12) noexcept {
    zk::guarded_entry([&] { *theta = eh::section_ref_orientation(load3(so), load3(nvector), load3(r12)); });
}

extern "C" void getnodereferencedata_(int* lop, const int* tflag) noexcept {
    // *lop holds 1 until node_reference_data returns. Only a tflag equal to 1 keeps global
    // coordinates, and a null tflag does not.
    zk::guarded_entry([&] {
        *lop = 1;
        *lop = eh::node_reference_data(tflag != nullptr && *tflag == 1);
    });
}
