// Library callers of the contact laws: counts that are refused without
// reading, the no-contact value, the nearest-point bookkeeping.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "mechanics/loads/interaction.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/interaction.hpp"

TEST(ContactLaw, ShortArgumentsAreRecordedAndNotRead) {
    ErrorRecord r;
    const std::array<double, 6> args{1e5, 0.01, 1e-7, 0.0, 1e-7, 1.5};
    double fx = 5.0, dfx = 5.0;
    const double xold = 1.0;
    // Counts of 6, 0 and -4 are refused and both outputs zeroed. The text after the loop names
    // numargs = 6, so the first refusal's text is kept.
    for (int n : {6, 0, -4}) {
        const int flag = 0;
        contactlaw_(&fx, &dfx, &xold, args.data(), &n, &flag);
        EXPECT_EQ(fx, 0.0);
        EXPECT_EQ(dfx, 0.0);
    }
    EXPECT_EQ(r.status(), -3);
    EXPECT_EQ(r.text(), "ContactLaw: fewer than 7 arguments, numargs = 6");
}

TEST(ContactLaw, NegativeApproachCarriesNoForce) {
    ErrorRecord r;
    const std::array<double, 7> args{1e5, 0.01, 1e-7, 0.0, 1e-7, 1.5, 0.0};
    double fx = 0.0, dfx = 0.0;
    // With these arguments and 1e6 as input, fx must be the negated input and dfx must be -1.
    zk::interaction::contact_law(fx, dfx, 1e6, args, 0);
    EXPECT_EQ(fx, -1e6);
    EXPECT_EQ(dfx, -1.0);
    EXPECT_EQ(r.status(), 0);
}

TEST(ContactRoutines, ShortVectorsAreRecorded) {
    const std::array<double, 12> a{};
    {
        ErrorRecord r;
        double k = 3.0, eeff = 3.0;
        // A zero count is refused: k keeps 3.0 while eeff is zeroed.
        zk::interaction::contact_stiffness(k, eeff, a, 0);
        EXPECT_EQ(k, 3.0);
        EXPECT_EQ(eeff, 0.0);
        EXPECT_EQ(r.status(), -3);
    }
    {
        ErrorRecord r;
        // Refused counts return the largest double, not zero.
        EXPECT_EQ(zk::interaction::contact_radius(zk::CVec(a.data(), 3), 5), std::numeric_limits<double>::max());
        EXPECT_EQ(zk::interaction::contact_depth(zk::CVec(a.data(), 2), 0), std::numeric_limits<double>::max());
        EXPECT_EQ(r.status(), -3);
    }
}

TEST(ContactArea, WithoutLengthsAndForNoImpactor) {
    std::array<double, 24> d{};
    d[12 + 1] = 10.0;  // second centre at x = 10
    const std::array<double, 3> c{6.0, 0.0, 0.0};
    const int noel = 4, nimp = 2;
    // Each impactor owns twelve consecutive values. With no lengths, the first impactor's entries
    // 4 and 5 must be 4 and 6, and the second's entry 5 must be 4, while entries 7 to 10 are zero.
    contactarea_(d.data(), c.data(), &noel, &nimp, nullptr);
    EXPECT_EQ(d[4], 4.0);
    EXPECT_EQ(d[5], 6.0);
    EXPECT_EQ(d[12 + 5], 4.0);
    for (int row = 7; row < 11; ++row) EXPECT_EQ(d[row], 0.0);
    const int none = -1;
    contactarea_(d.data(), c.data(), &noel, &none, nullptr);  // nothing to visit
    // d[5] keeps the 6 written by the first call.
    EXPECT_EQ(d[5], 6.0);
}
