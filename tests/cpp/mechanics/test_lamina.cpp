#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mechanics/elementhandling.hpp"
#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "mechanics/lamina.hpp"
#include "core/materialdata.hpp"

namespace {

std::array<double, 9> nye(std::initializer_list<double> v) {
    std::array<double, 9> out;
    out.fill(-7.0);
    const std::vector<double> el(v);
    const int n = static_cast<int>(el.size());
    getnyeproperties_(out.data(), el.data(), &n);
    return out;
}

void expect_near(const std::array<double, 9>& got, const std::array<double, 9>& want) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-12 * (1 + std::abs(want[i]))) << "slot " << i + 1;
}

}  // namespace

TEST(GetNyeProperties, IsotropicAndTransverselyIsotropic) {
    expect_near(nye({2.6, 0.3}), {2.6, 2.6, 2.6, 0.3, 0.3, 0.3, 1, 1, 1});
    expect_near(nye({140000, 9000, 0.3, 0.45, 4500}),
                {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 9000 / 2.9});
    expect_near(nye({140000, 9000, 4500, 3100, 0.3}),
                {140000, 9000, 9000, 0.3, 0.3, 14.0 / 31.0, 4500, 4500, 3100});
    expect_near(nye({140000, 9000, 4500, 0, 0.3}), {140000, 9000, 9000, 0.3, 0.3, 0, 4500, 4500, 4500});
    // 1.0 itself counts as a Poisson ratio
    expect_near(nye({10, 5, 1.0, 0.2, 3}), {10, 5, 5, 1.0, 1.0, 0.2, 3, 3, 5 / 2.4});
}

TEST(GetNyeProperties, NineValuesInBothOrders) {
    expect_near(nye({1, 2, 3, 4, 5, 6, 7, 8, 9}), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    expect_near(nye({100, 10, 10, 5, 5, 4, 0.3, 0.31, 0.45}), {100, 10, 10, 0.3, 0.31, 0.45, 5, 5, 4});
    // shear moduli of 1.0 or less in Nye order are read the same way
    expect_near(nye({100, 10, 10, 0.3, 0.3, 0.4, 0.5, 0.5, 1.0}), {100, 10, 10, 0.5, 0.5, 1.0, 0.3, 0.3, 0.4});
}

TEST(GetNyeProperties, UnsupportedCountRecordsError) {
    namespace eh = zk::errorhandling;
    for (int n : {0, 1, 3, 7, 12, -5}) {
        zk::errorhandling::reset_error_record(true);
        std::array<double, 9> out;
        out.fill(-7.0);
        const std::array<double, 12> el{};
        getnyeproperties_(out.data(), el.data(), &n);
        EXPECT_EQ(out[0], -7.0) << "not written";
        EXPECT_EQ(eh::errstat, -2);
        EXPECT_EQ(std::string(eh::errstring, 80), "Unsupported input in GetNyeProperties" + std::string(43, ' '));
    }
    zk::errorhandling::reset_error_record(true);
}
