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

#include <array>
#include <cstddef>
#include <string_view>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::elementhandling {

// Element-kind code of a solver element type name (elementdata::ElementKind):
// -1 unless the name begins with "S" or "C"; otherwise 0, replaced by the
// code of every prefix of the list "S4" 1, "S4R" 2, "S4R5" 3, "S8R" 4,
// "S8R5" 5, "S9R5" 6, "S3" 7, "STRI" 8, "SC6" 9, "SC8" 10, "C3D" 11 that the
// name begins with, the last match winning.  Case-sensitive.
int abq_element_kind(std::string_view elemtype) noexcept;

inline constexpr int max_nodes = 8;
inline constexpr int shell_dofs = 5 * max_nodes;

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


// ---- transverse stresses of layered shells ---------------------------------------

// The shared tables of the recovery.  Tables of more than two indices are seen
// as matrices whose columns run over the trailing indices in storage order:
// tshearstress nintpoint x (2 * 4 * nelem), nodalcoords 3 x (nnodes nelem),
// nodesmotion ndof x (nnodes nelem), sestress 6 x (nintpoint * sestress_points * nelem),
// sehmatrix 2 x (2 nsec), sefmatrix nzcoord x (4 nsec).
struct TransverseTables {
    Mat tnormalstress;       // nzcoord x nelem: s33 at the through-thickness points
    Mat tshearstress;        // (23, 13) shear stresses per ply point, point and element
    CMat nodalcoords;        // element-local nodal coordinates
    CMat nodesmotion;        // nodal translations and rotations
    CMat sestress;           // Nye ply stresses per ply point, point and element
    CMat sehmatrix;          // section shear stiffness, order (23, 13)
    CMat sefmatrix;          // distribution tables of the flat sections
    CMat plyzcoord;          // nzcoord x nsec
    laminate::Sections sections;  // section list, ply angles, thicknesses, constants
    VecView<const int> elemsectionpoints;  // section points per ply of each element
    CMat elemcurvatures;                    // 2 x nelem: principal curvatures
    VecView<const int> elemkind;            // element-kind codes
    std::ptrdiff_t nnodes = 0;              // node slots per element
    std::ptrdiff_t sestress_points = 4;     // integration-point slots per element of sestress (>= 4)
};

// Transverse stresses of element column elemid (1-based; 0 does nothing) at
// integration point gpid (1..4) of section column secid (1-based).  Shells of
// kinds 4, 5 and 8, and of kinds 1 to 3 with eight node slots whose slots 5 to
// 8 carry coordinates and motion, are treated; other elements and an element
// at rest leave the tables as they are.  With itnsflag non-zero an all-zero
// column tnormalstress(:, elemid) receives s33 (itnsflag 2: shear-force
// derivatives at the centre of an 8-node element, else averaged over its
// points); with itshrflag non-zero an all-zero slice tshearstress(:, :, gpid,
// elemid) receives the shear stresses of its first nplies x
// elemsectionpoints(elemid) rows.  Filled parts are reused.  A curved element
// (non-zero curvatures) rebuilds the distribution tables of all sections with
// its curvatures.  Indices and counts that do not fit the tables record -3 on a
// computing call and leave the tables unchanged.
void shell_transverse_stresses(const TransverseTables& t, int elemid, int gpid, int secid, int itnsflag,
                               int itshrflag);

// ---- nodal and element frames ------------------------------------------------------

// Element coordinates handed between the frame routines: one row (x, y, z)
// per node, rows beyond the node count 0.
using ElementCoords = SMat<max_nodes, 3>;
using NodalFrames = std::array<Mat3, max_nodes>;

// Shape-function matrix (inodes x 6) of the 6-node triangle or 8-node
// quadrilateral at the natural coordinates of node locnode (1-based).  Other
// node counts record -3 "Unknown or invalid number of nodes", a node number
// outside 1..inodes records -3; both clear nshape.
void nodal_shape(Mat nshape, int locnode, int inodes) noexcept;

// Frame of each node of a 6- or 8-node shell: rows u1, u2 and the unit
// normal n, u1 and u2 symmetric about the bisector of the natural tangents.
// Frames beyond inodes are 0; other counts record -3 and give zeros.
NodalFrames nodal_transformation(const ElementCoords& on, int inodes) noexcept;

struct ElementFrame {
    Mat3 tcurv{};  // rows w, n x w, n: global -> element components
    Vec3 origin{};
    Vec2 kappa{};  // principal curvatures, dominant first
};

// Element frame of a 6- or 8-node shell from its reference record refdir
// (angle in degrees, two reference vectors); other counts record -3
// "Unknown or unsupported element type." and give zeros.
ElementFrame element_transformation(const ElementCoords& on, CVec refdir, int inodes) noexcept;

// Signed angle in radians from r12 to so about nvector (pi for antiparallel,
// 0 for parallel vectors).
double section_ref_orientation(const Vec3& so, const Vec3& nvector, const Vec3& r12) noexcept;

// Frames, curvatures and element-local coordinates of every shell of the
// shared tables (see the definition); returns 0, or -3 after an unknown
// element kind or tables too small for the element count (recorded).
int node_reference_data(bool keep_global_coords) noexcept;

// ---- element reference data ----------------------------------------------------------

// Records one integration point of the initialisation step in the lists of
// number ind (1..3): the element and its reference record when layid is 1,
// the pair (noel, kspt) unless nextid is -1 or 2.  Returns the result of the
// last list operation (1 appended, 0 a duplicate); arguments outside their
// ranges record -3 and return 0.
int element_ref_orientation(int ind, CMat tdirect, CMat plyorientation, int noel, int kspt, int layid, int secid,
                            int nextid);

struct ReferenceDataResult {
    int nshell = 0;
    int ierror = 0;
};

// Builds elemindices, elemreforientation and nsectionpoints from the lists
// of number ind and releases them (see the definition).
ReferenceDataResult element_reference_data(int ind);

// ---- nodal tables and patches --------------------------------------------------------

// Scatters the columns of coordnp (ncoord <= 3 rows, one column per entry of
// nodeid) into nodaldata::nodalcoords at the first node slot of every shell
// slot that holds the node; a later block entry of the same node wins.
void nodal_coordinates(CMat coordnp, VecView<const int> nodeid);

// Scatters translations (3 rows) and rotations (ndim <= 3 rows) of a node
// block into nodaldata::nodesmotion, turned into each element's frames; a
// column whose values all equal defreal is not given.
void nodes_motion(CMat ntraction, CMat nrotation, VecView<const int> nodeid, double defreal);

// Bounds of the ring expansion of nodal_patch.
inline constexpr int patch_max_depth = 64;
inline constexpr long long patch_max_work = 200'000'000;

struct PatchOptions {
    double tolerance = 1e-10;
    bool exflag = false;
    int ntree = 1;
    bool reset = true;  // fill nodalpatch with the marker first
};

// Gathers into nodalpatch (3 x npt) the distinct nodes of the elements that
// share a node number (0 = empty slot, never shared) with element column
// elemid (0-based here), ntree rings deep.  Columns without a point hold
// -largest_double.
void nodal_patch(Mat nodalpatch, const double* nodalcoords, const int* elemnodes, int nnodes, int nelem, int elemid,
                 const PatchOptions& opt) noexcept;

// Column j of patchdata = refdata(:, l, k) of the last node slot (element
// columns in order, node slots in order) whose refcoords lie within
// tolerance of patchcoords(:, j); 0 without a match.
void data_from_patch(Mat patchdata, const double* refdata, CMat patchcoords, const double* refcoords, int nnodes,
                     int nelem, double tolerance) noexcept;

// ---- element <-> 3-D conversions --------------------------------------------------
//
// Element vectors: plane stress (11, 22, 12), plane strain and axisymmetric
// (11, 22, 33, 12), solid = Nye order; axisymmetric elements (axes 1 radial,
// 2 axial, 3 hoop) map to the 3-D base with axes 2 and 3 swapped.

struct Input3D {
    Vec6 stress{}, strain{}, dstrain{};
};

// Plane stress: (s11, s22, 0, s12, 0, 0); transverse = (gamma13, gamma23,
// eps33, s13, s23, s33) supplies 33 (itnsflag) and 13, 23 (itshrflag) of the
// stress and the total strain, never of the increment.
Input3D input_from_plane_stress(const Vec3& stress, const Vec3& stran, const Vec3& dstran, const Vec6& transverse,
                                bool itnsflag, bool itshrflag) noexcept;
// (x1, x2, x3, x4, 0, 0), or (x1, x3, x2, 0, x4, 0) when isaxial.
Input3D input_from_plane_strain(const Vec4& stress, const Vec4& stran, const Vec4& dstran, bool isaxial) noexcept;
// By the component count of the three views (3, 4 or 6, all equal); false
// and `out` untouched for any other count.
bool input_from_elem(Input3D& out, CVec stress, CVec strain, CVec dstrain, const Vec6& transverse, bool itnsflag,
                     bool itshrflag, bool isaxial) noexcept;

struct PlaneStressOutput {
    Vec3 stress{};
    Mat3 tangent{};
};
struct PlaneStrainOutput {
    Vec4 stress{};
    SMat<4> tangent{};
};

// With tangent3d(3,3) non-zero: the tangent is the 3-D tangent condensed for
// s33 = 0, the stress that tangent times the strains (11, 22, 12) of
// tangent3d^-1 stress3d (a singular tangent3d records -2 "Matrix inverse
// becomes numerically singular!" and gives zero strains).  Otherwise the
// components (11, 22, 12) of both.
PlaneStressOutput plane_stress_output(const Vec6& stress3d, const Mat6& tangent3d) noexcept;
// Components (11, 22, 33, 12), or (11, 33, 22, 13) when isaxial, of the
// stress and of the tangent's rows and columns.
PlaneStrainOutput plane_strain_output(const Vec6& stress3d, const Mat6& tangent3d, bool isaxial) noexcept;
// By n = stresselem.size() (3, 4 or 6; tangentelem n x n); false and nothing
// written for any other n.
bool elem_output_from_3d(Vec stresselem, Mat tangentelem, const Vec6& stress3d, const Mat6& tangent3d,
                         bool isaxial) noexcept;

// Out-of-plane strain of a plane-stress point: -(nu31 s11 + nu32 s22) / e33.
constexpr double plane_stress_eps_zz(double e33, double nu31, double nu32, double s11, double s22) noexcept {
    return -(nu31 / e33) * s11 - (nu32 / e33) * s22;
}
}  // namespace zk::elementhandling

// The entries (extern "C") are declared from python/elementhandling.pyf in the
// generated header "zelkor_entries/elementhandling.hpp". Optional arguments may
// be null (absent): tflag (coordinates moved to element axes), isaxial (false),
// transverse, itnsflag, itshrflag (zeros, false), defreal (the largest double),
// tolerance, exflag, ntree and recursion (1e-10, 0, 1, 0).
