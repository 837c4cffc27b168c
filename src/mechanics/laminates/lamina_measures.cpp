// Equivalent stresses, principal stresses, mean and deviatoric parts, strain
// tensors of a deformation gradient, and the hardening-table lookup.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/entry.hpp"
#include "interp/interp.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/lamina.hpp"

namespace zk::lamina {

namespace {

// Reads slot i, or 0 past the end, so a short vector behaves as if zero-padded; a two-value vector
// gets s33 = 0 and no shear.
double at(CVec s, std::ptrdiff_t i) noexcept { return i < s.size() ? s[i] : 0.0; }

Mat3 transpose(const Mat3& a) noexcept {
    Mat3 t;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) t(i, j) = a(j, i);
    return t;
}

// Column-major product c(i, j) = sum over k of a(i, k) b(k, j); c must start zeroed because each
// entry is accumulated.
Mat3 product(const Mat3& a, const Mat3& b) noexcept {
    Mat3 c{};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) c(i, j) += a(i, k) * b(k, j);
    return c;
}

Mat3 scaled_identity(double v) noexcept {
    Mat3 m{};
    for (int i = 0; i < 3; ++i) m(i, i) = v;
    return m;
}

// Eigenvalues of the symmetric matrix, ascending (toolkit, LAPACK).
Vec3 eigenvalues(const Mat3& a) {
    Vec3 d{};
    math::matrix_eigenvalues(a, d);
    return d;
}

// Stable descending order, NaN entries last (as the toolkit's index sort).
Vec3 descending(Vec3 v) noexcept {
    auto before = [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x > y); };
    // Insertion sort that swaps only while before() is strictly true, so equal values keep their
    // order.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && before(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
    return v;
}

}  // namespace

// The layout is chosen by size: 3 is (s11, s22, s12), 4 is (s11, s22, s33, s12), and any other
// size is read as six components through cauchy_notation, with missing slots set to zero.
Mat3 stress_tensor(CVec s) noexcept {
    Mat3 t{};
    t(0, 0) = at(s, 0);
    t(1, 1) = at(s, 1);
    switch (s.size()) {
    case 3:
        t(0, 1) = t(1, 0) = at(s, 2);
        break;
    case 4:
        t(2, 2) = at(s, 2);
        t(0, 1) = t(1, 0) = at(s, 3);
        break;
    default: {
        Vec6 v{};
        for (int k = 0; k < 6; ++k) v[k] = at(s, k);
        t = cauchy_notation(v);
    }
    }
    return t;
}

double mises_stress(CVec s) noexcept {
    // Uses the same size-based layouts as stress_tensor; shear sums the squares of whichever shear
    // slots the layout has.
    double s11 = at(s, 0), s22 = at(s, 1), s33 = 0.0, shear = 0.0;
    switch (s.size()) {
    case 3:
        shear = at(s, 2) * at(s, 2);
        break;
    case 4:
        s33 = at(s, 2);
        shear = at(s, 3) * at(s, 3);
        break;
    default:
        s33 = at(s, 2);
        for (int k = 3; k < 6; ++k) shear += at(s, k) * at(s, k);
    }
    const double d = (s11 - s22) * (s11 - s22) + (s22 - s33) * (s22 - s33) + (s33 - s11) * (s33 - s11);
    // Example: size 3 with (100, 0, 0) gives d = 20000, 0.5 d = 10000 and a result of 100, the
    // uniaxial stress itself.
    return std::sqrt(0.5 * d + 3.0 * shear);
}

double stassi_stress(const Vec6& s, double xt, double xc) noexcept {
    // k is the ratio of compressive to tensile strength; r is the root of a quadratic in the
    // equivalent stress, and the sign of i1 picks which root is returned.
    const double k = xc / xt;
    const double i1 = s[0] + s[1] + s[2];
    const double sv = mises_stress(s);
    const double r = std::sqrt((k - 1.0) * (k - 1.0) * i1 * i1 + 4.0 * k * sv * sv);
    return i1 >= 0.0 ? ((k - 1.0) * i1 + r) / (2.0 * k) : ((k - 1.0) * i1 - r) / (2.0 * k);
}

double tresca_stress(const Vec3& p) noexcept {
    // The largest pairwise difference of the three principals, so their order does not matter.
    return std::max({std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[2] - p[0])});
}

double rankine_stress(const Vec3& p) noexcept {
    // Expects p in descending order, as principals returns; for example, (50, 0, -80) gives 80 and
    // (50, 0, -30) gives 50.
    if (p[0] >= 0.0 && p[0] >= std::abs(p[2])) return p[0];
    if (p[2] < 0.0) return std::abs(p[2]);
    return p[0];
}

// Builds the 3 x 3 tensor from the layout, takes its eigenvalues and sorts them largest first.
Vec3 principals(CVec svoigt) { return descending(eigenvalues(stress_tensor(svoigt))); }

// Size 3 has no s33 slot; its third value is the shear, so it is left out of the trace.
double trace(CVec s) noexcept { return at(s, 0) + at(s, 1) + (s.size() == 3 ? 0.0 : at(s, 2)); }

double hydrostatic_pressure(CVec s) noexcept { return trace(s) / 3.0; }

Mat3 mean_stress(CVec s) noexcept { return scaled_identity(hydrostatic_pressure(s)); }

// Expects the full six components, whatever the caller's layout; only the diagonal loses the mean.
Mat3 deviatoric_stress(const Vec6& svoigt) noexcept {
    Mat3 cd = cauchy_notation(svoigt);
    const double m = (svoigt[0] + svoigt[1] + svoigt[2]) / 3.0;
    for (int i = 0; i < 3; ++i) cd(i, i) -= m;
    return cd;
}

void mises_flow(CVec s, Vec flow) noexcept {
    // flow is zeroed first, so any slots beyond the stress view stay zero.
    std::fill(flow.begin(), flow.end(), 0.0);
    const double sv = mises_stress(s);
    const double m = trace(s) / 3.0;
    // direct counts the direct components: 2 for size 3, 3 otherwise; only those have the mean
    // removed, while shear slots are divided unchanged.
    const std::ptrdiff_t direct = s.size() == 3 ? 2 : 3;
    // Writes only as many slots as both views hold.
    const std::ptrdiff_t n = std::min(s.size(), flow.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) flow[i] = (i < direct ? s[i] - m : s[i]) / sv;
}

Mat3 green_strain(const Mat3& f) noexcept {
    // E = (F^T F - I) / 2.
    Mat3 e = product(transpose(f), f);
    for (int i = 0; i < 3; ++i) e(i, i) -= 1.0;
    for (double& v : e) v *= 0.5;
    return e;
}

Mat3 almansi_strain(const Mat3& f) {
    // b = F F^T; the result is (I - b^-1) / 2.
    const Mat3 b = product(f, transpose(f));
    Mat3 binv{};
    math::matrix_inverse(b, binv);
    Mat3 e{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) e(i, j) = 0.5 * ((i == j ? 1.0 : 0.0) - binv(i, j));
    return e;
}

Mat3 small_strain(const Mat3& f) noexcept {
    Mat3 e;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) e(i, j) = 0.5 * (f(i, j) + f(j, i)) - (i == j ? 1.0 : 0.0);
    return e;
}

HardeningCurve::HardeningCurve(const double* stress, const double* strain, std::ptrdiff_t rows,
                               std::ptrdiff_t stride)
    : n_(extent(rows)), buf_(5 * n_) {
    if (n_ < 1) return;
    double* x = buf_.data();
    double* y = x + n_;
    double* slope = y + n_;
    double* pairs = slope + n_;
    for (std::ptrdiff_t r = 0; r < n_; ++r) {
        // Row r is read stride values on from each base pointer.
        y[r] = stress[r * stride];
        x[r] = strain[r * stride];
    }
    // Both maxima are kept even for one row; they are all the lookup needs when n_ is 1.
    largest_stress_ = *std::max_element(y, y + n_);
    largest_strain_ = *std::max_element(x, x + n_);
    if (n_ < 2) return;
    // The slope is the derivative of stress over strain from central_step_derivative, which needs
    // at least two points.
    math::central_step_derivative(Vec(slope, n_), CVec(y, n_), CVec(x, n_));
    for (std::ptrdiff_t r = 0; r < n_; ++r) {
        // Interleaving stress and slope lets a single interpolation of two values return both
        // yield and gradient.
        pairs[2 * r] = y[r];
        pairs[2 * r + 1] = slope[r];
    }
}

Hardening HardeningCurve::at(double strain) const {
    Hardening h;
    if (n_ < 1) {
        // An empty curve gives the lowest double as its yield, so any stress compares above it.
        h.yield = -largest_double;
        return h;
    }
    h.yield = largest_stress_;
    // One row is a constant curve; a single point has no slope.
    if (n_ < 2 || !(largest_strain_ > strain)) return h;
    double values[2];
    interp::interp_linear(2, static_cast<int>(n_), strains(), samples(), 1, &strain, values);
    h.yield = values[0];
    h.gradient = values[1];
    return h;
}

Hardening hardening_from_table(CMat table, double strain) {
    // A table with fewer than two columns is treated as an empty curve.
    if (table.cols < 2) return HardeningCurve(nullptr, nullptr, 0).at(strain);
    return HardeningCurve(table.col(0).data, table.col(1).data, table.rows).at(strain);
}

}  // namespace zk::lamina

namespace {

using namespace zk;

// A stress vector as the library reads it: n values, at least the six of
// the layout that any size other than 3 and 4 selects.
CVec stress_view(const double* s, const int* n) noexcept {
    // For example, n = 2 gives a view of 6 values and n = 9 gives 9, so the caller must supply at
    // least six values for any size other than 3 and 4.
    return {s, *n == 3 || *n == 4 ? *n : std::max(*n, 6)};
}

}  // namespace

extern "C" {

double gettrace_(const double* stress, const int* nstress) noexcept {
    return guarded_value(0.0, [&] { return lamina::trace(stress_view(stress, nstress)); });
}

void getprincipals_(zk::Fixed<double, 3> ps, const double* svoigt, const int* nvoigt) noexcept {
    guarded_entry([&] {
        lamina::store(ps, lamina::principals(stress_view(svoigt, nvoigt)));
    });
}

double getmisesstress_(const double* stress, const int* nstress) noexcept {
    return guarded_value(0.0, [&] { return lamina::mises_stress(stress_view(stress, nstress)); });
}

double gethydrostaticpressure_(const double* stress, const int* nstress) noexcept {
    return guarded_value(0.0, [&] { return lamina::hydrostatic_pressure(stress_view(stress, nstress)); });
}

void getmisesflow_(double* flow, const double* stress, const int* nstress) noexcept {
    // flow spans only *nstress values while the stress view may be longer, so mises_flow writes
    // just those slots.
    guarded_entry([&] { lamina::mises_flow(stress_view(stress, nstress), Vec(flow, *nstress)); });
}

void getmeanstress_(zk::Fixed<double, 3, 3> cm, const double* stress, const int* nstress) noexcept {
    guarded_entry([&] { lamina::store(cm, lamina::mean_stress(stress_view(stress, nstress))); });
}

void gethardeningfromtable_(double* yield, double* gradient, const double* strain,
                            zk::Fixed<const double, zk::adjustable, 2> table, const int* ntable) noexcept {
    guarded_entry([&] {
        // The table is read as ntable rows by two columns: strain first, stress second.
        const auto h = lamina::hardening_from_table(CMat(table, *ntable, 2), *strain);
        *yield = h.yield;
        *gradient = h.gradient;
    });
}

}  // extern "C"
