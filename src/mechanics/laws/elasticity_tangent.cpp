// Numerical tangent of a stress function: complex step or central
// differences, with the reference-tangent shortcut.
#include <algorithm>
#include <cmath>
#include <complex>

#include "core/callback.hpp"
#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace zk::elasticity {

namespace detail {

// Returns true only when the reference tangent reproduces the observed stress change exactly; step
// and dx are filled in either case.
bool tangent_setup(Mat ddsdde, const TangentInput& in, Vec dx, double& step) noexcept {
    const std::ptrdiff_t n = dx.size();
    if (in.h) {
        step = *in.h;
    } else {
        // Without h, the step scales the largest signed increment, not the largest magnitude:
        // dstrain (-0.003, 0.001) gives the scale times 0.001, and increments that are all
        // negative give a negative step.
        double largest = n > 0 ? in.dstrain[0] : 0.0;
        for (std::ptrdiff_t i = 1; i < n; ++i) largest = std::max(largest, in.dstrain[i]);
        step = tangent_step_scale * largest;
    }
    // A zero step, whether from h or from all-zero increments, is replaced by tangent_zero_step.
    if (step == 0.0) step = tangent_zero_step;
    std::copy_n(in.dstrain.data, n, dx.data);
    // With tensor shears, every dx component from index ndi on is doubled.
    if (in.istensor)
        for (std::ptrdiff_t i = extent(in.ndi); i < n; ++i) dx[i] *= 2.0;
    // A reference that is empty, smaller than n x n or all zeros skips the shortcut.
    if (in.tgref.rows < n || in.tgref.cols < n) return false;
    bool nonzero = false;
    for (std::ptrdiff_t j = 0; j < n && !nonzero; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i) nonzero = nonzero || in.tgref(i, j) != 0.0;
    if (!nonzero) return false;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double r = 0.0;
        for (std::ptrdiff_t j = 0; j < n; ++j) r += in.tgref(i, j) * dx[j];
        // The check uses exact equality, so any rounding difference between tgref dx and stress1 -
        // stress0 rejects the reference.
        if (r != in.stress1[i] - in.stress0[i]) return false;
    }
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i) ddsdde(i, j) = in.tgref(i, j);
    return true;
}

}  // namespace detail

template <class T>
void numerical_tangent(Mat ddsdde, StressLaw<T> routine, const double* props, int ndi, int nprops,
                       const TangentInput& in) {
    // Wraps the stress routine in a two-argument closure that supplies props, ntens taken from the
    // rows of ddsdde, ndi and nprops, then hands that closure to the callable overload.
    const Callback law(routine);
    const int ntens = static_cast<int>(ddsdde.rows);
    numerical_tangent<T>(ddsdde, [&](T* stress, const T* strain) { law(stress, strain, props, &ntens, &ndi, &nprops); },
                         in);
}

template void numerical_tangent<double>(Mat, StressLaw<double>, const double*, int, int, const TangentInput&);
template void numerical_tangent<std::complex<double>>(Mat, StressLaw<std::complex<double>>, const double*, int, int,
                                                      const TangentInput&);

}  // namespace zk::elasticity

namespace el = zk::elasticity;

extern "C" {

void getnumericaltangent_(double* ddsdde, StressRoutine getstressfromelasticity, const double* props,
                          const double* stress1, const double* stress0, const double* dstrain, const int* ntens,
                          const int* ndi, const int* nprops, const zk::lgl* istensor, const double* tgref,
                          const double* h, const int* nmflag) noexcept {
    zk::guarded_entry([&] {
        const auto n = zk::extent(*ntens);
        const zk::Mat tangent{ddsdde, n, n};
        // The tangent is zeroed first, and an empty ntens returns at once.
        std::fill_n(ddsdde, n * n, 0.0);
        if (n == 0) return;
        const bool tensor = *istensor != 0;
        // Tensor shear doubling starts at index ndi, so a negative ndi is refused.
        if (tensor && *ndi < 0) {
            zk::errorhandling::report_error(
                -3, zk::errorhandling::ErrorText("getnumericaltangent: ndi=%d with tensor shears", *ndi),
                "getnumericaltangent", {*ndi, *ntens});
            return;
        }
        // A null tgref becomes an empty matrix, which the shortcut rejects; h stays unset unless
        // it is given.
        el::TangentInput in{zk::CVec{stress1, n}, zk::CVec{stress0, n}, zk::CVec{dstrain, n}, *ndi, tensor,
                            tgref ? zk::CMat{tgref, n, n} : zk::CMat{}, std::nullopt};
        if (h) in.h = *h;
        // nmflag 1 selects the complex-valued routine type, and a null or any other flag selects
        // the real one; the same routine pointer is reinterpreted for either.
        if (nmflag && *nmflag == 1)
            el::numerical_tangent<std::complex<double>>(
                tangent, reinterpret_cast<el::StressLaw<std::complex<double>>>(getstressfromelasticity), props, *ndi,
                *nprops, in);
        else
            el::numerical_tangent<double>(tangent, reinterpret_cast<el::StressLaw<double>>(getstressfromelasticity),
                                          props, *ndi, *nprops, in);
    });
}

}  // extern "C"
