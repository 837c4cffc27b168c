/*
 * Checks the type conventions for the solver entry points. At compile time, views in the Nye and
 * the cyclic component order are separate types that cannot stand in for each other. At run time,
 * nye_of and store_nye flip between the orders, and umat_view, vumat_view, uel_view and vuel_view
 * wrap the caller's arrays. Each view takes its extents from the counts passed and keeps the
 * counts themselves as given. A negative count, or a product of counts too large for an int, gives
 * an empty view or a block without columns instead of a wrong extent.
 */
#include <gtest/gtest.h>

#include <climits>
#include <type_traits>

#include "solver/conventions.hpp"

namespace {

using namespace zk::convention;

// The component order is part of the type: no flip can be skipped by
// handing one order where the other is expected, while both serve as plain
// views.
static_assert(!std::is_convertible_v<NyeVec, CyclicVec> && !std::is_convertible_v<CyclicVec, NyeVec>);
// The read-only views of the two orders are not convertible either way.
static_assert(!std::is_convertible_v<CNyeVec, CCyclicVec> && !std::is_convertible_v<CCyclicVec, CNyeVec>);
// The same holds for the tangent types.
static_assert(!std::is_convertible_v<NyeTangent, CyclicTangent> && !std::is_convertible_v<CyclicTangent, NyeTangent>);
// It also holds for the block types, checked once for the mutable and once for the const variants.
static_assert(!std::is_convertible_v<NyeBlock, CyclicBlock> && !std::is_convertible_v<CCyclicBlock, CNyeBlock>);
// A Nye view still converts to a plain Vec, and a mutable cyclic view converts to a read-only one,
// but not the other way round.
static_assert(std::is_convertible_v<NyeVec, zk::Vec> && std::is_convertible_v<CyclicVec, CCyclicVec> &&
              !std::is_convertible_v<CCyclicVec, CyclicVec>);

// The entry and callback types are the lists of one macro on two sides.
static_assert(std::is_same_v<zk_umat_routine, void (*)(ZK_UMAT_ARGS(Routine), std::size_t)>);
// An entry function pointer is a different type from a routine pointer.
static_assert(!std::is_same_v<zk_umat_entry*, zk_umat_routine>);

TEST(Conventions, FlipsBetweenTheOrders) {
    // The cyclic order ends 23, 13 and the Nye order ends 13, 23: only the last two components
    // swap.
    const double cyclic[6] = {11, 22, 33, 12, 23, 13};
    const zk::Vec6 nye = nye_of(CCyclicVec(cyclic, 6));
    EXPECT_EQ(nye, (zk::Vec6{11, 22, 33, 12, 13, 23}));
    double back[6] = {};
    // store_nye undoes the flip exactly.
    store_nye(CyclicVec(back, 6), nye);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], cyclic[i]);
}

// The UMAT view holds the caller's storage and counts as passed; its views
// hold the counts clamped at 0.
TEST(Conventions, UmatViewOfTheArguments) {
    double stress[4] = {1, 2, 3, 4}, statev[3] = {}, ddsdde[16] = {}, sse = 1, spd = 2, scd = 3, pnewdt = 4;
    const double stran[4] = {}, dstran[4] = {5, 6, 7, 8}, props[2] = {9, 10}, time[2] = {0.5, 1.5}, x = 7;
    const double c3[3] = {}, m9[9] = {};
    const int ndi = 3, nshr = 1, ntens = 4, nstatv = 3, nprops = 2, noel = 11, npt = 12, kslay = 13, kspt = 14;
    const int jstep[4] = {5, 1, 1, 0}, kinc = 8;
    // The hidden length 3 means only the first three characters of "PLY  " count, so the view's
    // name is PLY. ntens 4 gives a 4-entry stress and a 4 x 4 ddsdde.
    const Umat u = umat_view(stress, statev, ddsdde, &sse, &spd, &scd, &x, stran, stran, &x, stran, dstran, time,
                             &x, &x, &x, m9, m9, "PLY  ", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9,
                             &pnewdt, &x, m9, m9, &noel, &npt, &kslay, &kspt, std::span<const int, 4>(jstep), kinc, 3);
    EXPECT_EQ(u.stress.data, stress);
    EXPECT_EQ(u.stress.size(), 4);
    EXPECT_EQ(u.ddsdde.rows, 4);
    EXPECT_EQ(u.ddsdde.cols, 4);
    EXPECT_EQ(u.dstran[3], 8.0);
    EXPECT_EQ(u.props.size(), 2);
    EXPECT_EQ(u.materl, "PLY");
    EXPECT_EQ(&u.pnewdt, &pnewdt);
    EXPECT_EQ(u.time[1], 1.5);
    EXPECT_EQ(u.jstep[0], 5);
    EXPECT_EQ(u.kinc, 8);
    // The four counts, 11, 12, 13 and 14, add up to 50.
    EXPECT_EQ(u.noel + u.npt + u.kslay + u.kspt, 50);

    const int negative = -2;
    // Negative ntens, nstatv and nprops are kept as passed, but every view they size is empty.
    // no_step gives a jstep of zeros.
    const Umat v = umat_view(stress, statev, ddsdde, &sse, &spd, &scd, &x, stran, stran, &x, stran, dstran, time,
                             &x, &x, &x, m9, m9, "", &ndi, &nshr, &negative, &negative, props, &negative, c3, m9,
                             &pnewdt, &x, m9, m9, &noel, &npt, &kslay, &kspt, no_step, 0, 0);
    EXPECT_EQ(v.ntens, -2);
    EXPECT_EQ(v.stress.size(), 0);
    EXPECT_EQ(v.ddsdde.rows, 0);
    EXPECT_EQ(v.statev.size(), 0);
    EXPECT_EQ(v.props.size(), 0);
    EXPECT_EQ(v.jstep[0], 0);
}

// A component count that no int holds gives a block without columns.
TEST(Conventions, VumatViewOfAnOverflowingSplit) {
    double stress[2] = {}, state[2] = {}, e[2] = {}, strain[2] = {};
    const double old[2] = {}, props[1] = {}, x = 0;
    // ndir INT_MAX plus nshr 1 does not fit in an int.
    const int nblock = 2, ndir = INT_MAX, nshr = 1, nstatev = 1, nprops = 1, zero = 0;
    const Vumat b = vumat_view(&nblock, &ndir, &nshr, &nstatev, &zero, &nprops, &zero, &x, &x, &x, "M", old, old,
                               props, old, strain, old, old, old, old, old, old, old, old, old, old, old, old, old,
                               stress, state, e, e, 1);
    // The overflowing sum reads as ntens -1. The stress and strain blocks get no columns, while
    // statenew keeps the nstatev of 1 as its column count.
    EXPECT_EQ(b.ntens, -1);
    EXPECT_EQ(b.stressnew.cols, 0);
    EXPECT_EQ(b.straininc.cols, 0);
    EXPECT_EQ(b.statenew.cols, 1);
    EXPECT_EQ(b.nblock, 2);
}

// The UEL view holds the caller's arrays with the extents of its list
// (rhs and du mlvarx x nrhs, amatrx ndofel x ndofel, coords mcrd x nnode,
// the loads ndload long) and the counts as passed; negative counts give
// empty views.
TEST(Conventions, UelViewOfTheArguments) {
    double rhs[8 * 2] = {}, amatrx[36] = {}, svars[3] = {}, energy[8] = {}, pnewdt = 1.0;
    const double props[4] = {1, 2, 3, 4}, coords[4 * 3] = {}, u[6] = {0, 1, 2, 3, 4, 5}, du[8 * 2] = {};
    const double time[2] = {0.25, 0.75}, params[3] = {0.1, 0.2, 0.3}, loads[2] = {7, 8}, predef[4] = {}, x = 2.5;
    const int ndofel = 6, nrhs = 2, nsvars = 3, nprops = 4, mcrd = 4, nnode = 3, jtype = 1, kstep = 2, kinc = 5;
    const int jelem = 9, ndload = 2, jdltyp[2] = {1001, 1002}, npredf = 1, lflags[5] = {1, 1, 1, 0, 0};
    const int mlvarx = 8, mdload = 2, jprops[3] = {4, 5, 6}, njprop = 3;
    // The views are column-major: rhs is mlvarx 8 x nrhs 2, so element (0, 1) sits at rhs + 8.
    // coords is mcrd 4 x nnode 3.
    const Uel c = uel_view(rhs, amatrx, svars, energy, &ndofel, &nrhs, &nsvars, props, &nprops, coords, &mcrd,
                           &nnode, u, du, u, u, &jtype, time, &x, &kstep, &kinc, &jelem, params, &ndload, jdltyp,
                           loads, predef, &npredf, lflags, &mlvarx, loads, &mdload, &pnewdt, jprops, &njprop, &x);
    EXPECT_EQ(c.rhs.data, rhs);
    EXPECT_EQ(c.rhs.rows, 8);
    EXPECT_EQ(c.rhs.cols, 2);
    EXPECT_EQ(&c.rhs(0, 1), rhs + 8);
    EXPECT_EQ(c.amatrx.rows, 6);
    EXPECT_EQ(c.amatrx.cols, 6);
    EXPECT_EQ(&c.coords(0, 1), coords + 4);
    EXPECT_EQ(c.coords.cols, 3);
    EXPECT_EQ(&c.du(0, 1), du + 8);
    EXPECT_EQ(c.u.size(), 6);
    EXPECT_EQ(c.u[5], 5.0);
    EXPECT_EQ(c.energy.size(), 8);
    EXPECT_EQ(c.svars.size(), 3);
    EXPECT_EQ(c.props[3], 4.0);
    EXPECT_EQ(&c.pnewdt, &pnewdt);
    EXPECT_EQ(c.time[1], 0.75);
    EXPECT_EQ(c.params[2], 0.3);
    EXPECT_EQ(c.dtime, 2.5);
    EXPECT_EQ(c.jdltyp.size(), 2);
    EXPECT_EQ(c.jdltyp[1], 1002);
    EXPECT_EQ(c.adlmag[1], 8.0);
    // lflags has a view of four entries, although the array has five.
    EXPECT_EQ(c.lflags.size(), 4);
    EXPECT_EQ(c.jprops[2], 6);
    // 6 + 2 + 3 + 4 + 4 + 3 = 22.
    EXPECT_EQ(c.ndofel + c.nrhs + c.nsvars + c.nprops + c.mcrd + c.nnode, 22);
    EXPECT_EQ(c.kstep * 10 + c.kinc, 25);
    // 2 + 8 + 2 + 3 = 15.
    EXPECT_EQ(c.ndload + c.mlvarx + c.mdload + c.njprop, 15);

    const int negative = -3;
    // nnode stays 3, but with mcrd negative the coords view is still empty.
    const Uel e = uel_view(rhs, amatrx, svars, energy, &negative, &negative, &negative, props, &negative, coords,
                           &negative, &nnode, u, du, u, u, &jtype, time, &x, &kstep, &kinc, &jelem, params,
                           &negative, jdltyp, loads, predef, &npredf, lflags, &negative, loads, &mdload, &pnewdt,
                           jprops, &negative, &x);
    EXPECT_EQ(e.ndofel, -3);
    EXPECT_EQ(e.ndload, -3);
    EXPECT_TRUE(e.rhs.empty() && e.amatrx.empty() && e.du.empty() && e.coords.empty());
    EXPECT_EQ(e.u.size() + e.svars.size() + e.props.size() + e.jdltyp.size() + e.jprops.size(), 0);
}

// The VUEL view: one row per element; the masses have a column per entry
// of the ndofel x ndofel matrix, none when no int counts them.
TEST(Conventions, VuelViewOfTheArguments) {
    double rhs[2 * 6] = {}, amass[2 * 36] = {}, dts[2] = {}, svars[2 * 2] = {}, energy[2 * 12] = {};
    const double props[3] = {1, 2, 3}, coords[2 * 2 * 3] = {}, u[2 * 6] = {}, time[2] = {0.0, 1.0};
    const double adlmag[2] = {5, 6}, predef[8] = {}, x = 0.5;
    const int nblock = 2, nsvars = 2, nnode = 2, ndofel = 6, nprops = 3, jprops[2] = {1, 2}, njprops = 2;
    const int ncrd = 3, jtype = 1, jelem[2] = {1, 2}, kstep = 1, kinc = 4, lflags[3] = {17, 0, 2}, npredef = 1;
    const int jdltyp = 123;
    // Each block has one row per element, column-major: amass is 2 x 36 (6 x 6), so entry (1, 7)
    // is at amass + 2*7 + 1 = 15. coords is passed on as a raw pointer.
    const Vuel b = vuel_view(&nblock, rhs, amass, dts, svars, &nsvars, energy, &nnode, &ndofel, props, &nprops,
                             jprops, &njprops, coords, &ncrd, u, u, u, u, &jtype, jelem, time, &x, &x, &x, &kstep,
                             &kinc, lflags, &x, predef, &npredef, &jdltyp, adlmag);
    EXPECT_EQ(b.nblock, 2);
    EXPECT_EQ(b.rhs.rows, 2);
    EXPECT_EQ(b.rhs.cols, 6);
    EXPECT_EQ(b.amass.cols, 36);
    EXPECT_EQ(&b.amass(1, 7), amass + 2 * 7 + 1);
    EXPECT_EQ(b.svars.cols, 2);
    EXPECT_EQ(b.energy.cols, 12);
    EXPECT_EQ(b.coords, coords);
    EXPECT_EQ(b.lflags[0], 17);
    EXPECT_EQ(b.time[1], 1.0);
    EXPECT_EQ(b.dtimecur, 0.5);
    EXPECT_EQ(b.jdltyp, 123);
    EXPECT_EQ(b.adlmag[1], 6.0);
    // 2 + 6 + 2 + 3 + 2 + 3 = 18.
    EXPECT_EQ(b.nnode + b.ndofel + b.nsvars + b.nprops + b.njprops + b.ncrd, 18);

    const int huge = INT_MAX;
    // ndofel INT_MAX squared does not fit in an int, so amass gets no columns and is empty. ndofel
    // itself is kept as passed.
    const Vuel h = vuel_view(&nblock, rhs, amass, dts, svars, &nsvars, energy, &nnode, &huge, props, &nprops,
                             jprops, &njprops, coords, &ncrd, u, u, u, u, &jtype, jelem, time, &x, &x, &x, &kstep,
                             &kinc, lflags, &x, predef, &npredef, &jdltyp, adlmag);
    EXPECT_EQ(h.ndofel, INT_MAX);
    EXPECT_EQ(h.amass.cols, 0);
    EXPECT_EQ(h.amass.size(), 0);
}

}  // namespace
