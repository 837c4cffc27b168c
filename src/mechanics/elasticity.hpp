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

#include <complex>

#include "core/fortran.hpp"
#include "core/views.hpp"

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

}  // namespace zk::elasticity

extern "C" {
void getcomponentstensioncompression_(const double* full_set, double* reduced_set, const double* criterion) noexcept;
void getstressfromcubicelasticity_(double* stress, const double* endstran, const double* props, const int* ntens,
                                   const int* ndi, const int* nprops, const double* c, const int* noel) noexcept;
void getstressfromorthotropicelasticity_(double* stress, const double* strain, const double* props, const int* ntens,
                                         const int* ndi, const int* nprops) noexcept;
void getlamestress_(const double* spureps, const double* endstrandev, const double* g, const double* komp,
                    double* stresstens, const int* ndi) noexcept;
void getkaestnerstress_(const double* normdev, const double* normvol, const double* spureps,
                        const double* endstrandev, const double* g, const double* gammag, const double* gammak,
                        const double* komp, double* stresstens, const int* ndi) noexcept;
void getkrausestress_(const double* normdev, const double* normvol, const double* spureps, const double* endstrandev,
                      const double* g, const double* gammag, const double* gammak, const double* komp,
                      double* stresstens, const int* ndi) noexcept;
void getstressfromnonconstpoisson_(const double* normdev, const double* normvol, const double* spureps,
                                   const double* endstrandev, const double* e, const double* g, const double* nu,
                                   const double* num, const double* gamma, double* stresstens,
                                   const int* ndi) noexcept;
void getstressfromnonlinearisotropic_(double* stress, const double* strain, const double* props, const int* ntens,
                                      const int* ndi, const int* nprops) noexcept;
void getstressfromisotropicviscoelasticity_(double* stress, const double* strain, const double* props,
                                            const int* ntens, const int* ndi, const int* nprops) noexcept;
void getstressfromdevvoldecomposition_(double* stress, const double* strain, const double* props, const int* ntens,
                                       const int* ndi, const int* nprops, double* ddsdde) noexcept;
// Array-valued functions: the result (nstress entries) comes first.
void getderivatef_(zk::FArray<double, 1> result, const double* stressvector, const int* nstress, const double* a0,
                   const double* a1) noexcept;
void getderivateg_(zk::FArray<double, 1> result, const double* stressvector, const int* nstress,
                   const double* alpha) noexcept;
void getstressfromplastitcity_(double* stress, double* neweqplasticstrain, double* ddsdde, const double* stran,
                               const double* dstran, zk::FArray<const double, 1> props, const int* ntens,
                               const int* ndi, const int* nprops, const double* temp) noexcept;
void fgetstressfromanisotropichyperelasticity_(double* stress, const double* strain, const double* props,
                                               const int* ntens, const int* ndi, const int* nprops) noexcept;
void cgetstressfromanisotropichyperelasticity_(std::complex<double>* stress, const std::complex<double>* strain,
                                               const double* props, const int* ntens, const int* ndi,
                                               const int* nprops) noexcept;
}
