// The argument lists of the solver conventions, each written once: the
// implicit-solver UMAT, the explicit-solver VUMAT (a block of points), ANSYS
// USERMAT, Marc HYPELA2, the Peridigm block (UPERMAT), and the user elements
// of the implicit and the explicit solver (UEL, VUEL: a block of elements).
//
// A list is a macro of one side: ZK_UMAT_ARGS(zk::convention::Entry) is the
// list as a library entry receives it from a solver (what it only reads is
// const, component vectors hold the caller's count), ZK_UMAT_ARGS(
// zk::convention::Routine) as a bridge hands it to a material routine of the
// convention (every argument writable storage, three dimensions: six
// components, 6 x 6 tangents).  Declarations, definitions, the entries'
// function types and the bridges' callback types all come from these lists;
// the parameters are named, so a definition uses the names it needs (the
// views below read only what the library's laws use, under a pragma that
// lets them leave the others).  ZK_<CONVENTION>_NAMES are the names in the
// same order, for handing a whole list on.  Each convention stands in one
// order throughout: its view, its list and names, its view function and
// adapter, its entry type.
//
// Per convention a typed view of one call over the solver's own storage
// (Umat, Vumat, Usermat, Hypela2, Upermat, Uel, Vuel: named members, the
// component order part of the types) and an adapter that turns an entry into
// model(view) inside the entry firewall: a material point or element is one
// typed function, its entry one line.  The views read the arguments their
// laws use; the adapters are inlined into each entry (no heap, no copies).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/entry.hpp"
#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::convention {

// The library's side: an entry called by a solver.
struct Entry {
    template <class T>
    using in = const T*;  // read only
    template <class T>
    using in1 = Fixed<const T, 1>;
    template <class T>
    using in2 = Fixed<const T, 2>;
    template <class T>
    using in3 = Fixed<const T, 3>;
    template <class T>
    using in33 = Fixed<const T, 3, 3>;
    template <class T>
    using in4 = Fixed<const T, 4>;
    template <class T, std::ptrdiff_t... E>
    using in_fixed = Fixed<const T, E...>;
    using six = double*;            // the caller's components, written
    using six_in = const double*;   // the caller's components, read
    using six_six = double*;        // the caller's tangent, written
};

// A bridge's side: what it hands to a material routine of the convention.
struct Routine {
    template <class T>
    using in = T*;
    template <class T>
    using in1 = Fixed<T, 1>;
    template <class T>
    using in2 = Fixed<T, 2>;
    template <class T>
    using in3 = Fixed<T, 3>;
    template <class T>
    using in33 = Fixed<T, 3, 3>;
    template <class T>
    using in4 = Fixed<T, 4>;
    template <class T, std::ptrdiff_t... E>
    using in_fixed = Fixed<T, E...>;
    using six = Fixed<double, 6>;
    using six_in = Fixed<double, 6>;
    using six_six = Fixed<double, 6, 6>;
};

// ---- typed views of one point over the solver's storage --------------------------
//
// The component order of a convention's six-vectors and tangents is part
// of their type: Nye (11, 22, 33, 12, 13, 23) or cyclic (11, 22, 33, 12, 23,
// 13).  Both convert to the plain views, but not into each other, so a law
// written for one order cannot be handed the other unflipped.
enum class Order { nye, cyclic };

template <Order O, class T>
struct Components : VecView<T> {
    static constexpr Order order = O;
    constexpr Components() = default;
    constexpr Components(T* d, std::ptrdiff_t count) noexcept : VecView<T>(d, count) {}
    constexpr operator Components<O, const T>() const noexcept
        requires(!std::is_const_v<T>)
    {
        return {this->data, this->n};
    }
};
template <Order O, class T>
struct Tangent : MatView<T> {
    static constexpr Order order = O;
    constexpr Tangent() = default;
    constexpr Tangent(T* d, std::ptrdiff_t n) noexcept : MatView<T>(d, n, n) {}
};
using NyeVec = Components<Order::nye, double>;
using CNyeVec = Components<Order::nye, const double>;
using CyclicVec = Components<Order::cyclic, double>;
using CCyclicVec = Components<Order::cyclic, const double>;
using NyeTangent = Tangent<Order::nye, double>;
using CyclicTangent = Tangent<Order::cyclic, double>;
// The flips between the orders of six components (six values each).
inline Vec6 nye_of(CCyclicVec c) noexcept { return to_notation(load<Vec6>(c.data), Notation::cyclic, Notation::nye); }
inline void store_nye(CyclicVec out, const Vec6& nye) noexcept {
    store(out.data, to_notation(nye, Notation::nye, Notation::cyclic));
}
inline void store_nye(CyclicTangent out, const Mat6& nye) noexcept {
    store(out.data, to_notation(nye, Notation::nye, Notation::cyclic));
}

// A block of points: one row per point, the components in the columns.
template <Order O, class T>
struct Block : MatView<T> {
    static constexpr Order order = O;
    constexpr Block() = default;
    constexpr Block(T* d, std::ptrdiff_t points, std::ptrdiff_t components) noexcept
        : MatView<T>(d, points, components) {}
};
using CyclicBlock = Block<Order::cyclic, double>;
using CCyclicBlock = Block<Order::cyclic, const double>;
using NyeBlock = Block<Order::nye, double>;
using CNyeBlock = Block<Order::nye, const double>;

// One UMAT point: the stress (in: at the start, out: at the end of the
// increment), the strain at the start and its increment, the tangent (ntens
// values each, Nye order, engineering shears), the state variables, the
// properties, the time, the point's identity, and the counts as passed (the
// views hold the counts clamped at 0; a law checks the counts).  What no
// library law reads (rpl and its derivatives, predefined fields) is not
// part of it.
struct Umat {
    NyeVec stress;
    Vec statev;
    NyeTangent ddsdde;
    double& sse;
    double& spd;
    double& scd;
    double& pnewdt;
    CNyeVec stran, dstran;
    CVec props;
    int ndi, nshr, ntens, nstatv, nprops;
    SVec<2> time;
    double dtime, temp, dtemp;
    std::string_view materl;  // as passed, its whole length
    Fixed<const double, 3> coords;
    Fixed<const double, 3, 3> drot, dfgrd0, dfgrd1;
    double celent;
    int noel, npt, kslay, kspt;
    SVecView<const int, 4> jstep;
    int kinc;
};

// One VUMAT call: a block of nblock points, one row per point: the strain
// increment (tensor shears), the stress at the start and at the end (cyclic
// order), the state variables and energies at the start and at the end, the
// densities and characteristic lengths (3 columns), the properties, the
// times and the counts as passed; ntens is ndir + nshr (-1 where no int
// holds it, so no array has a column).
struct Vumat {
    std::ptrdiff_t nblock = 0;
    int ndir = 0, nshr = 0, ntens = 0, nstatev = 0, nprops = 0;
    double steptime = 0.0, totaltime = 0.0, dt = 0.0;
    std::string_view cmname;
    CMat charlength;
    CVec props, density, enerinternold, enerinelasold;
    CyclicBlock straininc;
    CCyclicBlock stressold;
    CMat stateold;
    CyclicBlock stressnew;
    Mat statenew;
    Vec enerinternnew, enerinelasnew;

    // Every output of the block zero.
    void clear_outputs() const noexcept {
        std::fill_n(enerinelasnew.data, nblock, 0.0);
        std::fill_n(enerinternnew.data, nblock, 0.0);
        std::fill_n(stressnew.data, nblock * stressnew.cols, 0.0);
        std::fill_n(statenew.data, nblock * statenew.cols, 0.0);
    }
};

// One USERMAT point: stress (in: at the start, out: at the end), strain at
// the start, its increment and the plastic strain (ncomp values; cyclic
// order for six components), the tangent dsdepl, the state variables, the
// properties, the energies, the identity and the counts as passed.  What no
// library law reads (var0 to var8) is not part of it.
struct Usermat {
    CyclicVec stress;
    Vec ustatev;
    CyclicTangent dsdepl;
    int& keycut;
    double& sedel;
    double& sedpl;
    double& epseq;
    double& epszz;
    Fixed<double, 2> tsstif;
    CCyclicVec strain, dstrain, epspl;
    CVec prop;
    int matid, elemid, kdomintpt, klayer, ksectpt, ldstep, isubst, ndirect, nshear, ncomp, nstatev, nprop;
    double time, dtime, temp, dtemp;
    Fixed<const double, 3> coords;
    Fixed<const double, 3, 3> defgrad_t, defgrad;
};

// One HYPELA2 point: the tangent d (ngens x ngens), the thermal stress g
// and the stress s (ngens values, Marc's generalised components), the error
// code and ngens as passed.  The inputs (strains, deformation, element data)
// are not part of it: no library law reads them, and the view reads none.
struct Hypela2 {
    Mat d;
    Vec g, s;
    int& error_code;
    int ngens;
};

// One Peridigm call: a block of npoint points, one row per point: the
// stress at the start and at the end and the strain increment (ncomp =
// ndir + nshr columns, Nye order), the state variables at the start and at
// the end, the properties, the times and the counts as passed.
struct Upermat {
    std::ptrdiff_t npoint = 0;
    int ndir = 0, nshr = 0, nstatev = 0, nprops = 0, matid = 0;
    double steptime = 0.0, totaltime = 0.0, dt = 0.0;
    NyeBlock stressnew;
    CNyeBlock stressold, straininc;
    Mat statenew;
    CMat stateold;
    CVec props;
};

// One UEL call (an implicit solver's user element): the right-hand sides rhs
// (mlvarx x nrhs) and the stiffness amatrx (ndofel x ndofel) to write, the
// state variables, the energies (8 values) and pnewdt to update, the
// properties, the nodal coordinates (mcrd x nnode), the nodal values u, v, a
// (ndofel each) and the increments du (mlvarx x nrhs), the time, the
// procedure's parameters (alpha, beta, gamma), the distributed loads (the
// first column of jdltyp, adlmag and ddlmag: ndload values), the flags
// (lflags, 4 read), the integer properties and the counts as passed (the
// views hold the counts clamped at 0; an element checks the counts).  What no
// library element reads (jtype, jelem, predefined fields, period) is not part
// of it.
struct Uel {
    Mat rhs, amatrx;
    Vec svars, energy;
    double& pnewdt;
    CVec props;
    CMat coords;
    CVec u, v, a;
    CMat du;
    SVec<2> time;
    double dtime;
    SVec<3> params;
    VecView<const int> jdltyp;
    CVec adlmag, ddlmag;
    VecView<const int> lflags, jprops;
    int ndofel, nrhs, nsvars, nprops, mcrd, nnode, kstep, kinc, ndload, mlvarx, mdload, njprop;
};

// One VUEL call (an explicit solver's user elements): a block of nblock
// elements, one row per element: the right-hand sides rhs (ndofel columns),
// the masses amass (nblock x ndofel x ndofel: column i + ndofel j holds entry
// (i, j) of every element), the stable increments to write, the state
// variables (nsvars columns) and energies (12 columns) to update, the
// properties, the integer properties, the flags (3), the nodal coordinates
// (nblock x nnode x ncrd: coordinate i of node n of element k at k + nblock
// (n + nnode i)), the displacements u (ndofel columns), the time, the
// current increment, the load type and the load magnitudes (one per element)
// and the counts as passed.  The masses have no columns when ndofel x ndofel
// leaves the range of int (no caller's array has them).  What no library
// element reads (du, v, a, jtype, jelem, period, the previous increment, the
// mass scale factors, predefined fields) is not part of it.
struct Vuel {
    std::ptrdiff_t nblock = 0;
    Mat rhs, amass;
    Vec dtimestable;
    Mat svars, energy;
    CVec props;
    VecView<const int> jprops;
    SVecView<const int, 3> lflags;
    const double* coords = nullptr;
    CMat u;
    SVec<2> time;
    double dtimecur = 0.0;
    int kstep = 0, kinc = 0, jdltyp = 0;
    CVec adlmag;
    int nnode = 0, ndofel = 0, nsvars = 0, nprops = 0, njprops = 0, ncrd = 0;
};

}  // namespace zk::convention

// UMAT: stress to kspt (the common head of every UMAT-style list) ...
#define ZK_UMAT_POINT_ARGS(S)                                                                                     \
    S::six stress, double *statev, S::six_six ddsdde, double *sse, double *spd, double *scd, S::in<double> rpl,    \
        S::six_in ddsddt, S::six_in drplde, S::in<double> drpldt, S::six_in stran, S::six_in dstran,               \
        S::in2<double> time, S::in<double> dtime, S::in<double> temp, S::in<double> dtemp, S::in1<double> predef,  \
        S::in1<double> dpred, S::in<char> materl, S::in<int> ndi, S::in<int> nshr, S::in<int> ntens,               \
        S::in<int> nstatv, S::in<double> props, S::in<int> nprops, S::in3<double> coords, S::in33<double> drot,    \
        double *pnewdt, S::in<double> celent, S::in33<double> dfgrd0, S::in33<double> dfgrd1, S::in<int> noel,    \
        S::in<int> npt, S::in<int> kslay, S::in<int> kspt
// ... the whole list but the name's length, which follows it.
#define ZK_UMAT_ARGS(S) ZK_UMAT_POINT_ARGS(S), S::in4<int> jstep, S::in<int> kinc
#define ZK_UMAT_POINT_NAMES                                                                                      \
    stress, statev, ddsdde, sse, spd, scd, rpl, ddsddt, drplde, drpldt, stran, dstran, time, dtime, temp, dtemp, \
        predef, dpred, materl, ndi, nshr, ntens, nstatv, props, nprops, coords, drot, pnewdt, celent, dfgrd0,     \
        dfgrd1, noel, npt, kslay, kspt
#define ZK_UMAT_NAMES ZK_UMAT_POINT_NAMES, jstep, kinc

// VUMAT: one block of nblock points, arrays nblock x columns; the name's
// length follows.
#define ZK_VUMAT_ARGS(S)                                                                                          \
    S::in<int> nblock, S::in<int> ndir, S::in<int> nshr, S::in<int> nstatev, S::in<int> nfieldv,                  \
        S::in<int> nprops, S::in<int> lanneal, S::in<double> steptime, S::in<double> totaltime, S::in<double> dt, \
        S::in<char> cmname, S::in<double> coordmp, S::in<double> charlength, S::in<double> props,                 \
        S::in<double> density, double *straininc, S::in<double> relspininc, S::in<double> tempold,                \
        S::in<double> stretchold, S::in<double> defgradold, S::in<double> fieldold, S::in<double> stressold,      \
        S::in<double> stateold, S::in<double> enerinternold, S::in<double> enerinelasold, S::in<double> tempnew,  \
        S::in<double> stretchnew, S::in<double> defgradnew, S::in<double> fieldnew, double *stressnew,            \
        double *statenew, double *enerinternnew, double *enerinelasnew
#define ZK_VUMAT_NAMES                                                                                           \
    nblock, ndir, nshr, nstatev, nfieldv, nprops, lanneal, steptime, totaltime, dt, cmname, coordmp, charlength,  \
        props, density, straininc, relspininc, tempold, stretchold, defgradold, fieldold, stressold, stateold,    \
        enerinternold, enerinelasold, tempnew, stretchnew, defgradnew, fieldnew, stressnew, statenew,            \
        enerinternnew, enerinelasnew

// ANSYS USERMAT: six-component vectors and dsdepl in cyclic order (11, 22,
// 33, 12, 23, 13).
#define ZK_USERMAT_ARGS(S)                                                                                        \
    S::in<int> matid, S::in<int> elemid, S::in<int> kdomintpt, S::in<int> klayer, S::in<int> ksectpt,             \
        S::in<int> ldstep, S::in<int> isubst, int *keycut, S::in<int> ndirect, S::in<int> nshear, S::in<int> ncomp, \
        S::in<int> nstatev, S::in<int> nprop, S::in<double> time, S::in<double> dtime, S::in<double> temp,        \
        S::in<double> dtemp, S::six stress, double *ustatev, S::six_six dsdepl, double *sedel, double *sedpl,      \
        double *epseq, S::six_in strain, S::six_in dstrain, S::six_in epspl, S::in<double> prop,                 \
        S::in3<double> coords, double *var0, S::in33<double> defgrad_t, S::in33<double> defgrad,                  \
        zk::Fixed<double, 2> tsstif, double *epszz, double *var1, double *var2, double *var3, double *var4,        \
        double *var5, double *var6, double *var7, double *var8
#define ZK_USERMAT_NAMES                                                                                         \
    matid, elemid, kdomintpt, klayer, ksectpt, ldstep, isubst, keycut, ndirect, nshear, ncomp, nstatev, nprop,    \
        time, dtime, temp, dtemp, stress, ustatev, dsdepl, sedel, sedpl, epseq, strain, dstrain, epspl, prop,     \
        coords, var0, defgrad_t, defgrad, tsstif, epszz, var1, var2, var3, var4, var5, var6, var7, var8

// Marc HYPELA2; the length of cdata follows.
#define ZK_HYPELA2_ARGS(S)                                                                                        \
    double *d, double *g, S::in<double> e, S::in<double> de, double *s, S::in<double> t, S::in<double> dt,        \
        S::in<int> ngens, S::in2<int> n, S::in<int> nn, S::in2<int> kcus, S::in2<int> matus, S::in<int> ndi,      \
        S::in<int> nshear, S::in<double> disp, S::in<double> dispt, S::in<double> coord, S::in<double> ffn,       \
        S::in<double> frotn, S::in<double> strechn, S::in<double> eigvn, S::in<double> ffn1,                      \
        S::in<double> frotn1, S::in<double> strechn1, S::in<double> eigvn1, S::in<int> ncrd, S::in<int> itel,     \
        S::in<int> ndeg, S::in<int> ndm, S::in<int> nnode, S::in<int> jtype, S::in2<int> lclass, S::in<int> ifr,  \
        S::in<int> ifu, S::in<int> nstats, S::in<int> isunit, S::in<int> idata, S::in<double> rdata,             \
        S::in<char> cdata, S::in<int> len_idata, S::in<int> len_rdata, S::in<int> len_cdata, int *error_code
#define ZK_HYPELA2_NAMES                                                                                         \
    d, g, e, de, s, t, dt, ngens, n, nn, kcus, matus, ndi, nshear, disp, dispt, coord, ffn, frotn, strechn, eigvn, \
        ffn1, frotn1, strechn1, eigvn1, ncrd, itel, ndeg, ndm, nnode, jtype, lclass, ifr, ifu, nstats, isunit,    \
        idata, rdata, cdata, len_idata, len_rdata, len_cdata, error_code

// The Peridigm block: npoint points, arrays npoint x (ndir + nshr) and
// npoint x nstatev, Nye order.
#define ZK_UPERMAT_ARGS(S)                                                                                        \
    double *stressnew, double *statenew, S::in<double> stressold, S::in<double> stateold,                         \
        S::in<double> straininc, S::in<double> props, S::in<double> steptime, S::in<double> totaltime,            \
        S::in<double> dt, S::in<int> matid, S::in<int> npoint, S::in<int> ndir, S::in<int> nshr,                  \
        S::in<int> nstatev, S::in<int> nprops
#define ZK_UPERMAT_NAMES                                                                                         \
    stressnew, statenew, stressold, stateold, straininc, props, steptime, totaltime, dt, matid, npoint, ndir, nshr, \
        nstatev, nprops

// UEL: one element; rhs mlvarx x nrhs, amatrx ndofel x ndofel, coords
// mcrd x nnode, du mlvarx x nrhs, the loads mdload x ndload.
#define ZK_UEL_ARGS(S)                                                                                            \
    double *rhs, double *amatrx, double *svars, zk::Fixed<double, 8> energy, S::in<int> ndofel, S::in<int> nrhs,  \
        S::in<int> nsvars, S::in<double> props, S::in<int> nprops, S::in<double> coords, S::in<int> mcrd,         \
        S::in<int> nnode, S::in<double> u, S::in<double> du, S::in<double> v, S::in<double> a, S::in<int> jtype,  \
        S::in2<double> time, S::in<double> dtime, S::in<int> kstep, S::in<int> kinc, S::in<int> jelem,            \
        S::in3<double> params, S::in<int> ndload, S::in<int> jdltyp, S::in<double> adlmag,                        \
        S::in_fixed<double, 2, zk::adjustable, zk::adjustable> predef, S::in<int> npredf, S::in<int> lflags,      \
        S::in<int> mlvarx, S::in<double> ddlmag, S::in<int> mdload, double *pnewdt, S::in<int> jprops,            \
        S::in<int> njprop, S::in<double> period
#define ZK_UEL_NAMES                                                                                             \
    rhs, amatrx, svars, energy, ndofel, nrhs, nsvars, props, nprops, coords, mcrd, nnode, u, du, v, a, jtype, time, \
        dtime, kstep, kinc, jelem, params, ndload, jdltyp, adlmag, predef, npredf, lflags, mlvarx, ddlmag, mdload,  \
        pnewdt, jprops, njprop, period

// VUEL: one block of nblock elements, arrays nblock x columns.
#define ZK_VUEL_ARGS(S)                                                                                           \
    S::in<int> nblock, double *rhs, double *amass, double *dtimestable, double *svars, S::in<int> nsvars,         \
        zk::Fixed<double, zk::adjustable, 12> energy, S::in<int> nnode, S::in<int> ndofel, S::in<double> props,   \
        S::in<int> nprops, S::in<int> jprops, S::in<int> njprops, S::in<double> coords, S::in<int> ncrd,          \
        S::in<double> u, S::in<double> du, S::in<double> v, S::in<double> a, S::in<int> jtype, S::in<int> jelem,  \
        S::in2<double> time, S::in<double> period, S::in<double> dtimecur, S::in<double> dtimeprev,               \
        S::in<int> kstep, S::in<int> kinc, S::in3<int> lflags, S::in<double> dmassscalefactor,                    \
        S::in_fixed<double, zk::adjustable, zk::adjustable, zk::adjustable, 2> predef, S::in<int> npredef,        \
        S::in<int> jdltyp, S::in<double> adlmag
#define ZK_VUEL_NAMES                                                                                            \
    nblock, rhs, amass, dtimestable, svars, nsvars, energy, nnode, ndofel, props, nprops, jprops, njprops, coords, \
        ncrd, u, du, v, a, jtype, jelem, time, period, dtimecur, dtimeprev, kstep, kinc, lflags, dmassscalefactor, \
        predef, npredef, jdltyp, adlmag

// The views of an entry's arguments and the adapters.  A view reads the
// arguments the library's laws use and leaves the others: its definition
// takes the whole list, whose other parameters it does not name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace zk::convention {

// The UMAT view of an entry's arguments; the lists without jstep (porosity,
// sensor points) pass no_step.
inline constexpr int no_step[4] = {0, 0, 0, 0};
[[gnu::always_inline]] inline Umat umat_view(ZK_UMAT_POINT_ARGS(Entry), SVecView<const int, 4> jstep, int kinc,
                                             std::size_t materl_len) noexcept {
    return {{stress, *ntens}, {statev, *nstatv}, {ddsdde, *ntens}, *sse, *spd, *scd, *pnewdt, {stran, *ntens},
            {dstran, *ntens}, {props, *nprops}, *ndi, *nshr, *ntens, *nstatv, *nprops, load<SVec<2>>(time), *dtime,
            *temp, *dtemp, {materl, materl_len}, coords, drot, dfgrd0, dfgrd1, *celent, *noel, *npt, *kslay, *kspt,
            jstep, kinc};
}
// The UMAT adapter: the entry's arguments as the view, model(view) inside
// the entry firewall.  A UMAT entry is then
//   void umat_x_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
//       zk::convention::umat<x_point>(ZK_UMAT_NAMES, n);
//   }
template <auto Model>
[[gnu::always_inline]] inline void umat(ZK_UMAT_ARGS(Entry), std::size_t materl_len) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(umat_view(ZK_UMAT_POINT_NAMES, zk::span(jstep), *kinc, materl_len)); });
}

// The VUMAT view of an entry's arguments.
[[gnu::always_inline]] inline Vumat vumat_view(ZK_VUMAT_ARGS(Entry), std::size_t cmname_len) noexcept {
    const std::ptrdiff_t nb = extent(*nblock), ns = extent(*nstatev);
    const int ntens = count_or(static_cast<long long>(*ndir) + *nshr, -1);
    const std::ptrdiff_t nt = extent(ntens);
    return {nb,
            *ndir,
            *nshr,
            ntens,
            *nstatev,
            *nprops,
            *steptime,
            *totaltime,
            *dt,
            {cmname, cmname_len},
            {charlength, nb, 3},
            {props, *nprops},
            {density, nb},
            {enerinternold, nb},
            {enerinelasold, nb},
            {straininc, nb, nt},
            {stressold, nb, nt},
            {stateold, nb, ns},
            {stressnew, nb, nt},
            {statenew, nb, ns},
            {enerinternnew, nb},
            {enerinelasnew, nb}};
}

// The VUMAT adapter: model(view) inside the entry firewall.
template <auto Model>
[[gnu::always_inline]] inline void vumat(ZK_VUMAT_ARGS(Entry), std::size_t cmname_len) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(vumat_view(ZK_VUMAT_NAMES, cmname_len)); });
}

// The USERMAT view of an entry's arguments.
[[gnu::always_inline]] inline Usermat usermat_view(ZK_USERMAT_ARGS(Entry)) noexcept {
    return {{stress, *ncomp}, {ustatev, *nstatev}, {dsdepl, *ncomp}, *keycut, *sedel, *sedpl, *epseq, *epszz,
            tsstif, {strain, *ncomp}, {dstrain, *ncomp}, {epspl, *ncomp}, {prop, *nprop}, *matid, *elemid,
            *kdomintpt, *klayer, *ksectpt, *ldstep, *isubst, *ndirect, *nshear, *ncomp, *nstatev, *nprop, *time,
            *dtime, *temp, *dtemp, coords, defgrad_t, defgrad};
}

// The USERMAT adapter: model(view) inside the entry firewall.
template <auto Model>
[[gnu::always_inline]] inline void usermat(ZK_USERMAT_ARGS(Entry)) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(usermat_view(ZK_USERMAT_NAMES)); });
}

// The HYPELA2 adapter: model(view) inside the entry firewall; the view
// reads ngens alone.
template <auto Model>
[[gnu::always_inline]] inline void hypela2(ZK_HYPELA2_ARGS(Entry), std::size_t) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(Hypela2{{d, *ngens, *ngens}, {g, *ngens}, {s, *ngens}, *error_code, *ngens}); });
}

// The Peridigm view of an entry's arguments.
[[gnu::always_inline]] inline Upermat upermat_view(ZK_UPERMAT_ARGS(Entry)) noexcept {
    const std::ptrdiff_t np = extent(*npoint), nsv = extent(*nstatev);
    const std::ptrdiff_t nc = extent(count_or(static_cast<long long>(*ndir) + *nshr, 0));
    return {np,
            *ndir,
            *nshr,
            *nstatev,
            *nprops,
            *matid,
            *steptime,
            *totaltime,
            *dt,
            {stressnew, np, nc},
            {stressold, np, nc},
            {straininc, np, nc},
            {statenew, np, nsv},
            {stateold, np, nsv},
            {props, *nprops}};
}

// The UEL view of an entry's arguments.
[[gnu::always_inline]] inline Uel uel_view(ZK_UEL_ARGS(Entry)) noexcept {
    const std::ptrdiff_t ml = extent(*mlvarx), nr = extent(*nrhs), nd = extent(*ndofel);
    return {{rhs, ml, nr},
            {amatrx, nd, nd},
            {svars, *nsvars},
            {energy, 8},
            *pnewdt,
            {props, *nprops},
            {coords, *mcrd, *nnode},
            {u, nd},
            {v, nd},
            {a, nd},
            {du, ml, nr},
            load<SVec<2>>(time),
            *dtime,
            load<SVec<3>>(params),
            {jdltyp, *ndload},
            {adlmag, *ndload},
            {ddlmag, *ndload},
            {lflags, 4},
            {jprops, *njprop},
            *ndofel,
            *nrhs,
            *nsvars,
            *nprops,
            *mcrd,
            *nnode,
            *kstep,
            *kinc,
            *ndload,
            *mlvarx,
            *mdload,
            *njprop};
}

// The UEL adapter: model(view, extra...) inside the entry firewall; extra
// are the arguments an entry adds to the list.
template <auto Model, class... Extra>
[[gnu::always_inline]] inline void uel(ZK_UEL_ARGS(Entry), Extra... extra) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(uel_view(ZK_UEL_NAMES), extra...); });
}

// The VUEL view of an entry's arguments.
[[gnu::always_inline]] inline Vuel vuel_view(ZK_VUEL_ARGS(Entry)) noexcept {
    const std::ptrdiff_t nb = extent(*nblock), nd = extent(*ndofel);
    return {nb,
            {rhs, nb, nd},
            {amass, nb, count_or(static_cast<long long>(nd) * nd, 0)},
            {dtimestable, nb},
            {svars, nb, *nsvars},
            {energy, nb, 12},
            {props, *nprops},
            {jprops, *njprops},
            zk::span(lflags),
            coords,
            {u, nb, nd},
            load<SVec<2>>(time),
            *dtimecur,
            *kstep,
            *kinc,
            *jdltyp,
            {adlmag, nb},
            *nnode,
            *ndofel,
            *nsvars,
            *nprops,
            *njprops,
            *ncrd};
}

// The VUEL adapter: model(view, extra...) inside the entry firewall.
template <auto Model, class... Extra>
[[gnu::always_inline]] inline void vuel(ZK_VUEL_ARGS(Entry), Extra... extra) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(vuel_view(ZK_VUEL_NAMES), extra...); });
}

}  // namespace zk::convention

#pragma GCC diagnostic pop

extern "C" {
// The entries' function types.  An entry of a convention is declared from its
// block (the generated zelkor_entries/<module>.hpp) with this type, and its
// definition, written with the convention's list, has it.
using zk_umat_entry = void(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t materl_len) noexcept;
using zk_vumat_entry = void(ZK_VUMAT_ARGS(zk::convention::Entry), std::size_t cmname_len) noexcept;
using zk_usermat_entry = void(ZK_USERMAT_ARGS(zk::convention::Entry)) noexcept;
using zk_hypela2_entry = void(ZK_HYPELA2_ARGS(zk::convention::Entry), std::size_t cdata_len) noexcept;
using zk_upermat_entry = void(ZK_UPERMAT_ARGS(zk::convention::Entry)) noexcept;
using zk_uel_entry = void(ZK_UEL_ARGS(zk::convention::Entry)) noexcept;
using zk_vuel_entry = void(ZK_VUEL_ARGS(zk::convention::Entry)) noexcept;

// The material routines the bridges call, in three dimensions.
using zk_umat_routine = void (*)(ZK_UMAT_ARGS(zk::convention::Routine), std::size_t materl_len);
using zk_usermat_routine = void (*)(ZK_USERMAT_ARGS(zk::convention::Routine));
// A MUESLI-style material routine: a material id, then the UMAT list.
using zk_muesli_routine = void (*)(int* matid, ZK_UMAT_ARGS(zk::convention::Routine), std::size_t materl_len);
}
