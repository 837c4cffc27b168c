#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mechanics/elementhandling.hpp"
#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "mechanics/lamina.hpp"
#include "core/materialdata.hpp"

TEST(ElementKind, PrefixTable) {
    const std::pair<const char*, int> cases[] = {
        {"S4", 1},     {"S4R", 2},   {"S4R5", 3},  {"S8R", 4},   {"S8R5", 5},  {"S9R5", 6},
        {"S3", 7},     {"S3R", 7},   {"STRI65", 8}, {"STRI3", 8}, {"SC6R", 9}, {"SC8R", 10},
        {"C3D8R", 11}, {"CPE4", 0},  {"SAX1", 0},  {"B31", -1},  {"T3D2", -1}, {"s4r", -1},
        {" S4", -1},   {"", -1},     {"S", 0},     {"C", 0},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(getabqelementkind_(name, std::char_traits<char>::length(name)), code) << name;
    }
    const char with_nul[] = {'S', '4', 'R', '\0', '\0'};
    EXPECT_EQ(getabqelementkind_(with_nul, sizeof with_nul), 2);
}
