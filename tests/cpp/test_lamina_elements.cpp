#include <gtest/gtest.h>

#include <array>
#include <string>

#include "elementhandling.hpp"
#include "errorhandling.hpp"
#include "impactdata.hpp"
#include "lamina.hpp"
#include "materialdata.hpp"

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
        zk::reset_error_record(true);
        std::array<double, 9> out;
        out.fill(-7.0);
        const std::array<double, 12> el{};
        getnyeproperties_(out.data(), el.data(), &n);
        EXPECT_EQ(out[0], -7.0) << "not written";
        EXPECT_EQ(eh::errstat, -2);
        EXPECT_EQ(std::string(eh::errstring, 80), "Unsupported input in GetNyeProperties" + std::string(43, ' '));
    }
    zk::reset_error_record(true);
}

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

TEST(MaterialTables, Block1OfEveryPlyIsNeverMixed) {
    namespace md = zk::materialdata;
    md::peprops.allocate(9 * 3, 2, 1);  // three temperatures
    for (int p = 1; p <= 2; ++p)
        for (int r = 1; r <= 27; ++r) md::peprops(r, p, 1) = 100 * p + r;
    EXPECT_EQ(md::block_length(md::peprops, 3), 9);
    const md::Block1View view(md::peprops, 9);
    ASSERT_FALSE(view.empty());
    EXPECT_NE(view.data(), md::peprops.data());
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 9; ++r) EXPECT_EQ(view.data()[r + 9 * p], 100 * (p + 1) + r + 1);
    EXPECT_EQ(*md::block1(md::peprops, 9, 2, 1), 201);
    EXPECT_EQ(md::block1(md::peprops, 9, 3, 1), nullptr);
    md::peprops.allocate(9, 2, 1);  // one temperature: the table itself
    EXPECT_EQ(md::Block1View(md::peprops, 9).data(), md::peprops.data());
    md::psprops.allocate(6, 1, 1);  // shorter than ten rows: padded with 0
    md::psprops.fill(3.0);
    const md::Block1View s(md::psprops, 10);
    EXPECT_EQ(s.data()[5], 3.0);
    EXPECT_EQ(s.data()[6], 0.0);
    md::peprops.release();
    md::psprops.release();
}

TEST(ImpactTables, StartRecord) {
    namespace id = zk::impactdata;
    id::cprops.allocate(20, 2);
    id::cprops.fill(5.0);
    id::start_record(2);
    const double want[20] = {0, 0, 0, 0, 0, 9.80665, 0, 0, 0, 0, 0, 0, 0, 2, 1e-10, 0, 0, 0, 0, 0};
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(id::cprops(r, 2), want[r - 1]) << "row " << r;
    EXPECT_EQ(id::cprops(1, 1), 5.0);
    id::cprops.release();
}
