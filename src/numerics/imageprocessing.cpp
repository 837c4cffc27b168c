// Planar shapes: projection of points into a plane frame and point-in-shape
// measures.
#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/imageprocessing.hpp"
#include "core/entry.hpp"
#include "numerics/math.hpp"
#include "core/utility.hpp"
#include "zelkor_entries/imageprocessing.hpp"

namespace zk::imageprocessing {

namespace {

// std::max(p, q) returns p whenever p < q is false, so it would drop a NaN in q. This function
// instead returns NaN when either operand is NaN.
double nan_max(double p, double q) noexcept {
    if (std::isnan(p) || std::isnan(q)) return std::numeric_limits<double>::quiet_NaN();
    return std::max(p, q);
}

}  // namespace

Vec2 point_on_xy_plane(const Vec3& point, const Vec3& origin, const Mat3& xyplane, double theta) noexcept {
    // r: the point projected onto the plane, relative to the origin
    const Vec3 e1{xyplane(0, 0), xyplane(1, 0), xyplane(2, 0)};
    const Vec3 e2{xyplane(0, 1), xyplane(1, 1), xyplane(2, 1)};
    const Vec3 e3{xyplane(0, 2), xyplane(1, 2), xyplane(2, 2)};
    // This is the foot of the perpendicular from point onto the plane through origin spanned by e1
    // and e2. The normal e3 enters only through t below.
    const Vec3 ppro = zk::math::coordinate_projection(e1, e2, point, origin);
    const double r[3] = {ppro[0] - origin[0], ppro[1] - origin[1], ppro[2] - origin[2]};
    // u = T r with T's rows the columns of xyplane
    const Mat3 t = zk::math::transformation_matrix(e1, e2, e3);
    double u[3];
    // t is column-major with rows e1, e2 and e3, so u[i] is the dot product of e_i with r. The
    // lengths of the base vectors scale these coordinates.
    for (int i = 0; i < 3; ++i) u[i] = t[i] * r[0] + t[i + 3] * r[1] + t[i + 6] * r[2];
    // turned by theta about the plane normal: the first two components of Rz^T u
    const Mat3 rz = zk::math::rotation_matrix({0.0, 0.0, 1.0}, theta * zk::math::deg_to_rad);
    // rz[0..2] and rz[3..5] are the first two columns of Rz. Example: theta = 90 and u = (1, 0, 0)
    // give the columns (0, 1, 0) and (-1, 0, 0), so the result is (0, -1).
    return {rz[0] * u[0] + rz[1] * u[1] + rz[2] * u[2], rz[3] * u[0] + rz[4] * u[1] + rz[5] * u[2]};
}

bool projected_point_in_shape(const Vec3& point, double a, double b, double theta, const Vec3& refcoords,
                              const Mat3& refcos, int shapeid) noexcept {
    const auto xy = point_on_xy_plane(point, refcoords, refcos, theta);
    // The circle and the square both use the larger half-axis m. Example: a = 2, b = 1, xy = (1,
    // 1) gives a circle measure of 0.25 + 0.25 = 0.5, which is inside. The ellipse gives 0.25 + 1
    // = 1.25, which is outside.
    const double m = std::max(a, b);
    double measure;
    switch (shapeid) {
        case 0:
            measure = (xy[0] / m) * (xy[0] / m) + (xy[1] / m) * (xy[1] / m);
            break;
        case 2:
            measure = rectangle(xy[0], xy[1], m, m);
            break;
        case 3:
            measure = rectangle(xy[0], xy[1], a, b);
            break;
        default:
            measure = ellipse(xy[0], xy[1], a, b);
            break;
    }
    // A NaN measure fails both comparisons, so it counts as outside.
    return measure >= 0.0 && measure <= 1.0;
}

// Crossings of the ray leaving the point in +y direction; a crossing at the
// point itself means the point lies on that edge.
double polygon(double px, double py, CVec xx, CVec yy) noexcept {
    const std::ptrdiff_t n = xx.size();
    if (n < 1) return -1.0;
    // result flips sign at each crossing, starting from -1, so an odd count of crossings leaves it
    // positive.
    double result = -1.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // The last vertex joins back to the first, which closes the polygon.
        const std::ptrdiff_t k = (i + 1 < n) ? i + 1 : 0;
        const double xi = xx[i] - px, yi = yy[i] - py;
        const double xk = xx[k] - px, yk = yy[k] - py;
        // An edge wholly below the point cannot meet the upward ray.
        if (!(yi >= 0.0 || yk >= 0.0)) continue;
        // Only an edge with endpoints on both sides of x = 0 can cross the ray. A vertex with x
        // exactly 0 counts as right, so a ray through a vertex between the two sides is counted
        // once.
        if ((xi >= 0.0) == (xk >= 0.0)) continue;
        // When both endpoints are at or above the point, the edge crosses the ray and no intercept
        // is needed.
        if (yi >= 0.0 && yk >= 0.0) {
            result = -result;
            continue;
        }
        // y0 is the height of the edge at x = 0, relative to the point. Example: the edge from
        // (-1, -1) to (1, 1) gives y0 = ((-1)(1) - (1)(-1)) / 2 = 0, so the point lies on that
        // edge.
        const double y0 = (yi * xk - yk * xi) / (xk - xi);
        if (y0 > 0.0)
            result = -result;
        else if (y0 == 0.0)
            return 0.0;
    }
    return result > 0.0 ? 0.0 : -1.0;
}

double ellipse(double x, double y, double a, double b, const SVec<2>& o) noexcept {
    // The measure is 1 on the boundary. Example: x = 3, y = 0, a = 2, b = 1 and origin (1, 0) give
    // u = 1 and v = 0, so the result is 1.
    const double u = (x - o[0]) / a;
    const double v = (y - o[1]) / b;
    return u * u + v * v;
}

double rectangle(double x, double y, double a, double b, const SVec<2>& o) noexcept {
    const double d[2] = {std::abs(x - o[0]), std::abs(y - o[1])};
    const double ea[2] = {a, 0.0};
    const double eb[2] = {0.0, b};
    const double pa = zk::math::scalar_projection(d, ea) / a;
    const double pb = zk::math::scalar_projection(d, eb) / b;
    // A NaN ratio on either axis makes the result NaN, which the range test in
    // projected_point_in_shape rejects.
    return nan_max(pa, pb);
}

// Nearness measure of P = (x, y) to the segment from a to b: below 1 when
// nearer than proximity.  A segment of zero length counts as the point a,
// and a point at a has distance 0 and measure 0.
double line(double x, double y, const SVec<2>& a, const SVec<2>& b, double proximity) noexcept {
    const double pax = x - a[0], pay = y - a[1];
    const double abx = b[0] - a[0], aby = b[1] - a[1];
    const double len_pa = std::sqrt(pax * pax + pay * pay);
    const double len_ab = std::sqrt(abx * abx + aby * aby);
    double d;
    if (len_ab == 0.0) {
        d = len_pa;
    } else {
        // g is the length of the projection of P - A onto the segment direction. If g <= 0, a is
        // the nearest point; if g >= len_ab, b is the nearest point.
        const double g = (pax * abx + pay * aby) / len_ab;
        if (g <= 0.0) {
            d = len_pa;
        } else if (g < len_ab) {
            // sqrt(L^2 - g^2), taken as |(P - A) x (B - A)| / |B - A|: the same
            // distance without the cancellation of L^2 - g^2 near the line
            d = std::abs(pax * aby - pay * abx) / len_ab;
        } else {
            const double pbx = x - b[0], pby = y - b[1];
            d = std::sqrt(pbx * pbx + pby * pby);
        }
    }
    const double p = proximity;
    // The distance to the segment never exceeds len_pa, so d / len_pa lies in [0, 1]. Example: a =
    // (0, 0), b = (2, 0), P = (1, 0.5) and proximity 1 give g = 1, d = 0.5 and len_pa about 1.118,
    // so the measure is about 0.447.
    if (d < p) return len_pa == 0.0 ? 0.0 : d / len_pa;
    // A point farther than proximity always gets a value above 1.
    if (d > p) return d + 1.0;
    if (d == p) {
        if (p < 1.0) return 2.0;
        if (p == 1.0) return 1.0;
        return 1.0 / len_pa;
    }
    // This line is reached only when d or proximity is NaN, because every comparison above then
    // fails.
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace zk::imageprocessing

extern "C" {

void getpointonxyplane_(zk::Fixed<double, 2> xycoord, zk::Fixed<const double, 3> point,
                        zk::Fixed<const double, 3> origin, zk::Fixed<const double, 3, 3> xyplane,
                        const double* theta) noexcept {
    zk::guarded_entry([&] {
        using zk::load;
        const auto r = zk::imageprocessing::point_on_xy_plane(load<zk::Vec3>(point), load<zk::Vec3>(origin),
                                                              load<zk::Mat3>(xyplane), *theta);
        xycoord[0] = r[0];
        xycoord[1] = r[1];
    });
}

zk::lgl projectedpointinpolygon_(zk::Fixed<const double, 3> point, zk::Fixed<const double, zk::adjustable, 2> xypairs,
                                 const double* theta, zk::Fixed<const double, 3> refcoords,
                                 zk::Fixed<const double, 3, 3> refcos, const int* npoints) noexcept {
    return zk::guarded_value<zk::lgl>(zk::lgl{}, [&]() -> zk::lgl {
        using zk::load;
        const auto xy = zk::imageprocessing::point_on_xy_plane(load<zk::Vec3>(point), load<zk::Vec3>(refcoords),
                                                               load<zk::Mat3>(refcos), *theta);
        const int n = *npoints;
        // Column 0 of the npoints x 2 array holds the x values, and column 1 holds the y values.
        const auto xs = zk::mat(xypairs, n).col(0);
        const auto ys = zk::mat(xypairs, n).col(1);
        // A polygon result of 0 (inside or on an edge) maps to true, and -1 maps to false.
        return zk::to_lgl(zk::imageprocessing::polygon(xy[0], xy[1], xs, ys) >= 0.0);
    });
}

double ellipse_(const double* x, const double* y, const double* a, const double* b,
                zk::Fixed<const double, 2> xyorigin) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        return zk::imageprocessing::ellipse(*x, *y, *a, *b, xyorigin ? zk::load<zk::SVec<2>>(xyorigin) : zk::SVec<2>{});
    });
}

double rectangle_(const double* x, const double* y, const double* a, const double* b,
                  zk::Fixed<const double, 2> xyorigin) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        return zk::imageprocessing::rectangle(*x, *y, *a, *b,
                                              xyorigin ? zk::load<zk::SVec<2>>(xyorigin) : zk::SVec<2>{});
    });
}

zk::lgl projectedpointinshape_(zk::Fixed<const double, 3> point, const double* a, const double* b, const double* theta,
                               zk::Fixed<const double, 3> refcoords, zk::Fixed<const double, 3, 3> refcos,
                               const int* shapeid) noexcept {
    return zk::guarded_value<zk::lgl>(zk::lgl{}, [&]() -> zk::lgl {
        return zk::to_lgl(
            zk::imageprocessing::projected_point_in_shape(zk::load<zk::Vec3>(point), *a, *b, *theta,
                                                          zk::load<zk::Vec3>(refcoords), zk::load<zk::Mat3>(refcos),
                                                          *shapeid));
    });
}

double line_(const double* x, const double* y, zk::Fixed<const double, 2> a, zk::Fixed<const double, 2> b,
             const double* proximity) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        using zk::load;
        return zk::imageprocessing::line(*x, *y, load<zk::SVec<2>>(a), load<zk::SVec<2>>(b),
                                         proximity ? *proximity : 1e-5);
    });
}

}  // extern "C"
