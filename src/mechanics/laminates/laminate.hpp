// Module laminate: classical lamination theory of a ply stack and the
// through-thickness geometry of the sections.
//
// A stack is three per-ply views of one length, ply 1 at the bottom: the nine
// elastic constants (9 x n: E1, E2, E3, nu12, nu13, nu23, G12, G13, G23), the
// orientations in degrees and the thicknesses.  Heights are measured from the
// mid-plane of the plies passed, so a sub-stack has its own mid-plane.  Every
// call recomputes the ply stiffnesses; nothing is kept between calls.
//
// Laminate matrices are 3 x 3 in the order (11, 22, 12) acting on engineering
// shear strain; the laminate matrix is [[A, B], [B, D]].
//
// An index or count that does not fit the stack records -3 with a message
// naming the routine and the value, and the routine returns zeros.
//
// The extern "C" entries, declared from the signature file, are the library
// routines as the Python face and the solver routines reach them.
#pragma once

#include <array>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::laminate {

// The unused ply slots of a section carry this marker in the section list.
inline constexpr int default_marker = not_supplied_int;

struct Stack {
    CMat elastic;     // 9 x n
    CVec orientation;  // n, degrees
    CVec thickness;    // n

    Stack() = default;
    Stack(CMat e, CVec o, CVec t) noexcept : elastic(e), orientation(o), thickness(t) {}
    // The stack of n plies over Fortran storage.
    Stack(const double* e, const double* o, const double* t, int n) noexcept
        : elastic(e, 9, n), orientation(o, n), thickness(t, n) {}

    std::ptrdiff_t size() const noexcept { return thickness.size(); }
    bool empty() const noexcept { return thickness.empty(); }
    // Plies first .. first + count - 1 (0-based) as a stack of their own.
    Stack sub(std::ptrdiff_t first, std::ptrdiff_t count) const noexcept {
        return {CMat(elastic.data + 9 * first, 9, count), orientation.sub(first, count), thickness.sub(first, count)};
    }
    Props9 props(std::ptrdiff_t k) const noexcept;
    double height() const noexcept;  // total thickness
};

// ---- small fixed-size algebra -------------------------------------------------

template <int R, int K, int C>
SMat<R, C> mul(const SMat<R, K>& a, const SMat<K, C>& b) noexcept {
    SMat<R, C> c{};
    for (int j = 0; j < C; ++j)
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < R; ++i) c(i, j) += a(i, k) * b(k, j);
    return c;
}
template <int R, int C>
SMat<R, C> operator+(SMat<R, C> a, const SMat<R, C>& b) noexcept {
    for (int i = 0; i < R * C; ++i) a[i] += b[i];
    return a;
}
template <int R, int C>
SMat<R, C> operator-(SMat<R, C> a, const SMat<R, C>& b) noexcept {
    for (int i = 0; i < R * C; ++i) a[i] -= b[i];
    return a;
}
template <int R, int C>
SMat<R, C> operator*(double f, SMat<R, C> a) noexcept {
    for (auto& x : a) x *= f;
    return a;
}
template <int R, int C>
SMat<C, R> transpose(const SMat<R, C>& a) noexcept {
    SMat<C, R> t;
    for (int j = 0; j < C; ++j)
        for (int i = 0; i < R; ++i) t(j, i) = a(i, j);
    return t;
}
// a^-1 (LU with partial pivoting); a singular matrix goes to the toolkit's
// inversion (MatrixInverse), which records its message, and the result is
// what that inversion left.
template <int N>
SMat<N> inverse(const SMat<N>& a) noexcept;

// The upper-left 2 x 2 block of the rotation about axis 3 by angle_r.
SMat<2> in_plane_rotation(double angle_r) noexcept;

// ---- classical laminate stiffness ----------------------------------------------

// Height of the bottom (zpos 0 and any value but 1 and 2), middle (1) or top
// (2) face of ply iply (1-based; 0 with zpos 0 or 2 is the bottom face of the
// stack), lowered by refoffset.  iply outside 0..n, or 0 with zpos 1, records
// -3 and gives 0.
double ply_z(CVec thickness, int iply, int zpos, double refoffset = 0.0) noexcept;
// The bottom face of the stack, lowered by refoffset: the height from which
// ply_z sums the thicknesses.
double stack_bottom(CVec thickness, double refoffset = 0.0) noexcept;
// Heights of the bottom, middle and top face of one ply.
struct PlyFaces {
    double bottom, middle, top;
};
// Calls f(k, faces) for every ply k (0-based) from the bottom up, with the
// heights of ply_z(thickness, k + 1, 0 / 1 / 2, refoffset): one running sum
// over the stack that performs ply_z's additions in the same order, so the
// heights are the same bit for bit at a cost linear in the ply count.
template <class F>
void for_each_ply_faces(CVec thickness, double refoffset, F&& f) {
    double z = stack_bottom(thickness, refoffset);
    for (std::ptrdiff_t k = 0; k < thickness.size(); ++k) {
        const double t = thickness[k];
        f(k, PlyFaces{z, z + 0.5 * t, z + t});
        z += t;
    }
}
// Off-axis plane-stress reduced stiffness of ply k (0-based).
Mat3 qbar(const Stack& s, std::ptrdiff_t k) noexcept;

Mat3 a_matrix(const Stack& s) noexcept;  // sum Qbar (zt - zb)
Mat3 b_matrix(const Stack& s) noexcept;  // 1/2 sum Qbar (zt^2 - zb^2)
Mat3 d_matrix(const Stack& s) noexcept;  // 1/3 sum Qbar (zt^3 - zb^3)
struct ABD {
    Mat3 a, b, d;
};
ABD abd_matrices(const Stack& s) noexcept;  // the three in one pass

// A and B integrated from the bottom face up to zcrd, taken inside ply iply
// (1-based; outside 1..n records -3 and gives zeros).
Mat3 partial_a_matrix(const Stack& s, double zcrd, int iply) noexcept;
Mat3 partial_b_matrix(const Stack& s, double zcrd, int iply) noexcept;

Mat6 abd_matrix(const Mat3& a, const Mat3& b, const Mat3& d) noexcept;
Mat3 reduced_bending_stiffness(const Mat3& a, const Mat3& b, const Mat3& d) noexcept;  // D - B A^-1 B
// Blocks of the inverse of [[A, B], [B, D]]: at upper left, dt lower right,
// -bt lower left (bt = dt B A^-1) and -bt^T upper right (A^-1 B dt).  The
// mid-plane strains answer a moment with -bt^T, the curvatures a membrane
// force with -bt.
struct ABDTilde {
    Mat3 at, bt, dt;
};
ABDTilde abd_tilde(const Mat3& a, const Mat3& b, const Mat3& d) noexcept;
// (Ex, Ey, Gxy, nuxy, flexural Ex, Ey, Gxy, nuxy) of a laminate of thickness
// h: from the diagonal of abd (stiffness form) or from its inverse.
SVec<8> eng_consts_from_abd(const Mat6& abd, double h, bool stiffness_form) noexcept;
double effective_plate_stiffness(const Stack& s) noexcept;
// Lamination parameters; the orientations are taken in radians.  An empty
// stack or one of zero thickness gives zeros.
SMat<4, 3> v_matrix(CVec orientation_r, CVec thickness) noexcept;
// Dominant orientation (degrees); an empty stack records -3 and gives 0.
double decoup_angle(const Stack& s);
// Orientation jump of ply iply to the ply below (luflag 0) or above (1).
double d_angle(CVec orientation, int luflag, int iply) noexcept;
// First and last ply (1-based) of the thinner side of interface intface
// (0..n, else -3 and (0, 0)); equal sides give the upper one.
std::array<int, 2> sub_laminate_stack(CVec thickness, int intface) noexcept;
// A, B or D (slflag 'A', 'B', 'D') of plies plies[0]..plies[1] alone; any
// other flag gives zeros, a non-empty range outside 1..n records -3.
Mat3 sub_laminate_matrix(char slflag, const Stack& s, std::array<int, 2> plies) noexcept;

// ---- sections ---------------------------------------------------------------------

// Number of used plies of a section column: the slots before the first
// marker; -1 when every slot holds the marker (an unused section).
std::ptrdiff_t used_plies(VecView<const int> section, int marker) noexcept;
// plyzcoord (2 nplies + 1 x nsec) = bottom and middle of every used ply and
// the top of the last, from the used plies' mid-plane; all other entries 0.
void section_z_coord(Mat plyzcoord, MatView<const int> sectionlist, CMat plythickness,
                     int marker = default_marker) noexcept;
// plystrain(:, i) = (se1 + z_i se4, se2 + z_i se5, se3 + z_i se6) (3 x nzcrd).
void ply_strain(Mat plystrain, const Vec6& se, CVec plyzcoord) noexcept;
// Ply-axis strains at bottom, middle and top of every ply (3 x 3n), heights
// lowered by reference.
void section_strain(Mat plystrain, const Vec6& se, CVec orientation, CVec thickness, double reference = 0.0) noexcept;
// Stresses at the bottom and top section point of every ply (sbt 6 x 2n) from
// the section-point stresses (6 x nzcrd) and the points per ply.  A ply of one
// point takes it as bottom and top.  An empty stack or list of points, a
// count below 1 or counts summing to less than nzcrd record -3 (zeros).
void ply_bottom_top_stress(Mat sbt, CMat sestress, VecView<const int> plysectionpoint) noexcept;

// ---- transverse shear stiffness of a section ------------------------------------
// Pairs in the order (23, 13).  Section tables: plysmallf / fg are
// (2 nplies + 1) x 4 per section, stored as one (2 nplies + 1) x 4 nsec
// matrix; plyelastic is 9 x (nplies nsec).

// f-matrix at zcrd in ply iply (1-based; outside 1..n or an empty stack
// records -3 and gives zeros), fa = A^-1 B Dstar^-1, fb = Dstar^-1.
SMat<2> small_f_matrix(const Stack& s, double zcrd, const Mat3& fa, const Mat3& fb, int iply);
// Running integrals of X z^(e-1) from the bottom face over heights of which
// ply k owns counts[k] after its bottom one; X = Qbar of plyprops(1:9, k), or
// with thermal the column Qbar T (alpha1, alpha2, 0) of plyprops(10:11, k).
// xint is 3 x 3 nzcrd (one 3 x 3 block per height).  Too few properties or
// heights record -3 and leave zeros.
long long heights_needed(VecView<const int> counts) noexcept;  // 1 + the positive counts
// X of ply k (0-based): Qbar of plyprops(1:9, k), or with thermal the column
// Qbar T (alpha1, alpha2, 0) of plyprops(10:11, k) (other columns 0).
Mat3 ply_integrand(CMat plyprops, CVec orientation, std::ptrdiff_t k, bool thermal) noexcept;
void laminate_integral(Mat xint, double expo, CMat plyprops, CVec orientation, CVec plyzcoord,
                       VecView<const int> counts, bool thermal) noexcept;
// pij = p0 - (ki + kj) p1 + ki kj p2, element by element (n values).
void partial_ab_with_curvature(double* pij, const double* p0, const double* p1, const double* p2, double ki,
                               double kj, std::ptrdiff_t n) noexcept;
// fg = p1 t1 - p2 t2 at every height (fgflag > 0), else p2 t2 - p1 t1.
void partial_fg(Mat fg, CMat p1, CMat p2, const Mat3& t1, const Mat3& t2, int fgflag) noexcept;
SMat<2> h_matrix_improved_shear(const Stack& s);
SMat<2> h_matrix_quadrature(const Stack& s);
SVec<2> shear_correct_factors(const SMat<2>& hlam, const Stack& s);
SMat<2> h_matrix_shear_correct(const Stack& s);
// The three Chai factors of an interface between a lower and an upper ply.
Vec3 chai_delam_factors(const Mat3& qonl, const Mat3& qonu, double dangl_d, double plythickl, double plythicku,
                        double g23l, double g23u, double g13l, double g13u) noexcept;

// The used plies of every section.
struct Sections {
    MatView<const int> list;  // nplies x nsec
    CMat orientation;         // nplies x nsec
    CMat thickness;           // nplies x nsec
    const double* elastic;    // 9 x nplies x nsec
    int marker = default_marker;
    std::ptrdiff_t nplies() const noexcept { return list.rows; }
    std::ptrdiff_t count() const noexcept { return list.cols; }
    // Stack of the m used plies of section isec (0-based).
    Stack stack(std::ptrdiff_t isec, std::ptrdiff_t m) const noexcept;
};
void section_f_matrix(Mat plysmallf, const Sections& sec, CMat plyzcoord);
// method 0: corrected first-order form, 2: quadrature, other: improved.
void section_h_matrix(Mat sehmatrix, const Sections& sec, int method = 1);

// ---- transverse stress recovery --------------------------------------------------

// Curvature-corrected double integrals (xij 3 x ndim nzcrd); ndim 3, or 1
// for the thermal column; cdflag 1 or another form.
void partial_cd_with_curvature(Mat xij, CMat pij, CMat plyprops, CVec orientation, CVec plyzcoord,
                               VecView<const int> counts, double ki, double kj, int ndim, int cdflag) noexcept;
void arbitrary_section_fg(Mat fg, const Sections& sec, CMat plyzcoord, int csflag, int fgflag,
                          const SVec<2>& xycurv);
// Tables read row by row: row (c1, c2, c3, c4) is [[c1, c2], [c3, c4]].
SMat<2> arbitrary_small_f(int iply, double zpos, CVec zcoord, CMat smallf) noexcept;
void ext2d_shear_stress(Mat xytss, const SVec<2>& r, CVec orientation, CMat smallf, int nspt) noexcept;
void normal_stress_from_bottom(Vec s33, const SVec<2>& rdx, const SVec<2>& rdy, CVec zcoord, CMat smallf) noexcept;
void normal_stress_from_top(Vec s33, const SVec<2>& rdx, const SVec<2>& rdy, double s33bc, CVec zcoord,
                            CMat smallf) noexcept;
// Ply i spans heights 2i-1, 2i, 2i+1 of plyzcoord (nzcrd >= 2 n + 1, else -3).
void integral_of_membrane_normal_stress(Vec sint, CVec sbt, CVec plyzcoord, double ki, double kj) noexcept;

// ---- effective 3-D stiffness of a stack -------------------------------------------
// layers: 6 x 6 nvols, Voigt order, axis 3 the stacking direction.
Mat6 voigt_effective_stiffness(CVec v, CMat layers) noexcept;
Mat6 reuss_effective_stiffness(CVec v, CMat layers) noexcept;
Mat6 sun_effective_stiffness(CVec v, CMat layers) noexcept;
Mat6 chou_effective_stiffness(CVec v, CMat layers) noexcept;
Mat6 henry_effective_stiffness(CVec v, CMat layers) noexcept;

}  // namespace zk::laminate

// The entries (extern "C") are declared from python/laminate.pyf in the
// generated header "zelkor_entries/laminate.hpp". refoffset, tcflag, reference,
// defint, thflag, method and xycurv may be null (absent).
