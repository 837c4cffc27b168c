// Transverse stress recovery: distribution tables with shell curvature, the
// distribution matrix at any height, transverse shear stresses of the plies,
// the transverse normal stress and the membrane contribution of a curved
// shell.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/laminate.hpp"

namespace zk::laminate {

namespace {

constexpr double deg = 0.017453292519943295;

// Row l of a table read row by row.
SMat<2> row_matrix(CMat table, std::ptrdiff_t l) noexcept {
    SMat<2> f;
    // Columns 0 and 1 become the first row and columns 2 and 3 the second, the layout
    // arbitrary_small_f and ext2d_shear_stress assume.
    f(0, 0) = table(l, 0), f(0, 1) = table(l, 1), f(1, 0) = table(l, 2), f(1, 1) = table(l, 3);
    return f;
}

// Antiderivative of the parabola through the gradient values at the three
// heights of ply i (0-based), evaluated at z.
struct PlyGradient {
    // Coefficients of v(z) = a z^2 + b z + c. Callers only subtract two antiderivative values of
    // the same ply, so the constant of integration cancels.
    double a = 0, b = 0, c = 0;
    double antiderivative(double z) const noexcept { return a * z * z * z / 3 + b * z * z / 2 + c * z; }
};
// Rows 2i, 2i+1 and 2i+2 hold ply i's bottom, middle and top height. The parabola passes exactly
// through the gradient at those three heights, so the heights must differ.
PlyGradient ply_gradient(std::ptrdiff_t i, const SVec<2>& rdx, const SVec<2>& rdy, CVec z, CMat f) noexcept {
    double x[3], v[3];
    for (int p = 0; p < 3; ++p) {
        const std::ptrdiff_t l = 2 * i + p;
        x[p] = z[l];
        // The gradient at a height is minus the row's four entries dotted with (rdy[0], rdy[1],
        // rdx[0], rdx[1]): the first two columns weigh rdy, the last two rdx.
        v[p] = -(f(l, 0) * rdy[0] + f(l, 1) * rdy[1] + f(l, 2) * rdx[0] + f(l, 3) * rdx[1]);
    }
    // Newton divided differences. Heights 0, 1, 2 with values 0, 1, 4 give s1 = 1, s2 = 2, a = 1,
    // b = 1 - 1·(0+1) = 0 and c = 0, so v = z^2.
    const double s1 = (v[1] - v[0]) / (x[1] - x[0]), s2 = (v[2] - v[0]) / (x[2] - x[0]);
    PlyGradient g;
    g.a = (s2 - s1) / (x[2] - x[1]);
    g.b = s1 - g.a * (x[0] + x[1]);
    g.c = v[0] - g.a * x[0] * x[0] - g.b * x[0];
    return g;
}

// On a short table it reports code -3 with the needed row count and returns false, so the caller
// keeps its zeroed output.
bool fits(const char* routine, CVec zcoord, CMat f, std::ptrdiff_t rows) noexcept {
    if (zcoord.size() >= rows && f.rows >= rows && f.cols >= 4) return true;
    errorhandling::report_error_value(-3, routine, static_cast<long>(rows));
    return false;
}

}  // namespace

// Builds the curvature-corrected second integral of the ply stiffness, one 3 x ndim block per
// height, chaining each ply from its bottom height. With ki = kj = 0 and cdflag 0, a height d
// above the ply bottom gets X(zb) + Q d^2/2 + d P(zb); cdflag 1 uses d^2 (z + 2 zb)/6 as the
// weight of Q instead.
void partial_cd_with_curvature(Mat xij, CMat pij, CMat plyprops, CVec orientation, CVec plyzcoord,
                               VecView<const int> counts, double ki, double kj, int ndim, int cdflag) noexcept {
    for (std::ptrdiff_t j = 0; j < xij.cols; ++j)
        for (std::ptrdiff_t i = 0; i < xij.rows; ++i) xij(i, j) = 0.0;
    // ndim 1 takes the thermal integrand, which also reads property rows 9 and 10, hence 11 rows;
    // ndim 3 needs 9.
    if ((ndim != 1 && ndim != 3) || plyprops.rows < (ndim == 1 ? 11 : 9) ||
        heights_needed(counts) > plyzcoord.size()) {
        errorhandling::report_error_value(
            -3, "GetPartialCDwithCurvature: dimension, properties or heights do not fit, ndim =", ndim);
        return;
    }
    std::ptrdiff_t b = 0;
    for (std::ptrdiff_t k = 0; k < counts.size(); ++k) {
        const int c = counts[k];
        // A ply without section points consumes no heights, so b stays put for the next ply.
        if (c < 1) continue;
        const Mat3 x = ply_integrand(plyprops, orientation, k, ndim == 1);
        const double zb = plyzcoord[b];
        for (std::ptrdiff_t p = b + 1; p <= b + c; ++p) {
            const double z = plyzcoord[p], d = z - zb;
            const double m = cdflag == 1
                                 ? d * d / (6 * (1 - ki * z)) * ((z + 2 * zb) - (kj / 2) * (z * z + 2 * z * zb + 3 * zb * zb))
                                 : d * d / (2 * (1 - ki * z)) * (1 - (kj / 3) * (z + 2 * zb));
            const double w = d / ((1 - ki * z) * (1 - kj * z));
            for (int j = 0; j < ndim; ++j)
                for (int i = 0; i < 3; ++i)
                    xij(i, ndim * p + j) = xij(i, ndim * b + j) + x(i, j) * m + w * pij(i, ndim * b + j);
        }
        // The ply's top height becomes the next ply's bottom, which keeps the result continuous
        // across interfaces; the first height's block stays zero.
        b += c;
    }
}

// For each section, takes integrals of Qbar times 1, z, z^2 and z^3 and combines them into
// curvature-weighted integrals for three curvature pairs. These are optionally integrated again
// with curvature, then converted by the laminate's inverted stiffness in partial_fg. Finally four
// entries per height are picked and scaled by curvature factors.
void arbitrary_section_fg(Mat fg, const Sections& sec, CMat plyzcoord, int csflag, int fgflag,
                          const SVec<2>& xycurv) {
    for (std::ptrdiff_t j = 0; j < fg.cols; ++j)
        for (std::ptrdiff_t i = 0; i < fg.rows; ++i) fg(i, j) = 0.0;
    const double k1 = xycurv[0], k2 = xycurv[1];
    for (std::ptrdiff_t isec = 0; isec < sec.count(); ++isec) {
        const std::ptrdiff_t m = used_plies(sec.list.col(isec), sec.marker);
        if (m < 0) continue;  // unused section
        const Stack s = sec.stack(isec, m);
        const ABD abd = abd_matrices(s);
        const ABDTilde t = abd_tilde(abd.a, abd.b, abd.d);
        const Mat3 moment_strains = transpose(t.bt);
        if (m == 0) continue;  // a marker in slot 1: no plies, the inversions above record it
        // Each used ply adds a middle and a top height after the shared bottom, so m = 3 plies
        // give nz = 7 heights and n9 = 63 doubles per block.
        const std::ptrdiff_t nz = 2 * m + 1, n9 = 9 * nz;
        const CVec z = plyzcoord.col(isec).sub(0, nz);
        SmallBuffer<int, 32> counts(m);
        for (std::ptrdiff_t k = 0; k < m; ++k) counts[k] = 2;
        const VecView<const int> cv(counts.data(), m);
        SmallBuffer<double, 9 * 65> integrals(4 * n9), pa(n9), pb(n9), xa(n9), xb(n9), f(3 * n9);
        // laminate_integral adds (z^e - zb^e)/e, so exponents 1 to 4 give running integrals of
        // Qbar times 1, z, z^2 and z^3, stored as four consecutive blocks.
        for (int e = 0; e < 4; ++e)
            laminate_integral(Mat(integrals.data() + e * n9, 3, 3 * nz), e + 1.0, s.elastic, s.orientation, z, cv,
                              false);
        const double* in = integrals.data();
        // The order fixes the slices of f: slice 0 is (k2,k2), slice 1 (k2,k1) and slice 2
        // (k1,k1), read back below as f22, f21 and f11.
        const double pairs[3][2] = {{k2, k2}, {k2, k1}, {k1, k1}};
        for (int pr = 0; pr < 3; ++pr) {
            const double ki = pairs[pr][0], kj = pairs[pr][1];
            // pa is the integral of Qbar (1 - ki z)(1 - kj z) and pb the same times z, because 1,
            // -(ki+kj) and ki·kj weigh consecutive powers of z.
            partial_ab_with_curvature(pa.data(), in, in + n9, in + 2 * n9, ki, kj, n9);
            partial_ab_with_curvature(pb.data(), in + n9, in + 2 * n9, in + 3 * n9, ki, kj, n9);
            const double *xap = pa.data(), *xbp = pb.data();
            // csflag 0 integrates once more with curvature, using cdflag 0 weights for pa and
            // cdflag 1 weights for pb; any other csflag feeds pa and pb to partial_fg directly.
            if (csflag == 0) {
                partial_cd_with_curvature(Mat(xa.data(), 3, 3 * nz), CMat(pa.data(), 3, 3 * nz), s.elastic,
                                          s.orientation, z, cv, ki, kj, 3, 0);
                partial_cd_with_curvature(Mat(xb.data(), 3, 3 * nz), CMat(pb.data(), 3, 3 * nz), s.elastic,
                                          s.orientation, z, cv, ki, kj, 3, 1);
                xap = xa.data(), xbp = xb.data();
            }
            // F: the response to moment gradients (mid-plane strains -bt^T, curvatures dt);
            // G: to membrane-force gradients (mid-plane strains at, curvatures -bt)
            const Mat out(f.data() + pr * n9, 3, 3 * nz);
            if (fgflag > 0)
                partial_fg(out, CMat(xap, 3, 3 * nz), CMat(xbp, 3, 3 * nz), moment_strains, t.dt, 1);
            else
                partial_fg(out, CMat(xap, 3, 3 * nz), CMat(xbp, 3, 3 * nz), t.at, t.bt, 0);
        }
        const CMat f22(f.data(), 3, 3 * nz), f21(f.data() + n9, 3, 3 * nz), f11(f.data() + 2 * n9, 3, 3 * nz);
        for (std::ptrdiff_t l = 0; l < nz; ++l) {
            // With csflag 0 both factors are 1/(u2 u1); otherwise b carries u2 twice and c carries
            // u1 twice. For k2 = 0.1, k1 = 0 and z = 1, csflag 0 gives 1.111 for both, and other
            // flags give b = 1.235 and c = 1.111.
            const double zl = z[l], u2 = 1 - k2 * zl, u1 = 1 - k1 * zl;
            const double b = csflag == 0 ? 1 / (u2 * u1) : 1 / (u2 * u2 * u1);
            const double c = csflag == 0 ? 1 / (u2 * u1) : 1 / (u2 * u1 * u1);
            // Section isec owns columns 4·isec to 4·isec+3, one row per height; rows past 2m stay
            // zero.
            fg(l, 4 * isec) = f21(1, 3 * l + 1) * c;
            fg(l, 4 * isec + 1) = f11(2, 3 * l) * c;
            fg(l, 4 * isec + 2) = f22(2, 3 * l + 1) * b;
            fg(l, 4 * isec + 3) = f21(0, 3 * l) * b;
        }
    }
}

// Evaluates the f table inside ply iply (1-based) by quadratic Lagrange interpolation through its
// bottom, middle and top rows. For heights 0, 1, 2 and zpos = 0.5 the weights are 0.375, 0.75 and
// -0.125, summing to one.
SMat<2> arbitrary_small_f(int iply, double zpos, CVec zcoord, CMat smallf) noexcept {
    if (iply < 1 || 2 * static_cast<std::ptrdiff_t>(iply) + 1 > std::min(zcoord.size(), smallf.rows) ||
        smallf.cols < 4) {
        errorhandling::report_error_value(-3, "GetArbitrarySmallF: ply index outside the table, iply =", iply);
        return SMat<2>{};
    }
    const std::ptrdiff_t l = 2 * iply - 2;
    const double z1 = zcoord[l], z2 = zcoord[l + 1], z3 = zcoord[l + 2];
    // Either ordering of bottom and top height is accepted. An outside height is reported with
    // code -2, and this function takes no early return after it.
    if (zpos < std::min(z1, z3) || zpos > std::max(z1, z3))
        errorhandling::report_error(-2, "Error during the calculation of f(z)");
    const double w[3] = {(zpos - z2) * (zpos - z3) / ((z1 - z2) * (z1 - z3)),
                         (zpos - z1) * (zpos - z3) / ((z2 - z1) * (z2 - z3)),
                         (zpos - z1) * (zpos - z2) / ((z3 - z1) * (z3 - z2))};
    SMat<2> f{};
    for (int j = 0; j < 3; ++j) f = f + w[j] * row_matrix(smallf, l + j);
    return f;
}

// Writes nspt rows per ply, each f·r at one section point rotated by the ply's orientation. Point
// 1 reads the bottom row, point nspt the top row and every point between the middle row, so nspt =
// 1 reads only the top.
void ext2d_shear_stress(Mat xytss, const SVec<2>& r, CVec orientation, CMat smallf, int nspt) noexcept {
    const std::ptrdiff_t n = orientation.size();
    // Zero points or zero plies return silently without touching the output.
    if (nspt < 1 || n < 1) return;
    if (smallf.rows < 2 * n + 1 || smallf.cols < 4 || xytss.rows < n * nspt || xytss.cols < 2) {
        errorhandling::report_error_value(-3, "GetExt2DShearStress: table too small for the plies, nplies =",
                                          static_cast<long>(n));
        return;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const SMat<2> rot = in_plane_rotation(orientation[i] * deg);
        for (int k = 1; k <= nspt; ++k) {
            const std::ptrdiff_t row = k == nspt ? 2 * i + 2 : (k == 1 ? 2 * i : 2 * i + 1);
            const SMat<2> f = row_matrix(smallf, row);
            const double fr[2] = {f(0, 0) * r[0] + f(0, 1) * r[1], f(1, 0) * r[0] + f(1, 1) * r[1]};
            const std::ptrdiff_t out = i * nspt + k - 1;
            xytss(out, 0) = rot(0, 0) * fr[0] + rot(0, 1) * fr[1];
            xytss(out, 1) = rot(1, 0) * fr[0] + rot(1, 1) * fr[1];
        }
    }
}

// Integrates the parabolic gradient upward from zero at the bottom height. Each ply starts from
// the value the ply below left at their shared height.
void normal_stress_from_bottom(Vec s33, const SVec<2>& rdx, const SVec<2>& rdy, CVec zcoord, CMat smallf) noexcept {
    std::fill(s33.begin(), s33.end(), 0.0);
    const std::ptrdiff_t n = (s33.size() - 1) / 2;
    if (!fits("GetNormalStressFromBottom: table too small for the heights, rows =", zcoord, smallf, 2 * n + 1)) return;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const PlyGradient g = ply_gradient(i, rdx, rdy, zcoord, smallf);
        const double v0 = g.antiderivative(zcoord[2 * i]);
        s33[2 * i + 1] = s33[2 * i] + g.antiderivative(zcoord[2 * i + 1]) - v0;
        s33[2 * i + 2] = s33[2 * i] + g.antiderivative(zcoord[2 * i + 2]) - v0;
    }
}

// Runs the same integration downward from s33bc at the top height: each lower value is the top
// value minus the gradient's integral up to the top.
void normal_stress_from_top(Vec s33, const SVec<2>& rdx, const SVec<2>& rdy, double s33bc, CVec zcoord,
                            CMat smallf) noexcept {
    std::fill(s33.begin(), s33.end(), 0.0);
    const std::ptrdiff_t n = (s33.size() - 1) / 2;
    // The empty test matters: for size 0, n is 0, and s33[2n] would write into an empty vector.
    if (s33.empty() ||
        !fits("GetNormalStressFromTop: table too small for the heights, rows =", zcoord, smallf, 2 * n + 1))
        return;
    s33[2 * n] = s33bc;
    for (std::ptrdiff_t i = n - 1; i >= 0; --i) {
        const PlyGradient g = ply_gradient(i, rdx, rdy, zcoord, smallf);
        const double vt = g.antiderivative(zcoord[2 * i + 2]);
        s33[2 * i] = s33[2 * i + 2] - (vt - g.antiderivative(zcoord[2 * i]));
        s33[2 * i + 1] = s33[2 * i + 2] - (vt - g.antiderivative(zcoord[2 * i + 1]));
    }
}

// Integrates a stress that is linear in each ply, from sbt[2i] at the bottom to sbt[2i+1] at the
// top, weighted by (1 - kj z). The running integral is scaled by -ki and divided by (1 - ki z)(1 -
// kj z).
void integral_of_membrane_normal_stress(Vec sint, CVec sbt, CVec plyzcoord, double ki, double kj) noexcept {
    std::fill(sint.begin(), sint.end(), 0.0);
    const std::ptrdiff_t n = sbt.size() / 2;
    if (plyzcoord.size() < 2 * n + 1 || sint.size() < plyzcoord.size()) {
        errorhandling::report_error_value(
            -3, "GetIntegralOfMembraneNormalStress: fewer heights than the plies need, nzcrd =",
            static_cast<long>(plyzcoord.size()));
        return;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double zb = plyzcoord[2 * i], zt = plyzcoord[2 * i + 2], sb = sbt[2 * i], st = sbt[2 * i + 1];
        for (std::ptrdiff_t p = 2 * i + 1; p <= 2 * i + 2; ++p) {
            const double z = plyzcoord[p], d = z - zb;
            const double h = (st - sb) * d / (zt - zb);
            // j is the integral from zb to z of s(1 - kj z): sb d + h d/2 is the plain part, the
            // bracket the z-weighted part. With kj = 0, sb = 1, st = 3 on [0, 1], z = 1 gives h =
            // 2 and j = 2.
            const double j = sb * d + h * d / 2 - kj * (h * (z * z / 3 - z * zb / 6 - zb * zb / 6) + sb * (z * z - zb * zb) / 2);
            sint[p] = sint[2 * i] - ki * j;
        }
    }
    // This runs as a separate pass so the chaining above uses undivided values; heights past 2n
    // stay zero.
    for (std::ptrdiff_t p = 0; p < plyzcoord.size(); ++p) {
        const double z = plyzcoord[p];
        sint[p] /= (1 - ki * z) * (1 - kj * z);
    }
}

}  // namespace zk::laminate

using namespace zk;

namespace {
SVec<2> pair(const double* p) noexcept { return {p[0], p[1]}; }
}  // namespace

extern "C" {

void getpartialcdwithcurvature_(zk::Fixed<double, 3, zk::adjustable, zk::adjustable> xij,
                                zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> pij, const double* plyprops,
                                const double* plyorientation, const double* plyzcoord, const int* plysectionpoint,
                                const double* ki, const double* kj, const int* ndim, const int* nzcrd,
                                const int* nplies, const int* nprops, const int* cdflag) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t cols = extent(*ndim) * extent(*nzcrd);
        laminate::partial_cd_with_curvature(Mat(xij, 3, cols), CMat(pij, 3, cols), CMat(plyprops, *nprops, *nplies),
                                            CVec(plyorientation, *nplies), CVec(plyzcoord, *nzcrd),
                                            VecView<const int>(plysectionpoint, *nplies), *ki, *kj, *ndim, *cdflag);
    });
}

void getarbitrarysmallf_(zk::Fixed<double, 2, 2> afmat, const int* iply, const double* zpos, const double* zcoord,
                         zk::Fixed<const double, zk::adjustable, 4> smallfmatrix, const int* nplies) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t rows = 2 * extent(*nplies) + 1;
        lamina::store(afmat, laminate::arbitrary_small_f(*iply, *zpos, CVec(zcoord, rows), CMat(smallfmatrix, rows, 4)));
    });
}

void getext2dshearstress_(zk::Fixed<double, zk::adjustable, 2> xytss, zk::Fixed<const double, 2> r,
                          const double* plyorientation, zk::Fixed<const double, zk::adjustable, 4> smallfmatrix,
                          const int* nspt, const int* nplies) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t n = extent(*nplies);
        laminate::ext2d_shear_stress(Mat(xytss, n * extent(*nspt), 2), pair(r), CVec(plyorientation, n),
                                     CMat(smallfmatrix, 2 * n + 1, 4), *nspt);
    });
}

void getnormalstressfrombottom_(double* s33, zk::Fixed<const double, 2> rdx, zk::Fixed<const double, 2> rdy,
                                const double* zcoord, zk::Fixed<const double, zk::adjustable, 4> smallfmatrix,
                                const int* nplies) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t rows = 2 * extent(*nplies) + 1;
        laminate::normal_stress_from_bottom(Vec(s33, rows), pair(rdx), pair(rdy), CVec(zcoord, rows),
                                            CMat(smallfmatrix, rows, 4));
    });
}

void getnormalstressfromtop_(double* s33, zk::Fixed<const double, 2> rdx, zk::Fixed<const double, 2> rdy,
                             const double* s33bc, const double* zcoord,
                             zk::Fixed<const double, zk::adjustable, 4> smallfmatrix, const int* nplies) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t rows = 2 * extent(*nplies) + 1;
        laminate::normal_stress_from_top(Vec(s33, rows), pair(rdx), pair(rdy), *s33bc, CVec(zcoord, rows),
                                         CMat(smallfmatrix, rows, 4));
    });
}

void getintegralofmembranenormalstress_(double* sint, const double* sbt, const double* plyzcoord,
                                        const int* /*plysectionpoint*/, const double* ki, const double* kj,
                                        const int* nzcrd, const int* nplies) noexcept {
    guarded_entry([&] {
        // The section point counts are not read; sbt is viewed as a bottom and a top value per
        // ply.
        laminate::integral_of_membrane_normal_stress(Vec(sint, *nzcrd), CVec(sbt, 2 * extent(*nplies)),
                                                     CVec(plyzcoord, *nzcrd), *ki, *kj);
    });
}

}  // extern "C"
