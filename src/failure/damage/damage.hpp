// Module damage: the failure-mode dispatchers of a ply point and the damage
// data sets (predefined damage extents, their growth from failed points and
// the knock-down of buckled sub-laminates).
//
// Dispatchers.  One call evaluates one failure mode of one ply point by the
// criterion its code selects (general, fibre, matrix, delamination, core).
// C++ callers pass the ply's columns: the first nine values of an elastic
// column (E1, E2, E3, nu12, nu13, nu23, G12, G13, G23), the first ten of a
// strength column (xt11, xt22, xt33, xc11, xc22, xc33, x12, x13, x23, ilss)
// and the parameter column of the matrix criteria, so a column of a table
// with several temperature blocks can be passed as it is.  No heap work per
// call.  A code outside the table of its mode records -2 with the mode's
// warning and gives flag and index 0.
//
// Damage data sets.  The routines read the shared tables of damagedata,
// bukdata, sectiondata and materialdata.  An index that does not fit those
// tables, or a table that is needed and absent, records -3 with a message
// naming the routine and the value; the routine then leaves its outputs
// as they came (false for PointInDamage).
#pragma once

#include <string_view>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "failure/criteria/mccollection.hpp"

namespace zk::damage {

// The ten strengths of a ply column, in the column's order.
struct Strengths {
    double xt11 = 0, xt22 = 0, xt33 = 0, xc11 = 0, xc22 = 0, xc33 = 0, x12 = 0, x13 = 0, x23 = 0, ilss = 0;
};
Strengths strengths_of(SVecView<const double, 10> column) noexcept;
Props9 elastic_of(SVecView<const double, 9> column) noexcept;

// Flag (1 when the index is at least 1, else 0) and index of a mode.
struct Outcome {
    double flag = 0.0;
    double index = 0.0;
};
// The matrix dispatcher also returns its plane angle slot: the angle
// (radians) of the governing plane of a plane criterion at failure, a value
// taken from the parameter list, or -1 for none.
struct MatrixOutcome : Outcome {
    double angle = -1.0;
};

// The dispatchers: code 0 evaluates nothing, a code of the mode's table
// (below) its criterion, any other code records the mode's warning.
Outcome general_failure(const Vec6& s, const Strengths& x, int gpflag) noexcept;
Outcome fiber_breakage(const Vec6& s, const Props9& e, const Strengths& x, int fbflag) noexcept;

// Settings of the matrix criteria after reading the parameter list.
struct MatrixSettings {
    double angle = -1.0;  // plane angle slot, radians
    double a0_deg = 53.0;
    double sainc_deg = 5.0;
    int gsflag = 1;  // golden-section search
    Vec4 puck{0.3, 0.2, 0.15, 0.15};
    Vec3 xcs{};  // compressive shear strengths of SPC3D: x12, x13, x23 of the ply
    Vec2 spc{0.3, -0.3};
    Vec4 vdi{0.3, 0.3, 0.25, 0.25};
    Vec2 weakening{0.5, 0.5};
};
// The settings of code mcflag from the parameter list: the values of params
// before the first one equal to defreal.  An empty list, or a list holding
// -1 anywhere, keeps every default.
MatrixSettings matrix_settings(CVec params, int mcflag, const Strengths& x, double defreal = largest_double) noexcept;
MatrixOutcome matrix_cracking(const Vec6& s, const Props9& e, const Strengths& x, CVec params, int mcflag,
                              double defreal = largest_double) noexcept;

// One ply of an interface: its stresses, columns, orientation (degrees) and
// thickness.
struct InterfacePly {
    Vec6 stress{};
    Props9 elastic{};
    Strengths strengths{};
    double orientation = 0.0;
    double thickness = 0.0;
};
// s33i is the normal stress of the interface.
Outcome delamination(double s33i, const InterfacePly& lower, const InterfacePly& upper, int delflag) noexcept;
Outcome core_crushing(int ccflag) noexcept;

// ---- the criterion tables -----------------------------------------------------------
//
// One table per failure mode (damage_criteria.cpp), the only place that
// gives a code its criterion: row k holds code k + 1, its name and its
// criterion as a typed function of the ply's stress (s11, s22, s33, s12,
// s13, s23) and columns.  The matrix rows also name the layout of the
// parameter list they read.  The dispatchers above read them, and so do the
// explicit damage laminae, whose criterion families select rows of the
// matrix table.

// A ply point as its criteria read it: stress, elastic and strength column.
struct PlyPoint {
    const Vec6& s;
    const Props9& e;
    const Strengths& x;
};
// A general or fibre criterion: the index of the ply point.
using PlyCriterion = double(const PlyPoint& p) noexcept;
struct PlyRow {
    int code;
    std::string_view name;
    PlyCriterion* index;
};

// What the parameter list of a matrix code gives (besides the last two
// values, sainc and gsflag, where the layout takes them):
enum class MatrixLayout {
    angle,        // the first value, degrees, as the plane angle of failure
    inclinations, // Puck: four inclinations (4 values; 2 or 6: the last two)
    spc3d,        // xcs and the two parameters (5; 2 or 7)
    vdi2014,      // four inclinations, two weakening parameters (6; 2 or 8)
    a0,           // the fracture angle a0 (1; 2 or 3)
    none,         // nothing: the plane angle comes from the search
};
// A matrix criterion: index and, for a plane criterion, the angle of its
// governing plane (searched), under the settings m of the parameter list.
struct MatrixPoint {
    const Vec6& s;
    const Props9& e;
    const Strengths& x;
    const MatrixSettings& m;
};
using MatrixCriterion = mccollection::PlaneResult(const MatrixPoint& p) noexcept;
struct MatrixRow {
    int code;
    std::string_view name;
    MatrixLayout layout;
    MatrixCriterion* index;
};

// A delamination criterion of the interface above the lower ply.
using InterfaceCriterion = double(double s33i, const InterfacePly& lower, const InterfacePly& upper) noexcept;
struct InterfaceRow {
    int code;
    std::string_view name;
    InterfaceCriterion* index;
};

// A core criterion needs stresses at three points of the core, which a ply
// point does not have: its row evaluates nothing.
struct CoreRow {
    int code;
    std::string_view name;
};

// The row of a code in the table of its mode (damage_criteria.cpp); null
// for a code outside the table (0 included).  A table holds the codes 1, 2,
// ... without a gap: its rows are those of the codes before the first null.
const PlyRow* general_row(int code) noexcept;
const PlyRow* fibre_row(int code) noexcept;
const MatrixRow* matrix_row(int code) noexcept;
const InterfaceRow* delamination_row(int code) noexcept;
const CoreRow* core_row(int code) noexcept;

// ---- damage data sets -------------------------------------------------------------

// Mode numbers of the extent tables and outlines.
enum Mode : int { general = 1, fibre = 2, matrix = 3, delam = 4, core = 5, user = 6 };

// halfaxis grows to the in-plane offsets of gpcoords from refcoords in the
// frame refcos (columns: in-plane directions and normal) turned by theta_d
// degrees about its normal; nothing happens unless mdmg >= 1.
void extent_of_projected_damage(Vec2& halfaxis, const Vec3& gpcoords, const Vec3& refcoords,
                                const Mat3& refcos, double theta_d, double mdmg) noexcept;

// Whether point lies in the outline (dmgpoints) of ply layid, mode modeid and
// damage dmgid, or, without an outline of two vertices or more, in the
// ellipse of half-axes a, b turned by dmgangle + plyangle degrees.
struct DamageExtent {
    Mat3 dmgcos;     // frame
    Vec3 dmgorigin;
    double dmgangle, plyangle, a, b;
};
bool point_in_damage(const Vec3& point, const DamageExtent& e, int modeid, int dmgid, int layid,
                     bool skip = false);

// Grows the extents of damage idmg at ply ilay of section isec to a failed
// point (sdv: flags of the modes general .. core); allocates the damage data
// sets when they are absent.
void update_dds(const SVec<5>& sdv, const Vec3& gpcoords, const Vec3& refcoords, const Mat3& refcos, int ilay,
                int isec, int idmg) noexcept;

// Raises the damage flags sdv(1..6) of a point of ply ilay, section isec,
// that lies in a predefined extent and lowers the knock-down sdv(12) of a
// point in a buckled sub-laminate; builds the buckling records first when
// they hold no data.
void damage_from_dds(Vec sdv, const Vec3& gpcoords, const Mat3& refcos, int ilay, int isec);

}  // namespace zk::damage

// The entries (extern "C") are declared from python/damage.pyf in the generated
// header "zelkor_entries/damage.hpp". outtheta and defreal of the failure-mode
// dispatchers may be null (absent).
