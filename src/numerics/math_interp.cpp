// Module math: interpolation, integration and derivatives of sampled curves.
#include "numerics/math.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/math.hpp"

#include <climits>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "interp/interp.hpp"
#include "numerics/small_buffer.hpp"
#include "pchip/pchip.hpp"

namespace zk::math {

namespace {

// Scratch space of n doubles, on the stack for short curves.
using Scratch = SmallBuffer<double, 64>;

// Extents above INT_MAX are clamped for the int-sized library calls.
int as_int(std::ptrdiff_t n) noexcept { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Contiguous view of a one-index array that carries its extent and stride;
// strided arrays are gathered (and, for results, scattered back).
template <class T>
class Vector {
public:
    explicit Vector(const FArray<T, 1>& a) : a_(a) {
        const std::ptrdiff_t n = extent(a.extent[0]);
        // A zero extent or unit stride uses the caller's storage directly; otherwise the elements
        // at i * stride are gathered into copy_, so span() is always contiguous.
        if (n == 0 || a.stride[0] == 1) {
            view_ = {a.data, n};
        } else {
            copy_.resize(static_cast<std::size_t>(n));
            for (std::ptrdiff_t i = 0; i < n; ++i) copy_[static_cast<std::size_t>(i)] = a.data[i * a.stride[0]];
            // view_ then refers to copy_'s buffer and stays valid only as long as this object.
            view_ = copy_;
        }
    }
    VecView<T> span() noexcept { return view_; }
    void write_back() noexcept
        requires(!std::is_const_v<T>)
    {
        // With unit stride nothing was gathered, and writes through span() already went to the
        // caller's array.
        if (!copy_.empty())
            for (std::size_t i = 0; i < copy_.size(); ++i)
                a_.data[static_cast<std::ptrdiff_t>(i) * a_.stride[0]] = copy_[i];
    }

private:
    // The original descriptor, kept so write_back can address the strided elements.
    FArray<T, 1> a_;
    std::vector<std::remove_const_t<T>> copy_;
    VecView<T> view_;
};

// Shape-preserving slopes of (x, y) into d.
void monotone_slopes(CVec x, const double* y, double* d) noexcept {
    int ierr = 0;
    double wk[1] = {0.0};
    // With the spline flag false, dpchez computes shape-preserving Hermite slopes and needs no
    // real workspace, hence the one-element wk.
    pchip::dpchez(as_int(x.size()), x.data, y, d, false, wk, 1, ierr);
}

}  // namespace

void nearest_interpolation(CVec x, CVec y, CVec p,
                           Vec out) noexcept {
    // The point count is the shorter of p and out, so out is never written past its end.
    interp::interp_nearest(1, as_int(x.size()), x.data, y.data, as_int(std::min(p.size(), out.size())), p.data,
                           out.data);
}

void linear_interpolation(CVec x, CVec y, CVec p,
                          Vec out) noexcept {
    interp::interp_linear(1, as_int(x.size()), x.data, y.data, as_int(std::min(p.size(), out.size())), p.data,
                          out.data);
}

void cubic_hermitian_interpolation(CVec x, CVec y, CVec p,
                                   Vec out) {
    const int n = as_int(x.size());
    Scratch d(x.size());
    monotone_slopes(x, y.data, d.data());
    int ierr = 0;
    bool skip = false;
    // dpchfe evaluates the Hermite cubic through (x, y) with the slopes d at each point of p.
    pchip::dpchfe(n, x.data, y.data, d.data(), 1, skip, as_int(std::min(p.size(), out.size())), p.data,
                  out.data, ierr);
}

double cubic_hermitian_integration(CVec x, CVec y, double a, double b) {
    Scratch d(x.size());
    monotone_slopes(x, y.data, d.data());
    int ierr = 0;
    // Integral from a to b of the same cubic that cubic_hermitian_interpolation evaluates.
    return pchip::dpchqa(as_int(x.size()), x.data, y.data, d.data(), a, b, ierr);
}

double cubic_hermitian_arc_length(CVec x, CVec y, double a, double b) {
    Scratch g(x.size());
    monotone_slopes(x, y.data, g.data());
    // The node slopes are replaced in place by sqrt(1 + d^2), and the cubic through those values
    // is integrated; e.g. a flat curve gives integrand 1 and length b - a.
    for (std::ptrdiff_t i = 0; i < x.size(); ++i) g.data()[i] = partial_curve_length(g.data()[i]);
    return cubic_hermitian_integration(x, CVec(g.data(), x.size()), a, b);
}

double trapezoid_integration(CVec x, CVec y) noexcept {
    if (x.size() < 2) return 0.0;
    double sum = 0.0;
    // Halved once at the end; e.g. x = (0, 1, 3), y = (1, 1, 2) gives (2 + 6) / 2 = 4.
    for (std::ptrdiff_t i = 0; i + 1 < x.size(); ++i) sum += (x[i + 1] - x[i]) * (y[i] + y[i + 1]);
    return 0.5 * sum;
}

double partial_curve_length(double dy) noexcept { return std::sqrt(dy * dy + 1.0); }

void gradient(Mat jac, CMat dy, CVec dx) noexcept {
    // Each column j is divided by its own step dx[j].
    for (std::ptrdiff_t j = 0; j < jac.cols; ++j)
        for (std::ptrdiff_t i = 0; i < jac.rows; ++i) jac(i, j) = dy(i, j) / dx[j];
}

void complex_step_derivative(Vec derivative, VecView<const cplx> y, VecView<const cplx> x) noexcept {
    // With x perturbed by i h, Im f(x + i h) / h approximates f'(x) without subtractive
    // cancellation.
    for (std::ptrdiff_t i = 0; i < derivative.size(); ++i) derivative[i] = y[i].imag() / x[i].imag();
}

void central_step_derivative(Vec derivative, CVec y, CVec x) noexcept {
    const std::ptrdiff_t n = derivative.size();
    if (n < 2) return;  // no difference can be formed
    // Ends use one-sided differences and interior points the central one; e.g. x = (0, 1, 2), y =
    // (0, 1, 4) gives (1, 2, 3).
    derivative[0] = (y[1] - y[0]) / (x[1] - x[0]);
    for (std::ptrdiff_t i = 1; i < n - 1; ++i) derivative[i] = (y[i + 1] - y[i - 1]) / (x[i + 1] - x[i - 1]);
    derivative[n - 1] = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
}

}  // namespace zk::math

using zk::FArray;

namespace {

template <class F>
void interpolate(F rule, FArray<double, 1>& result, const FArray<const double, 1>& x, const double* y,
                 const FArray<const double, 1>& p) {
    // y is a plain pointer and is read contiguously with the length of x.
    zk::math::Vector xs(x);
    zk::math::Vector ps(p);
    zk::math::Vector out(result);
    rule(xs.span(), zk::CVec(y, xs.span().size()), ps.span(), out.span());
    // Must follow the rule call, or a strided result would keep its old values.
    out.write_back();
}

}  // namespace

extern "C" {

void nearestinterpolation_(FArray<double, 1> result, FArray<const double, 1> x, const double* y,
                           FArray<const double, 1> p) noexcept {
    zk::guarded_entry([&] {
        interpolate(zk::math::nearest_interpolation, result, x, y, p);
    });
}

void linearinterpolation_(FArray<double, 1> result, FArray<const double, 1> x, const double* y,
                          FArray<const double, 1> p) noexcept {
    zk::guarded_entry([&] {
        interpolate(zk::math::linear_interpolation, result, x, y, p);
    });
}

void cubichermitianinterpolation_(FArray<double, 1> result, FArray<const double, 1> x, const double* y,
                                  FArray<const double, 1> p) noexcept {
    zk::guarded_entry([&] {
        interpolate(zk::math::cubic_hermitian_interpolation, result, x, y, p);
    });
}

double cubichermitianintegration_(FArray<const double, 1> x, const double* y, const double* a,
                                  const double* b) noexcept {
    // double{}, zero, is passed to guarded_value as the fallback value.
    return zk::guarded_value<double>(double{}, [&]() -> double {
        zk::math::Vector xs(x);
        return zk::math::cubic_hermitian_integration(xs.span(), zk::CVec(y, xs.span().size()), *a, *b);
    });
}

double cubichermitianarclength_(FArray<const double, 1> x, const double* y, const double* a,
                                const double* b) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        zk::math::Vector xs(x);
        return zk::math::cubic_hermitian_arc_length(xs.span(), zk::CVec(y, xs.span().size()), *a, *b);
    });
}

double trapezoidintegration_(FArray<const double, 1> x, const double* y) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        zk::math::Vector xs(x);
        return zk::math::trapezoid_integration(xs.span(), zk::CVec(y, xs.span().size()));
    });
}

}  // extern "C"
