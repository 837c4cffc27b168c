#include <limits>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "mechanics/loads/sldcollection.hpp"

namespace sl = zk::sldcollection;

namespace {

double parabolic(double f, double dr, double ds, double lr, double ls) {
    return 3 * f / (8 * lr * ls) * (1 - dr * dr / (lr * lr + lr * ls) - ds * ds / (ls * ls + lr * ls));
}

}  // namespace

// The typed hook on views of the caller's records, as a solver layer calls it.
TEST(SldCollection, SurfaceLoadOfTwoImpactorsOnViews) {
    zk::jobdata::stepid.allocate(2);
    zk::jobdata::stepid(2) = zk::jobdata::step_structresponse;

    std::array<double, 40> cprops{};
    std::array<double, 24> dprops{};
    const std::array<double, 2> forces{100.0, 250.0};
    const std::array<double, 2> centre_x{0.0, 0.4};
    for (int k = 0; k < 2; ++k) {
        cprops[20 * k] = forces[k];
        const double rec[11] = {4.0, centre_x[k], 0.0, 0.0, 99.0, 0.01, 0.02, 0.5, 0.25, 0.5, 0.25};
        std::copy(rec, rec + 11, dprops.begin() + 12 * k);
    }
    const auto saved = dprops;
    const zk::Mat3 dircos = zk::Mat3::identity();
    const zk::Vec3 coords{0.3, 0.1, 0.0};
    zk::Vec3 t_user{};

    const double alpha = sl::dsload(t_user, 2, coords, dircos, zk::mat(cprops.data(), 20, 2),
                                    zk::mat(dprops.data(), 12, 2), 1);
    EXPECT_NEAR(alpha, parabolic(100.0, 0.3, 0.1, 1.0, 0.5) + parabolic(250.0, -0.1, 0.1, 1.0, 0.5), 1e-12);
    EXPECT_EQ(t_user[2], -1.0);
    EXPECT_EQ(dprops, saved);  // neither impactor's nearest element: no bookkeeping
    zk::jobdata::stepid.release();
}

TEST(SldCollection, HysteresisStateStaysWithTheCaller) {
    const std::array<double, 10> xy{0, 1, 2, 1.5, 0.5, 0, 1, 4, 3, 1};
    double passed = 0.0;
    EXPECT_EQ(sl::chysteresis(passed, zk::vec(xy.data(), 10), 3.0, false), 4.0);
    EXPECT_EQ(passed, 3.0);
    const double unloading = sl::chysteresis(passed, zk::vec(xy.data(), 10), 1.8, false);
    EXPECT_EQ(passed, std::numeric_limits<double>::max());
    EXPECT_GT(unloading, 3.0);
    EXPECT_LT(unloading, 4.0);
    EXPECT_EQ(sl::chysteresis(passed, zk::vec(xy.data(), 10), 1.8, false), unloading);
}
