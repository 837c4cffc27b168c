// Ply transformations: in-plane transformation matrices, off-axis stiffness
// and compliance, arbitrary bases, rotated stresses and tractions.
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/lamina.hpp"

namespace zk::lamina {

namespace {

// Builds ply transformation matrices in the 3 x 3 (11, 22, 12) order and the 6 x 6 Nye order. It
// uses them to turn an on-axis stiffness or compliance into off-axis form, to carry a 6 x 6
// stiffness or compliance into an arbitrary base, and to rotate a stress state about an axis.
// Every matrix product goes through triple_product, which forms a^T b c. The extern "C" entries
// dereference their arguments, replace a null optional flag by a default and run inside
// guarded_entry; the Nye routines take degrees and scale them by deg, while the rotation routines
// take radians.
constexpr double deg = std::numbers::pi / 180.0;

// (index pair) of each Nye slot, 0-based.
constexpr int nye_pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

template <int N>
SMat<N> transpose(const SMat<N>& a) noexcept {
    SMat<N> t;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) t(i, j) = a(j, i);
    return t;
}

// a^T b c for square views of order n (at most 6), into out.
void triple_product(CMat a, CMat b, CMat c, Mat out, int n) noexcept {
    // bc is a 6 x 6 scratch zeroed up front, which bounds n by 6; a is read transposed through
    // a(k, i), so no transposed copy is made.
    Mat6 bc{};
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i) bc(i, j) += b(i, k) * c(k, j);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double v = 0.0;
            for (int k = 0; k < n; ++k) v += a(k, i) * bc(k, j);
            out(i, j) = v;
        }
}

Mat3 stress_tensor(const StressComponents& s) noexcept {
    Mat3 t;
    t(0, 0) = s.s11;
    t(1, 1) = s.s22;
    t(2, 2) = s.s33;
    t(0, 1) = t(1, 0) = s.s12;
    t(0, 2) = t(2, 0) = s.s13;
    t(1, 2) = t(2, 1) = s.s23;
    return t;
}

// Gives R^T sigma R for the rotation by theta_r (radians) about nrot; r is passed as both a and c
// because triple_product transposes its first factor.
Mat3 rotated_tensor(double theta_r, const Vec3& nrot, const StressComponents& s) noexcept {
    const Mat3 r = math::rotation_matrix(nrot, theta_r);
    const Mat3 t = stress_tensor(s);
    Mat3 out{};
    triple_product(r, t, r, out, 3);
    return out;
}

Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

}  // namespace

// m is the shear slot (2 in the 3 x 3 order, 3 in Nye order). tflag 0 puts the factor 2 on the
// shear column and tflag 1 on the shear row; ttype 1 negates every odd sin term, which equals
// rotating by -rangle. Example at 45 degrees, ttype 0, tflag 0: c = s = sqrt(0.5), so t(0,0) =
// t(0,1) = 0.5, t(0,m) = 1, t(m,0) = -0.5 and t(m,m) = 0.
bool nye_transformation(Mat t, double rangle, int tdim, int ttype, int tflag) noexcept {
    for (std::ptrdiff_t j = 0; j < t.cols; ++j)
        for (std::ptrdiff_t i = 0; i < t.rows; ++i) t(i, j) = 0.0;
    if (tdim != 3 && tdim != 6) {
        errorhandling::report_error(-2, "False input for TType in GetNyeTransformationMatrix");
        return false;
    }
    if (ttype != 0 && ttype != 1) errorhandling::report_error(-2, "False input for TType in GetNyeTransformationMatrix");
    const double c = std::cos(rangle), s = std::sin(rangle), g = ttype == 0 ? 1.0 : -1.0;
    const int m = tdim == 3 ? 2 : 3;
    t(0, 0) = c * c;
    t(0, 1) = s * s;
    t(1, 0) = s * s;
    t(1, 1) = c * c;
    if (tflag == 0 || tflag == 1) {
        const double shear_row = tflag == 0 ? 1.0 : 2.0;  // factor of the 12 row
        const double shear_col = tflag == 0 ? 2.0 : 1.0;  // factor of the 12 column
        t(0, m) = shear_col * g * s * c;
        t(1, m) = -shear_col * g * s * c;
        t(m, 0) = -shear_row * g * s * c;
        t(m, 1) = shear_row * g * s * c;
        t(m, m) = c * c - s * s;
    } else {
        errorhandling::report_error(-2, "False input for TFlag in GetNyeTransformationMatrix");
    }
    // The 33 component stays fixed, and the (13, 23) pair in slots 4 and 5 turns like a vector
    // through c and g s.
    if (tdim == 6) {
        t(2, 2) = 1.0;
        t(4, 4) = c;
        t(4, 5) = g * s;
        t(5, 4) = -g * s;
        t(5, 5) = c;
    }
    return true;
}

// scflag both picks the on-axis matrix (nonzero gives stiffness, 0 gives compliance) and is handed
// on as tflag. Compliance therefore uses the shear-column transformation and a stiffness with
// scflag 1 the shear-row one; the result is T^T X T with dangle in degrees.
bool nye_off_axis(Mat scoff, double dangle, const Props9& p, int ntens, int scflag) noexcept {
    for (std::ptrdiff_t j = 0; j < scoff.cols; ++j)
        for (std::ptrdiff_t i = 0; i < scoff.rows; ++i) scoff(i, j) = 0.0;
    if (ntens != 3 && ntens != 6) {
        errorhandling::report_error(-2, "Unsupported dimension in GetNyeStiffnessMatrixOff");
        return false;
    }
    Mat6 x{}, t{};
    const Mat xv(x.data(), ntens, ntens), tv(t.data(), ntens, ntens);
    if (scflag != 0)
        nye_stiffness(xv, p, ntens);
    else
        nye_compliance(xv, p, ntens);
    nye_transformation(tv, dangle * deg, ntens, 0, scflag);
    triple_product(tv, xv, tv, scoff, ntens);
    return true;
}

// The shear moduli are ordered (23, 13). At 0 degrees h = diag(g23, g13); at 90 degrees c = 0 and
// s = 1, so they swap to diag(g13, g23) with no coupling.
SMat<2> off_axis_shear_rigid(double g13, double g23, double dangle) noexcept {
    const double c = std::cos(dangle * deg), s = std::sin(dangle * deg);
    SMat<2> h;
    h(0, 0) = g23 * c * c + g13 * s * s;
    h(1, 1) = g23 * s * s + g13 * c * c;
    h(0, 1) = h(1, 0) = (g13 - g23) * s * c;
    return h;
}

// ntflag sets the notation of sc and of the result (1 Voigt, 2 cyclic, anything else Nye); scflag
// 0 means compliance and any other value stiffness. An identity base gives a = I, whose Bond
// matrix is I, so sc comes back unchanged.
Mat6 arbitrary_base(const Mat6& sc, const Mat3& base, int scflag, int ntflag) {
    const Notation order = ntflag == 1 ? Notation::voigt : ntflag == 2 ? Notation::cyclic : Notation::nye;
    const Mat6 x = to_notation(sc, order, Notation::nye);
    const Mat3 a = transpose(base);
    Mat6 t;  // Bond matrix of the stresses
    for (int row = 0; row < 6; ++row) {
        const int i = nye_pair[row][0], j = nye_pair[row][1];
        for (int col = 0; col < 6; ++col) {
            const int k = nye_pair[col][0], l = nye_pair[col][1];
            t(row, col) = k == l ? a(i, k) * a(j, k) : a(i, k) * a(j, l) + a(i, l) * a(j, k);
        }
    }
    // stiffness: T x T^T; compliance: M x M^T with M = inverse(T^T)
    Mat6 m = t;
    if (scflag == 0) math::matrix_inverse(transpose(t), m);
    Mat6 out{};
    // Passing transpose(m) undoes triple_product's own transpose of its first factor, giving m x
    // m^T.
    triple_product(transpose(m), x, transpose(m), out, 6);
    return to_notation(out, Notation::nye, order);
}

Vec6 rotated_stresses(double theta_r, const Vec3& nrot, const StressComponents& s, int soutflag) noexcept {
    const Notation order = soutflag == 1 ? Notation::voigt : soutflag == 2 ? Notation::cyclic : Notation::nye;
    return six_components(rotated_tensor(theta_r, nrot, s), order);
}

// Reads one row of the rotated tensor, normal component first: flag 1 gives (s11, s12, s13), 2
// gives (s22, s12, s23) and 3 gives (s33, s13, s23). tv is left untouched for any other flag.
bool traction_on_rotated_face(Vec3& tv, double theta_r, const Vec3& nrot, const StressComponents& s,
                              int tflag) noexcept {
    if (tflag < 1 || tflag > 3) {
        errorhandling::report_error(-2, "Unknown PFlag in GetTVectorFromArbitraryRotation");
        return false;
    }
    const Mat3 r = rotated_tensor(theta_r, nrot, s);
    switch (tflag) {
    case 1:
        tv = {{r(0, 0), r(0, 1), r(0, 2)}};
        break;
    case 2:
        tv = {{r(1, 1), r(0, 1), r(1, 2)}};
        break;
    default:
        tv = {{r(2, 2), r(0, 2), r(1, 2)}};
    }
    return true;
}

Vec3 traction_on_rotated_xy_plane(double theta_r, double s22, double s33, double s12, double s13,
                                  double s23) noexcept {
    return traction_on_rotated_xy_plane_cs(std::cos(theta_r), std::sin(theta_r), s22, s33, s12, s13, s23);
}

// clockwise negates phixy. With phixy 0: ns = ey, nt = ez and u = (1, 0, 0); u[0] u[1] = 0 picks w
// = -ez, and u x w = ey, so the result is the angle between ex and ey.
double phi_measured_from_xz_plane(double phixy, bool clockwise) noexcept {
    const Vec3 ex{{1.0, 0.0, 0.0}};
    const Mat3 r = math::rotation_matrix(ex, clockwise ? -phixy : phixy);
    const Vec3 ns{{r(0, 1), r(1, 1), r(2, 1)}};  // R ey
    const Vec3 nt = cross(ex, ns);
    const Vec3 u{{nt[2], nt[1], nt[0]}};  // in the base (ez, ey, ex)
    const Vec3 w{{0.0, 0.0, u[0] * u[1] >= 0.0 ? -1.0 : 1.0}};
    return math::euclidean_angle(ex, cross(u, w));
}

}  // namespace zk::lamina

namespace {

using namespace zk;

lamina::StressComponents components(const double* s11, const double* s22, const double* s33, const double* s12,
                                    const double* s13, const double* s23) noexcept {
    return {*s11, *s22, *s33, *s12, *s13, *s23};
}

}  // namespace

extern "C" {

void getrotatedstresses_(zk::Fixed<double, 6> sv, const double* theta_r, zk::Fixed<const double, 3> nrot,
                         const double* s11, const double* s22, const double* s33, const double* s12, const double* s13,
                         const double* s23, const int* soutflag) noexcept {
    guarded_entry([&] {
        lamina::store(sv, lamina::rotated_stresses(*theta_r, lamina::load<Vec3>(nrot),
                                                   components(s11, s22, s33, s12, s13, s23), soutflag ? *soutflag : 0));
    });
}

// tv is loaded first and stored back only when the flag is accepted, so an unknown flag leaves the
// caller's array as it was; a null tflag means 3.
void gettvectorfromarbitraryrotation_(zk::Fixed<double, 3> tv, const double* theta_r, zk::Fixed<const double, 3> nrot,
                                      const double* s11, const double* s22, const double* s33, const double* s12,
                                      const double* s13, const double* s23, const int* tflag) noexcept {
    guarded_entry([&] {
        Vec3 t = lamina::load<Vec3>(tv);
        if (lamina::traction_on_rotated_face(t, *theta_r, lamina::load<Vec3>(nrot),
                                             components(s11, s22, s33, s12, s13, s23), tflag ? *tflag : 3))
            lamina::store(tv, t);
    });
}

void getnyeoffaxissc_(double* scoff, const double* dangle, zk::Fixed<const double, 9> props, const int* ntens,
                      const int* scflag) noexcept {
    guarded_entry([&] {
        lamina::nye_off_axis(Mat(scoff, *ntens, *ntens), *dangle, lamina::load<Props9>(props), *ntens,
                             *scflag);
    });
}

void getarbitrarybasesc_(zk::Fixed<double, 6, 6> scbase, zk::Fixed<const double, 6, 6> sc,
                         zk::Fixed<const double, 3, 3> base, const int* scflag, const int* ntflag) noexcept {
    guarded_entry([&] {
        lamina::store(scbase,
                      lamina::arbitrary_base(lamina::load<Mat6>(sc), lamina::load<Mat3>(base), *scflag, *ntflag));
    });
}

}  // extern "C"
