// Module math: rotations, tensor transformations, coordinate operations and
// plane geometry.
//
// Conventions
//  * 3 x 3 matrices and 3 x 3 x 3 x 3 tensors are column-major (first index
//    fastest): m(i,j) is m[i + 3 j], t(i,j,k,l) is t[i + 3 j + 9 k + 27 l].
//  * A rotation matrix is active and right-handed: R v is v turned by the
//    angle about the axis (counter-clockwise seen from the axis tip).  Axes
//    and base vectors are used as given, never normalised.
//  * A change-of-base matrix holds the new base vectors as its rows.
//  * Angles ending in _r are radians, those ending in _d degrees.
//  * Every routine is a pure function of its arguments.
#pragma once

#include <array>
#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::math {

// Mat3 and Vec3 are those of core/views.hpp (SMat<3>, SVec<3>).
using Tensor4 = std::array<double, 81>;  // column-major 3 x 3 x 3 x 3

inline constexpr double deg_to_rad = 0.017453292519943295;
inline constexpr double rad_to_deg = 57.29577951308232;

// ---- rotations and tensor transformations ------------------------------

// Rotation matrix by alpha_r about the (unnormalised) axis n.
Mat3 rotation_matrix(const double* n, double alpha_r) noexcept;

// Change-of-base matrix with rows nx, ny, nz.
Mat3 transformation_matrix(const double* nx, const double* ny, const double* nz) noexcept;

// tbase * in * tbase^T.
Mat3 tensor_transformation_2nd(const Mat3& in, const Mat3& tbase) noexcept;

// out(i,j) = sum_kl t4(i,j,k,l) t2(k,l), t4 of 3 x 3 x 3 x 3 values.
Mat3 tensor_multiplication(const double* t4, const Mat3& t2) noexcept;

// Components R^T in R of a second-order tensor in the base turned by
// angle_r about axis (null: (1, 0, 0)).
void tensor_rotation_2nd(const double* in, double* out, double angle_r, const double* axis) noexcept;

// out(i,j,k,l) = sum R(p,i) R(q,j) R(r,k) R(s,l) in(p,q,r,s).
void tensor_rotation_4th(const double* in, double* out, double angle_r, const double* axis) noexcept;

// Euler angles (psi, theta, phi) in degrees with r = Rz(phi) Ry(theta) Rx(psi).
Vec3 euler_rotation(const double* r) noexcept;

// ---- coordinate operations and plane geometry --------------------------

// Foot of the perpendicular from p onto the plane through r0 (null: origin)
// spanned by u and v.
Vec3 coordinate_projection(const double* u, const double* v, const double* p, const double* r0) noexcept;

// Maps the np x ndim entries of p into [interval(1), interval(2)] with one
// common scale.
void coordinate_normalization(CMat p, Mat pnorm, const double* interval) noexcept;

Vec3 coordinate_rotation(const double* axis, const double* p, double alpha_d) noexcept;
Vec3 coordinate_translation(const double* a, const double* p) noexcept;
Vec3 coordinate_reflection(const double* na, const double* nb, const double* p) noexcept;

// polar(1) = radius, polar(2) = angle (phi0 at the origin), the rest copied;
// nothing for fewer than two components.
void polar_transformation(CVec cartesian, Vec polar, double phi0) noexcept;

double scalar_projection(CVec a, CVec b) noexcept;
void unit_vector(Vec xu, CVec x) noexcept;

std::array<double, 2> bounding_box_from_ellipse(double a, double b, double phi_d) noexcept;
double radius_of_ellipse(double a, double b, double phi_d) noexcept;

double effective_arc_length(CVec oa, CVec ob,
                            double curvature) noexcept;

double triangle_area(double x1, double y1, double x2, double y2, double x3, double y3) noexcept;

// Coefficients (A, B, C) of y = A x^2 + B x + C through three points; ind is
// 3 x 2 column-major, row i the point (x_i, y_i).
Vec3 parabola_coefficients(const double* ind) noexcept;

double shoelace_area(CVec x, CVec y) noexcept;
std::array<double, 2> polygon_centroid(CVec x, CVec y) noexcept;

// Binomial coefficient n over k; see the definition for arguments whose
// intermediate products leave the 4-byte range.
double pascal_triangle(int n, int k) noexcept;

}  // namespace zk::math

extern "C" {
// rotations and tensor transformations
void getrotationmatrix_(zk::Fixed<double, 3, 3> trot, zk::Fixed<const double, 3> n, const double* alpha_r) noexcept;
void gettransformationmatrix_(zk::Fixed<double, 3, 3> tbase, zk::Fixed<const double, 3> nx,
                              zk::Fixed<const double, 3> ny, zk::Fixed<const double, 3> nz) noexcept;
// n0 may be null (absent): axis (1, 0, 0)
void tensorrotation2nd_(zk::Fixed<const double, 3, 3> input_2nd, zk::Fixed<double, 3, 3> output_2nd,
                        const double* angle_r, zk::Fixed<const double, 3> n0) noexcept;
void tensorrotation4th_(zk::Fixed<const double, 3, 3, 3, 3> input_4th, zk::Fixed<double, 3, 3, 3, 3> output_4th,
                        const double* angle_r, zk::Fixed<const double, 3> n0) noexcept;
void geteulerrotation_(zk::Fixed<double, 3> eul, zk::Fixed<const double, 3, 3> r) noexcept;

// coordinate operations and plane geometry
// r0 may be null (absent): the origin
void coordinateprojection_(zk::Fixed<const double, 3> u, zk::Fixed<const double, 3> v, zk::Fixed<const double, 3> p,
                           zk::Fixed<double, 3> ppro, zk::Fixed<const double, 3> r0) noexcept;
void coordinatenormalization_(const double* p, double* pnorm, zk::Fixed<const double, 2> interval, const int* np,
                              const int* ndim) noexcept;
void coordinaterotation_(zk::Fixed<const double, 3> a, zk::Fixed<const double, 3> p, zk::Fixed<double, 3> prot,
                         const double* alpha_d) noexcept;
void coordinatetranslation_(zk::Fixed<const double, 3> a, zk::Fixed<const double, 3> p,
                            zk::Fixed<double, 3> ptrans) noexcept;
void coordinatereflection_(zk::Fixed<const double, 3> na, zk::Fixed<const double, 3> nb, zk::Fixed<const double, 3> p,
                           zk::Fixed<double, 3> pref) noexcept;
void getabvector_(double* v, const double* a, const double* b, const int* n) noexcept;
void getboundingboxfromellipse_(zk::Fixed<double, 2> xybound, const double* a, const double* b,
                                const double* phi_d) noexcept;
void getparabolacoefficients_(zk::Fixed<const double, 3, 2> ind, zk::Fixed<double, 3> oud) noexcept;
void getcentroid_(zk::Fixed<double, 2> c, const double* x, const double* y, const int* n) noexcept;
}
