// The entry firewall: what each kind of failure inside an entry becomes.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "core/entry.hpp"
#include "numerics/small_buffer.hpp"

namespace {

TEST(Entry, BodiesRunAndValuesPass) {
    int ran = 0;
    EXPECT_TRUE(zk::guarded_entry([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(zk::guarded_value(-1.0, [] { return 2.5; }), 2.5);
    // an abandoned callback returns the neutral value
    EXPECT_EQ(zk::guarded_value(-1.0, []() -> double { throw zk::callback_abandoned{}; }), -1.0);
    EXPECT_FALSE(zk::guarded_entry([] { throw zk::callback_abandoned{}; }));
}

TEST(EntryDeathTest, ExhaustedMemoryEndsWithTheAllocationMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(zk::guarded_entry([] { throw zk::allocation_failed{123}; }), ::testing::ExitedWithCode(1),
                "^Error allocating 123 bytes: Cannot allocate memory\n$");
    EXPECT_EXIT(zk::guarded_entry([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
                "^Error allocating memory: Cannot allocate memory\n$");
#ifndef __SANITIZE_ADDRESS__
    // scratch space reports the size it asked for (AddressSanitizer's own
    // operator new reports such a request itself instead of throwing)
    EXPECT_EXIT(zk::guarded_entry([] { zk::SmallBuffer<double, 4> b(PTRDIFF_MAX / 16); }),
                ::testing::ExitedWithCode(1), "^Error allocating [0-9]+ bytes: Cannot allocate memory\n$");
#endif
    // any other exception is a defect: status 1 as well, never an abort
    EXPECT_EXIT(zk::guarded_value(0, []() -> int { throw std::logic_error("x"); }), ::testing::ExitedWithCode(1),
                "unexpected exception");
}

}  // namespace
