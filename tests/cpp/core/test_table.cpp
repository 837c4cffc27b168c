#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/errorhandling.hpp"
#include "core/table.hpp"

namespace {

zk::Table<double, 2> t2;

char* got_data = nullptr;
zk::extent_t got_allocated = -1;
void record(char* d, zk::extent_t* a) {
    got_data = d;
    got_allocated = *a;
}

std::array<zk::extent_t, 2> handle(zk::extent_t a, zk::extent_t b) {
    std::array<zk::extent_t, 2> s{a, b};
    int rank = 2, flag = 0;
    zk::table_shape_handler<t2>(&rank, s.data(), record, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(got_allocated != 0, t2.allocated());
    EXPECT_EQ(reinterpret_cast<double*>(got_data), t2.data());
    return s;
}

}  // namespace

TEST(Table, ShapeHandlerAlgorithm) {
    t2.release();
    EXPECT_EQ(handle(-1, -1), (std::array<zk::extent_t, 2>{-1, -1}));  // query of an unallocated table
    EXPECT_FALSE(t2.allocated());
    handle(0, 5);  // first extent 0: nothing allocated
    EXPECT_FALSE(t2.allocated());
    EXPECT_EQ(handle(3, 2), (std::array<zk::extent_t, 2>{3, 2}));
    double* first = t2.data();
    EXPECT_EQ(t2(3, 2), 0.0);  // zero-filled
    t2(2, 2) = 7.0;
    EXPECT_EQ(first[4], 7.0);  // column-major, from 1
    EXPECT_EQ(handle(-1, -1), (std::array<zk::extent_t, 2>{3, 2}));  // query keeps it
    EXPECT_EQ(handle(3, -1), (std::array<zk::extent_t, 2>{3, 2}));   // same extents: same allocation
    EXPECT_EQ(t2.data(), first);
    EXPECT_EQ(handle(3, 4), (std::array<zk::extent_t, 2>{3, 4}));    // other extents: re-created
    EXPECT_EQ(handle(2, -3), (std::array<zk::extent_t, 2>{2, 0}));   // later extents below 1 count as 0
    EXPECT_TRUE(t2.allocated());
    EXPECT_EQ(t2.size(), 0u);
    handle(0, 0);  // release of an allocation of no elements
    EXPECT_FALSE(t2.allocated());
}

TEST(Table, BlockOutlivesTheTableWhileReferenced) {
    zk::Table<int, 1> t;
    t.allocate(4);
    int* d = t.data();
    zk::block_retain(d);
    EXPECT_EQ(zk::block_references(d), 2);
    t.allocate(8);  // reallocation drops the table's reference only
    EXPECT_EQ(zk::block_references(d), 1);
    d[3] = 5;
    EXPECT_EQ(d[3], 5);
    zk::block_release(d);
    EXPECT_TRUE(t.allocate_if_absent(1) == false);
    EXPECT_EQ(t.extent(0), 8);
}
