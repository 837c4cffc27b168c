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
static_assert(!std::is_convertible_v<CNyeVec, CCyclicVec> && !std::is_convertible_v<CCyclicVec, CNyeVec>);
static_assert(!std::is_convertible_v<NyeTangent, CyclicTangent> && !std::is_convertible_v<CyclicTangent, NyeTangent>);
static_assert(!std::is_convertible_v<NyeBlock, CyclicBlock> && !std::is_convertible_v<CCyclicBlock, CNyeBlock>);
static_assert(std::is_convertible_v<NyeVec, zk::Vec> && std::is_convertible_v<CyclicVec, CCyclicVec> &&
              !std::is_convertible_v<CCyclicVec, CyclicVec>);

// The entry and callback types are the lists of one macro on two sides.
static_assert(std::is_same_v<zk_umat_routine, void (*)(ZK_UMAT_ARGS(Routine), std::size_t)>);
static_assert(!std::is_same_v<zk_umat_entry*, zk_umat_routine>);

TEST(Conventions, FlipsBetweenTheOrders) {
    const double cyclic[6] = {11, 22, 33, 12, 23, 13};
    const zk::Vec6 nye = nye_of(CCyclicVec(cyclic, 6));
    EXPECT_EQ(nye, (zk::Vec6{11, 22, 33, 12, 13, 23}));
    double back[6] = {};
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
    EXPECT_EQ(u.noel + u.npt + u.kslay + u.kspt, 50);

    const int negative = -2;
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
    const int nblock = 2, ndir = INT_MAX, nshr = 1, nstatev = 1, nprops = 1, zero = 0;
    const Vumat b = vumat_view(&nblock, &ndir, &nshr, &nstatev, &zero, &nprops, &zero, &x, &x, &x, "M", old, old,
                               props, old, strain, old, old, old, old, old, old, old, old, old, old, old, old, old,
                               stress, state, e, e, 1);
    EXPECT_EQ(b.ntens, -1);
    EXPECT_EQ(b.stressnew.cols, 0);
    EXPECT_EQ(b.straininc.cols, 0);
    EXPECT_EQ(b.statenew.cols, 1);
    EXPECT_EQ(b.nblock, 2);
}

}  // namespace
