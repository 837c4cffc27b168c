#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/lamina.hpp"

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

namespace {

using namespace zk;

Vec6 random_vec6(std::mt19937& gen) {
    std::normal_distribution<double> d(0.0, 50.0);
    Vec6 v;
    for (double& x : v) x = d(gen);
    return v;
}

}  // namespace

TEST(LaminaNotation, FlipsOnFixedSizeMatricesAreInvolutions) {
    std::mt19937 gen(4);
    Mat6 m;
    for (double& x : m) x = std::normal_distribution<double>(0.0, 1.0)(gen);
    Mat6 once{}, twice{};
    ASSERT_TRUE(lamina::flip_voigt_nye(m, once, 6));
    ASSERT_TRUE(lamina::flip_voigt_nye(once, twice, 6));
    EXPECT_EQ(twice, m);
    // the flip is the Voigt-to-Nye reordering of the shared vocabulary
    EXPECT_EQ(once, to_notation(m, Notation::voigt, Notation::nye));
    ASSERT_TRUE(lamina::flip_voigt_cyclic(m, once, 6, 2));
    EXPECT_EQ(once, to_notation(m, Notation::voigt, Notation::cyclic));
    ASSERT_TRUE(lamina::flip_voigt_cyclic(once, twice, 6, 1));
    EXPECT_EQ(twice, m);
}

TEST(LaminaNotation, UnsupportedSdimLeavesOutputAndRecordsOnce) {
    const ErrorRecord record;
    Mat6 m{}, fn;
    fn.fill(-3.0);
    EXPECT_FALSE(lamina::flip_voigt_cyclic(m, fn, 2, 2));
    for (double x : fn) EXPECT_EQ(x, -3.0);
    EXPECT_EQ(record.status(), -2);
    EXPECT_EQ(record.text(), "Unsupported extents of Q inFlipVoigtCyclicNotation");
}

TEST(LaminaNotation, SixComponentsAndCauchyAreInverse) {
    std::mt19937 gen(9);
    for (int k = 0; k < 10; ++k) {
        const Vec6 v = random_vec6(gen);
        const Mat3 t = lamina::cauchy_notation(v);
        EXPECT_EQ(lamina::six_components(t, Notation::voigt), v);
        EXPECT_EQ(lamina::six_components(t, Notation::nye), to_notation(v, Notation::voigt, Notation::nye));
    }
}

TEST(LaminaNotation, TensorComponentsEntryTakesAnAbsentFactorAsOne) {
    const double t[6] = {1, 2, 3, 4, 5, 6};
    const int n = 6;
    double c[6];
    gettensorcomponents_(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], t, &n, nullptr);
    EXPECT_EQ((std::array<double, 6>{c[0], c[1], c[2], c[3], c[4], c[5]}),
              (std::array<double, 6>{1, 2, 3, 6, 5, 4}));
}

TEST(LaminaMeasures, ShortViewsReadNothingBeyondThemselves) {
    // a view of five values is a six-component layout whose last slot is 0
    const double s[5] = {30, -20, 5, 7, -3};
    const double six[6] = {30, -20, 5, 7, -3, 0};
    EXPECT_EQ(lamina::mises_stress(CVec(s, 5)), lamina::mises_stress(CVec(six, 6)));
    EXPECT_EQ(lamina::trace(CVec(s, 2)), 10.0);
    EXPECT_EQ(lamina::mises_stress(CVec(s, 0)), 0.0);
}

TEST(LaminaMeasures, PrincipalsDescendAndMatchInvariants) {
    std::mt19937 gen(2);
    for (int k = 0; k < 20; ++k) {
        const Vec6 v = random_vec6(gen);
        const Vec3 p = lamina::principals(v);
        EXPECT_GE(p[0], p[1]);
        EXPECT_GE(p[1], p[2]);
        EXPECT_NEAR(p[0] + p[1] + p[2], v[0] + v[1] + v[2], 1e-10 * lamina::mises_stress(v));
        // the von Mises stress from the principal values
        const double sv = std::sqrt(0.5 * ((p[0] - p[1]) * (p[0] - p[1]) + (p[1] - p[2]) * (p[1] - p[2]) +
                                           (p[2] - p[0]) * (p[2] - p[0])));
        EXPECT_NEAR(sv, lamina::mises_stress(v), 1e-10 * sv);
    }
}

TEST(LaminaMeasures, HardeningTable) {
    // rows (stress, plastic strain), column-major
    const double table[6] = {100, 200, 250, 0, 1, 2};
    auto h = lamina::hardening_from_table(CMat(table, 3, 2), 0.5);
    EXPECT_DOUBLE_EQ(h.yield, 150.0);
    EXPECT_DOUBLE_EQ(h.gradient, 87.5);  // slopes 100 and 75
    h = lamina::hardening_from_table(CMat(table, 3, 2), 2.0);
    EXPECT_EQ(h.yield, 250.0);
    EXPECT_EQ(h.gradient, 0.0);
    h = lamina::hardening_from_table(CMat(table, 0, 2), 0.0);
    EXPECT_EQ(h.yield, -std::numeric_limits<double>::max());
    h = lamina::hardening_from_table(CMat(table, 1, 2), -5.0);
    EXPECT_EQ(h.yield, 100.0);
    EXPECT_EQ(h.gradient, 0.0);
}

TEST(LaminaStiffness, MaterialPointRoadOnFixedSizeTypes) {
    zk::Props9 p{};
    const double elastic[5] = {140000, 9000, 0.3, 0.45, 4500};
    ASSERT_TRUE(lamina::get_nye_properties(p, CVec(elastic, 5)));
    Mat6 c{};
    ASSERT_TRUE(lamina::nye_stiffness(c, p, 6));
    Mat6 s{};
    ASSERT_TRUE(lamina::nye_compliance(s, p, 6));
    // C S = I
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            double v = 0;
            for (int k = 0; k < 6; ++k) v += c(i, k) * s(k, j);
            EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-12);
        }
    const Vec6 e0{{1e-3, -2e-4, 1e-4, 5e-4, 0, 2e-4}}, de{};
    Vec6 stress{};
    lamina::stress_vector(stress, c, e0, de, 3, true, false);
    EXPECT_DOUBLE_EQ(stress[3], 4500 * 5e-4);
    const double w = lamina::specific_strain_energy(0.0, stress, stress, e0, de, 3, true, false);
    double want = 0;
    for (int i = 0; i < 6; ++i) want += 0.5 * stress[i] * e0[i];
    EXPECT_DOUBLE_EQ(w, want);
}

TEST(LaminaStiffness, UnsupportedSizesStayInsideTheirArrays) {
    const ErrorRecord record;
    // every result of ntens x ntens values, followed by a canary
    std::array<double, 70> out;
    const std::array<double, 36> props{};
    for (int ntens : {-3, 0, 1, 2, 5, 7, 8}) {
        const int nprops = 36, scflag = 0, psflag = 1;
        const double p9[9] = {1, 1, 1, 0.3, 0.3, 0.3, 1, 1, 1};
        const std::size_t used = ntens > 0 ? static_cast<std::size_t>(ntens * ntens) : 0;
        auto check = [&](const char* what) {
            for (std::size_t i = 0; i < out.size(); ++i)
                EXPECT_EQ(out[i], i < used ? 0.0 : -1.0) << what << " ntens " << ntens << " slot " << i;
        };
        out.fill(-1.0);
        getgeneralizednyeonaxissc_(out.data(), props.data(), &ntens, &nprops, &scflag, &psflag, nullptr, nullptr);
        check("generalized");
        out.fill(-1.0);
        getnyestiffnessmatrix_(out.data(), p9, &ntens, nullptr);
        check("stiffness");
        out.fill(-1.0);
        getnyecompliancematrix_(out.data(), p9, &ntens, nullptr);
        check("compliance");
        out.fill(-1.0);
        const double angle = 30;
        getnyeoffaxissc_(out.data(), &angle, p9, &ntens, &scflag);
        check("off axis");
        out.fill(-1.0);
        const int ttype = 0, tflag = 0;
        getnyetransformationmatrix_(out.data(), &angle, &ntens, &ttype, &tflag);
        check("transformation");
    }
    EXPECT_EQ(record.status(), -2);
}

TEST(LaminaStiffness, ComplianceIntoALargerMatrixIsTheInverseOfTheStiffness) {
    // ntens 3 and 4 into a 6 x 6 matrix (leading dimension 6): the compliance
    // times the stiffness of the same constants is the identity, and the
    // entries outside the ntens x ntens block stay zero
    const std::array<double, 9> props{140e3, 10e3, 10e3, 0.3, 0.3, 0.45, 5e3, 5e3, 3.5e3};
    for (const int ntens : {3, 4, 6}) {
        SCOPED_TRACE(ntens);
        zk::Mat6 c{}, s{};
        ASSERT_TRUE(zk::lamina::generalized_on_axis(c, zk::CVec{props.data(), 9}, ntens, 1));
        ASSERT_TRUE(zk::lamina::generalized_on_axis(s, zk::CVec{props.data(), 9}, ntens, 0));
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) {
                if (i >= ntens || j >= ntens) {
                    EXPECT_EQ(s(i, j), 0.0) << i << ", " << j;
                    continue;
                }
                double sum = 0.0;
                for (int k = 0; k < ntens; ++k) sum += s(i, k) * c(k, j);
                EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << ", " << j;
            }
    }
}

TEST(LaminaStiffness, NegativeNdiCountsEveryComponentAsShear) {
    Mat3 c = Mat3::identity();
    const Vec3 e0{{1, 2, 3}}, de{};
    Vec3 stress{};
    lamina::stress_vector(stress, c, e0, de, -4, true, true);
    EXPECT_EQ(stress, (Vec3{{2, 4, 6}}));
}
