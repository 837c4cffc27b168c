#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/listhandling.hpp"
#include "core/stringhandling.hpp"

using namespace std::string_view_literals;

TEST(Lists, NullOptionalArgumentsTakeTheDefaults) {
    const int id = 3, flag = 0, le = 2, uni = 0, v = 11;
    int ierror = -9, iresult = -9;
    deallocatelist_(&id, &flag, &ierror);
    allocatelist_(&id, &flag, &le, &ierror, nullptr, nullptr, nullptr);
    EXPECT_EQ(ierror, 0);
    iappendscalar2list_(&id, &v, &uni, &iresult, nullptr, nullptr);
    EXPECT_EQ(iresult, 1);
    EXPECT_EQ(getsizeoflist_(&id, &flag, nullptr, nullptr, nullptr), 1);
    deallocatelist_(&id, &flag, &ierror);
    EXPECT_EQ(ierror, 0);
}

TEST(Lists, GrowableListInterface) {
    zk::listhandling::GrowableList<double> list;
    EXPECT_EQ(list.size(0.0), -1);
    EXPECT_EQ(list.append(1.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.append(2.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.append(3.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.capacity(), 4u);
    const double run[] = {2.0, 3.0};
    EXPECT_FALSE(list.append(std::span<const double>(run), true, 2, 0.0).has_value());
    EXPECT_EQ(list.size(0.0), 3);
}
