// Coordinate operations on points and vectors, ellipse and arc measures,
// polygon area and centroid, parabola through three points, binomial
// coefficients.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/math.hpp"
#include "core/entry.hpp"
#include "core/utility.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {

namespace {


Vec3 mat_vec(const Mat3& m, const Vec3& v) noexcept {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
    return r;
}

// Twice the signed area of the closed polygon (positive counter-clockwise):
// the closing term x(n) y(1) - y(n) x(1) plus the terms of the open chain.
double twice_signed_area(CVec x, CVec y) noexcept {
    const std::ptrdiff_t n = x.size();
    double pos = x[n - 1] * y[0] - y[n - 1] * x[0];
    double neg = 0.0;
    for (std::ptrdiff_t i = 0; i + 1 < n; ++i) {
        pos += x[i] * y[i + 1];
        neg += y[i] * x[i + 1];
    }
    return pos - neg;
}


}  // namespace

Vec3 coordinate_projection(const Vec3& u, const Vec3& v, const Vec3& p, const Vec3& o) noexcept {
    const Vec3 m = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double pm = 0.0, mm = 0.0;
    for (int i = 0; i < 3; ++i) {
        pm += (p[i] - o[i]) * m[i];
        mm += m[i] * m[i];
    }
    const double t = -pm / mm;
    return {p[0] + t * m[0], p[1] + t * m[1], p[2] + t * m[2]};
}

void coordinate_normalization(CMat pm, Mat pnormm, const SVec<2>& interval) noexcept {
    if (pm.empty()) return;
    const std::ptrdiff_t count = pm.size();
    const double* p = pm.data;
    double* pnorm = pnormm.data;
    double tmin = p[0], tmax = p[0];
    for (std::ptrdiff_t q = 1; q < count; ++q) {
        tmin = std::min(tmin, p[q]);
        tmax = std::max(tmax, p[q]);
    }
    const double width = interval[1] - interval[0];
    for (std::ptrdiff_t q = 0; q < count; ++q) pnorm[q] = ((p[q] - tmin) / (tmax - tmin)) * width + interval[0];
}

Vec3 coordinate_rotation(const Vec3& axis, const Vec3& p, double alpha_d) noexcept {
    // The homogeneous 4 x 4 matrix has the rotation in its upper-left block
    // and 1 at (4,4); its first three rows act on (p, 1) as the block on p.
    return mat_vec(rotation_matrix(axis, alpha_d * deg_to_rad), p);
}

Vec3 coordinate_translation(const Vec3& a, const Vec3& p) noexcept {
    return {p[0] + a[0], p[1] + a[1], p[2] + a[2]};
}

Vec3 coordinate_reflection(const Vec3& na, const Vec3& nb, const Vec3& p) noexcept {
    Mat3 m{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m(i, j) = 2.0 * (na[i] * na[j] + nb[i] * nb[j]) - (i == j ? 1.0 : 0.0);
    return mat_vec(m, p);
}

// Fewer than two components: nothing is read or written.
void polar_transformation(CVec cartesian, Vec polar, double phi0) noexcept {
    const std::ptrdiff_t n = polar.size();
    if (n < 2) return;
    const double x = cartesian[0];
    const double y = cartesian[1];
    polar[0] = std::sqrt(x * x + y * y);
    polar[1] = (x == 0.0 && y == 0.0) ? phi0 : std::atan2(y, x);
    for (std::ptrdiff_t i = 2; i < n; ++i) polar[i] = cartesian[i];
}

double scalar_projection(CVec a, CVec b) noexcept {
    if (a.empty()) return 0.0;
    double bb = 0.0;
    for (double v : b) bb += v * v;
    const double len = std::sqrt(bb);
    double s = 0.0;
    for (std::ptrdiff_t i = 0; i < a.size(); ++i) s += a[i] * (b[i] / len);
    return s;
}

void unit_vector(Vec xu, CVec x) noexcept {
    double xx = 0.0;
    for (double v : x) xx += v * v;
    const double len = std::sqrt(xx);
    for (std::ptrdiff_t i = 0; i < x.size(); ++i) xu[i] = x[i] / len;
}

Vec2 bounding_box_from_ellipse(double a, double b, double phi_d) noexcept {
    const double c = std::cos(phi_d * deg_to_rad);
    const double s = std::sin(phi_d * deg_to_rad);
    return {std::sqrt(a * a * c * c + b * b * s * s), std::sqrt(a * a * s * s + b * b * c * c)};
}

double radius_of_ellipse(double a, double b, double phi_d) noexcept {
    const double c = std::cos(phi_d * deg_to_rad);
    const double s = std::sin(phi_d * deg_to_rad);
    return a * b / std::sqrt(b * b * c * c + a * a * s * s);
}

double effective_arc_length(CVec oa, CVec ob,
                            double curvature) noexcept {
    double dd = 0.0;
    for (std::ptrdiff_t i = 0; i < oa.size(); ++i) {
        const double diff = oa[i] - ob[i];
        dd += diff * diff;
    }
    const double d = std::sqrt(dd);
    if (curvature == 0.0) return d;
    const double radius = 1.0 / curvature;
    return 2.0 * std::asin(d / (2.0 * radius)) * radius;
}

double triangle_area(double x1, double y1, double x2, double y2, double x3, double y3) noexcept {
    return ((x1 * y2 + x2 * y3 + x3 * y1) - x2 * y1 - x3 * y2 - x1 * y3) * 0.5;
}

Vec3 parabola_coefficients(const SMat<3, 2>& ind) noexcept {
    // row i of ind is the point (x_i, y_i)
    const double x1 = ind(0, 0), x2 = ind(1, 0), x3 = ind(2, 0);
    const double y1 = ind(0, 1), y2 = ind(1, 1), y3 = ind(2, 1);
    const double b = ((y2 - y3) * (x1 * x1 - x2 * x2) - (x2 * x2 - x3 * x3) * (y1 - y2)) /
                     ((x2 - x3) * (x1 - x3) * (x1 - x2));
    const double a = ((y1 - y2) - (x1 - x2) * b) / (x1 * x1 - x2 * x2);
    const double c = y1 - a * x1 * x1 - b * x1;
    return {a, b, c};
}

double shoelace_area(CVec x, CVec y) noexcept {
    if (x.size() < 3) return 0.0;
    return std::abs(0.5 * twice_signed_area(x, y));
}

Vec2 polygon_centroid(CVec x, CVec y) noexcept {
    const std::ptrdiff_t n = x.size();
    if (n < 3) return {0.0, 0.0};
    const double as = 0.5 * twice_signed_area(x, y);
    if (as == 0.0) return {0.0, 0.0};
    // A list whose last vertex repeats the first is already closed.
    const bool closed = x[0] == x[n - 1] && y[0] == y[n - 1];
    const std::ptrdiff_t edges = closed ? n - 1 : n;
    double sx = 0.0, sy = 0.0;
    for (std::ptrdiff_t i = 0; i < edges; ++i) {
        const std::ptrdiff_t k = (i + 1 < n) ? i + 1 : 0;
        const double w = x[i] * y[k] - x[k] * y[i];
        sx += (x[i] + x[k]) * w;
        sy += (y[i] + y[k]) * w;
    }
    return {sx / (6.0 * as), sy / (6.0 * as)};
}

// Binomial coefficient by r = r (m - i) / (i + 1), i = 0..k-1, each division
// exact.  Ordinary arguments (every product within the 4-byte range) give
// the exact integer value.  Beyond that the result stays defined: the
// symmetric form C(m, m - k) is used when it takes fewer steps, a negative n
// is taken as C(n, k) = (-1)^k C(k - n - 1, k), the steps run in 64-bit
// integers while they fit and in double precision after that, so the result
// is the binomial coefficient rounded to a double (infinite beyond the double
// range) rather than a wrapped-around integer, and the number of steps stays
// small for any argument.
double pascal_triangle(int n, int k) noexcept {
    if (k <= 0) return 1.0;
    std::int64_t m = n;
    std::int64_t kk = k;
    double sign = 1.0;
    if (n >= 0) {
        if (kk > m) return 0.0;  // a factor n - i becomes zero
    } else {
        m = kk - static_cast<std::int64_t>(n) - 1;
        if (k % 2 != 0) sign = -1.0;
    }
    kk = std::min(kk, m - kk);
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    std::int64_t r = 1;
    std::int64_t i = 0;
    for (; i < kk; ++i) {
        const std::int64_t f = m - i;
        if (r > big / f) break;
        r = r * f / (i + 1);
    }
    double rd = static_cast<double>(r);
    for (; i < kk && std::isfinite(rd); ++i)
        rd = rd * static_cast<double>(m - i) / static_cast<double>(i + 1);
    return sign * rd;
}

}  // namespace zk::math

extern "C" {

void coordinateprojection_(zk::Fixed<const double, 3> u, zk::Fixed<const double, 3> v, zk::Fixed<const double, 3> p,
                           zk::Fixed<double, 3> ppro, zk::Fixed<const double, 3> r0) noexcept {
    zk::guarded_entry([&] {
        using zk::Vec3, zk::load;
        const Vec3 o = r0 ? load<Vec3>(r0) : Vec3{};
        store(ppro, zk::math::coordinate_projection(load<Vec3>(u), load<Vec3>(v), load<Vec3>(p), o));
    });
}

void coordinatenormalization_(const double* p, double* pnorm, zk::Fixed<const double, 2> interval, const int* np,
                              const int* ndim) noexcept {
    zk::guarded_entry([&] {
        zk::math::coordinate_normalization(zk::mat(p, *np, *ndim), zk::mat(pnorm, *np, *ndim),
                                           zk::load<zk::SVec<2>>(interval));
    });
}

void coordinaterotation_(zk::Fixed<const double, 3> a, zk::Fixed<const double, 3> p, zk::Fixed<double, 3> prot,
                         const double* alpha_d) noexcept {
    zk::guarded_entry([&] {
        using zk::Vec3, zk::load;
        store(prot, zk::math::coordinate_rotation(load<Vec3>(a), load<Vec3>(p), *alpha_d));
    });
}

void coordinatetranslation_(zk::Fixed<const double, 3> a, zk::Fixed<const double, 3> p,
                            zk::Fixed<double, 3> ptrans) noexcept {
    zk::guarded_entry([&] {
        using zk::Vec3, zk::load;
        store(ptrans, zk::math::coordinate_translation(load<Vec3>(a), load<Vec3>(p)));
    });
}

void coordinatereflection_(zk::Fixed<const double, 3> na, zk::Fixed<const double, 3> nb, zk::Fixed<const double, 3> p,
                           zk::Fixed<double, 3> pref) noexcept {
    zk::guarded_entry([&] {
        using zk::Vec3, zk::load;
        store(pref, zk::math::coordinate_reflection(load<Vec3>(na), load<Vec3>(nb), load<Vec3>(p)));
    });
}

void getabvector_(double* v, const double* a, const double* b, const int* n) noexcept {
    zk::guarded_entry([&] {
        for (int i = 0; i < *n; ++i) v[i] = b[i] - a[i];
    });
}

void getboundingboxfromellipse_(zk::Fixed<double, 2> xybound, const double* a, const double* b,
                                const double* phi_d) noexcept {
    zk::guarded_entry([&] {
        const auto r = zk::math::bounding_box_from_ellipse(*a, *b, *phi_d);
        xybound[0] = r[0];
        xybound[1] = r[1];
    });
}

void getparabolacoefficients_(zk::Fixed<const double, 3, 2> ind, zk::Fixed<double, 3> oud) noexcept {
    zk::guarded_entry([&] {
        store(oud, zk::math::parabola_coefficients(zk::load<zk::SMat<3, 2>>(ind)));
    });
}

void getcentroid_(zk::Fixed<double, 2> c, const double* x, const double* y, const int* n) noexcept {
    zk::guarded_entry([&] {
        const auto r = zk::math::polygon_centroid(zk::vec(x, *n), zk::vec(y, *n));
        c[0] = r[0];
        c[1] = r[1];
    });
}

}  // extern "C"
