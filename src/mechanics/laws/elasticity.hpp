// Module elasticity: total-strain material laws (linear anisotropic in a real
// and a complex twin, orthotropic, nonlinear isotropic, deviatoric/volumetric
// hyperelastic, visco-elastic and cubic resin laws), the isotropic tensor
// laws and the paraboloid plasticity update.
//
// Vectors are in Nye order (11, 22, 33, 12, 13, 23), engineering shear
// strains, tensor shear stresses.  The laws that build a 3 x 3 strain tensor
// (nonlinear isotropic, dev/vol, visco-elastic, cubic, plasticity) work on
// three-dimensional vectors only: any other ntens or ndi is recorded with -3
// naming the routine and the value, and stress (and tangent) stay zero.  A
// property vector shorter than a law reads is answered the same way.
//
// Stress function: every law with the argument list
//   (stress, strain, props, ntens, ndi, nprops)
// has the type StressLaw<T>, T = double or std::complex<double>, so that the
// numerical tangent can take it as a compiled stress function.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <optional>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "numerics/small_buffer.hpp"

namespace zk::elasticity {

template <class T>
using StressLaw = void (*)(T* stress, const T* strain, const double* props, const int* ntens, const int* ndi,
                           const int* nprops) noexcept;

// Packed order of a symmetric stiffness given as a triangle.
enum class Packing {
    upper_rows,     // C11, C12, ..., C1n, C22, ..., Cnn (real twin)
    upper_columns,  // C11; C12, C22; C13, C23, C33; ... (complex twin)
};

// stress = C strain with C from props: the full ntens x ntens matrix column
// by column when nprops >= ntens^2, else the packed triangle.  Returns false
// (stress zero, -3 recorded) when a packed props is too short.
template <class T>
bool anisotropic_stress(T* stress, const T* strain, const double* props, int ntens, int nprops, Packing packing,
                        const char* routine) noexcept;

// The isotropic tensor laws: stress = 2 g dev + k trace I on the leading
// ndi x ndi block of the 3 x 3 stress tensor (the rest zero), with the shear
// modulus g and bulk modulus k reduced by the deviatoric and volumetric
// strain norms: hyperbolically (Kaestner), exponentially (Krause), or with a
// Poisson ratio growing with the modulus loss, capped at 0.47.
struct Moduli {
    double g, k;
};
Mat3 lame_stress(double spureps, CMat dev, double g, double komp) noexcept;
Moduli kaestner_moduli(double normdev, double normvol, double g, double gammag, double gammak, double komp) noexcept;
Moduli krause_moduli(double normdev, double normvol, double g, double gammag, double gammak, double komp) noexcept;
Moduli non_const_poisson_moduli(double normdev, double e, double g, double nu, double num, double gamma) noexcept;

// Gradients of the paraboloid yield function f = sv^2 - a0 - a1 sm and of
// the potential g = sv^2 + alpha/9 I1^2.  s holds 3 (11, 22, 12), 4 (11, 22,
// 33, 12) or 6 components; the gradient always has six.
Vec6 yield_gradient(CVec s, double a1) noexcept;
Vec6 potential_gradient(CVec s, double alpha) noexcept;

// Paraboloid plasticity update (the every-call trace on standard output);
// stress holds the start stress and receives the new one.
void plasticity_update(Vec stress, double& eqplasticstrain, Mat ddsdde, CVec stran, CVec dstran, CVec props,
                       int ndi);

namespace detail {
// ntens 6, ndi 3 and at least `needed` props, else -3 naming the routine and
// the value; the stress (ntens values) is cleared first.
bool three_dimensional(const char* routine, double* stress, int ntens, int ndi, int nprops, int needed) noexcept;
// Isotropic stiffness: normal block from E and nu, diagonal shear entries
// shear_entry (c cleared first).
void isotropic_stiffness(Mat c, int ndi, double e, double nu, double shear_entry) noexcept;
}  // namespace detail


// ---- numerical tangent ------------------------------------------------------------
//
// ddsdde (ntens x ntens) = d stress / d strain of a stress function at the
// strain dstrain (entries from ndi on doubled when istensor: tensor shears in,
// engineering shears differentiated).
//   * Reference tangent: when tgref has a non-zero entry and tgref dx equals
//     stress1 - stress0 exactly, ddsdde = tgref and the law is not called.
//   * Step: h, or 2^-26 times the largest (signed) entry of dstrain as given;
//     a step of exactly 0 becomes 1e-8.
//   * Complex step (T complex): column j = Im law(dx + i h e_j) / h; ntens calls.
//   * Central differences (T double): column j = (law(dx + h_j e_j) -
//     law(dx - h_j e_j)) / (2 h_j), 2 ntens calls, where a step below
//     2^-26 max(1, |dx_j|) (the square root of the machine epsilon, relative)
//     is raised to that value, its sign kept: smaller steps only give
//     rounding noise.
// The stress work vector is zero-filled before every call.  The law is any
// callable law(T* stress, const T* strain) (the library's stress functions
// close over props, ntens, ndi and nprops); a law that throws abandons the
// tangent, the work storage being released on the way.
inline constexpr double tangent_step_scale = 1.4901161193847656e-8;  // 2^-26
inline constexpr double tangent_zero_step = 1e-8;

struct TangentInput {
    CVec stress1, stress0, dstrain;  // ntens each
    int ndi = 0;
    bool istensor = false;
    CMat tgref;                      // empty: none
    std::optional<double> h;
};

namespace detail {
// The strain the tangent is formed at (shears doubled when istensor) and the
// step; true when tgref reproduces stress1 - stress0 (ddsdde then holds it).
bool tangent_setup(Mat ddsdde, const TangentInput& in, Vec dx, double& step) noexcept;
}  // namespace detail

namespace detail {

// x = dx with entry j replaced by value, rebuilt for every call (the function
// may have written into its strain).  The stress functions read their
// strain in pairs: written in pairs as well, each read is served from the
// write still in flight (a pair read over two single writes has to wait for
// both to reach the cache).
template <class Count>
inline void perturbed(double* x, const double* dx, std::ptrdiff_t j, double value, Count m) noexcept {
    const std::ptrdiff_t n = m;
    std::ptrdiff_t i = 0;
    for (; i + 1 < n; i += 2) {
        using Pair = double __attribute__((vector_size(16)));
        Pair p = {i == j ? value : dx[i], i + 1 == j ? value : dx[i + 1]};
        std::memcpy(x + i, &p, sizeof p);
    }
    if (i < n) x[i] = i == j ? value : dx[i];
}

// The differentiation proper over m = ntens components (m a compile-time 6
// in the usual case, so that the small copies stay inline).
template <class T, class Law, class Count>
void differentiate(Mat ddsdde, Law& law, const double* dx, double step, Count m) {
    const std::ptrdiff_t n = m;
    if constexpr (std::is_same_v<T, std::complex<double>>) {
        SmallBuffer<T, 6> x(n), s(n);
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            for (std::ptrdiff_t i = 0; i < n; ++i) {
                x[i] = T(dx[i], i == j ? step : 0.0);  // the function may have written into its strain
                s[i] = T{};
            }
            law(s.data(), x.data());
            for (std::ptrdiff_t i = 0; i < n; ++i) ddsdde(i, j) = s[i].imag() / step;
        }
    } else {
        SmallBuffer<double, 6> x(n), forward(n), backward(n);
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            const double least = tangent_step_scale * std::max(1.0, std::abs(dx[j]));
            const double hj = std::abs(step) < least ? std::copysign(least, step) : step;
            perturbed(x.data(), dx, j, dx[j] + hj, m);
            for (std::ptrdiff_t i = 0; i < n; ++i) forward[i] = 0.0;
            law(forward.data(), x.data());
            perturbed(x.data(), dx, j, dx[j] - hj, m);
            for (std::ptrdiff_t i = 0; i < n; ++i) backward[i] = 0.0;
            law(backward.data(), x.data());
            const double scale = 0.5 / hj;  // one division per column
            for (std::ptrdiff_t i = 0; i < n; ++i) ddsdde(i, j) = (forward[i] - backward[i]) * scale;
        }
    }
}

}  // namespace detail

template <class T, class Law>
void numerical_tangent(Mat ddsdde, Law&& law, const TangentInput& in) {
    const std::ptrdiff_t n = ddsdde.rows;
    SmallBuffer<double, 6> dx(n);
    double step = 0.0;
    if (detail::tangent_setup(ddsdde, in, Vec{dx.data(), n}, step)) return;
    if (n == 6)
        detail::differentiate<T>(ddsdde, law, dx.data(), step, std::integral_constant<std::ptrdiff_t, 6>{});
    else
        detail::differentiate<T>(ddsdde, law, dx.data(), step, n);
}

// The tangent of a library stress function (or a caller's routine with the
// same argument list), called through zk::Callback.
template <class T>
void numerical_tangent(Mat ddsdde, StressLaw<T> routine, const double* props, int ndi, int nprops,
                       const TangentInput& in);

}  // namespace zk::elasticity

// The entries (extern "C") are declared from python/elasticity.pyf in the
// generated header "zelkor_entries/elasticity.hpp".  Array-valued functions
// receive the result (nstress entries) first.  getnumericaltangent_ takes the
// stress routine as its callback block declares it (complex vectors:
// StressRoutine) and calls it as a StressLaw<std::complex<double>> for nmflag 1
// and as a StressLaw<double> otherwise; tgref, h and nmflag may be null
// (absent).
extern "C" {
using StressRoutine = void (*)(std::complex<double>*, std::complex<double>*, double*, int*, int*, int*);
}
