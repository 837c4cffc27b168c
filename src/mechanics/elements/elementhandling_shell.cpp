// Shell kinematics: Jacobians, strain-displacement matrices and their
// derivatives, shear-force derivatives, curvatures, element vectors and the
// transformation of nodal motions into the curvature frame.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <type_traits>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/elements/quad8.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

constexpr std::string_view unsupported_element = "Unknown or unsupported element type.";
constexpr std::string_view singular_jacobian = "Singular shell jacobian";

// In-plane Jacobian from the natural first derivatives (columns 1 and 2 of
// nshape, a matrix of n rows) and x, y = coord(k, 0), coord(k, 1) of node k.
template <class M, class Coord>
Mat2 jacobian_of(const M& nshape, int n, Coord coord) noexcept {
    // Row 0 holds derivatives by xi and row 1 by eta; column 0 sums against x and column 1 against
    // y, i.e. j(r, c) = Σk N_k,r · coord_c.
    Mat2 j{};
    for (int k = 0; k < n; ++k) {
        j(0, 0) += nshape(k, 1) * coord(k, 0);
        j(1, 0) += nshape(k, 2) * coord(k, 0);
        j(0, 1) += nshape(k, 1) * coord(k, 1);
        j(1, 1) += nshape(k, 2) * coord(k, 1);
    }
    return j;
}

template <class M, class Coord>
SMat<3, 2> jac2_of(const M& nshape, int n, Coord coord) noexcept {
    // Rows follow nshape columns 3–5 (xixi, etaeta, xieta), giving the second natural derivatives
    // of x and y.
    SMat<3, 2> j{};
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3; ++i) j(i, c) += nshape(k, 3 + i) * coord(k, c);
    return j;
}

// False (inv untouched) when jac has no finite inverse.
bool invert(const Mat2& jac, Mat2& inv) noexcept {
    // Dividing first turns a zero determinant into infinity and NaN input into NaN, and isfinite
    // rejects both. Example: jac = diag(2, 4) gives r = 1/8 and inv = diag(0.5, 0.25).
    const double r = 1.0 / (jac(0, 0) * jac(1, 1) - jac(1, 0) * jac(0, 1));
    if (!std::isfinite(r)) return false;
    inv(0, 0) = jac(1, 1) * r;
    inv(0, 1) = -jac(0, 1) * r;
    inv(1, 0) = -jac(1, 0) * r;
    inv(1, 1) = jac(0, 0) * r;
    return true;
}

// Local first derivatives (N,x, N,y) of node k.
template <class M>
Vec2 local_first(const M& nshape, int k, const Mat2& jacinv) noexcept {
    // Chain rule [N,x; N,y] = jacinv · [N,xi; N,eta].
    return {jacinv(0, 0) * nshape(k, 1) + jacinv(0, 1) * nshape(k, 2),
            jacinv(1, 0) * nshape(k, 1) + jacinv(1, 1) * nshape(k, 2)};
}

// Local second derivatives (N,xx, N,yy, N,xy) of node k:
// jac1inv ([N,xixi; N,etaeta; N,xieta] - (jac2 jacinv) [N,xi; N,eta]).
template <class M>
Vec3 local_second(const M& nshape, int k, const Mat3& jac1inv, const SMat<3, 2>& jac2jinv) noexcept {
    Vec3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = nshape(k, 3 + i) - (jac2jinv(i, 0) * nshape(k, 1) + jac2jinv(i, 1) * nshape(k, 2));
    Vec3 d{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d[i] += jac1inv(i, j) * r[j];
    return d;
}

// Plain 3×2 by 2×2 product, used as jac2 · jacinv in the second-derivative chain rule.
SMat<3, 2> product(const SMat<3, 2>& a, const Mat2& b) noexcept {
    SMat<3, 2> c{};
    for (int j = 0; j < 2; ++j)
        for (int l = 0; l < 2; ++l)
            for (int i = 0; i < 3; ++i) c(i, j) += a(i, l) * b(l, j);
    return c;
}

// Shape-function matrix of the 6-node triangle or the 8-node quadrilateral;
// without `second` only the columns N, N,xi, N,eta are filled.
template <int N, bool second>
void shell_shape_rows(double xi, double eta, SMat<N, 6>& m) noexcept {
    static_assert(N == 6 || N == 8);
    if constexpr (N == 8) {
#pragma GCC unroll 8
        for (int a = 0; a < N; ++a) {
            const auto d = quad8::derivatives(xi, eta, a);
            // When second is false, columns 3–5 are not written.
            for (int c = 0; c < (second ? 6 : 3); ++c) m(a, c) = d[c];
        }
    } else {
        // The triangle always fills all six columns, whatever second is.
        m = tria6_shape_matrix(xi, eta);
    }
}

// Calls f(std::integral_constant<int, N>) for N = 6 or 8 nodes; other counts
// record the element-type message.
template <class F>
void with_shell_nodes(std::ptrdiff_t n, F&& f) noexcept {
    // The integral_constant makes the node count a compile-time value inside f, so it can size
    // ShellPoint and SMat.
    if (n == 8)
        f(std::integral_constant<int, 8>{});
    else if (n == 6)
        f(std::integral_constant<int, 6>{});
    else
        errorhandling::report_error(-3, unsupported_element);
}

// Kinematics of an N-node shell at one point: shape functions, Jacobian,
// its inverse and the local first derivatives.
template <int N>
struct ShellPoint {
    SMat<N, 6> nshape;
    Mat2 jac;
    Mat2 jacinv;
    SMat<N, 2> d1;
};

// False, with the message recorded, for a singular Jacobian.
template <int N, bool second = true>
bool shell_point(ShellPoint<N>& p, CMat ncoords, double xi, double eta) noexcept {
    shell_shape_rows<N, second>(xi, eta, p.nshape);
    // ncoords is 3 × n with node k in column k, so the accessor swaps the indices for jacobian_of.
    p.jac = jacobian_of(p.nshape, N, [&](int k, int c) { return ncoords(c, k); });
    if (!invert(p.jac, p.jacinv)) {
        errorhandling::report_error(-3, singular_jacobian);
        return false;
    }
    for (int k = 0; k < N; ++k) {
        const auto d = local_first(p.nshape, k, p.jacinv);
        p.d1(k, 0) = d[0];
        p.d1(k, 1) = d[1];
    }
    return true;
}

void clear(Mat m) noexcept {
    if (m.contiguous()) {
        std::fill_n(m.data, m.size(), 0.0);
        return;
    }
    for (std::ptrdiff_t j = 0; j < m.cols; ++j)
        for (std::ptrdiff_t i = 0; i < m.rows; ++i) m(i, j) = 0.0;
}

// Five degrees of freedom per node in this order; dof d of node k sits in column 5k + d of B.
enum Dof { du = 0, dv = 1, dw = 2, drx = 3, dry = 4 };

// Derivative of B rows 7 and 8 by x (dir 0) or y (dir 1) into b (2 x 40).
void deriv_b_matrix(Mat b, CMat ncoords, double xi, double eta, int dir) noexcept {
    // Cleared first so an unsupported node count or a singular Jacobian leaves b all zeros.
    clear(b);
    with_shell_nodes(ncoords.cols, [&](auto nodes) {
        constexpr int n = nodes;
        ShellPoint<n> p;
        if (!shell_point<n>(p, ncoords, xi, eta)) return;
        // jac1inv turns the corrected natural second derivatives into N,xx, N,yy, N,xy inside
        // local_second.
        const Mat3 jac1inv = shell_first_deriv_jacobian_inverse(shell_first_deriv_jacobian(p.jac));
        const SMat<3, 2> jj =
            product(jac2_of(p.nshape, n, [&](int k, int c) { return ncoords(c, k); }), p.jacinv);
        for (int k = 0; k < n; ++k) {
            const Vec3 d2 = local_second(p.nshape, k, jac1inv, jj);
            const int c = 5 * k;
            const double nd = p.d1(k, dir);
            // (N,xy, N,xx) by x; (N,yy, N,xy) by y
            b(0, c + dw) = dir == 0 ? d2[2] : d2[1];
            b(0, c + drx) = -nd;
            b(1, c + dw) = dir == 0 ? d2[0] : d2[2];
            b(1, c + dry) = nd;
        }
    });
}

// Computes g = b · u over all shell_dofs, then returns hmat · g. Any zeroed b gives a zero result.
Vec2 deriv_shear_forces(CVec u, const Mat2& hmat, CMat ncoords, double xi, double eta, int dir) noexcept {
    ShellDerivBMatrix b;
    deriv_b_matrix(b, ncoords, xi, eta, dir);
    Vec2 g{};
    for (int j = 0; j < shell_dofs; ++j)
        for (int i = 0; i < 2; ++i) g[i] += b(i, j) * u[j];
    return {hmat(0, 0) * g[0] + hmat(0, 1) * g[1], hmat(1, 0) * g[0] + hmat(1, 1) * g[1]};
}

}  // namespace

// Copies at most n rows and six columns of the shape matrix into nshape, clipped to its size, and
// returns the Jacobian without checking it. For an unsupported node count nshape is cleared and
// the zero matrix is returned.
Mat2 shell_jacobian(Mat nshape, CMat ncoords, double xi, double eta) noexcept {
    clear(nshape);
    Mat2 jac{};
    with_shell_nodes(ncoords.cols, [&](auto nodes) {
        constexpr int n = nodes;
        SMat<n, 6> m;
        shell_shape_rows<n, true>(xi, eta, m);
        const std::ptrdiff_t rows = std::min<std::ptrdiff_t>(n, nshape.rows);
        for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(6, nshape.cols); ++j)
            for (std::ptrdiff_t i = 0; i < rows; ++i) nshape(i, j) = m(i, j);
        jac = jacobian_of(m, n, [&](int k, int c) { return ncoords(c, k); });
    });
    return jac;
}

Mat2 shell_jacobian_inverse(const Mat2& jac) noexcept {
    Mat2 inv{};
    // A singular Jacobian records the message and returns the zero matrix from inv{}.
    if (!invert(jac, inv)) errorhandling::report_error(-3, singular_jacobian);
    return inv;
}

// Maps (N,xx, N,yy, N,xy) to (N,xixi, N,etaeta, N,xieta). For example, row 0 is x,xi², y,xi²,
// 2·x,xi·y,xi, from the chain rule for the second derivative by xi.
Mat3 shell_first_deriv_jacobian(const Mat2& j) noexcept {
    Mat3 m;
    m(0, 0) = j(0, 0) * j(0, 0);
    m(1, 0) = j(1, 0) * j(1, 0);
    m(2, 0) = j(0, 0) * j(1, 0);
    m(0, 1) = j(0, 1) * j(0, 1);
    m(1, 1) = j(1, 1) * j(1, 1);
    m(2, 1) = j(0, 1) * j(1, 1);
    m(0, 2) = 2.0 * j(0, 0) * j(0, 1);
    m(1, 2) = 2.0 * j(1, 0) * j(1, 1);
    m(2, 2) = j(0, 0) * j(1, 1) + j(0, 1) * j(1, 0);
    return m;
}

// Inverse by adjugate over determinant, with the determinant expanded along row 0. Only an exactly
// zero determinant is rejected; it returns the zero matrix.
Mat3 shell_first_deriv_jacobian_inverse(const Mat3& a) noexcept {
    Mat3 adj;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // cofactor of a(j, i)
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices give the signed 2×2 cofactor of a 3×3 matrix directly, with no
            // separate sign factor.
            adj(i, j) = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    const double det = a(0, 0) * adj(0, 0) + a(0, 1) * adj(1, 0) + a(0, 2) * adj(2, 0);
    if (det == 0.0) {
        errorhandling::report_error(-3, "Singular first derivative of jacobian");
        return {};
    }
    for (double& v : adj) v /= det;
    return adj;
}

SMat<3, 2> shell_second_deriv_jacobian(CMat nshape, CMat ncoords) noexcept {
    // Only the nodes present in both inputs are summed.
    const int n = static_cast<int>(std::min(nshape.rows, ncoords.cols));
    return jac2_of(nshape, n, [&](int k, int c) { return ncoords(c, k); });
}

// Rows 0–2 take u and v through N,x and N,y, rows 3–5 take the rotations, and rows 6–7 take w with
// the rotations weighted by N itself.
void shell_b_matrix(Mat b, CMat ncoords, double xi, double eta) noexcept {
    bool filled = false;
    with_shell_nodes(ncoords.cols, [&](auto nodes) {
        constexpr int n = nodes;
        ShellPoint<n> p;
        if (!shell_point<n, false>(p, ncoords, xi, eta)) return;
        // node k's five columns, zeros included, then the columns of the
        // missing nodes
        for (int k = 0; k < n; ++k) {
            const double nk = p.nshape(k, 0), nx = p.d1(k, 0), ny = p.d1(k, 1);
            SMat<8, 5> c{};
            c(0, du) = nx;
            c(1, dv) = ny;
            c(2, du) = ny;
            c(2, dv) = nx;
            c(3, dry) = nx;
            c(4, drx) = -ny;
            c(5, drx) = -nx;
            c(5, dry) = ny;
            c(6, dw) = ny;
            c(6, drx) = -nk;
            c(7, dw) = nx;
            c(7, dry) = nk;
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 8; ++i) b(i, 5 * k + j) = c(i, j);
        }
        // Columns past the last node are zeroed; for six nodes that is column 30 onward.
        for (int j = 5 * n; j < shell_dofs; ++j)
            for (int i = 0; i < 8; ++i) b(i, j) = 0.0;
        filled = true;
    });
    // filled stays false for an unsupported node count or a singular Jacobian, and then the whole
    // of b is zeroed.
    if (!filled) clear(b);
}

void shell_x_deriv_b_matrix(Mat xderivb, CMat ncoords, double xi, double eta) noexcept {
    deriv_b_matrix(xderivb, ncoords, xi, eta, 0);
}

void shell_y_deriv_b_matrix(Mat yderivb, CMat ncoords, double xi, double eta) noexcept {
    deriv_b_matrix(yderivb, ncoords, xi, eta, 1);
}

Vec2 shell_x_deriv_shear_forces(CVec u, const Mat2& hmat, CMat ncoords, double xi, double eta) noexcept {
    return deriv_shear_forces(u, hmat, ncoords, xi, eta, 0);
}

Vec2 shell_y_deriv_shear_forces(CVec u, const Mat2& hmat, CMat ncoords, double xi, double eta) noexcept {
    return deriv_shear_forces(u, hmat, ncoords, xi, eta, 1);
}

// lncoords rows are nodes with x, y, z columns. The second derivatives weighted by z give kxx,
// kyy, kxy, whose principal values m ± r are sorted by magnitude. Example: kxx = 2, kyy = kxy = 0
// give dominant 2 and other 0. The ratio is infinite, so kappa = (2, 0) and delta = π/2.
Curvatures curvatures(CMat nshape, CMat lncoords) noexcept {
    Curvatures out;
    const int n = static_cast<int>(std::min(nshape.rows, lncoords.rows));
    if (n < 1) return out;
    const auto coord = [&](int k, int c) { return lncoords(k, c); };
    Mat2 jacinv{};
    const Mat2 jac = jacobian_of(nshape, n, coord);
    if (!invert(jac, jacinv)) {
        errorhandling::report_error(-3, singular_jacobian);
        return out;
    }
    const Mat3 jac1inv = shell_first_deriv_jacobian_inverse(shell_first_deriv_jacobian(jac));
    const SMat<3, 2> jj = product(jac2_of(nshape, n, coord), jacinv);
    double kxx = 0.0, kyy = 0.0, kxy = 0.0;
    for (int k = 0; k < n; ++k) {
        const Vec3 d = local_second(nshape, k, jac1inv, jj);
        const double z = lncoords(k, 2);
        kxx += d[0] * z;
        kyy += d[1] * z;
        kxy += d[2] * z;
    }
    const double m = (kxx + kyy) / 2.0;
    const double r = std::sqrt((kxx - kyy) * (kxx - kyy) / 4.0 + kxy * kxy);
    const double ka = m - r, kb = m + r;
    // On equal magnitudes ka is taken as dominant.
    const bool a_dominates = std::abs(kb) <= std::abs(ka);
    const double dominant = a_dominates ? ka : kb;
    const double other = a_dominates ? kb : ka;
    // Below 1e-6 the dominant curvature counts as zero and kappa keeps its initial values.
    if (std::abs(dominant) >= 1e-6) {
        out.kappa[0] = dominant;
        // The smaller value is dropped when it is over 20 times smaller; e.g. 2 and 0.05 give a
        // ratio of 40, so kappa[1] = 0.
        out.kappa[1] = std::abs(dominant / other) > 20.0 ? 0.0 : other;
    }
    constexpr double half_pi = std::numbers::pi / 2.0;
    if (std::abs(kxy) <= 1e-6) {
        if (std::abs(kxx) >= 1e-6 && std::abs(kyy) < 1e-6) out.delta = dominant >= 0.0 ? half_pi : -half_pi;
    } else {
        // Principal direction from atan(2kxy / (kxx - kyy)) / 2, shifted by π/2 when the dominant
        // curvature is positive.
        out.delta = std::atan(2.0 * kxy / (kxx - kyy)) / 2.0;
        if (dominant > 0.0) out.delta += half_pi;
    }
    // When |kxx| and |kyy| are within 1 % of each other, delta is reset to 0. With kxx = kyy = 0
    // the ratio is NaN and delta stays as set.
    if (std::abs(std::abs(kxx / kyy) - 1.0) < 0.01) out.delta = 0.0;
    return out;
}

// Node k's first five motion rows go to 5k..5k+4. Extra rows are ignored, and missing rows or
// nodes leave zeros. More than max_nodes columns gives the zero vector with an error.
SVec<shell_dofs> displacement_vector(CMat nmotion) noexcept {
    SVec<shell_dofs> u{};
    if (nmotion.cols > max_nodes) {
        errorhandling::report_error_value(-3, "GetDisplacementVector: more than 8 nodes, inodes =", nmotion.cols);
        return u;
    }
    const std::ptrdiff_t m = std::min<std::ptrdiff_t>(nmotion.rows, 5);
    for (std::ptrdiff_t k = 0; k < nmotion.cols; ++k)
        for (std::ptrdiff_t i = 0; i < m; ++i) u[5 * k + i] = nmotion(i, k);
    return u;
}

// Rotations are padded to three components. They go through s = ti · r and t = tiᵀ · s, which
// gives back r when ti is orthogonal, then into the curvature frame by tcurv. The traction is
// mapped by tcurv alone. Only the first ndim rotation components are written back.
void shell_traction_transformation(Vec ntrac, Vec nrot, CMat ti, CMat tcurv) noexcept {
    if (nrot.size() > 3) {
        errorhandling::report_error_value(-3, "ShellTractionTransformation: more than 3 rotations, ndim =", nrot.size());
        return;
    }
    Vec3 r{};
    for (std::ptrdiff_t i = 0; i < nrot.size(); ++i) r[i] = nrot[i];
    Vec3 s{}, t{}, out{}, tr{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) s[i] += ti(i, j) * r[j];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) t[j] += ti(i, j) * s[i];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            out[i] += tcurv(i, j) * t[j];
            tr[i] += tcurv(i, j) * ntrac[j];
        }
    for (std::ptrdiff_t i = 0; i < nrot.size(); ++i) nrot[i] = out[i];
    for (int i = 0; i < 3; ++i) ntrac[i] = tr[i];
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

namespace {
// Copies four values in the order of Mat2's iterator.
zk::Mat2 load2(const double* p) noexcept {
    zk::Mat2 m;
    std::copy(p, p + 4, m.begin());
    return m;
}
}  // namespace

extern "C" void getcurvatures_(double* delta, zk::Fixed<double, 2> kappa,
                               zk::Fixed<const double, zk::adjustable, 6> nshape,
                               zk::Fixed<const double, zk::adjustable, 3> lncoords, const int* inodes) noexcept {
    zk::guarded_entry([&] {
        // Both arrays have inodes rows, one per node.
        const eh::Curvatures c = eh::curvatures(zk::mat(nshape, *inodes), zk::mat(lncoords, *inodes));
        *delta = c.delta;
        zk::store(kappa, c.kappa);
    });
}

extern "C" void shelltractiontransformation_(zk::Fixed<double, 3> ntrac, double* nrot, zk::Fixed<const double, 3, 3> ti,
                                             zk::Fixed<const double, 3, 3> tcurv, const int* ndim) noexcept {
    zk::guarded_entry([&] {
        eh::shell_traction_transformation(zk::vec(ntrac), zk::vec(nrot, *ndim), zk::mat(ti),
                                          zk::mat(tcurv));
    });
}

extern "C" void shellxderivshearforces_(zk::Fixed<double, 2> xderivr, zk::Fixed<const double, eh::shell_dofs> u,
                                        zk::Fixed<const double, 2, 2> hmat,
                                        zk::Fixed<const double, 3, zk::adjustable> ncoords, const int* inodes,
                                        const double* xi, const double* eta) noexcept {
    zk::guarded_entry([&] {
        zk::store(xderivr, eh::shell_x_deriv_shear_forces(zk::vec(u), load2(hmat),
                                                      zk::mat(ncoords, *inodes), *xi, *eta));
    });
}

extern "C" void shellyderivshearforces_(zk::Fixed<double, 2> yderivr, zk::Fixed<const double, eh::shell_dofs> u,
                                        zk::Fixed<const double, 2, 2> hmat,
                                        zk::Fixed<const double, 3, zk::adjustable> ncoords, const int* inodes,
                                        const double* xi, const double* eta) noexcept {
    zk::guarded_entry([&] {
        zk::store(yderivr, eh::shell_y_deriv_shear_forces(zk::vec(u), load2(hmat),
                                                      zk::mat(ncoords, *inodes), *xi, *eta));
    });
}

