#include <gtest/gtest.h>

#include <string>

#include "../mechanics/error_record.hpp"
#include "failure/degradation.hpp"
#include "failure/evocollection.hpp"
#include "failure/fracture.hpp"

namespace {

TEST(Degradation, BogenfeldRefusesShortStateOrProperties) {
    const double sv[6] = {1, 2, 3, 0, 0, 0}, ev[6] = {1e-3, 2e-3, 0, 0, 0, 0}, cl[3] = {1, 1, 1};
    const double props[5] = {0.0, 0.2, 0.9, 0.5, 0.6};
    double sdv[4] = {-1, -1, -1, -1};
    const int mode = 3, four = 4, five = 5;
    for (int nsdv : {-1, 0, 3}) {
        ErrorRecord rec;
        double d = 7.0;
        bogenfelddegradation_(&d, sdv, sv, ev, cl, props, &mode, &nsdv, &five);
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), "Too few state variables in BogenfeldDegradation: " + std::to_string(nsdv));
        for (double v : sdv) EXPECT_EQ(v, -1.0);
    }
    ErrorRecord rec;
    double d = 7.0;
    bogenfelddegradation_(&d, sdv, sv, ev, cl, props, &mode, &four, &four);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(rec.text(), "Too few properties in BogenfeldDegradation: 4");
    for (double v : sdv) EXPECT_EQ(v, -1.0);
}

TEST(Degradation, PlaneAndToughnessCountsAreGuarded) {
    const double tens[6] = {1, 2, 3, 4, 5, 6};
    for (int nn : {0, 4}) {
        ErrorRecord rec;
        double q = 9.0;
        equivalentquadstressstrain_(tens, &nn, &q);
        EXPECT_EQ(q, 0.0);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), "Unsupported plane normal in EquivalentQuadStressStrain: " + std::to_string(nn));
    }
    ErrorRecord rec;
    const double t[3] = {1, 2, 3}, gc[2] = {0.1, 0.2};
    const int n = 2;
    double geq = 9.0;
    getequivalentmixedmodeerr_(&geq, t, gc, &n);
    EXPECT_EQ(geq, 0.0);
    EXPECT_EQ(rec.text(), "Too few toughnesses in GetEquivalentMixedModeERR: 2");
}

TEST(Degradation, NyeMatrixWritesNothingForEmptyCount) {
    ErrorRecord rec;
    double d[4] = {5, 5, 5, 5};
    const double f[9] = {};
    const int ntens = 0;
    getnyedegradationmatrix_(d, f, &ntens, nullptr);
    for (double v : d) EXPECT_EQ(v, 5.0);
    EXPECT_EQ(rec.status(), -2);
}

TEST(Degradation, LibraryDefaultsOfAbsentArguments) {
    const double dds[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double rdisc = 1.0;
    const int rule = 1;
    const zk::lgl tape = 1;
    double d[9];
    falcomdegradation_(d, dds, &rdisc, &rule, &tape, nullptr);
    EXPECT_EQ(d[0], 0.3);
    const double modes[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    double w[9], c[36];
    c[0] = 4.0;
    const zk::lgl acc = 1;
    degradationfrommodes_(modes, w, &acc, c, nullptr, nullptr, nullptr);
    for (double v : c) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(w[2], 1.0);
    const double eps_c = 0.004, gic = 0.3, a11 = 5e4, r = 0.0;
    EXPECT_EQ(dgstrainrhead_(&eps_c, &gic, &a11, nullptr), dgstrainrhead_(&eps_c, &gic, &a11, &r));
}

}  // namespace

namespace {

TEST(Degradation, DegradeStiffnessEqualsHadamardWithNyeMatrix) {
    zk::degradation::Factors f{};
    for (int k = 0; k < 9; ++k) f[k] = 0.1 * (k + 1);
    f[4] = 0.0;
    for (int ntens : {3, 4, 6})
        for (int psflag : {0, 1}) {
            double c[36], d[36];
            for (int k = 0; k < ntens * ntens; ++k) c[k] = k % 5 == 0 ? 0.0 : 1.0 + k;
            zk::degradation::nye_degradation_matrix(zk::Mat(d, ntens, ntens), f, ntens, psflag);
            double expected[36];
            for (int k = 0; k < ntens * ntens; ++k) expected[k] = c[k] * d[k];
            zk::degradation::degrade_stiffness(zk::Mat(c, ntens, ntens), f, ntens, psflag);
            for (int k = 0; k < ntens * ntens; ++k) EXPECT_EQ(c[k], expected[k]) << ntens << " " << psflag;
        }
}

}  // namespace
