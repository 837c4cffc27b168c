// Module toplevel: the material routines in the solvers' own conventions,
// and the job events that read a job's files into the shared tables.
//
// The elastic lamina as a material point: umat_lamina (implicit solver,
// UMAT list), vumat_lamina (explicit solver, a block of points, VUMAT list),
// hypela_lamina (Marc HYPELA2 list, zeros), and through the bridges of
// module wrapper usermat_lamina (ANSYS USERMAT list) and upermat_lamina
// (Peridigm block).  Vectors of umat_lamina are
// in Nye order with engineering shear strains; those of vumat_lamina in
// cyclic order (11, 22, 33, 12, 23, 13) with tensor shear strains, one row per
// point.  Text lengths follow as trailing std::size_t.
//
// The point update runs on fixed-size scratch on the stack: no heap work per
// call, no shared mutable state, so solvers may call it from several threads
// on separate points.
#pragma once

#include <cstddef>
#include <span>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "failure/degradation.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

// One elastic ply point: stiffness of the nine constants for ntens 3, 4 or 6
// (degraded by the ply-discount factors when given), stress = D (stran +
// dstran), sse = stress . (stran + dstran) / 2, ddsdde = D.  Another ntens
// records the stiffness routine's error and leaves stress, ddsdde and sse
// zero.  stress, stran, dstran hold ntens values, ddsdde ntens x ntens.
bool lamina_point(Vec stress, Mat ddsdde, double& sse, CVec stran, CVec dstran, const lamina::Props9& p,
                  const degradation::Factors* discount = nullptr) noexcept;
namespace detail {
// lamina_point's kernel on contiguous storage, undegraded
bool lamina_point_contiguous(int ntens, double* stress, double* ddsdde, double& sse, const double* stran,
                             const double* dstran, const lamina::Props9& p) noexcept;
}  // namespace detail

// umat_lamina's point, what its entry does: stress and ddsdde (Nye order) of
// the nine constants props (nprops 9; the elastic table at the ply and
// section of statev 21 and 22 for nprops 1), degraded in a DIC step, from
// stran + dstran; sse the specific strain energy, spd = scd = 0; statev 1 to
// 6 the stress when nstatv > 5.  A count that does not fit is recorded and
// gives zero stress and ddsdde.
void umat_lamina(const convention::Umat& u);

// The ply-discount factors of a DIC step from the state variables (flags 8
// to 12, residual factor 18; statev holds at least 18 values).
degradation::Factors dic_discount(CVec statev) noexcept;

// ndi, nshr not negative and ndi + nshr <= ntens, else recorded -3 naming
// `routine` and the value.
bool component_split(int ndi, int nshr, int ntens, const char* routine) noexcept;

// ---- truss and impactor user elements, sensor materials --------------------
//
// uel_truss and vuel_truss: a two-node bar in space (three translations per
// node, ndofel 6) with properties E, rho, A; the implicit element answers the
// solver's requests (lflags) with rhs, amatrx, svars and energy, the explicit
// one with lumped mass, a log-strain force, the stable increment and an axial
// load on a block of bars.  uel_impact and vuel_impact: the impactor bar
// (practically without stiffness and mass) whose elongation follows the
// plate under a rigid impactor; they compute contact force, radius and depth
// into the impactor's record cprops (20 rows, one column of
// impactdata.cprops).  A length that is not positive is replaced by the
// least_length, so every result stays finite.
//
// umat_sensor and vumat_sensor: a material of vanishing isotropic stiffness
// whose points mirror the impactor's record into their state variables and
// hand their two properties to the impactor's load record dprops (12 rows).

inline constexpr double least_length = 2.220446049250313e-16;

struct TrussProps {
    double e = 0.0, rho = 0.0, area = 0.0;
};

// One implicit element call (the UEL list): views of the caller's arrays.
// rhs is mlvarx x nrhs (its first ndofel rows written), amatrx 6 x 6,
// coords mcrd x nnode (the first three coordinates of nodes 1 and 2 read),
// du mlvarx x (at least nrhs) columns, the loads mdload long.
struct UelCall {
    Mat rhs, amatrx;
    Vec svars, energy;
    CVec props;
    CMat coords;
    CVec u, v, a;
    CMat du;
    CVec time, params;
    double dtime = 0.0;
    int kstep = 0, kinc = 0, ndload = 0;
    VecView<const int> jdltyp, lflags, jprops;
    CVec adlmag, ddlmag;
    double* pnewdt = nullptr;
};

// One explicit call on a block of nblock bars (the VUEL list): coords is
// nblock x nnode x ncrd (node n, coordinate i of bar k at k + nblock (n +
// nnode i)), u nblock x 6, rhs nblock x 6, amass nblock x 6 x 6, svars
// nblock x nsvars, energy nblock x 12.
struct VuelCall {
    std::ptrdiff_t nblock = 0, nnode = 0;
    Mat rhs;
    double* amass = nullptr;
    Vec dtimestable;
    Mat svars, energy;
    CVec props;
    VecView<const int> jprops, lflags;
    const double* coords = nullptr;
    CMat u;
    CVec time, adlmag;
    double dtimecur = 0.0;
    int kstep = 0, kinc = 0, jdltyp = 0;
};

// The element's request checks of the solver boundary (element shape, counts,
// state size); false (recorded, -3) when the call cannot be served.
// The impactor elements need 12 properties, uel_impact 3 integer properties
// and 18 state variables, vuel_impact 2 integer properties and 18.
bool uel_usable(const char* routine, bool impact, int mcrd, int nnode, int ndofel, int mlvarx, int nrhs,
                int nprops, int njprop, int nsvars, int ndload, int mdload) noexcept;
bool vuel_usable(const char* routine, bool impact, int ncrd, int nnode, int ndofel, int nprops, int njprops,
                 int nsvars) noexcept;

void uel_truss(const UelCall& c, const TrussProps& p) noexcept;
void vuel_truss(const VuelCall& c, const TrussProps& p) noexcept;
// cprops: the impactor's 20-row record, updated.
// uel_impact interpolates a compliance table (a table whose time increments
// do not rise ends the process in the interpolation package) and may allocate.
void uel_impact(const UelCall& c, Vec cprops);
void vuel_impact(const VuelCall& c, Vec cprops) noexcept;

// The vanishing isotropic stiffness (E 1e-20, nu 0.49) over ntens
// components, the first ndi direct: lambda + 2 G and lambda in the direct
// block, G on the shear diagonal, 0 elsewhere.
inline constexpr double sensor_lambda = 1.6442953020134214e-19;
inline constexpr double sensor_direct = 1.711409395973153e-19;
inline constexpr double sensor_shear = 3.355704697986577e-21;
void sensor_stiffness(Mat c, int ndi) noexcept;
// State variables of a sensor point (all others 0): 1-3 the impactor's
// displacement, velocity and acceleration, in impact steps (stepid 3) with
// more than five state variables 4-6 its force, radius and depth.
void sensor_state(Vec statev, CVec cprops, int stepid) noexcept;
// With exactly two properties: load-shape code 1 becomes -1, rows 8 and 9
// the properties, rows 10 and 11 zero; otherwise dprops is untouched.
void sensor_load_record(Vec dprops, CVec props) noexcept;


// ---- explicit continuum-damage laminae --------------------------------------
//
// vumat_cartesian: a unidirectional ply as a damaging orthotropic continuum in
// its material axes (nine failure modes, crack-band bilinear softening, mode
// damages mapped onto property damages, Matzenmiller stiffness, strain-rate
// stress terms, element deletion by the fibre damage).  vumat_bogenfeld:
// fibre softening in tension and compression and inter-fibre damage on the
// Wiegand fracture plane applied as a fourth-order tensor.  Both work on a
// block of points in cyclic order with tensor shear strains; the state
// variables are their only memory (slot 19 the point status).  The property
// forms with 1, 2 to 9 or 21 values give an elastic update (stressold + C
// increment, state copied).

// The nine constants of the shared elastic table at the ply and section held
// in state variables 21 and 22 (statev: at least 22 values); false, recorded
// (-3) naming the routine, when they are unusable.
bool constants_from_table(lamina::Props9& p, CVec statev, const char* routine) noexcept;

// One explicit material call (the VUMAT list).
using VumatBlock = convention::Vumat;

// The elastic constants and stiffness (cyclic order, ntens x ntens at the top
// left) of a property form: 1 value the shared table at point 1's ply and
// section, 2 to 9 the expanded constants, 21 a packed triangle of the 6 x 6
// Nye stiffness (six components only), more the nine constants of the full
// form (E11, E22, E33, G12, G13, G23, nu12, nu13, nu23).  false, recorded,
// when the form cannot be used.
struct ElasticForm {
    lamina::Props9 p{};
    Mat6 c{};
    bool constants = true;  // p holds the constants (not for the packed form)
};
bool elastic_form(ElasticForm& f, const VumatBlock& b, const char* routine) noexcept;
// stressnew = stressold, statenew = stateold, the energies carried.
void carry_block(const VumatBlock& b) noexcept;
// vumat_cartesian needs ndir 3, nshr 3, 82 state variables and 1 to 9, 21 or
// at least 39 properties; vumat_bogenfeld 3, 4 or 6 components, 47 state
// variables and 1 to 9, 21 or at least 29 properties.  false, recorded (-3).
bool damage_usable(const char* routine, int ndir, int nshr, int nstatev, int nprops, bool cartesian) noexcept;
void vumat_cartesian(const VumatBlock& b) noexcept;
void vumat_bogenfeld(const VumatBlock& b) noexcept;
// ---- job events ------------------------------------------------------------------
//
// The implicit protocol (lop): 0 or 4 job start, 1 increment set-up (not
// with the explicit flag), 7 increment set-up, 2 end of increment, 3 end of
// the analysis, anything else nothing.  The job's files are named by
// jobdata::jobfilepath (up to its first NUL, trailing blanks removed) with
// ".pes" or ".inp" (input deck), ".msg" and ".dat"; the card files lie in
// jobdata::joboutdir.  Errors are recorded and the events go on.  Between
// calls the events keep the impactors' force windows, their fill counts and
// the shell count of the last element-reference capture; the end of the
// analysis releases them with the job tables.
void job_event(int lop, double dtime, int kstep, int kinc, bool explicit_flag);
// 2: clears the transverse stresses; 3: releases the job tables.
void access_event(int lop);
// The explicit protocol: event k (0 analysis start, 1 step start, 2
// increment set-up, 3 increment start, 4 increment end, 5 step end, 6
// analysis end) as a job event with the explicit flag; a process of rank
// other than 0 passes on only events 4 and 5 once the step table exists.
void explicit_job_event(int k, int kstep, int kinc, double dtime, int mpi_rank);

}  // namespace zk::toplevel

extern "C" {
// The lamina entries (argument lists: solver/conventions.hpp).
// abq_umat_to_ansys_usermat around umat_lamina.
zk_usermat_entry usermat_lamina_;
// abq_umat_to_peridigm_upermat around umat_lamina.
zk_upermat_entry upermat_lamina_;

zk_umat_entry umat_lamina_;
zk_vumat_entry vumat_lamina_;
zk_hypela2_entry hypela_lamina_;
void umat_sensor_(ZK_UMAT_POINT_ARGS(zk::convention::Entry), const int* kinc, const int* stepid,
                  zk::Fixed<const double, 20> cprops, zk::Fixed<double, 12> dprops, std::size_t materl_len) noexcept;
void vumat_sensor_(ZK_VUMAT_ARGS(zk::convention::Entry), const int* stepid, zk::Fixed<const double, 20> cprops,
                   zk::Fixed<double, 12> dprops, std::size_t cmname_len) noexcept;
#define ZK_UEL_ARGS                                                                                              \
    double *rhs, double *amatrx, double *svars, zk::Fixed<double, 8> energy, const int *ndofel,                      \
        const int *nrhs, const int *nsvars, const double *props, const int *nprops, const double *coords,            \
        const int *mcrd, const int *nnode, const double *u, const double *du, const double *v,                       \
        const double *a, const int *jtype, zk::Fixed<const double, 2> time, const double *dtime,                     \
        const int *kstep, const int *kinc, const int *jelem, zk::Fixed<const double, 3> params,                      \
        const int *ndload, const int *jdltyp, const double *adlmag,                                                  \
        zk::Fixed<const double, 2, zk::adjustable, zk::adjustable> predef, const int *npredf,                        \
        const int *lflags, const int *mlvarx, const double *ddlmag, const int *mdload, double *pnewdt,               \
        const int *jprops, const int *njprop, const double *period
#define ZK_VUEL_ARGS                                                                                             \
    const int *nblock, double *rhs, double *amass, double *dtimestable, double *svars, const int *nsvars,            \
        zk::Fixed<double, zk::adjustable, 12> energy, const int *nnode, const int *ndofel,                           \
        const double *props, const int *nprops, const int *jprops, const int *njprops, const double *coords,         \
        const int *ncrd, const double *u, const double *du, const double *v, const double *a,                        \
        const int *jtype, const int *jelem, zk::Fixed<const double, 2> time, const double *period,                   \
        const double *dtimecur, const double *dtimeprev, const int *kstep, const int *kinc,                          \
        zk::Fixed<const int, 3> lflags, const double *dmassscalefactor,                                              \
        zk::Fixed<const double, zk::adjustable, zk::adjustable, zk::adjustable, 2> predef, const int *npredef,       \
        const int *jdltyp, const double *adlmag
void uel_truss_(ZK_UEL_ARGS) noexcept;
void uel_impact_(ZK_UEL_ARGS, zk::Fixed<double, 20> cprops) noexcept;
void vuel_truss_(ZK_VUEL_ARGS) noexcept;
void vuel_impact_(ZK_VUEL_ARGS, zk::Fixed<double, 20> cprops) noexcept;
zk_vumat_entry vumat_cartesian_;
zk_vumat_entry vumat_bogenfeld_;
}

// ---- small solver hooks (toplevel_hooks.cpp) ------------------------------------
//
// Hooks the solvers call besides the material and element routines, in the
// solvers' argument lists: UVARM (uvarm_report), VUCHARLENGTH
// (vucharlength_cel), VDISP (vdisp_nullify) and MPC (mpc_nullify).  They read
// the job's step types (jobdata::stepid), report path (jobdata::jobfilepath)
// and update interval (debugdata::nupdate).  Without a step table they do
// nothing; a step number outside an allocated one is recorded (-3).

namespace zk::toplevel {

// The type of step kstep in jobdata::stepid: false without a step table
// (nothing recorded) or for a step outside it (recorded, -3, "Step number
// outside the step table in <routine>: <kstep>").
bool step_type(int kstep, const char* routine, int& type) noexcept;

// In increment 1 of a step of type 0 (initialisation): point npt of element
// noel at coord (3 values, read only then; fewer are recorded, -3) appended
// to the report "<jobfilepath>.rst" (the path stem without its trailing
// blanks, at its own length; a blank stem writes nothing).
void uvarm_report(int noel, int npt, int kstep, int kinc, CVec coord) noexcept;

// charlength (nblock x ncomp) zeroed, then for element type 3 (four-node
// shell) the edge and diagonal lengths of nodes 1 to 4 in the plane of the
// entry's material directions, for type 6 (eight-node brick) the lengths of
// nodes 1 to 8 along them, in columns 1 to min(ncomp, 3).  coordnode is
// (nblock, nnode, ndim), tdirect (nblock, 3, 3).  Fewer than 4 (type 3) or 8
// (type 6) nodes or fewer than 3 coordinates are recorded (-3) and give
// zeros.
void vucharlength_cel(Mat charlength, int jeltype, FArray<const double, 3> coordnode,
                      FArray<const double, 3> tdirect) noexcept;

// Prescribes nothing; records the node block into the shells' nodal tables:
// its coordinates (coordnp, ncoord x nblock) in increment 1 of step 1 when
// that step initialises, its motions (u, mdof x nblock: translations in rows
// 1 to 3, rotations from row 4) in increment 2 on of a step from 2 on whose
// type is not 0, 2, 4 or 5, every nupdate-th increment (kinc + 1 a multiple
// of nupdate, or nupdate 0).  The rotation block has max(mdof - 3, 2) rows;
// rows that u lacks (mdof below 5) are handed on as zeros, which the motion
// routine takes as not given, and so are missing translation rows.
void vdisp_nullify(int kstep, int kinc, CMat coordnp, CMat u, VecView<const int> jnodeuid);

// The constraint switched off: a and jdof zero, lmpc 0.
void mpc_nullify(Vec a, VecView<int> jdof, int& lmpc) noexcept;

}  // namespace zk::toplevel

extern "C" {
void uvarm_report_(double* uvar, zk::Fixed<const double, 3, 3> tdirect, zk::Fixed<const double, 3, 3> t,
                   zk::Fixed<const double, 2> time, const double* dtime, const char* cmname, const char* orname,
                   const int* nuvarm, const int* noel, const int* npt, const int* layer, const int* kspt,
                   const int* kstep, const int* kinc, const int* ndi, const int* nshr, const double* coord,
                   const int* jmac, const int* jmatyp, const int* matlayo, const int* laccfla, std::size_t cmname_len,
                   std::size_t orname_len) noexcept;
void vucharlength_cel_(const int* nblock, const int* nfieldv, const int* nprops, const int* ncomp, const int* ndim,
                       const int* nnode, const int* nstatev, const int* ksecpt, const int* klayer, const int* kintpt,
                       zk::Fixed<const int, 3> jeltype, const int* jelem, const double* totaltime,
                       const double* steptime, const double* dt, const char* cmname, const double* coordmp,
                       const double* coordnode, zk::Fixed<const double, zk::adjustable, 3, 3> tdirect,
                       zk::Fixed<const double, zk::adjustable, 3, 3> t, const double* props, const double* field,
                       const double* stateold, double* charlength, std::size_t cmname_len) noexcept;
void vdisp_nullify_(const int* nblock, const int* mdof, const int* ncoord, const int* kstep, const int* kinc,
                    const double* steptime, const double* totaltime, const double* dtnext, const double* dt,
                    const char* cbname, const int* jbctype, const int* jdof, const int* jnodeuid, const double* amp,
                    const double* coordnp, const double* u, const double* v, const double* a, const double* rf,
                    const double* rmass, zk::Fixed<const double, 3, 3, zk::adjustable> rotaryi, double* rval,
                    std::size_t cbname_len) noexcept;
void mpc_nullify_(double* ue, double* a, int* jdof, const int* mdof, const int* n, const int* jtype,
                  zk::Fixed<const double, 6, zk::adjustable> x, const double* u, const double* uinit, const int* maxdof,
                  int* lmpc, const int* kstep, const int* kinc, zk::Fixed<const double, 2> time, const int* nt,
                  const int* nf, const double* temp, const double* field, const int* ltran,
                  zk::Fixed<const double, 3, 3, zk::adjustable> tran) noexcept;
// exflag may be null (absent: the implicit protocol)
void uexternaldb_iocontrol_(const int* lop, const int* lrestart, zk::Fixed<const double, 2> time, const double* dtime,
                            const int* kstep, const int* kinc, const int* exflag) noexcept;
// mpi_rank may be null (absent: the main process)
void vuexternaldb_iocontrol_(const int* k, const int* i_array, const int* niarray, const double* r_array,
                             const int* nrarray, const int* mpi_rank) noexcept;
}

// ---- damage framework at a ply point -------------------------------------------------
//
// gen_damage keeps the damage state of one ply point in the last 40 state
// variables (the damage block; slot k is statev(nstatv - 40 + k)) and in the
// field variables, driven by the step type of jobdata::stepid: damage from
// the predefined data sets in initialisation and DIC steps, the failure-mode
// dispatchers in later steps of the other types, growth of damage 1 from
// failed points in later steps other than 0 to 3 and 5.  usdfld_dmg (USDFLD
// list) calls it without a table, vusdfld_dmg (VUSDFLD list) once per point
// of a block with the point's explicit table; gen_sdvini (SDVINI list) marks
// a fresh point.  The shared tables are read as the running job left them: a
// table that is absent means "none" (the steps that need it are skipped and
// nothing is recorded); a ply, section, element slot, point or count that
// does not fit an allocated table records -3 naming gen_damage and the value,
// and the steps that need it are skipped.  No heap work per call once the
// point's ply and section are known, apart from the once-per-element shell
// stress recovery of large sections.
#include <string_view>

namespace zk::toplevel {

inline constexpr int damage_slots = 40;
using DamageBlock = SVec<damage_slots>;
// The explicit table of a point: temperature, stress and strain in Voigt
// order, three characteristic element lengths.
using DamageTable = SVec<16>;

// The built-in maximum damages, used when the ply's pelimits column holds a
// -1 (or pelimits is absent): general, fibre, matrix, delamination, core,
// buckled delamination, twice (the sets differ in the fibre value only).
inline constexpr SVec<12> builtin_dmax{0.999, 0.999, 0.995, 0.7, 0.999, 0.999,
                                                     0.999, 0.97,  0.995, 0.7, 0.999, 0.999};

struct DamagePoint {
    Mat3 tdirect{};  // material directions at the point (columns)
    Mat3 t{};
    double celent = 0.0;
    std::string_view cmname;  // material name with its "_l@n@" and "_s@n@" tags
    int noel = 0, npt = 0, layer = 0, kspt = 0, kstep = 0, kinc = 0;
    Vec3 coord{};
    const DamageTable* table = nullptr;  // the explicit table when present
};

// Whether a passed table counts as present: some entry differs from -1.
bool table_present(const double* table) noexcept;

// One point: block holds the last 40 state variables (updated in place),
// field is the 1 x nfield row of the point's field variables (any stride).
// A call that meets a value that is not finite (the ply stress, a failure
// index, a fracture angle, the element length, a damage of the data sets,
// the input of the fracture-plane degradation) records -3 "gen_damage:
// <what> not finite (<value>); state kept", writes neither the field
// variables nor the explicit ply stress and returns false: block then holds
// a partial update, and the caller keeps the block it had stored.
bool damage_point(DamageBlock& block, Mat field, const DamagePoint& p);

// Increment number of an explicit call: the smallest integer not below
// steptime / dt - 2.220446049250313e-16; 0 when dt is 0 or the quotient is
// not finite or does not fit a 4-byte integer.
int explicit_increment(double steptime, double dt) noexcept;

// The fresh-state marker (the largest double) in the last entry of an
// all-zero state vector; false (nothing changed) otherwise.
bool mark_fresh_state(Vec statev) noexcept;

}  // namespace zk::toplevel

extern "C" {
// table may be null (absent)
void gen_damage_(double* field, double* statev, zk::Fixed<const double, 3, 3> tdirect, zk::Fixed<const double, 3, 3> t,
                 const double* celent, zk::Fixed<const double, 2> time, const double* dtime, const char* cmname,
                 const int* nfield, const int* nstatv, const int* noel, const int* npt, const int* layer,
                 const int* kspt, const int* kstep, const int* kinc, const double* coord,
                 zk::Fixed<const double, 16> table, std::size_t cmname_len) noexcept;
void usdfld_dmg_(double* field, double* statev, double* pnewdt, zk::Fixed<const double, 3, 3> tdirect,
                 zk::Fixed<const double, 3, 3> t, const double* celent, zk::Fixed<const double, 2> time,
                 const double* dtime, const char* cmname, const char* orname, const int* nfield, const int* nstatv,
                 const int* noel, const int* npt, const int* layer, const int* kspt, const int* kstep, const int* kinc,
                 const int* ndi, const int* nshr, const double* coord, const int* jmac, const int* jmatyp,
                 const int* matlayo, const int* laccfla, const int* threadid, std::size_t cmname_len,
                 std::size_t orname_len) noexcept;
void vusdfld_dmg_(const int* nblock, const int* nstatev, const int* nfieldv, const int* nprops, const int* ndir,
                  const int* nshr, const int* jelem, const int* kintpt, const int* klayer, const int* ksecpt,
                  const int* kstep, const double* temp, const double* steptime, const double* totaltime,
                  const double* dt, const char* cmname, const double* coordmp,
                  zk::Fixed<const double, zk::adjustable, 3, 3> tdirect,
                  zk::Fixed<const double, zk::adjustable, 3, 3> t, const double* charlength, const double* props,
                  const double* stateold, const double* stressold, const double* strainold, double* statenew,
                  double* field, const int* threadid, std::size_t cmname_len) noexcept;
}

// ---- fibre, plasticity, hyperelastic, porosity and endochronic points --------
//
// umat_fiber: orthotropic ply from the property vector with a fibre
// maximum-stress index in state variable 3 (never decreasing, capped at 1),
// a stiffness knock-down once it reached 1 and optional temperature
// dependence between two property sets; state variable 12 receives the
// largest double.  usermat_fiber: the elastic ply in the ANSYS USERMAT list
// (cyclic order for six components), incremental.  umat_hail: isotropic von
// Mises plasticity with a tabulated isotropic hardening (radial return,
// consistent tangent) and a tensile hydrostatic cut-off.  umat_hyper: linear
// anisotropic law from the elastic table, the constants or a packed triangle,
// complex-step tangent.  umat_porosity: orthotropic incremental law, stiffness
// times 0.001 (single precision) when state variable 1 is 1.  umat_krause:
// the endochronic resin law with a central-difference tangent.
//
// Counts that would take a routine outside its arrays are recorded (-3,
// naming the routine and the value) and leave a neutral result: a zero
// tangent, the state variables as they came, and the stress a zero stiffness
// gives (zero for the total-strain laws umat_fiber, umat_hyper, umat_krause;
// unchanged for the incremental ones).  No heap work per call for ntens up
// to 6 and hardening tables up to 64 rows.
namespace zk::toplevel {

// The eleven working properties of umat_fiber at the temperature t (the two
// property sets of a vector of 24 or more values ordered by temperature and
// interpolated linearly; a shorter vector gives its first eleven values,
// missing ones 0).
SVec<11> fiber_properties(CVec props, double t) noexcept;

// umat_hail's hydrostatic cut-off switch: one value for the process (atomic),
// set by the first point whose mean stress exceeds its props(4); a job start
// clears it.
bool hail_cutoff_active() noexcept;
void reset_hail_cutoff() noexcept;

}  // namespace zk::toplevel

extern "C" {
zk_umat_entry umat_fiber_;
zk_umat_entry umat_hail_;
zk_umat_entry umat_hyper_;
zk_umat_entry umat_krause_;
void umat_porosity_(ZK_UMAT_POINT_ARGS(zk::convention::Entry), const int* kinc, std::size_t materl_len) noexcept;
// Its own elastic law, no bridge.
zk_usermat_entry usermat_fiber_;
}

// ---- the resin material --------------------------------------------------------
//
// umat_resin: a pure polymer resin at one point (UMAT list; Nye order,
// engineering shears; nstresscomp 6, or 4 for plane strain).  The law is the
// job's materialdata::modelid (0 secant-modulus isotropic, 1 Kaestner, 2
// Krause, 3 non-constant Poisson ratio, 4 paraboloid plasticity, 5 dev/vol
// hyperelastic, 6 cubic, 7 strain-dependent orthotropic); a polymer criterion
// from the tag at characters 10 to 20 of the name ("_GPHASTRAIN", "_GPHA",
// "_GPRA", "_GPBA", "_GPDP"); fatigue cycles when characters 29 to 36 read
// "_FATIGUE" or step jstep(1) of shokriehdata::cycleprops is a fatigue step.
// The point's history is statev (at least 22 slots).  spannung (the list's
// stress) is updated in place, tangente (ddsdde) written; sse, spd, scd and
// pnewdt are left alone.  Fewer than 22 state variables (with the warning
// line in increment 1), another component count or an unknown model record
// -3 and leave spannung and statev as they are, tangente zero.  Traces for
// noel = debugdata::edebug.
extern "C" {
zk_umat_entry umat_resin_;
// abq_umat_to_ansys_usermat around umat_resin: the material name reaching it
// is "ABQ_WRAPPER" (no criterion tag), the step ldstep, six components.
zk_usermat_entry usermat_resin_;
}

// ---- curing resin (toplevel_prony.cpp) ---------------------------------------
//
// umat_prony: a curing thermoset resin as a transversely isotropic linear
// visco-elastic solid (axis 1 the symmetry axis, Nye order, engineering
// shears, six components).  Each of the stiffness terms C11, C12, C22, C23,
// C44 relaxes by its own Prony series; the relaxation times are shifted by
// factors whose reference is the point's glass transition temperature
// (svar 3).  Below abs_klvn the resin keeps its instantaneous stiffness and
// branch states, at and above abs_klvn + cure_cls it is fully relaxed.
// hetval_prony and uexpan_prony advance the point's cure state (svar 1 to 4)
// and give the reaction heat flux or the thermal and shrinkage strain
// increments.  The curing data come from materialdata::cuprops at the ply
// ("l" tag) and section ("s" tag, an id looked up in sectiondata::secidlist)
// of the material name; a value the card did not give (the largest double)
// or beyond the table's first extent reads as 0.

#include <string_view>

namespace zk::toplevel {

inline constexpr double abs_klvn = 273.15;
inline constexpr double cure_cls = 300.0;
inline constexpr int prony_nstatv = 510;   // state variables umat_prony needs
inline constexpr int uexpan_nstatv = 508;  // state variables uexpan_prony needs

// The curing data of one ply and section; empty when cuprops is absent or the
// point lies outside it.
struct CureData {
    const double* column = nullptr;  // cuprops(1, 1, ply, section)
    std::ptrdiff_t n = 0;            // values per group (the table's first extent)
    bool present() const noexcept { return column != nullptr; }
    // Value i (from 1) of group g; 0 when not given.
    double value(int g, int i) const noexcept;
    // The given values of group g: those before its first largest double.
    CVec group(int g) const noexcept;
};
// The point's curing data after the tags of cmname.  Without cuprops nothing
// is recorded; a ply or section outside it, or a table of fewer than eight
// groups, is recorded (-3) naming the routine.  Both give empty data.
CureData cure_data(std::string_view cmname, const char* routine);

// Advances the cure state at temperature t over dtime: svar 4 the largest
// attainable degree (never decreasing), svar 1 the degree (FuncDegree on the
// kinetics of group 7 while below it), svar 2 the rate (0 when not advanced),
// svar 3 the DiBenedetto glass transition temperature in kelvin.  Returns the
// rate.  Fewer than eight kinetics values are recorded (-3) and keep the
// degree; a zero DiBenedetto denominator is recorded and keeps svar 3.
double cure_update(Vec svar, const CureData& d, double t, double dtime, const char* routine) noexcept;

// The shift parameters C1, C2, A, Tsh of the couplings with strain 11
// (column 0) and of all others (column 1), from the first eight values of
// group 8; a group of at most four values serves both.  given: the group has
// values (otherwise every shift factor is 1).
struct ShiftParams {
    SVec<4> col[2] = {};
    bool given = false;
};
ShiftParams shift_params(const CureData& d) noexcept;
// log10 of the shift factor of one column at temp with reference tg; a zero
// denominator is recorded (-3) and gives 0 (factor 1).
double log_shift(const SVec<4>& col, double temp, double tg, const char* routine) noexcept;

// The Prony material: term counts and instantaneous stiffnesses of C11, C12,
// C22, C23, C44 and the (weight, relaxation time) pairs from props(11).
struct PronyProps {
    int n[5] = {};
    SVec<5> c{};
    const double* pairs = nullptr;
};
// false, recorded (-3) naming the routine: fewer than 10 + 2 sum(n) values, a
// term count that is negative or not finite, or branch blocks reaching past
// state variable 500.
bool prony_props(PronyProps& p, CVec props, const char* routine) noexcept;
// The stiffness matrix of the five terms d (6 x 6, all of it written).
void prony_stiffness(Mat ddsdde, const SVec<5>& d) noexcept;
// One point update: stress (6) incremented, ddsdde (6 x 6) the tangent, the
// branch states from svar 9, svar 501-502 and, while relaxing, 509-510.
// svar holds at least 510 values.
void prony_point(Vec stress, Mat ddsdde, Vec svar, CVec stran, CVec dstran, double dtime, double temp,
                 const PronyProps& p, const ShiftParams& s, const char* routine) noexcept;

}  // namespace zk::toplevel

extern "C" {
// svar and cmname in the places of statev and materl
zk_umat_entry umat_prony_;
// abq_umat_to_ansys_usermat around umat_prony.
zk_usermat_entry usermat_prony_;
void uexpan_prony_(zk::Fixed<double, 6> expan, zk::Fixed<double, 6> dexpandt, zk::Fixed<const double, 2> temp,
                   zk::Fixed<const double, 2> time, const double* dtime, const double* predef, const double* dpred,
                   double* svar, const char* cmname, const int* nstatv, const int* noel,
                   std::size_t cmname_len) noexcept;
void hetval_prony_(const char* cmname, zk::Fixed<const double, 2> temp, zk::Fixed<const double, 2> time,
                   const double* dtime, double* svar, zk::Fixed<double, 2> flux, const double* predef,
                   const double* dpred, std::size_t cmname_len) noexcept;
}

// ---- woven-ply fatigue material (toplevel_shokrieh.cpp) ------------------------
//
// umat_shokrieh (UMAT list, nallstatv state variables) runs the Shokrieh ply
// fatigue law (fatigue::shokrieh) at a point of a unidirectional ply, weave
// angle props(149) = 0, or of a woven ply taken as two unidirectional plies
// at plus and minus the weave angle (degrees).  The element's 3, 4 or 6
// components are expanded to 3-D (4: axisymmetric) and the result condensed
// back.  State slots (1-based; at least 312):
//   1        weave angle, rewritten at every call
//   2-78     the 77 slots of ply 1, 79-155 those of ply 2
//   156      0 after initialisation (slot nallstatv / 2)
//   157-312  slots 1-156 as initialised; 158-234 and 235-311 hold the plies'
//            states at the start of the current cycle
// A point is initialised in an increment kinc <= 1 while slots 1 to
// nallstatv / 2 are all zero or slot nallstatv holds the fresh-state marker
// (at least 9.9e34): cycle number and last jump of both plies 1 (0 in a step
// of the solver's cyclic procedures, jstep(2) 6 or 7), every stiffness and
// strength factor 1, then the copy into 157-312.  Each woven ply receives
// as its incoming stress the element's old stress in its own axes.  Trace
// lines for the element debugdata::edebug ("Angle": the angle in radians).

namespace zk::toplevel {

inline constexpr int shokrieh_nallstatv = 312;  // state variables the layout needs

// The step and increment arguments of a call.
struct ShokriehStep {
    SVec<2> time;
    double dtime = 0.0, temp = 0.0, dtemp = 0.0;
    int noel = 0, kslay = 0, kspt = 0;
    SVecView<const int, 4> jstep;
    int kinc = 0;
};

// One point: stress (ntens = stress.size() values, in: the old stress, out:
// the new), ddsdde (ntens x ntens, out), sse (the increment's energy added),
// statev (in/out), stran and dstran (ntens values), props (150 values, or at
// least 159 with the temperature laws).  An ntens other than 3, 4 or 6, fewer
// than 312 state variables or another property count are recorded (-3,
// naming the routine and the value) and leave stress, statev and sse as they
// are and ddsdde zero; the return value is then false.  So does an increment
// in which a ply meets a value that is not finite (its stress or failure
// index, a cycle number or jump, dnfshok, a new state value), or whose cycle
// synchronisation the cycle counter refuses: -3 "umat_shokrieh: <what> not
// finite (<value>); state kept" in the first case, the counter's record in
// the second.
bool shokrieh_point(Vec stress, Vec statev, Mat ddsdde, double& sse, CVec stran, CVec dstran, CVec props,
                    const ShokriehStep& step) noexcept;

}  // namespace zk::toplevel

extern "C" {
// nallstatv in the place of nstatv
zk_umat_entry umat_shokrieh_;
// abq_umat_to_ansys_usermat around umat_shokrieh (toplevel_bridged.cpp).
zk_usermat_entry usermat_shokrieh_;
}
