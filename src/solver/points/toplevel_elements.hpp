// The truss and impactor user elements (toplevel_elements.cpp).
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
#pragma once

#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::toplevel {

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

}  // namespace zk::toplevel

extern "C" {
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
}
