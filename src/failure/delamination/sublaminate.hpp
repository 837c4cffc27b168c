// Module sublaminate: Rayleigh-Ritz buckling of the sub-laminates that a
// delamination cuts out of a ply stack, and the buckling records of the
// damage data sets.
//
// Deflection field over the delaminated region, in reference coordinates
// xi = x'/a, eta = y'/b of the delamination axes (x' along a):
//     w = sum_k c_k phi p_k,   p = (1, xi, eta, xi eta, xi^2, eta^2),
// with the envelope phi of the shape:
//     1 ellipse               (1 - xi^2 - eta^2)^2        unit disk
//     2 rectangle             (1 - xi^2)^2 (1 - eta^2)^2  square [-1, 1]^2
//     3 tangential rectangle  (1 - xi^2)(1 - eta^2)       square [-1, 1]^2
// (0: no delamination).  The coefficient tables hold f times the integrals
// of products of the field's derivatives over the reference region (f =
// 1/(2 pi) for the disk, 1/2 for the square), as exact fractions.
//
// C++ callers use namespace zk::sublaminate: fixed-size matrices in and out,
// no heap work in the tables and the assembly.  The extern "C" entries,
// declared from the signature file, are the library routines as the Python
// face and the damage framework reach them.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::sublaminate {

enum Shape : int { none = 0, ellipse = 1, rectangle = 2, tangential_rectangle = 3 };

// Record layout of one buckled (or remaining) sub-laminate.
inline constexpr int int_record = 4;    // interface, first ply, last ply, above (1) / below (0)
inline constexpr int real_record = 12;  // strain, knock-down, stress, a, b, angle, mode (6)

inline constexpr double min_size = 1e-10;  // smallest half-axis of a delamination
inline constexpr int power_maxiter = 2000;
inline constexpr double power_tolerance = 1e-10;

// ---- coefficient tables ----------------------------------------------------------
enum class Table { geometric, bending };
// The table of shape 1..3.  Geometric tables: kgtype 1 (or 11) Nx, 2 (22)
// Ny, 3 (33) Nxy.  Bending tables: kktype 1 (11) D11, 2 (22) D22, 3 (33)
// D12 + 2 D66, 4 (16) D16, 5 (26) D26.  Any other code clears the result,
// records -2 with the message of the table routine (GetKGEllipse ...
// GetKKRectTang) and returns false; a shape outside 1..3 clears the result
// and returns false.
bool coefficient_table(Mat6& out, int shape, Table which, int code) noexcept;

// ---- sub-laminate matrices ---------------------------------------------------------
// Bending stiffness of the field for the reduced bending stiffness dred
// (11, 22, 12 order) and half-axes a, b.  dshape 0 gives zeros; a shape
// outside 0..3 gives zeros and records -2.
Mat6 sub_kk(const Mat3& dred, double a, double b, int dshape) noexcept;
// Geometric stiffness for the membrane load nglob (laminate axes,
// compression positive), the delamination at dangle degrees, and the
// sub-laminate's laminate matrix and its inverse in the delamination axes.
Mat6 sub_kg(const Vec3& nglob, const Mat6& abd, const Mat6& abdinv, double a, double b, double dangle,
            int dshape) noexcept;

// ---- buckling -------------------------------------------------------------------------
struct Buckling {
    double eps = 0.0;  // membrane strain a11 lambda at buckling
    double nx = 0.0;   // mean stress lambda / t at buckling
    Vec6 mode{};       // unit Ritz coefficients
};
// Linear buckling of the stack s over the delamination dsize = (a, b, angle
// in degrees) of shape dshape under the laminate load nglob (tension
// positive).  The toolkit's inverse and power iteration record their own
// messages; the computation carries on with what they return.
Buckling sub_lam_buckling_strain(const Vec3& dsize, const Vec3& nglob, const laminate::Stack& s, int dshape);

// Sequential buckling analysis of the stack s under a unit compression in x.
// plydelamination (3 x n - 1) and plydshape (n - 1) describe the interfaces;
// the records go to the columns of realrec (12 x k) and intrec (4 x k), as
// far as the k columns reach.  Columns 1 .. min(k, n - 1) are cleared first.
// Returns epsbuck, the strain of the first buckled sub-laminate (0 when
// none buckles).
double delaminated_buckling_analysis(Mat realrec, MatView<int> intrec, double comprstrength,
                                     const laminate::Stack& s, CMat plydelamination,
                                     VecView<const int> plydshape);

// Records of every damage and section (see getbukdatafromdds_).
void buk_data_from_dds(double* bukrealdatalist, int* bukintdatalist, const double* delamdds, const int* plydshape,
                       const double* comprstrength, const double* plyelastic, const double* plyorientation,
                       const double* plythickness, const int* sectionlist, int ndmg, int nplies, int nsec,
                       int defint = not_supplied_int);

}  // namespace zk::sublaminate

// The entries (extern "C") are declared from python/sublaminate.pyf in the
// generated header "zelkor_entries/sublaminate.hpp". defint may be null
// (absent).
