#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/errorhandling.hpp"
#include "core/table.hpp"

TEST(ErrorRecord, LatchJoinAndReset) {
    namespace eh = zk::errorhandling;
    zk::errorhandling::reset_error_record(true);
    char msg[80];
    zk::errorhandling::join_message("Unsupported input in   ", "GetX", msg);
    EXPECT_EQ(std::string(msg, 80), "Unsupported input inGetX" + std::string(56, ' '));
    zk::errorhandling::report_error(-2, std::string_view(msg, 80));
    zk::errorhandling::report_error(-3, "second");
    EXPECT_EQ(eh::errstat, -2);
    EXPECT_EQ(std::string(eh::errstring, 24), "Unsupported input inGetX");
    EXPECT_EQ(eh::errintv.extent(0), 2);
    EXPECT_EQ(eh::errrealv.extent(0), 2);
    EXPECT_EQ(eh::errasciim.extent(0), 8);
    EXPECT_EQ(eh::errasciim.extent(1), 2);
    EXPECT_TRUE(zk::errorhandling::reset_error_record(true));
    EXPECT_EQ(eh::errstat, 0);
    EXPECT_FALSE(eh::errintv.allocated());
    EXPECT_EQ(eh::errstring[0], 'U');
    EXPECT_FALSE(zk::errorhandling::reset_error_record(false));
}
