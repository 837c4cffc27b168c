// Transverse shear stiffness of a section: the f-matrices that turn shear
// forces into shear stresses, the running laminate integrals, the improved,
// quadrature and corrected first-order shear stiffness, the section tables
// and the Chai factors of an interface.
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/laminate.hpp"

namespace zk::laminate {

namespace {

constexpr double deg = 0.017453292519943295;

// f^T h^-1 f
SMat<2> energy(const SMat<2>& f, const SMat<2>& hinv) noexcept { return mul(transpose(f), mul(hinv, f)); }

// Off-axis 2 x 2 transverse shear stiffness of ply k, built from rows 7 and 8 of its elastic
// column and its orientation.
SMat<2> ply_shear_stiffness(const Stack& s, std::ptrdiff_t k) noexcept {
    return lamina::off_axis_shear_rigid(s.elastic(7, k), s.elastic(8, k), s.orientation[k]);
}

// fb = (D - B A^-1 B)^-1 and fa = A^-1 B fb; small_f_matrix combines them with the running A and B
// integrals as PA(z) fa - PB(z) fb.
struct MixedForm {
    Mat3 fa, fb;
};
MixedForm mixed_form(const Stack& s) noexcept {
    const ABD m = abd_matrices(s);
    const Mat3 ainv = inverse(m.a);
    MixedForm f;
    f.fb = inverse(m.d - mul(m.b, mul(ainv, m.b)));
    f.fa = mul(ainv, mul(m.b, f.fb));
    return f;
}

// An empty stack also counts as all zero; plies_in_use relies on this to skip sections without
// elastic data.
bool all_constants_zero(const Stack& s) noexcept {
    for (std::ptrdiff_t k = 0; k < s.size(); ++k)
        for (int i = 0; i < 9; ++i)
            if (s.elastic(i, k) != 0.0) return false;
    return true;
}

}  // namespace

// X of ply k: Qbar, or the thermal column Qbar T (alpha1, alpha2, 0).
Mat3 ply_integrand(CMat plyprops, CVec orientation, std::ptrdiff_t k, bool thermal) noexcept {
    Props9 p;
    for (int i = 0; i < 9; ++i) p[i] = plyprops(i, k);
    Mat3 q{};
    // nye_off_axis receives the angle in degrees, while nye_transformation below receives radians.
    lamina::nye_off_axis(q, orientation[k], p, 3, 1);
    // The thermal form fills only column 0, Qbar T (alpha1, alpha2, 0); columns 1 and 2 stay zero.
    if (!thermal) return q;
    Mat3 t{};
    lamina::nye_transformation(t, orientation[k] * deg, 3, 1, 1);
    const Vec3 alpha{plyprops(9, k), plyprops(10, k), 0.0};
    Mat3 x{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) x(i, 0) += q(i, j) * t(j, l) * alpha[l];
    return x;
}


// Upper-left 2 x 2 block of the 3D rotation about the z axis by angle_r radians.
SMat<2> in_plane_rotation(double angle_r) noexcept {
    const Mat3 r = math::rotation_matrix({0.0, 0.0, 1.0}, angle_r);
    SMat<2> r2;
    r2(0, 0) = r(0, 0), r2(1, 0) = r(1, 0), r2(0, 1) = r(0, 1), r2(1, 1) = r(1, 1);
    return r2;
}

// One shared first height plus each positive count, so {2, 0, 3} needs 6 heights. Counts of zero
// or less add nothing, matching how the integrators skip those plies.
long long heights_needed(VecView<const int> counts) noexcept {
    long long n = 1;
    for (int c : counts)
        if (c > 0) n += c;
    return n;
}

// Builds ply iply's 2 x 2 f at height zcrd. The in-plane response PA fa - PB fb is moved into axes
// turned by the laminate's decoupling angle, its two diagonal terms are swapped into d, and d is
// rotated back as r2^T d r2. A bad ply index is reported and yields zero.
SMat<2> small_f_matrix(const Stack& s, double zcrd, const Mat3& fa, const Mat3& fb, int iply) {
    if (s.empty() || iply < 1 || iply > s.size()) {
        errorhandling::report_error_value(-3, "GetSmallFMatrix: ply index outside the stack, iply =", iply);
        return SMat<2>{};
    }
    const double psi = decoup_angle(s) * deg;
    Mat3 t{};
    lamina::nye_transformation(t, psi, 3, 0, 1);
    Mat3 tt;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tt(i, j) = t(j, i);
    const Mat3 fz = mul(partial_a_matrix(s, zcrd, iply), fa) - mul(partial_b_matrix(s, zcrd, iply), fb);
    const Mat3 fp = mul(inverse(tt), mul(fz, tt));
    SMat<2> d{};
    // Only the diagonal survives: fp(1,1) goes to the first shear direction and fp(0,0) to the
    // second.
    d(0, 0) = fp(1, 1);
    d(1, 1) = fp(0, 0);
    const SMat<2> r2 = in_plane_rotation(psi);
    return mul(transpose(r2), mul(d, r2));
}

// Writes running integrals of the ply integrand times z^(expo-1), one 3 x 3 block per height,
// continuous across plies through sum. Each step adds (z^expo - zb^expo)/expo, so expo 2 over [-1,
// 0] gives -0.5, the integral of z.
void laminate_integral(Mat xint, double expo, CMat plyprops, CVec orientation, CVec plyzcoord,
                       VecView<const int> counts, bool thermal) noexcept {
    for (std::ptrdiff_t j = 0; j < xint.cols; ++j)
        for (std::ptrdiff_t i = 0; i < xint.rows; ++i) xint(i, j) = 0.0;
    if (plyprops.rows < (thermal ? 11 : 9) || heights_needed(counts) > plyzcoord.size()) {
        errorhandling::report_error_value(-3, "GetArbitraryLaminateIntegral: properties or heights too few, nprops =",
                                          plyprops.rows);
        return;
    }
    // A thermal integrand has only one column, so only column 0 of each block is written.
    const int ndim = thermal ? 1 : 3;
    Mat3 sum{};
    std::ptrdiff_t b = 0;
    for (std::ptrdiff_t k = 0; k < counts.size(); ++k) {
        const int c = counts[k];
        if (c < 1) continue;
        const Mat3 x = ply_integrand(plyprops, orientation, k, thermal);
        const double zb = std::pow(plyzcoord[b], expo);
        for (std::ptrdiff_t p = b + 1; p <= b + c; ++p) {
            const double w = (std::pow(plyzcoord[p], expo) - zb) / expo;
            for (int j = 0; j < ndim; ++j)
                for (int i = 0; i < 3; ++i) xint(i, 3 * p + j) = sum(i, j) + x(i, j) * w;
        }
        // sum takes the whole ply up to its top height, the base for the next ply's heights.
        const double w = (std::pow(plyzcoord[b + c], expo) - zb) / expo;
        for (int i = 0; i < 9; ++i) sum[i] += x[i] * w;
        b += c;
    }
}

// Element by element, this is p0 - (ki + kj) p1 + ki kj p2; for integrals of Q times 1, z and z^2
// it is the integral of Q (1 - ki z)(1 - kj z).
void partial_ab_with_curvature(double* pij, const double* p0, const double* p1, const double* p2, double ki,
                               double kj, std::ptrdiff_t n) noexcept {
    for (std::ptrdiff_t i = 0; i < n; ++i) pij[i] = p0[i] - (ki + kj) * p1[i] + ki * kj * p2[i];
}

// For each height block this writes sign·(p1·t1 - p2·t2), with sign +1 for fgflag above zero and
// -1 otherwise. Trailing columns short of a full block of three are not written.
void partial_fg(Mat fg, CMat p1, CMat p2, const Mat3& t1, const Mat3& t2, int fgflag) noexcept {
    const double sign = fgflag > 0 ? 1.0 : -1.0;
    for (std::ptrdiff_t h = 0; 3 * h + 2 < fg.cols; ++h)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                double v = 0.0;
                for (int l = 0; l < 3; ++l) v += p1(i, 3 * h + l) * t1(l, j) - p2(i, 3 * h + l) * t2(l, j);
                fg(i, 3 * h + j) = sign * v;
            }
}

// Inverts the sum over plies of the integral of f^T Hply^-1 f, using three-point Gauss-Legendre
// per ply with the laminate centred on z = 0. z = zb + (1 + xi) j maps the points into the ply,
// and wg·j scales the weights by the half thickness j.
SMat<2> h_matrix_improved_shear(const Stack& s) {
    static constexpr double xi[3] = {-0.774596669241483, 0.0, 0.774596669241483};
    static constexpr double wg[3] = {0.555555555555556, 0.888888888888889, 0.555555555555556};
    const MixedForm m = mixed_form(s);
    SMat<2> sum{};
    double zb = -0.5 * s.height();
    for (std::ptrdiff_t k = 0; k < s.size(); ++k) {
        const double zt = zb + s.thickness[k], j = (zt - zb) / 2;
        const SMat<2> hinv = inverse(ply_shear_stiffness(s, k));
        for (int g = 0; g < 3; ++g) {
            const SMat<2> f = small_f_matrix(s, zb + (1 + xi[g]) * j, m.fa, m.fb, static_cast<int>(k + 1));
            sum = sum + (wg[g] * j) * energy(f, hinv);
        }
        zb = zt;
    }
    return inverse(sum);
}

// Computes the same integral as h_matrix_improved_shear, but takes f from laminate_integral and
// partial_fg at four Gauss-Legendre points per ply. Each ply contributes its bottom and the four
// points, and the final top closes the list, so n plies need 5n + 1 heights.
SMat<2> h_matrix_quadrature(const Stack& s) {
    const std::ptrdiff_t n = s.size(), nz = 5 * n + 1;
    const ABD m = abd_matrices(s);
    const ABDTilde t = abd_tilde(m.a, m.b, m.d);
    SmallBuffer<double, 161> z(nz);
    SmallBuffer<int, 32> counts(n);
    double zb = -0.5 * s.height();
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const double j = s.thickness[k] / 2, mid = zb + j;
        const double at[5] = {zb, mid - 0.8611363116 * j, mid - 0.3399810436 * j, mid + 0.3399810436 * j,
                              mid + 0.8611363116 * j};
        // The points are ascending, so a count of 5 walks them upward from the ply bottom.
        for (int i = 0; i < 5; ++i) z[5 * k + i] = at[i];
        counts[k] = 5;
        zb += s.thickness[k];
    }
    z[5 * n] = zb;
    SmallBuffer<double, 9 * 161> p1(9 * nz), p2(9 * nz), fg(9 * nz);
    const CVec zv(z.data(), nz);
    const VecView<const int> cv(counts.data(), n);
    laminate_integral(Mat(p1.data(), 3, 3 * nz), 1.0, s.elastic, s.orientation, zv, cv, false);
    laminate_integral(Mat(p2.data(), 3, 3 * nz), 2.0, s.elastic, s.orientation, zv, cv, false);
    // the response to a moment gradient: mid-plane strains -A^-1 B dt (-bt^T), curvatures dt
    partial_fg(Mat(fg.data(), 3, 3 * nz), CMat(p1.data(), 3, 3 * nz), CMat(p2.data(), 3, 3 * nz), transpose(t.bt),
               t.dt, 1);
    const CMat f3(fg.data(), 3, 3 * nz);
    // Picks the same four entries of the height-h block that arbitrary_section_fg writes out for
    // F.
    auto w_at = [&](std::ptrdiff_t h, const SMat<2>& hinv) {
        SMat<2> f;
        f(0, 0) = f3(1, 3 * h + 1);
        f(1, 0) = f3(2, 3 * h);
        f(0, 1) = f3(2, 3 * h + 1);
        f(1, 1) = f3(0, 3 * h);
        return energy(f, hinv);
    };
    SMat<2> sum{};
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const double j = s.thickness[k] / 2, wo = 0.3478548451 * j, wi = 0.6521451549 * j;
        const SMat<2> hinv = inverse(ply_shear_stiffness(s, k));
        const std::ptrdiff_t b = 5 * k;
        // Only the interior points b+1 to b+4 are weighed; height b serves only as the integration
        // start.
        sum = sum + wo * (w_at(b + 1, hinv) + w_at(b + 4, hinv)) + wi * (w_at(b + 2, hinv) + w_at(b + 3, hinv));
    }
    return inverse(sum);
}

// Returns each direction's factor as 1/(hlam_ii e_i), where e_i is summed ply by ply from the 22
// or 11 terms of A, B, D and Qbar. If A D - B^2 is near zero in either direction, the result is
// (1, 1).
SVec<2> shear_correct_factors(const SMat<2>& hlam, const Stack& s) {
    const ABD m = abd_matrices(s);
    const int slot[2] = {1, 0};  // direction 1 (yz) uses the 22 terms, direction 2 (xz) the 11 terms
    double a[2], b[2], c[2];
    for (int i = 0; i < 2; ++i) {
        a[i] = m.a(slot[i], slot[i]), b[i] = m.b(slot[i], slot[i]);
        c[i] = a[i] * m.d(slot[i], slot[i]) - b[i] * b[i];
    }
    if (std::abs(c[0]) < 1e-10 || std::abs(c[1]) < 1e-10) return {1.0, 1.0};
    const std::ptrdiff_t n = s.size();
    SmallBuffer<double, 64> zbot(n), q0(n), q1(n);
    double zb = -0.5 * s.height();
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const Mat3 q = qbar(s, k);
        zbot[k] = zb, q0[k] = q(1, 1), q1[k] = q(0, 0);
        zb += s.thickness[k];
    }
    double e[2] = {0.0, 0.0};
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const SMat<2> h = ply_shear_stiffness(s, k);
        const double det = h(0, 0) * h(1, 1) - h(0, 1) * h(1, 0);
        // A ply whose shear stiffness determinant is not above 1e-5 adds nothing.
        if (det <= 1e-5) continue;
        const double zl = zbot[k], zu = zl + s.thickness[k];
        double zn[6];
        // zn[p] is the integral of z^(p-1) over the ply, for p = 1 to 5.
        for (int p = 1; p <= 5; ++p) zn[p] = (std::pow(zu, p) - std::pow(zl, p)) / p;
        for (int i = 0; i < 2; ++i) {
            const double* qq = i == 0 ? q0.data() : q1.data();
            double g = 0.0;
            // g sums the jump of Qbar at every interface up to this ply's bottom, taking zero
            // below the first ply.
            for (std::ptrdiff_t j = 0; j <= k; ++j) {
                const double below = j == 0 ? 0.0 : qq[j - 1];
                g += (below - qq[j]) * zbot[j] * (2 * b[i] - a[i] * zbot[j]);
            }
            // sk is the matching diagonal entry of the inverse ply shear stiffness: h(1,1)/det for
            // direction 1 and h(0,0)/det for direction 2.
            const double q = qq[k], sk = (i == 0 ? h(1, 1) : h(0, 0)) / det;
            e[i] += sk * 0.25 *
                    (g * g * zn[1] + 4 * g * q * b[i] * zn[2] + (4 * q * q * b[i] * b[i] - 2 * g * q * a[i]) * zn[3] -
                     4 * q * q * a[i] * b[i] * zn[4] + q * q * a[i] * a[i] * zn[5]) /
                    (c[i] * c[i]);
        }
    }
    return {1.0 / (hlam(0, 0) * e[0]), 1.0 / (hlam(1, 1) * e[1])};
}

SMat<2> h_matrix_shear_correct(const Stack& s) {
    SMat<2> hlam{};
    for (std::ptrdiff_t k = 0; k < s.size(); ++k) hlam = hlam + s.thickness[k] * ply_shear_stiffness(s, k);
    const SVec<2> sk = shear_correct_factors(hlam, s);
    SMat<2> h;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) h(i, j) = hlam(i, j) * std::sqrt(sk[i] * sk[j]);
    return h;
}

// The first factor compares the lower ply's Q11 with the upper ply's Q11 rotated by dangl_d
// degrees, times the thickness ratio. The other two mix shear modulus ratios with cos^2 and sin^2;
// at 0 degrees they are (1 + g23u/g23l)/2 and (1 + g13l/g13u)/2.
Vec3 chai_delam_factors(const Mat3& ql, const Mat3& qu, double dangl_d, double plythickl, double plythicku,
                        double g23l, double g23u, double g13l, double g13u) noexcept {
    const double c = std::cos(dangl_d * deg), s = std::sin(dangl_d * deg);
    const double c2 = c * c, s2 = s * s;
    const double qbar11u = qu(0, 0) * c2 * c2 + 2 * (qu(0, 1) + 2 * qu(2, 2)) * c2 * s2 + qu(1, 1) * s2 * s2;
    // Equal qu(1,1) and ql(0,0) would zero the denominator, so the first factor is then 0.
    const double f1 = qu(1, 1) == ql(0, 0) ? 0.0 : (ql(0, 0) - qbar11u) * (plythickl / plythicku) / (ql(0, 0) - qu(1, 1));
    return {f1, 0.5 * (1 + (g23u / g23l) * c2 + (g23u / g13l) * s2), 0.5 * (1 + (g13l / g13u) * c2 + (g13l / g23u) * s2)};
}

// Each section occupies a 9 x nplies block of elastic constants, and the stack takes its first m
// plies.
Stack Sections::stack(std::ptrdiff_t isec, std::ptrdiff_t m) const noexcept {
    return {CMat(elastic + 9 * nplies() * isec, 9, m), orientation.col(isec).sub(0, m),
            thickness.col(isec).sub(0, m)};
}

namespace {

// The used plies of section isec, or 0 when the section is skipped.
std::ptrdiff_t plies_in_use(const Sections& sec, std::ptrdiff_t isec) noexcept {
    const std::ptrdiff_t m = used_plies(sec.list.col(isec), sec.marker);
    // Sections whose plies all have zero elastic constants are skipped as well.
    if (m < 1 || all_constants_zero(sec.stack(isec, m))) return 0;
    return m;
}

}  // namespace

void section_f_matrix(Mat plysmallf, const Sections& sec, CMat plyzcoord) {
    for (std::ptrdiff_t j = 0; j < plysmallf.cols; ++j)
        for (std::ptrdiff_t i = 0; i < plysmallf.rows; ++i) plysmallf(i, j) = 0.0;
    for (std::ptrdiff_t isec = 0; isec < sec.count(); ++isec) {
        const std::ptrdiff_t m = plies_in_use(sec, isec);
        if (m == 0) continue;
        const Stack s = sec.stack(isec, m);
        const MixedForm mf = mixed_form(s);
        for (std::ptrdiff_t row = 0; row <= 2 * m; ++row) {
            // Row r belongs to ply r/2 + 1 and the last row to ply m, so an interface height uses
            // the ply above it: m = 2 gives plies 1, 1, 2, 2, 2.
            const int iply = static_cast<int>(row == 2 * m ? m : row / 2 + 1);
            const SMat<2> f = small_f_matrix(s, plyzcoord(row, isec), mf.fa, mf.fb, iply);
            for (int c = 0; c < 4; ++c) plysmallf(row, 4 * isec + c) = f[c];
        }
    }
}

void section_h_matrix(Mat sehmatrix, const Sections& sec, int method) {
    for (std::ptrdiff_t j = 0; j < sehmatrix.cols; ++j)
        for (std::ptrdiff_t i = 0; i < sehmatrix.rows; ++i) sehmatrix(i, j) = 0.0;
    for (std::ptrdiff_t isec = 0; isec < sec.count(); ++isec) {
        const std::ptrdiff_t m = plies_in_use(sec, isec);
        if (m == 0) continue;
        const Stack s = sec.stack(isec, m);
        // method 0 selects the corrected stiffness, 2 the quadrature form and any other value the
        // improved form.
        const SMat<2> h = method == 0 ? h_matrix_shear_correct(s) : method == 2 ? h_matrix_quadrature(s)
                                                                                 : h_matrix_improved_shear(s);
        for (int c = 0; c < 4; ++c) sehmatrix(c % 2, 2 * isec + c / 2) = h[c];
    }
}

}  // namespace zk::laminate

using namespace zk;
using laminate::Stack;

namespace {

// Views the caller arrays as nplies x nsec tables; a null marker pointer falls back to
// default_marker.
laminate::Sections sections(const int* sectionlist, const double* plyorientation, const double* plythickness,
                            const double* plyelastic, const int* nplies, const int* nsec, const int* defint) noexcept {
    return {MatView<const int>(sectionlist, *nplies, *nsec), CMat(plyorientation, *nplies, *nsec),
            CMat(plythickness, *nplies, *nsec), plyelastic, defint ? *defint : laminate::default_marker};
}

}  // namespace

extern "C" {

void getchaidelamfactors_(zk::Fixed<double, 3> chaidfactors, zk::Fixed<const double, 3, 3> qonl,
                          zk::Fixed<const double, 3, 3> qonu, const double* dangl_d, const double* plythickl,
                          const double* plythicku, const double* g23l, const double* g23u, const double* g13l,
                          const double* g13u) noexcept {
    guarded_entry([&] {
        lamina::store(chaidfactors, laminate::chai_delam_factors(lamina::load<Mat3>(qonl), lamina::load<Mat3>(qonu),
                                                                 *dangl_d, *plythickl, *plythicku, *g23l, *g23u,
                                                                 *g13l, *g13u));
    });
}

void getarbitrarylaminateintegral_(zk::Fixed<double, 3, 3, zk::adjustable> xint, const double* expo,
                                   const double* plyprops, const double* plyorientation, const double* plyzcoord,
                                   const int* plysectionpoint, const int* nzcrd, const int* nplies, const int* nprops,
                                   const int* thflag) noexcept {
    guarded_entry([&] {
        laminate::laminate_integral(Mat(xint, 3, 3 * extent(*nzcrd)), *expo, CMat(plyprops, *nprops, *nplies),
                                    CVec(plyorientation, *nplies), CVec(plyzcoord, *nzcrd),
                                    VecView<const int>(plysectionpoint, *nplies), thflag && *thflag == 1);
    });
}

void getpartialabwithcurvature_(zk::Fixed<double, 3, zk::adjustable, zk::adjustable> pij,
                                zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> p0,
                                zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> p1,
                                zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> p2, const double* ki,
                                const double* kj, const int* pdim, const int* nzcrd) noexcept {
    guarded_entry([&] {
        laminate::partial_ab_with_curvature(pij, p0, p1, p2, *ki, *kj, 3 * extent(*pdim) * extent(*nzcrd));
    });
}

void getpartialfg_(zk::Fixed<double, 3, 3, zk::adjustable> fg, zk::Fixed<const double, 3, 3, zk::adjustable> p1,
                   zk::Fixed<const double, 3, 3, zk::adjustable> p2, zk::Fixed<const double, 3, 3> tstar1,
                   zk::Fixed<const double, 3, 3> tstar2, const int* nzcrd, const int* fgflag) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t n = 3 * extent(*nzcrd);
        laminate::partial_fg(Mat(fg, 3, n), CMat(p1, 3, n), CMat(p2, 3, n), lamina::load<Mat3>(tstar1),
                             lamina::load<Mat3>(tstar2), *fgflag);
    });
}

void getsectionfmatrix_(zk::Fixed<double, zk::adjustable, 4, zk::adjustable> plysmallf, const int* sectionlist,
                        const double* plyorientation, const double* plythickness, const double* plyzcoord,
                        zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> plyelastic, const int* nplies,
                        const int* nsec, const int* defint) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t rows = 2 * extent(*nplies) + 1;
        laminate::section_f_matrix(Mat(plysmallf, rows, 4 * extent(*nsec)),
                                   sections(sectionlist, plyorientation, plythickness, plyelastic, nplies, nsec, defint),
                                   CMat(plyzcoord, rows, *nsec));
    });
}

void getsectionhmatrix_(zk::Fixed<double, 2, 2, zk::adjustable> sehmatrix, const int* sectionlist,
                        const double* plyorientation, const double* plythickness,
                        zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> plyelastic, const int* nplies,
                        const int* nsec, const int* method, const int* defint) noexcept {
    guarded_entry([&] {
        laminate::section_h_matrix(Mat(sehmatrix, 2, 2 * extent(*nsec)),
                                   sections(sectionlist, plyorientation, plythickness, plyelastic, nplies, nsec, defint),
                                   method ? *method : 1);
    });
}

void getarbitrarysectionfg_(zk::Fixed<double, zk::adjustable, 4, zk::adjustable> fg, const int* sectionlist,
                            const double* plyorientation, const double* plythickness, const double* plyzcoord,
                            zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> plyelastic, const int* nplies,
                            const int* nsec, const int* csflag, const int* fgflag, zk::Fixed<const double, 2> xycurv,
                            const int* defint) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t rows = 2 * extent(*nplies) + 1;
        laminate::arbitrary_section_fg(
            Mat(fg, rows, 4 * extent(*nsec)),
            sections(sectionlist, plyorientation, plythickness, plyelastic, nplies, nsec, defint),
            CMat(plyzcoord, rows, *nsec), *csflag, *fgflag, xycurv ? SVec<2>{xycurv[0], xycurv[1]} : SVec<2>{});
    });
}

}  // extern "C"
