/*
 * Tests edge cases of the micromechanics routines: how the product handles zero factors, and how
 * lth refuses matrix property lists that are too short. It also covers the host stiffness the
 * cylinder-in-host Eshelby tensor needs, and phase fractions that sum above one. Further cases are
 * singular inputs caught by the inverse, generalized Mori-Tanaka with no families, and CSCS with
 * zero or one pass. Each check reads status and text from an ErrorRecord declared before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mechanics/laminates/micromechanic.hpp"
#include "support/error_record.hpp"

namespace mm = zk::micromechanic;
using mm::operator*;

namespace {

bool all_zero(const zk::Mat6& m) {
    for (double x : m)
        if (x != 0.0) return false;
    return true;
}

}  // namespace

// The infinite entry at (0,1) survives a product with the identity, but (0,2) must stay 0. So a
// term whose right factor is zero is skipped, because inf*0 would be NaN.
TEST(Micromechanic, ProductSkipsZeroEntriesOfTheRightFactor) {
    zk::Mat6 a = zk::Mat6::identity();
    a(0, 1) = std::numeric_limits<double>::infinity();
    const zk::Mat6 c = a * zk::Mat6::identity();
    EXPECT_TRUE(std::isinf(c(0, 1)));
    EXPECT_EQ(c(0, 2), 0.0);  // inf * 0 contributes nothing
    EXPECT_EQ(c(0, 0), 1.0);
}

TEST(Micromechanic, LthRefusesMatrixValuesItWouldReadPast) {
    const zk::Vec5 fibre{73.0, 73.0, 30.0, 30.0, 0.22};
    const double one[1] = {3.0};
    // Count 0 with either flag, and count 1 with tcflag 1, are too few. Count 1 with tcflag 0 is
    // accepted further down.
    for (auto [count, tcflag] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        ErrorRecord record;
        for (double x : mm::lth(fibre, zk::CVec{one, count}, 0.5, 0, tcflag)) EXPECT_EQ(x, 0.0);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "Too few matrix properties in LTH.");
    }
    ErrorRecord record;
    EXPECT_NE(mm::lth(fibre, zk::CVec{one, 1}, 0.5, 0, 0)[0], 0.0);  // Em and num from the one value
    EXPECT_EQ(record.status(), 0);
}

TEST(Micromechanic, HostCylinderNeedsAHost) {
    {
        ErrorRecord record;
        // Without a host matrix the cylinder-in-host case is refused, and the tensor comes back
        // all zeros.
        EXPECT_TRUE(all_zero(mm::eshelby_tensor(mm::inclusion::cylinder_in_host, 1.0, 0.3)));
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "Illegal host stiffness matrix in GetEshelbyTensor.");
    }
    ErrorRecord record;
    // With an isotropic host of ratio 0.3 passed by pointer, the cylinder-in-host tensor must
    // match the elliptic-cylinder tensor for 0.3 to within 1e-14, although its own ratio argument
    // is 0.0.
    const zk::Mat6 host = mm::inverse(mm::isotropic_compliance(5.0, 0.3));
    const zk::Mat6 s11 = mm::eshelby_tensor(mm::inclusion::cylinder_in_host, 1.0, 0.0, &host);
    const zk::Mat6 s1 = mm::eshelby_tensor(mm::inclusion::elliptic_cylinder, 1.0, 0.3);
    for (std::size_t k = 0; k < s1.size(); ++k) EXPECT_NEAR(s11[k], s1[k], 1e-14);
    EXPECT_EQ(record.status(), 0);
}

TEST(Micromechanic, PhasesOfFractionsAboveOneAreAbsent) {
    const zk::Vec5 fibre{230.0, 15.0, 24.0, 5.5, 0.2};
    const zk::Vec2 matrix{3.5, 0.35};
    // The defaults fit a fibre fraction of 0.6. Adding vint 0.3 and vvoid 0.2 gives 0.6 + 0.3 +
    // 0.2 = 1.1, above one, so no phases are reported.
    EXPECT_TRUE(mm::phase_reduction(fibre, matrix, 0.6).present());
    mm::PhaseOptions opt;
    opt.vint = 0.3;
    opt.vvoid = 0.2;
    EXPECT_FALSE(mm::phase_reduction(fibre, matrix, 0.6, opt).present());
}

TEST(Micromechanic, SingularMatricesAreRecordedByTheInverse) {
    ErrorRecord record;
    // Zero stiffness matrices make the Mori-Tanaka step singular, and only the -2 record is
    // checked.
    static_cast<void>(mm::strain_concentration_tensor(mm::eshelby_tensor(0, 1.0, 0.3), zk::Mat6{}, zk::Mat6{}, 0.5,
                                                      mm::concentration::mori_tanaka));
    EXPECT_EQ(record.status(), -2);
    EXPECT_EQ(record.text(), "Matrix inverse becomes numerically singular!");
}

TEST(Micromechanic, GeneralizedMoriTanakaWithoutFamiliesIsTheReference) {
    const zk::Mat6 c0 = mm::inverse(mm::isotropic_compliance(3.5, 0.35));
    const double none[1] = {0.0};
    // n 0 and n -2 both mean no families. The negative count makes the view lengths negative, and
    // the result must still be c0, entry for entry.
    for (std::ptrdiff_t n : {0, -2}) {
        const zk::Mat6 c = mm::generalized_mori_tanaka({none, 36 * n}, {none, 36 * n}, {none, n}, c0);
        for (std::size_t k = 0; k < c.size(); ++k) EXPECT_EQ(c[k], c0[k]);
    }
}

TEST(Micromechanic, CscsWithoutPassesIsTheMatrixPhase) {
    ErrorRecord record;
    const zk::Vec5 fibre{230.0, 15.0, 24.0, 5.5, 0.2};
    // Zero passes give the matrix phase: first entry 3.5 and last entry 0.35, the two matrix
    // values passed in.
    const mm::Eng9 eng = mm::cscs_estimate(fibre, {3.5, 0.35}, 0.6, {}, 0);
    EXPECT_NEAR(eng[0], 3.5, 1e-12);
    EXPECT_NEAR(eng[8], 0.35, 1e-12);
    EXPECT_EQ(record.status(), 0);
    // One pass changes the estimate but does not converge, so status -1 is recorded.
    const mm::Eng9 one = mm::cscs_estimate(fibre, {3.5, 0.35}, 0.6, {}, 1);
    EXPECT_NE(one[1], eng[1]);
    EXPECT_EQ(record.status(), -1);
    EXPECT_EQ(record.text(), "CSCS did not converge within maxit passes.");
}
