// Classical laminate stiffness: ply face heights, A, B, D and the laminate
// matrix, its partial inversion, engineering constants, lamination
// parameters, the decoupling angle and the split into sub-laminates.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "numerics/small_lu.hpp"
#include "zelkor_entries/laminate.hpp"

namespace zk::laminate {

namespace {

// Qbar (z_top^e - z_bot^e) summed over the plies, z from the mid-plane; ply
// `last` (0-based) ends at ztop_last instead of its top face.
template <int E>
Mat3 through_thickness(const Stack& s, std::ptrdiff_t last, double ztop_last) noexcept {
    // Each ply k contributes its Qbar times (z_top^E - z_bot^E), so the E-th power difference
    // stands for the integral of E z^(E-1) over the ply; whole and partial divide by E afterwards.
    Mat3 sum{};
    // z is measured from the mid-plane, so the bottom face of the stack sits at -h/2 and zcrd
    // passed by partial uses the same origin.
    double zb = -0.5 * s.height();
    for (std::ptrdiff_t k = 0; k <= last; ++k) {
        // Only the last summed ply is cut at ztop_last; every earlier ply runs over its full
        // thickness.
        const double zt = k == last ? ztop_last : zb + s.thickness[k];
        const double w = std::pow(zt, E) - std::pow(zb, E);
        const Mat3 q = qbar(s, k);
        for (int i = 0; i < 9; ++i) sum[i] += q[i] * w;
        zb = zt;
    }
    return sum;
}

template <int E>
Mat3 whole(const Stack& s) noexcept {
    if (s.empty()) return Mat3{};
    // Dividing by E turns the power differences into the A, B and D integrals: for one ply of
    // thickness 2 (z from -1 to 1), A gets 2, B gets (1 - 1)/2 = 0 and D gets (1 + 1)/3 = 2/3
    // times Qbar.
    return (1.0 / E) * through_thickness<E>(s, s.size() - 1, 0.5 * s.height());
}

template <int E>
Mat3 partial(const Stack& s, double zcrd, int iply, const char* routine) noexcept {
    // iply is 1-based: the plies 1 to iply-1 count in full and ply iply only from its bottom face
    // up to zcrd.
    if (iply < 1 || iply > s.size()) {
        errorhandling::report_error_value(-3, routine, iply);
        return Mat3{};
    }
    return (1.0 / E) * through_thickness<E>(s, iply - 1, zcrd);
}

}  // namespace

// LU factorisation with partial pivoting in registers, then one solve per
// column.  A zero pivot leaves the case to the toolkit's inversion, which
// records it and returns its factors.
template <int N>
SMat<N> inverse(const SMat<N>& a) noexcept {
    // The LU route is tried first; only when it reports a failed factorisation does the toolkit
    // inversion run on the same matrix.
    const auto f = math::lu_factor(a);
    if (f.ok) return f.inverse();
    SMat<N> r{};
    math::matrix_inverse(a, r);
    return r;
}
template SMat<2> inverse(const SMat<2>&) noexcept;
template SMat<3> inverse(const SMat<3>&) noexcept;
template SMat<6> inverse(const SMat<6>&) noexcept;

Props9 Stack::props(std::ptrdiff_t k) const noexcept {
    Props9 p;
    for (int i = 0; i < 9; ++i) p[i] = elastic(i, k);
    return p;
}

double Stack::height() const noexcept {
    double h = 0.0;
    for (double t : thickness) h += t;
    return h;
}

double stack_bottom(CVec thickness, double refoffset) noexcept {
    double h = 0.0;
    for (double t : thickness) h += t;
    return -0.5 * h - refoffset;
}

// zpos 2 gives the top face of ply iply, 1 its middle and any other value its bottom; iply 0 is
// the bottom face of the stack. With thicknesses (1, 2) and no offset, the bottom is -1.5, so iply
// 2 with zpos 1 gives -1.5 + 1 + 1 = 0.5.
double ply_z(CVec thickness, int iply, int zpos, double refoffset) noexcept {
    if (iply < 0 || iply > thickness.size() || (iply == 0 && zpos == 1)) {
        errorhandling::report_error_value(-3, "GetPlyZCoord: ply index outside the stack, iply =", iply);
        return 0.0;
    }
    // A positive refoffset moves every returned height down by that amount.
    double z = stack_bottom(thickness, refoffset);
    if (iply == 0) return z;  // the bottom face of the stack
    for (int k = 0; k < iply - 1; ++k) z += thickness[k];
    if (zpos == 2) return z + thickness[iply - 1];
    if (zpos == 1) return z + 0.5 * thickness[iply - 1];
    return z;
}

Mat3 qbar(const Stack& s, std::ptrdiff_t k) noexcept {
    Mat3 q{};
    lamina::nye_off_axis(q, s.orientation[k], s.props(k), 3, 1);
    return q;
}

Mat3 a_matrix(const Stack& s) noexcept { return whole<1>(s); }
Mat3 b_matrix(const Stack& s) noexcept { return whole<2>(s); }
Mat3 d_matrix(const Stack& s) noexcept { return whole<3>(s); }

// One pass gives the same three sums as a_matrix, b_matrix and d_matrix, computing each ply's Qbar
// only once instead of three times.
ABD abd_matrices(const Stack& s) noexcept {
    ABD m{};
    double zb = -0.5 * s.height();
    for (std::ptrdiff_t k = 0; k < s.size(); ++k) {
        const double zt = zb + s.thickness[k];
        const double w1 = zt - zb, w2 = (zt * zt - zb * zb) / 2, w3 = (zt * zt * zt - zb * zb * zb) / 3;
        const Mat3 q = qbar(s, k);
        for (int i = 0; i < 9; ++i) {
            m.a[i] += q[i] * w1;
            m.b[i] += q[i] * w2;
            m.d[i] += q[i] * w3;
        }
        zb = zt;
    }
    return m;
}

Mat3 partial_a_matrix(const Stack& s, double zcrd, int iply) noexcept {
    return partial<1>(s, zcrd, iply, "GetPartialAMatrix: ply index outside the stack, iply =");
}
Mat3 partial_b_matrix(const Stack& s, double zcrd, int iply) noexcept {
    return partial<2>(s, zcrd, iply, "GetPartialBMatrix: ply index outside the stack, iply =");
}

// Builds the symmetric block matrix [A B; B D], so membrane strains occupy indices 0 to 2 and
// curvatures 3 to 5.
Mat6 abd_matrix(const Mat3& a, const Mat3& b, const Mat3& d) noexcept {
    Mat6 abd{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            abd(i, j) = a(i, j);
            abd(i, j + 3) = b(i, j);
            abd(i + 3, j) = b(i, j);
            abd(i + 3, j + 3) = d(i, j);
        }
    return abd;
}

// D - B A^-1 B is the bending stiffness left once the membrane forces are zero; for a symmetric
// stack B is zero and this is D itself.
Mat3 reduced_bending_stiffness(const Mat3& a, const Mat3& b, const Mat3& d) noexcept {
    return d - mul(b, mul(inverse(a), b));
}

// Partial inversion: dt is the inverse of the reduced bending stiffness, and bt and at are derived
// from it and A^-1, so A^-1 is formed once and reused in all three.
ABDTilde abd_tilde(const Mat3& a, const Mat3& b, const Mat3& d) noexcept {
    const Mat3 ainv = inverse(a);
    ABDTilde t;
    t.dt = inverse(d - mul(b, mul(ainv, b)));
    t.bt = mul(t.dt, mul(b, ainv));
    t.at = ainv + mul(ainv, mul(b, t.bt));
    return t;
}

// stiffness_form reads the diagonals directly (E1 = A11 / h, bending moduli 12 D / h^3, Poisson
// ratios 0); otherwise the constants come from the inverted ABD, e.g. E1 = 1 / (h a11) and nu12 =
// -a12 / a11. With h = 2 and A11 = 200 the stiffness form gives E1 = 100.
SVec<8> eng_consts_from_abd(const Mat6& abd, double h, bool stiffness_form) noexcept {
    const double h3 = h * h * h;
    if (stiffness_form)
        return {abd(0, 0) / h, abd(1, 1) / h, abd(2, 2) / h, 0.0, 12 * abd(3, 3) / h3, 12 * abd(4, 4) / h3,
                12 * abd(5, 5) / h3, 0.0};
    const Mat6 c = inverse(abd);
    return {1 / (h * c(0, 0)), 1 / (h * c(1, 1)), 1 / (h * c(2, 2)), -c(0, 1) / c(0, 0),
            12 / (h3 * c(3, 3)), 12 / (h3 * c(4, 4)), 12 / (h3 * c(5, 5)), -c(3, 4) / c(3, 3)};
}

// sqrt(D11 D22 / 2 (1 + (D12 + 2 D66) / sqrt(D11 D22))); for an isotropic plate D12 + 2 D66 = D11
// = D22 = D, so the result is D.
double effective_plate_stiffness(const Stack& s) noexcept {
    const Mat3 d = d_matrix(s);
    const double r = std::sqrt(d(0, 0) * d(1, 1));
    return std::sqrt(0.5 * d(0, 0) * d(1, 1) * (1 + (d(0, 1) + 2 * d(2, 2)) / r));
}

// Rows are cos 2θ, cos 4θ, sin 2θ, sin 4θ of the radian orientations and columns the A-, B- and
// D-type thickness weights; a stack of zero total thickness returns zeros before any division.
SMat<4, 3> v_matrix(CVec orientation_r, CVec thickness) noexcept {
    SMat<4, 3> v{};
    double h = 0.0;
    for (double t : thickness) h += t;
    if (h == 0.0) return v;
    double zb = -0.5 * h;
    for (std::ptrdiff_t k = 0; k < thickness.size(); ++k) {
        const double zt = zb + thickness[k], th = orientation_r[k];
        const double trig[4] = {std::cos(2 * th), std::cos(4 * th), std::sin(2 * th), std::sin(4 * th)};
        const double w[3] = {zt - zb, zt * zt - zb * zb, zt * zt * zt - zb * zb * zb};
        for (int n = 0; n < 3; ++n)
            for (int r = 0; r < 4; ++r) v(r, n) += w[n] * trig[r];
        zb = zt;
    }
    // The factors normalise the sums: 1/h for the A-type, 2/h^2 on the square differences (4/h^2
    // times the integral of z) and 4/h^3 on the cube differences (12/h^3 times the integral of
    // z^2).
    const double f[3] = {1 / h, 2 / (h * h), 4 / (h * h * h)};
    for (int n = 0; n < 3; ++n)
        for (int r = 0; r < 4; ++r) v(r, n) *= f[n];
    return v;
}

double decoup_angle(const Stack& s) {
    const std::ptrdiff_t n = s.size();
    if (n < 1) {
        errorhandling::report_error_value(-3, "GetDecoupAngle: no plies in the stack, nplies =", n);
        return 0.0;
    }
    if (n == 1) return s.orientation[0];
    const double h = s.height();
    const double e1max = std::max(s.elastic(0, 0), s.elastic(1, 0));
    SmallBuffer<double, 64> angle(n), weight(n);
    std::ptrdiff_t groups = 0;
    // Orientations that differ by exactly 0, ±90 or ±180 fall into one group; each ply adds its
    // thickness fraction times its anisotropy |E1 - E2| / min(E1, E2), and plies after the first
    // are further scaled by their larger modulus over the first ply's.
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const double e1 = s.elastic(0, k), e2 = s.elastic(1, k), th = s.orientation[k];
        double w = (s.thickness[k] / h) * (std::abs(e1 - e2) / std::min(e1, e2));
        if (k > 0) w *= std::max(e1, e2) / e1max;
        std::ptrdiff_t g = 0;
        for (; g < groups; ++g) {
            const double a = angle[g];
            if (th == a || th == a + 90 || th == a - 90 || th == a + 180 || th == a - 180) break;
        }
        if (g == groups) angle[groups++] = th;
        weight[g] += w;
    }
    // The heaviest group wins, and on a tie the earliest-formed one. Plies 0, 90 and 45 of one
    // material and thickness form groups {0, 90} and {45} with weights 2w and w, so the result is
    // 0.
    std::ptrdiff_t best = 0;
    for (std::ptrdiff_t g = 1; g < groups; ++g)
        if (weight[g] > weight[best]) best = g;
    return groups == 1 ? s.orientation[0] : angle[best];
}

double d_angle(CVec orientation, int luflag, int iply) noexcept {
    if (luflag != 0 && luflag != 1) {
        errorhandling::report_error(-3, "Error: Default case in GetdAngle. Please check your input parameters.");
        return 0.0;
    }
    if (iply < 1 || iply > orientation.size()) {
        errorhandling::report_error_value(-3, "GetdAngle: ply index outside the stack, iply =", iply);
        return 0.0;
    }
    const std::ptrdiff_t k = iply - 1;
    // luflag 0 gives the angle against the ply below (index k-1), luflag 1 against the ply above
    // (index k+1); the bottom or top ply has no neighbour there and gives 0. With orientations (0,
    // 45, 90) and iply 2 the results are 45 and -45.
    if (luflag == 0) return k == 0 ? 0.0 : orientation[k] - orientation[k - 1];
    return k == orientation.size() - 1 ? 0.0 : orientation[k] - orientation[k + 1];
}

std::array<int, 2> sub_laminate_stack(CVec thickness, int intface) noexcept {
    const auto n = static_cast<int>(thickness.size());
    if (intface < 0 || intface > n) {
        errorhandling::report_error_value(-3, "GetSubLaminateStack: interface outside the stack, intface =", intface);
        return {0, 0};
    }
    double tl = 0.0, tu = 0.0;
    // Plies 1 to intface form the lower part and the rest the upper part.
    for (int k = 0; k < n; ++k) (k < intface ? tl : tu) += thickness[k];
    // The upper part is returned when it is not thicker than the lower one, otherwise the lower
    // part, so the 1-based range names the thinner side: thicknesses (1, 1, 2) with intface 2 give
    // equal halves and {3, 3}.
    if (tu <= tl) return {intface + 1, n};
    return {1, intface};
}

Mat3 sub_laminate_matrix(char slflag, const Stack& s, std::array<int, 2> plies) noexcept {
    // Any flag other than 'A', 'B' or 'D' gives a zero matrix without reporting an error.
    if (slflag != 'A' && slflag != 'B' && slflag != 'D') return Mat3{};
    const int count = static_cast<int>(extent(plies[1] - plies[0] + 1));
    if (count == 0) return Mat3{};
    if (plies[0] < 1 || plies[1] > s.size()) {
        errorhandling::report_error_value(
            -3, "GetSubLaminateXMatrix: sub-laminate outside the stack, sublamstack =", plies[plies[0] < 1 ? 0 : 1]);
        return Mat3{};
    }
    // The sub-stack starts at the 0-based index plies[0] - 1, and its A, B or D matrix uses its
    // own mid-plane, not that of the whole stack.
    const Stack sub = s.sub(plies[0] - 1, count);
    return slflag == 'A' ? a_matrix(sub) : slflag == 'B' ? b_matrix(sub) : d_matrix(sub);
}

}  // namespace zk::laminate

using namespace zk;
using laminate::Stack;

extern "C" {

void getengconstsfromabdmatrix_(zk::Fixed<double, 8> eng, zk::Fixed<const double, 6, 6> abd, const double* h,
                                const zk::lgl* tcflag) noexcept {
    guarded_entry([&] {
        // A null tcflag selects the compliance form.
        lamina::store(eng, laminate::eng_consts_from_abd(lamina::load<Mat6>(abd), *h, tcflag && *tcflag));
    });
}

void getsublaminatestack_(zk::Fixed<int, 2> sublamstack, const double* plythickness, const int* intface,
                          const int* nplies) noexcept {
    guarded_entry([&] {
        const auto r = laminate::sub_laminate_stack(CVec(plythickness, *nplies), *intface);
        sublamstack[0] = r[0];
        sublamstack[1] = r[1];
    });
}

void getsublaminatexmatrix_(zk::Fixed<double, 3, 3> xsub, const char* slflag,
                            zk::Fixed<const double, 9, zk::adjustable> plyelastic, const double* plyorientation,
                            const double* plythickness, zk::Fixed<const int, 2> sublamstack, const int* nplies,
                            std::size_t slflag_len) noexcept {
    guarded_entry([&] {
        // An empty flag string becomes a blank, which sub_laminate_matrix answers with zeros.
        const char flag = slflag_len > 0 ? slflag[0] : ' ';
        lamina::store(xsub, laminate::sub_laminate_matrix(flag, Stack(plyelastic, plyorientation, plythickness, *nplies),
                                                          {sublamstack[0], sublamstack[1]}));
    });
}

void getabdtilde_(zk::Fixed<const double, 3, 3> a, zk::Fixed<const double, 3, 3> b, zk::Fixed<const double, 3, 3> d,
                  zk::Fixed<double, 3, 3> atstar, zk::Fixed<double, 3, 3> btstar,
                  zk::Fixed<double, 3, 3> dtstar) noexcept {
    guarded_entry([&] {
        const auto t = laminate::abd_tilde(lamina::load<Mat3>(a), lamina::load<Mat3>(b), lamina::load<Mat3>(d));
        lamina::store(atstar, t.at);
        lamina::store(btstar, t.bt);
        lamina::store(dtstar, t.dt);
    });
}

void getreducedbendingstiffness_(zk::Fixed<double, 3, 3> dred, zk::Fixed<const double, 3, 3> a,
                                 zk::Fixed<const double, 3, 3> b, zk::Fixed<const double, 3, 3> d) noexcept {
    guarded_entry([&] {
        lamina::store(dred, laminate::reduced_bending_stiffness(lamina::load<Mat3>(a), lamina::load<Mat3>(b),
                                                                lamina::load<Mat3>(d)));
    });
}

}  // extern "C"
