#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "error_record.hpp"
#include "mechanics/elasticity.hpp"

namespace el = zk::elasticity;

// The laws with the stress-function argument list are stress functions of
// the numerical tangent, real or complex.
static_assert(std::is_same_v<decltype(&fgetstressfromanisotropichyperelasticity_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&cgetstressfromanisotropichyperelasticity_),
                             el::StressLaw<std::complex<double>>>);
static_assert(std::is_same_v<decltype(&getstressfromorthotropicelasticity_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&getstressfromnonlinearisotropic_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&getstressfromisotropicviscoelasticity_), el::StressLaw<double>>);

TEST(Elasticity, PackedTwinsOnASevenComponentVector) {
    // ntens 7: 28 packed values, C(i, j) = 1 + i + j
    const int n = 7, ndi = 3, np = 28;
    std::vector<double> rows, cols;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) rows.push_back(1 + i + j);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) cols.push_back(1 + i + j);
    double x[7] = {1, -1, 2, 0, 0.5, 0, 3}, s[7];
    std::complex<double> cx[7], cs[7];
    for (int i = 0; i < n; ++i) cx[i] = {x[i], i == 4 ? 1e-30 : 0.0};
    fgetstressfromanisotropichyperelasticity_(s, x, rows.data(), &n, &ndi, &np);
    cgetstressfromanisotropichyperelasticity_(cs, cx, cols.data(), &n, &ndi, &np);
    for (int i = 0; i < n; ++i) {
        double expected = 0;
        for (int j = 0; j < n; ++j) expected += (1 + i + j) * x[j];
        EXPECT_DOUBLE_EQ(s[i], expected);
        EXPECT_DOUBLE_EQ(cs[i].real(), expected);
        EXPECT_DOUBLE_EQ(cs[i].imag() / 1e-30, 1 + i + 4);
    }
}

TEST(Elasticity, GuardsRecordAndClear) {
    const int ntens = 4, ndi = 3, np = 5, six = 6;
    double props[8] = {1, 2, 3, 0.3, 1, 0, 0, 0};
    double strain[6] = {1, 1, 1, 1, 1, 1}, stress[6] = {9, 9, 9, 9, 9, 9};
    {
        ErrorRecord record;
        getstressfromnonlinearisotropic_(stress, strain, props, &ntens, &ndi, &np);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetStressFromNonlinearIsotropic: needs ntens 6 and ndi 3, got ntens=4 ndi=3");
        EXPECT_EQ(stress[0], 0.0);
        EXPECT_EQ(stress[4], 9.0);  // nothing written past ntens
    }
    {
        ErrorRecord record;
        const int three = 3;
        getstressfromisotropicviscoelasticity_(stress, strain, props, &six, &ndi, &three);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetStressFromIsotropicViscoElasticity: props holds 3 values, needs 5");
    }
    {
        ErrorRecord record;
        const int four = 4;
        double stresstens[9];
        const double dev[16] = {};
        const double x = 1.0;
        getlamestress_(&x, dev, &x, &x, stresstens, &four);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetLameStress: ndi=4, needs 0 to 3");
    }
    {
        ErrorRecord record;
        const int five = 5;
        double g[5] = {7, 7, 7, 7, 7};
        getderivatef_(zk::FArray<double, 1>(g, {5}), strain, &five, props, props);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(g[0], 0.0);
    }
}
