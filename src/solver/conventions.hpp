// The argument lists of the solver conventions, each written once: the
// implicit-solver UMAT, the explicit-solver VUMAT (a block of points), ANSYS
// USERMAT, Marc HYPELA2 and the Peridigm block (UPERMAT).
//
// A list is a macro of one side: ZK_UMAT_ARGS(zk::convention::Entry) is the
// list as a library entry receives it from a solver (what it only reads is
// const, component vectors hold the caller's count), ZK_UMAT_ARGS(
// zk::convention::Routine) as a bridge hands it to a material routine of the
// convention (every argument writable storage, three dimensions: six
// components, 6 x 6 tangents).  Declarations, definitions, the entries'
// function types and the bridges' callback types all come from these lists;
// the parameters are named, so a definition uses the names it needs (the
// others are [[maybe_unused]]).  ZK_<CONVENTION>_NAMES are the names in the
// same order, for handing a whole list on.
//
// Per convention a typed view of one call over the solver's own storage
// (Umat, Vumat, Usermat, Hypela2, Upermat: named members, the component
// order part of the types) and an adapter that turns an entry into
// model(view) inside the entry firewall: a material point is one typed
// function, its entry one line.  The views read the arguments their laws
// use; the adapters are inlined into each entry (no heap, no copies).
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

}  // namespace zk::convention

#define ZK_MU [[maybe_unused]]

// UMAT: stress to kspt (the common head of every UMAT-style list) ...
#define ZK_UMAT_POINT_ARGS(S)                                                                                     \
    ZK_MU S::six stress, ZK_MU double *statev, ZK_MU S::six_six ddsdde, ZK_MU double *sse, ZK_MU double *spd,     \
        ZK_MU double *scd, ZK_MU S::in<double> rpl, ZK_MU S::six_in ddsddt, ZK_MU S::six_in drplde,                \
        ZK_MU S::in<double> drpldt, ZK_MU S::six_in stran, ZK_MU S::six_in dstran, ZK_MU S::in2<double> time,      \
        ZK_MU S::in<double> dtime, ZK_MU S::in<double> temp, ZK_MU S::in<double> dtemp,                            \
        ZK_MU S::in1<double> predef, ZK_MU S::in1<double> dpred, ZK_MU S::in<char> materl, ZK_MU S::in<int> ndi,   \
        ZK_MU S::in<int> nshr, ZK_MU S::in<int> ntens, ZK_MU S::in<int> nstatv, ZK_MU S::in<double> props,         \
        ZK_MU S::in<int> nprops, ZK_MU S::in3<double> coords, ZK_MU S::in33<double> drot, ZK_MU double *pnewdt,    \
        ZK_MU S::in<double> celent, ZK_MU S::in33<double> dfgrd0, ZK_MU S::in33<double> dfgrd1,                    \
        ZK_MU S::in<int> noel, ZK_MU S::in<int> npt, ZK_MU S::in<int> kslay, ZK_MU S::in<int> kspt
// ... the whole list but the name's length, which follows it.
#define ZK_UMAT_ARGS(S) ZK_UMAT_POINT_ARGS(S), ZK_MU S::in4<int> jstep, ZK_MU S::in<int> kinc
#define ZK_UMAT_POINT_NAMES                                                                                      \
    stress, statev, ddsdde, sse, spd, scd, rpl, ddsddt, drplde, drpldt, stran, dstran, time, dtime, temp, dtemp, \
        predef, dpred, materl, ndi, nshr, ntens, nstatv, props, nprops, coords, drot, pnewdt, celent, dfgrd0,     \
        dfgrd1, noel, npt, kslay, kspt
#define ZK_UMAT_NAMES ZK_UMAT_POINT_NAMES, jstep, kinc

// VUMAT: one block of nblock points, arrays nblock x columns; the name's
// length follows.
#define ZK_VUMAT_ARGS(S)                                                                                          \
    ZK_MU S::in<int> nblock, ZK_MU S::in<int> ndir, ZK_MU S::in<int> nshr, ZK_MU S::in<int> nstatev,               \
        ZK_MU S::in<int> nfieldv, ZK_MU S::in<int> nprops, ZK_MU S::in<int> lanneal, ZK_MU S::in<double> steptime, \
        ZK_MU S::in<double> totaltime, ZK_MU S::in<double> dt, ZK_MU S::in<char> cmname,                          \
        ZK_MU S::in<double> coordmp, ZK_MU S::in<double> charlength, ZK_MU S::in<double> props,                    \
        ZK_MU S::in<double> density, ZK_MU double *straininc, ZK_MU S::in<double> relspininc,                      \
        ZK_MU S::in<double> tempold, ZK_MU S::in<double> stretchold, ZK_MU S::in<double> defgradold,               \
        ZK_MU S::in<double> fieldold, ZK_MU S::in<double> stressold, ZK_MU S::in<double> stateold,                 \
        ZK_MU S::in<double> enerinternold, ZK_MU S::in<double> enerinelasold, ZK_MU S::in<double> tempnew,         \
        ZK_MU S::in<double> stretchnew, ZK_MU S::in<double> defgradnew, ZK_MU S::in<double> fieldnew,              \
        ZK_MU double *stressnew, ZK_MU double *statenew, ZK_MU double *enerinternnew, ZK_MU double *enerinelasnew
#define ZK_VUMAT_NAMES                                                                                           \
    nblock, ndir, nshr, nstatev, nfieldv, nprops, lanneal, steptime, totaltime, dt, cmname, coordmp, charlength,  \
        props, density, straininc, relspininc, tempold, stretchold, defgradold, fieldold, stressold, stateold,    \
        enerinternold, enerinelasold, tempnew, stretchnew, defgradnew, fieldnew, stressnew, statenew,            \
        enerinternnew, enerinelasnew

// ANSYS USERMAT: six-component vectors and dsdepl in cyclic order (11, 22,
// 33, 12, 23, 13).
#define ZK_USERMAT_ARGS(S)                                                                                        \
    ZK_MU S::in<int> matid, ZK_MU S::in<int> elemid, ZK_MU S::in<int> kdomintpt, ZK_MU S::in<int> klayer,          \
        ZK_MU S::in<int> ksectpt, ZK_MU S::in<int> ldstep, ZK_MU S::in<int> isubst, ZK_MU int *keycut,             \
        ZK_MU S::in<int> ndirect, ZK_MU S::in<int> nshear, ZK_MU S::in<int> ncomp, ZK_MU S::in<int> nstatev,       \
        ZK_MU S::in<int> nprop, ZK_MU S::in<double> time, ZK_MU S::in<double> dtime, ZK_MU S::in<double> temp,     \
        ZK_MU S::in<double> dtemp, ZK_MU S::six stress, ZK_MU double *ustatev, ZK_MU S::six_six dsdepl,            \
        ZK_MU double *sedel, ZK_MU double *sedpl, ZK_MU double *epseq, ZK_MU S::six_in strain,                     \
        ZK_MU S::six_in dstrain, ZK_MU S::six_in epspl, ZK_MU S::in<double> prop, ZK_MU S::in3<double> coords,     \
        ZK_MU double *var0, ZK_MU S::in33<double> defgrad_t, ZK_MU S::in33<double> defgrad,                        \
        ZK_MU zk::Fixed<double, 2> tsstif, ZK_MU double *epszz, ZK_MU double *var1, ZK_MU double *var2,            \
        ZK_MU double *var3, ZK_MU double *var4, ZK_MU double *var5, ZK_MU double *var6, ZK_MU double *var7,        \
        ZK_MU double *var8
#define ZK_USERMAT_NAMES                                                                                         \
    matid, elemid, kdomintpt, klayer, ksectpt, ldstep, isubst, keycut, ndirect, nshear, ncomp, nstatev, nprop,    \
        time, dtime, temp, dtemp, stress, ustatev, dsdepl, sedel, sedpl, epseq, strain, dstrain, epspl, prop,     \
        coords, var0, defgrad_t, defgrad, tsstif, epszz, var1, var2, var3, var4, var5, var6, var7, var8

// The Peridigm block: npoint points, arrays npoint x (ndir + nshr) and
// npoint x nstatev, Nye order.
#define ZK_UPERMAT_ARGS(S)                                                                                        \
    ZK_MU double *stressnew, ZK_MU double *statenew, ZK_MU S::in<double> stressold, ZK_MU S::in<double> stateold,  \
        ZK_MU S::in<double> straininc, ZK_MU S::in<double> props, ZK_MU S::in<double> steptime,                    \
        ZK_MU S::in<double> totaltime, ZK_MU S::in<double> dt, ZK_MU S::in<int> matid, ZK_MU S::in<int> npoint,     \
        ZK_MU S::in<int> ndir, ZK_MU S::in<int> nshr, ZK_MU S::in<int> nstatev, ZK_MU S::in<int> nprops

#define ZK_HYPELA2_NAMES                                                                                         \
    d, g, e, de, s, t, dt, ngens, n, nn, kcus, matus, ndi, nshear, disp, dispt, coord, ffn, frotn, strechn, eigvn, \
        ffn1, frotn1, strechn1, eigvn1, ncrd, itel, ndeg, ndm, nnode, jtype, lclass, ifr, ifu, nstats, isunit,    \
        idata, rdata, cdata, len_idata, len_rdata, len_cdata, error_code
#define ZK_UPERMAT_NAMES                                                                                         \
    stressnew, statenew, stressold, stateold, straininc, props, steptime, totaltime, dt, matid, npoint, ndir, nshr, \
        nstatev, nprops

// Marc HYPELA2; the length of cdata follows.
#define ZK_HYPELA2_ARGS(S)                                                                                        \
    ZK_MU double *d, ZK_MU double *g, ZK_MU S::in<double> e, ZK_MU S::in<double> de, ZK_MU double *s,              \
        ZK_MU S::in<double> t, ZK_MU S::in<double> dt, ZK_MU S::in<int> ngens, ZK_MU S::in2<int> n,                \
        ZK_MU S::in<int> nn, ZK_MU S::in2<int> kcus, ZK_MU S::in2<int> matus, ZK_MU S::in<int> ndi,                \
        ZK_MU S::in<int> nshear, ZK_MU S::in<double> disp, ZK_MU S::in<double> dispt, ZK_MU S::in<double> coord,   \
        ZK_MU S::in<double> ffn, ZK_MU S::in<double> frotn, ZK_MU S::in<double> strechn,                           \
        ZK_MU S::in<double> eigvn, ZK_MU S::in<double> ffn1, ZK_MU S::in<double> frotn1,                           \
        ZK_MU S::in<double> strechn1, ZK_MU S::in<double> eigvn1, ZK_MU S::in<int> ncrd, ZK_MU S::in<int> itel,    \
        ZK_MU S::in<int> ndeg, ZK_MU S::in<int> ndm, ZK_MU S::in<int> nnode, ZK_MU S::in<int> jtype,               \
        ZK_MU S::in2<int> lclass, ZK_MU S::in<int> ifr, ZK_MU S::in<int> ifu, ZK_MU S::in<int> nstats,             \
        ZK_MU S::in<int> isunit, ZK_MU S::in<int> idata, ZK_MU S::in<double> rdata, ZK_MU S::in<char> cdata,       \
        ZK_MU S::in<int> len_idata, ZK_MU S::in<int> len_rdata, ZK_MU S::in<int> len_cdata, ZK_MU int *error_code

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

// The HYPELA2 adapter: model(view) inside the entry firewall; the view
// reads ngens alone.
template <auto Model>
[[gnu::always_inline]] inline void hypela2(ZK_HYPELA2_ARGS(Entry), std::size_t) noexcept {
    guarded_entry([&]() __attribute__((always_inline)) { Model(Hypela2{{d, *ngens, *ngens}, {g, *ngens}, {s, *ngens}, *error_code, *ngens}); });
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

}  // namespace zk::convention

extern "C" {
// The entries' function types (declare an entry as `zk_umat_entry umat_x_;`).
using zk_umat_entry = void(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t materl_len) noexcept;
using zk_vumat_entry = void(ZK_VUMAT_ARGS(zk::convention::Entry), std::size_t cmname_len) noexcept;
using zk_usermat_entry = void(ZK_USERMAT_ARGS(zk::convention::Entry)) noexcept;
using zk_upermat_entry = void(ZK_UPERMAT_ARGS(zk::convention::Entry)) noexcept;
using zk_hypela2_entry = void(ZK_HYPELA2_ARGS(zk::convention::Entry), std::size_t cdata_len) noexcept;

// The material routines the bridges call, in three dimensions.
using zk_umat_routine = void (*)(ZK_UMAT_ARGS(zk::convention::Routine), std::size_t materl_len);
using zk_usermat_routine = void (*)(ZK_USERMAT_ARGS(zk::convention::Routine));
// A MUESLI-style material routine: a material id, then the UMAT list.
using zk_muesli_routine = void (*)(int* matid, ZK_UMAT_ARGS(zk::convention::Routine), std::size_t materl_len);
}
