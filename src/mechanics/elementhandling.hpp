// Module elementhandling: element kinds, element tables and element kinematics.
//
// Shell kinematics work in element-local coordinates (x, y in the element's
// tangent plane, z the height).  A shell element vector holds five dofs per
// node, u, v, w, rx, ry, node k in slots 5k..5k+4 (0-based), so at most
// max_nodes nodes; strain rows are eps_x, eps_y, gamma_xy, kappa_x, kappa_y,
// kappa_xy, gamma_yz, gamma_xz, transverse pairs in the order (yz, xz).
// Shape-function matrices have one row per node and the columns N, N,xi,
// N,eta, N,xixi, N,etaeta, N,xieta (brick: N, N,xi, N,eta, N,zeta, three zero
// columns, N,xieta, N,xizeta).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/views.hpp"

namespace zk::elementhandling {

// Element-kind code of a solver element type name (elementdata::ElementKind):
// -1 unless the name begins with "S" or "C"; otherwise 0, replaced by the
// code of every prefix of the list "S4" 1, "S4R" 2, "S4R5" 3, "S8R" 4,
// "S8R5" 5, "S9R5" 6, "S3" 7, "STRI" 8, "SC6" 9, "SC8" 10, "C3D" 11 that the
// name begins with, the last match winning.  Case-sensitive.
int abq_element_kind(std::string_view elemtype) noexcept;

inline constexpr int max_nodes = 8;
inline constexpr int shell_dofs = 5 * max_nodes;

using Mat2 = SMat<2>;
using Vec2 = SVec<2>;
using ShellBMatrix = SMat<8, shell_dofs>;
using ShellDerivBMatrix = SMat<2, shell_dofs>;

// ---- element registration and element geometry ------------------------------------

// Registers an element in slot iele + 1 (1-based) of elementdata's elemlist,
// elemkind and elemnodes: accepted are names beginning with "S", and names
// beginning with "C" whose first "IN" is not their second character (no
// infinite elements).  Returns the new count, or iele unchanged when a table
// is unallocated, the name is not accepted, or the slot or the node count lies
// outside the tables (the last two record -3; nothing is written).
int register_element(int iele, VecView<const int> connectivity, int elemid, std::string_view elemtype) noexcept;

// Two-node line, node coordinates in the columns of nodalcoord (3 x 2).
double truss3_length(CMat nodalcoord) noexcept;
// Rows (l, m, n, 0, 0, 0) and (0, 0, 0, l, m, n): the direction cosines of
// node 2 - node 1.  Coincident nodes record -2 and give zeros.
SMat<2, 6> truss3_transformation(CMat nodalcoord) noexcept;

// Signed angle in degrees from the projection rr of the global X axis onto
// the plane of the first two columns of tdirect to the direction rm; the sign
// is that of (rr x rm) . (rr x rs), rs the projection of the global Y axis
// (a negative zero counting as negative).
double abq_element_orientation(CVec rm, CMat tdirect) noexcept;

// In-plane lengths of a 4-node shell (nodes in the columns of nodalcoord):
// the edges 1-2 and 1-4 and the diagonal 1-3, projected onto the plane of the
// first two columns of tdirect and turned by tdirect.
Vec3 quad4_lengths(CMat tdirect, CMat nodalcoord) noexcept;

// Characteristic lengths of an 8-node brick along the material directions
// (columns of matcos): a quarter of the sum over the four space diagonals of
// sum_i |d_i matcos(i, j)|.
Vec3 hex8_lengths(CMat matcos, CMat nodalcoord) noexcept;

// Column i of center (ndim x npt): mid-point of vertices i and i + 1, the last
// vertex paired with the first.
void center_nodes(Mat center, CMat vertices) noexcept;

// ---- shape-function matrices ----------------------------------------------------

SMat<6, 6> tria6_shape_matrix(double xi, double eta) noexcept;
SMat<4, 3> quad4_shape_matrix(double xi, double eta) noexcept;
SMat<8, 6> quad8_shape_matrix(double xi, double eta) noexcept;
SMat<8, 9> hex8_shape_matrix(double xi, double eta, double zeta) noexcept;

// ---- shell Jacobians --------------------------------------------------------------

// Jacobian of the in-plane mapping at (xi, eta) of a 6- or 8-node shell with
// local coordinates ncoords (3 x n, one column per node): jac(0,0) = sum
// N,xi x, jac(1,0) = sum N,eta x, jac(0,1) = sum N,xi y, jac(1,1) = sum N,eta y.
// nshape (n x 6) receives the shape-function matrix.  Other node counts
// record -3 "Unknown or unsupported element type." and give zeros.
Mat2 shell_jacobian(Mat nshape, CMat ncoords, double xi, double eta) noexcept;

// Inverse of a 2 x 2 Jacobian; a singular one (no finite inverse) records -3
// "Singular shell jacobian" and gives zeros.
Mat2 shell_jacobian_inverse(const Mat2& jac) noexcept;

// jac1 of the chain rule [N,xixi; N,etaeta; N,xieta] = jac1 [N,xx; N,yy; N,xy]
// + jac2 [N,x; N,y].
Mat3 shell_first_deriv_jacobian(const Mat2& jac) noexcept;

// Inverse of jac1 by adjugate and determinant; a zero determinant records -3
// "Singular first derivative of jacobian" and gives zeros.
Mat3 shell_first_deriv_jacobian_inverse(const Mat3& jac1) noexcept;

// jac2(i, j) = sum over the nodes of nshape(k, 3 + i) times coordinate j of
// node k; nshape n x 6, ncoords 3 x n (any n).
SMat<3, 2> shell_second_deriv_jacobian(CMat nshape, CMat ncoords) noexcept;

// ---- strain-displacement matrices and shear forces -------------------------------

// B matrix (8 x shell_dofs) of a shell with local coordinates ncoords (3 x n,
// n 6 or 8).  Other node counts and a singular Jacobian record their message
// and give zeros; columns of nodes beyond n are 0.
void shell_b_matrix(Mat b, CMat ncoords, double xi, double eta) noexcept;

// x or y derivative (2 x shell_dofs) of rows 7 and 8 (gamma_yz, gamma_xz) of
// the B matrix.
void shell_x_deriv_b_matrix(Mat xderivb, CMat ncoords, double xi, double eta) noexcept;
void shell_y_deriv_b_matrix(Mat yderivb, CMat ncoords, double xi, double eta) noexcept;

// hmat (xderivb u) and hmat (yderivb u): derivatives of the transverse shear
// forces for the element vector u (shell_dofs values) and the section's shear
// stiffness hmat in the order (yz, xz).
Vec2 shell_x_deriv_shear_forces(CVec u, const Mat2& hmat, CMat ncoords, double xi, double eta) noexcept;
Vec2 shell_y_deriv_shear_forces(CVec u, const Mat2& hmat, CMat ncoords, double xi, double eta) noexcept;

// ---- curvatures, element vectors and nodal frames ---------------------------------

struct Curvatures {
    double delta = 0.0;  // direction of the dominant curvature, radians
    Vec2 kappa{};        // dominant principal curvature, then the other
};

// Principal curvatures of the surface z(x, y) of an element from its shape
// function matrix at one point (n x 6) and the local coordinates, one row
// (x, y, z) per node (n x 3).  The dominant value (ka on a tie) comes first;
// both are 0 when it is below 1e-6 in size, the other is 0 when the ratio
// exceeds 20.  n < 1 or a singular Jacobian give zeros.
Curvatures curvatures(CMat nshape, CMat lncoords) noexcept;

// Element vector of n <= max_nodes nodes from nmotion (mdof x n): node k's
// first min(mdof, 5) values; more nodes record -3 and give zeros.
SVec<shell_dofs> displacement_vector(CMat nmotion) noexcept;

// ntrac = tcurv ntrac; the rotations nrot (at most 3, missing ones counting
// as 0) become tcurv ti^T ti nrot.  More than 3 rotations record -3 and
// leave both vectors as they are.
void shell_traction_transformation(Vec ntrac, Vec nrot, CMat ti, CMat tcurv) noexcept;

}  // namespace zk::elementhandling

extern "C" {
int getabqelementkind_(const char* elemtype, std::size_t elemtype_len) noexcept;
void getabqelementconnectivity_(int* iele, const int* connectivity, const int* elemid, const char* elemtype,
                                const int* nconnect, std::size_t elemtype_len) noexcept;
double getabqelementorientation_(const double* rm, const double* tdirect) noexcept;
void getquad4elemlength_(double* elemlength, const double* tdirect, const double* nodalcoord) noexcept;
void gettruss3elemlength_(double* elemlength, const double* nodalcoord) noexcept;
void gettruss3transformationmatrix_(double* te, const double* nodalcoord) noexcept;
void gethex8elemlength_(double* elemlength, const double* matcos, const double* nodalcoord) noexcept;
void getcenternodes_(double* center, const double* vertices, const int* ndim, const int* npt) noexcept;

void tria6shapefunmatrix_(double* nshape, const double* xi, const double* eta) noexcept;
void quad4shapefunmatrix_(double* nshape, const double* xi, const double* eta) noexcept;
void quad8shapefunmatrix_(double* nshape, const double* xi, const double* eta) noexcept;
void hex8shapefunmatrix_(double* nshape, const double* xi, const double* eta, const double* zeta) noexcept;

void shelljacobian_(double* jac, double* nshape, const double* ncoords, const int* inodes, const double* xi,
                    const double* eta) noexcept;
void shellfirstderivjacobian_(double* jac1, const double* jac) noexcept;
void shellsecondderivjacobian_(double* jac2, const double* nshape, const double* ncoords, const int* inodes,
                               const double* xi, const double* eta) noexcept;
void shelljacobianinverse_(double* jacinv, const double* jac) noexcept;
void shellfirstderivjacobianinverse_(double* jac1inv, const double* jac1) noexcept;
void getcurvatures_(double* delta, double* kappa, const double* nshape, const double* lncoords,
                    const int* inodes) noexcept;

void shellbmatrix_(double* b, const double* ncoords, const int* inodes, const double* xi, const double* eta) noexcept;
void shelltractiontransformation_(double* ntrac, double* nrot, const double* ti, const double* tcurv,
                                  const int* ndim) noexcept;
void shellxderivbmatrix_(double* xderivb, const double* ncoords, const int* inodes, const double* xi,
                         const double* eta) noexcept;
void shellyderivbmatrix_(double* yderivb, const double* ncoords, const int* inodes, const double* xi,
                         const double* eta) noexcept;
void shellxderivshearforces_(double* xderivr, const double* u, const double* hmat, const double* ncoords,
                             const int* inodes, const double* xi, const double* eta) noexcept;
void shellyderivshearforces_(double* yderivr, const double* u, const double* hmat, const double* ncoords,
                             const int* inodes, const double* xi, const double* eta) noexcept;
void getdisplacementvector_(double* u, const double* nmotion, const int* inodes, const int* mdof) noexcept;
}
