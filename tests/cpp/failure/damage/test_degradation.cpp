/*
 * Tests the degradation routines through their Fortran-style entry points and their C++ functions.
 * It covers the guards on state, property, plane-normal and toughness counts, the library defaults
 * used when optional arguments are null, and the match between stiffness degradation and an
 * element-wise product with the Nye matrix. It also checks sudden and gradual fatigue degradation
 * against independently written formulas. Each guard test opens an ErrorRecord and reads its
 * status and text after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "failure/damage/degradation.hpp"
#include "failure/damage/evocollection.hpp"
#include "failure/damage/fracture.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/degradation.hpp"
#include "zelkor_entries/evocollection.hpp"
#include "zelkor_entries/fracture.hpp"

namespace {

TEST(Degradation, BogenfeldRefusesShortStateOrProperties) {
    const double sv[6] = {1, 2, 3, 0, 0, 0}, ev[6] = {1e-3, 2e-3, 0, 0, 0, 0}, cl[3] = {1, 1, 1};
    const double props[5] = {0.0, 0.2, 0.9, 0.5, 0.6};
    double sdv[4] = {-1, -1, -1, -1};
    const int mode = 3, four = 4, five = 5;
    // Counts -1, 0 and 3 are all refused, while the call below passes the state check with 4. Each
    // refusal resets d to 0 and leaves sdv unwritten.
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
    // Four state variables pass, so the property count of 4 is what fails, although the array
    // holds five.
    bogenfelddegradation_(&d, sdv, sv, ev, cl, props, &mode, &four, &four);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(rec.text(), "Too few properties in BogenfeldDegradation: 4");
    for (double v : sdv) EXPECT_EQ(v, -1.0);
}

TEST(Degradation, PlaneAndToughnessCountsAreGuarded) {
    const double tens[6] = {1, 2, 3, 4, 5, 6};
    // Normal counts 0 and 4 are both refused; the message carries the value passed in.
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
    // Two toughnesses are refused, and geq is zeroed.
    getequivalentmixedmodeerr_(&geq, t, gc, &n);
    EXPECT_EQ(geq, 0.0);
    EXPECT_EQ(rec.text(), "Too few toughnesses in GetEquivalentMixedModeERR: 2");
}

TEST(Degradation, NyeMatrixWritesNothingForEmptyCount) {
    ErrorRecord rec;
    double d[4] = {5, 5, 5, 5};
    const double f[9] = {};
    const int ntens = 0;
    // A count of 0 records status -2 and writes nothing to d; the last argument is passed as null.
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
    // With the last argument null, the library default applies, and d[0] comes out as 0.3 for
    // these inputs.
    falcomdegradation_(d, dds, &rdisc, &rule, &tape, nullptr);
    EXPECT_EQ(d[0], 0.3);
    const double modes[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    double w[9], c[36];
    // Only c[0] is set beforehand, so the all-zero check below shows that the call writes all 36
    // entries.
    c[0] = 4.0;
    const zk::lgl acc = 1;
    degradationfrommodes_(modes, w, &acc, c, nullptr, nullptr, nullptr);
    for (double v : c) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(w[2], 1.0);
    const double eps_c = 0.004, gic = 0.3, a11 = 5e4, r = 0.0;
    // A null fourth argument must give the same result as r = 0.
    EXPECT_EQ(dgstrainrhead_(&eps_c, &gic, &a11, nullptr), dgstrainrhead_(&eps_c, &gic, &a11, &r));
}

}  // namespace

namespace {

TEST(Degradation, DegradeStiffnessEqualsHadamardWithNyeMatrix) {
    zk::degradation::Factors f{};
    // Distinct factors from 0.1 to 0.9, with f[4] zeroed, make any misplaced factor change the
    // product.
    for (int k = 0; k < 9; ++k) f[k] = 0.1 * (k + 1);
    f[4] = 0.0;
    for (int ntens : {3, 4, 6})
        for (int psflag : {0, 1}) {
            double c[36], d[36];
            // Every fifth entry is zero and the rest are distinct, so both zero and nonzero
            // stiffness entries are compared.
            for (int k = 0; k < ntens * ntens; ++k) c[k] = k % 5 == 0 ? 0.0 : 1.0 + k;
            zk::degradation::nye_degradation_matrix(zk::Mat(d, ntens, ntens), f, ntens, psflag);
            double expected[36];
            for (int k = 0; k < ntens * ntens; ++k) expected[k] = c[k] * d[k];
            // degrade_stiffness works on c in place, so the expected product is formed from the
            // undegraded values first.
            zk::degradation::degrade_stiffness(zk::Mat(c, ntens, ntens), f, ntens, psflag);
            for (int k = 0; k < ntens * ntens; ++k) EXPECT_EQ(c[k], expected[k]) << ntens << " " << psflag;
        }
}

}  // namespace

// ---- property degradation and gradual fatigue degradation -------------------

namespace {

namespace dg = zk::degradation;

TEST(PropertyDegradation, ViscousIsotropicFromIntactFactor) {
    double degr_old = 1.0;
    // Starting from an old factor of 1, these arguments lower degr_old to 0.7; E is scaled by it
    // and nu becomes 0.
    const auto r = dg::isotropic_degradation_viscous({3500.0, 0.35}, 1.0, 0.0, 0.1, degr_old, 0.2, 0.1);
    EXPECT_DOUBLE_EQ(degr_old, 0.7);
    EXPECT_DOUBLE_EQ(r.e, 0.7 * 3500.0);
    EXPECT_EQ(r.nu, 0.0);
}

TEST(PropertyDegradation, AbsentModesAreZeros) {
    const double pe[9] = {140e3, 9e3, 9e3, 4e3, 4e3, 3e3, 0.3, 0.3, 0.4};
    const double ps[9] = {2000, -1200, 50, -200, 50, -200, 80, 80, 60};
    const double ttol[2] = {1.0, -0.5};  // zeros exceed the mode level
    std::array<double, 9> dpe{}, dps{}, df{};
    std::array<double, 6> de{};
    std::copy_n(pe, 9, dpe.begin());
    std::copy_n(ps, 9, dps.begin());
    de.fill(1.0);
    df.fill(1.0);
    double g_f = 0.0, g_m = 0.0;
    // Both modes count as failed, so g_f and g_m become 1, every strength drops to 0.1 of its
    // intact value and every stiffness factor becomes 0.1, the last argument.
    dg::sudden_degradation({dpe, dps, de, df, g_f, g_m}, std::span<const double, 9>(pe, 9),
                           std::span<const double, 9>(ps, 9), std::span<const double, 2>(ttol, 2), 0.1);
    EXPECT_EQ(g_f, 1.0);
    EXPECT_EQ(g_m, 1.0);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(dps[i], 0.1 * ps[i]);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(de[i], 0.1);
}

// The residual strength after 10^lg_n cycles (independent transcription).
double strength_after(double lg_n, double lg_nf, double s, double alpha, double beta) {
    // x is the log of the cycle count over the log of the life, both shifted by log10 4. At lg_n =
    // -log10 4, x is 0 and the strength is 1.
    const double x = (lg_n + std::log10(4.0)) / (lg_nf + std::log10(4.0));
    // At x = 1 the strength falls to s, so s is the floor of the residual strength.
    return std::pow(1.0 - std::pow(x, beta), 1.0 / alpha) * (1.0 - s) + s;
}

// A shear component shares one strength factor for both sides: at a cycle
// jump on the tension side the compression law lowers it, but the tension
// side's value, formed before, is written last and stays.
TEST(GradualDegradation, ShearSharesOneStrengthFactor) {
    const dg::FatigueLaw law{1.0, 1.0, -0.1, 1.0, 1.0, 2.0, 2.0, 1.2, 1.2, 1.7, 0.9};
    const double speak = 0.6, sbottom = 0.06, cpeak = 0.3, cbottom = 0.03, n = 1000.0, cjimp = 100.0;
    double st[4] = {speak, sbottom, cpeak, cbottom};
    double nm = 0.0, de = 1.0, df = 1.0, jump = 0.0;
    // df is passed twice, so the tension and compression strength factors are one shared variable.
    dg::gradual_degradation({st[0], st[1], st[2], st[3], nm, de, df, df, jump}, law,
                            {n, cjimp, 0.01, 2, true, -1, 0.1});

    // Fatigue life, equivalent cycles of the intact strength and the laws.
    const double q = (speak + sbottom) / 2.0, sa = (speak - sbottom) / 2.0;
    // The life comes from the mean and amplitude of peak and bottom: with 0.6 and 0.06, q = 0.33
    // and sa = 0.27.
    const double lg_nf = std::log10(sa / ((1.0 - q) * (1.0 + q))) / law.b;
    const double nf = std::pow(10.0, lg_nf);
    // For the intact strength x = 0, so the equivalent cycle count is 10^(-log10 4) = 0.25.
    const double n_eq = std::pow(10.0, -std::log10(4.0));  // intact: x = 0
    // Dividing by nf and multiplying back leaves n_eq + cjimp = 100.25, up to rounding.
    const double lg_n = std::log10((n_eq + cjimp) / nf * nf);
    const double r_c = strength_after(lg_n, lg_nf, cbottom, law.alpha_c, law.beta_c);
    const double r_t = strength_after(lg_n, lg_nf, speak, law.alpha_t, law.beta_t);
    EXPECT_NEAR(nm, (n_eq + cjimp) / nf, 1e-15);
    EXPECT_LT(r_c, r_t);
    // Since r_c < r_t, equality with r_t shows that the tension value survives in the shared
    // factor.
    EXPECT_NEAR(df, r_t, 1e-13);
    EXPECT_GT(jump, 0.0);

    // Apart, the two factors take their own laws.
    double df_t = 1.0, df_c = 1.0, nm2 = 0.0, de2 = 1.0, jump2 = 0.0;
    double st2[4] = {speak, sbottom, cpeak, cbottom};
    dg::gradual_degradation({st2[0], st2[1], st2[2], st2[3], nm2, de2, df_t, df_c, jump2}, law,
                            {n, cjimp, 0.01, 2, true, -1, 0.1});
    EXPECT_NEAR(df_t, r_t, 1e-13);
    EXPECT_NEAR(df_c, r_c, 1e-13);
    // Sharing decides only which value survives, not how the tension value is computed.
    EXPECT_EQ(df, df_t);
}

}  // namespace
