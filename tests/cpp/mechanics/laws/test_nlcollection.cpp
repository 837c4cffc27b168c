// Library callers of the nonlinear laws, in-situ strengths and the
// strain-degraded material parameter: defaults of absent arguments, counts
// that are refused, the Hahn-Tsai stress.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "mechanics/laminates/isscollection.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/nlcollection.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/isscollection.hpp"
#include "zelkor_entries/nlcollection.hpp"

namespace {

// Newton on eps = sig/tg + beta sig^3 (monotone for beta >= 0).
double cubic_root(double tg, double beta, double eps) {
    // Starts from the linear stress tg*eps and takes 100 Newton steps. The slope 1/tg + 3 beta s^2
    // stays positive for beta >= 0.
    double s = tg * eps;
    for (int i = 0; i < 100; ++i) s -= (s / tg + beta * s * s * s - eps) / (1.0 / tg + 3.0 * beta * s * s);
    return s;
}

}  // namespace

TEST(HahnTsai, SolvedStressIsTheRootOfTheCubic) {
    ErrorRecord r;
    // Tension, compression and a larger strain, with tg 5000 and beta 1e-8. The solved stress must
    // match the Newton root to within 0.01.
    for (double eps : {0.02, -0.02, 0.035}) {
        const double tg = 5000.0, beta = 1e-8;
        const double sig = zk::nlcollection::hahn_tsai_stress(0.0, eps, tg, beta);
        EXPECT_NEAR(sig, cubic_root(tg, beta, eps), 1e-2);
        const std::array<double, 4> args{0.0, eps, tg, beta};
        // fp_hahn_tsai with selector 1 must give hahn_tsai at the solved stress exactly.
        // mat_param_by_curve_fitting with last argument 3 must give tg times one minus that value.
        EXPECT_EQ(zk::nlcollection::fp_hahn_tsai(args, 1), zk::nlcollection::hahn_tsai(tg, beta, sig, eps));
        EXPECT_EQ(zk::lamina::mat_param_by_curve_fitting(tg, beta, 0.0, eps, 0.5, 3),
                  tg * (1.0 - zk::nlcollection::hahn_tsai(tg, beta, sig, eps)));
    }
    EXPECT_EQ(r.status(), 0);
}

TEST(HahnTsai, ShortArgumentListIsRecordedAndNotRead) {
    ErrorRecord r;
    double dout = 7.0;
    const std::array<double, 3> args{1.0, 0.02, 5000.0};
    // na values of 3, 0 and -2 are all refused, with dout zeroed. The text checked after the loop
    // names na = 3, so the first refusal's text is the one kept.
    for (int na : {3, 0, -2}) {
        const int ns = 1;
        fphahntsai_(&dout, args.data(), &na, &ns);
        EXPECT_EQ(dout, 0.0);
    }
    EXPECT_EQ(r.status(), -3);
    EXPECT_EQ(r.text(), "FPHahnTsai: fewer than 4 arguments (sig, eps, tg, beta), na = 3");
    // an absent selector is the closed form
    const std::array<double, 4> full{60.0, 0.02, 5000.0, 1e-8};
    const int na = 4;
    fphahntsai_(&dout, full.data(), &na, nullptr);
    EXPECT_EQ(dout, zk::nlcollection::hahn_tsai(5000.0, 1e-8, 60.0, 0.02));
}

TEST(TemperatureLaws, CountsAreChecked) {
    const std::array<double, 3> props{3.0, 400.0, 1.0};
    const std::array<double, 1> m{10.0};
    {
        ErrorRecord r;
        const int none = 0;
        // With no transitions, nlmahieux_ returns props[0], which is 3.0, and nlgibson_ returns 0,
        // with no record.
        EXPECT_EQ(nlmahieux_(&props[1], props.data(), m.data(), &none), 3.0);
        EXPECT_EQ(nlgibson_(&props[1], props.data(), m.data(), &none), 0.0);
        EXPECT_EQ(r.status(), 0);
    }
    {
        ErrorRecord r;
        const int negative = -1;
        // A negative transition count is refused and returns 0.
        EXPECT_EQ(nlmahieux_(&props[1], props.data(), m.data(), &negative), 0.0);
        EXPECT_EQ(r.status(), -3);
        EXPECT_EQ(r.text(), "NLMahieux: negative number of transitions: -1");
    }
    {
        ErrorRecord r;
        const std::array<double, 2> xi{1.0, 2.0};
        // The typed gibson with two xi values against these props is refused and returns 0.
        EXPECT_EQ(zk::nlcollection::gibson(0.0, props, xi), 0.0);
        EXPECT_EQ(r.status(), -3);
    }
}

TEST(AbsentArguments, LibraryDefaults) {
    // Chang-Lessard: (1.3, 0.7, 0, 1) for a library caller
    std::array<double, 2> ys{};
    const double xt22 = 45, ilss = 60, tratio = 2, dt = 30;
    insituchanglessard_(ys.data(), &xt22, &ilss, &tratio, &dt, nullptr);
    EXPECT_DOUBLE_EQ(ys[0], 45.0 * (1.0 + 1.3 * 0.5 / std::pow(2.0, 0.7)));
    EXPECT_DOUBLE_EQ(ys[1], 60.0);
    // Puck: gp(2) = 0.2, gp(4) = 0.15
    double a = 0, b = 0;
    const double xc11 = 1200, xc22 = 200, x12 = 80, theta = 30;
    const std::array<double, 4> gp{0.3, 0.2, 0.15, 0.15};
    insitupuckps_(&a, &xc11, &xc22, &x12, &theta, nullptr);
    insitupuckps_(&b, &xc11, &xc22, &x12, &theta, gp.data());
    EXPECT_EQ(a, b);
    // Adam: lg (0.25, 0.25); LaRC04: tlim 7e-4
    const double l = 100, x = 40, n = 1e3, nf = 1e6, alpha = 1.5, beta = 0.8;
    const std::array<double, 2> lg{0.25, 0.25};
    nladam_(&a, &l, &x, &n, &nf, &alpha, &beta, nullptr);
    nladam_(&b, &l, &x, &n, &nf, &alpha, &beta, lg.data());
    EXPECT_EQ(a, b);
    const std::array<double, 4> el{140e3, 9.5e3, 0.021, 5.2e3};
    const std::array<double, 2> gxc{0.26, 0.8};
    // t equal to the 7e-4 limit gives ys[1] = sqrt(8 * 0.8 * 5.2e3 / (pi t)), from gxc[1] and
    // el[3].
    const double t = 7e-4;
    insitularc04_(ys.data(), el.data(), gxc.data(), &xt22, &x12, &t, nullptr);
    EXPECT_DOUBLE_EQ(ys[1], std::sqrt(8.0 * 0.8 * 5.2e3 / (std::numbers::pi * t)));  // thin at the limit
}
