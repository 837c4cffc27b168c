// Limits of the element routines that the Python faces refuse before the
// library is reached, and the typed interface against the entries.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/elementdata.hpp"
#include "core/errorhandling.hpp"
#include "error_record.hpp"
#include "mechanics/elementhandling.hpp"

namespace {

namespace eh = zk::elementhandling;

}  // namespace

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

TEST(DisplacementVector, MoreThanEightNodesGiveZeros) {
    ErrorRecord r;
    std::array<double, 5 * 9> motion;
    motion.fill(1.0);
    std::array<double, 40> u;
    u.fill(7.0);
    const int inodes = 9, mdof = 5;
    getdisplacementvector_(u.data(), motion.data(), &inodes, &mdof);
    for (double v : u) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(r.status(), -3);
    EXPECT_EQ(r.text(), "GetDisplacementVector: more than 8 nodes, inodes = 9");
}

TEST(TractionTransformation, MoreThanThreeRotationsLeaveBothVectors) {
    ErrorRecord r;
    std::array<double, 3> ntrac{1, 2, 3};
    std::array<double, 4> nrot{4, 5, 6, 7};
    const auto id = zk::Mat3::identity();
    const zk::Mat3 rz{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    const int ndim = 4;
    shelltractiontransformation_(ntrac.data(), nrot.data(), id.data(), rz.data(), &ndim);
    EXPECT_EQ(ntrac, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(nrot, (std::array<double, 4>{4, 5, 6, 7}));
    EXPECT_EQ(r.text(), "ShellTractionTransformation: more than 3 rotations, ndim = 4");
}

TEST(Connectivity, NegativeNodeCountWritesNothing) {
    ErrorRecord r;
    zk::elementdata::elemlist.allocate(2);
    zk::elementdata::elemkind.allocate(2);
    zk::elementdata::elemnodes.allocate(4, 2);
    int iele = 0;
    const int conn[1] = {5}, id = 9, nconnect = -1;
    getabqelementconnectivity_(&iele, conn, &id, "S4R", &nconnect, 3);
    EXPECT_EQ(iele, 0);
    EXPECT_EQ(zk::elementdata::elemlist(1), 0);
    EXPECT_EQ(r.text(), "getabqelementconnectivity: negative node count, nconnect = -1");
    zk::elementdata::elemlist.release();
    zk::elementdata::elemkind.release();
    zk::elementdata::elemnodes.release();
}

TEST(ShellBMatrix, TypedInterfaceEqualsTheEntry) {
    ErrorRecord r;
    // 8-node square of side 2 with a slightly moved mid-side node
    std::array<double, 24> x{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0.1, -1, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0};
    const double xi = 0.2, eta = -0.3;
    const int n = 8;
    std::array<double, 8 * 40> b;
    shellbmatrix_(b.data(), x.data(), &n, &xi, &eta);
    eh::ShellBMatrix typed;
    eh::shell_b_matrix(typed, zk::mat(x.data(), 3, 8), xi, eta);
    for (int i = 0; i < 8 * 40; ++i) EXPECT_EQ(b[i], typed[i]);
    const std::array<double, 40> u{1, 2, 3, 4, 5};
    const eh::Mat2 h = eh::Mat2::identity();
    const auto g = eh::shell_x_deriv_shear_forces(zk::CVec{u.data(), 40}, h, zk::mat(x.data(), 3, 8), xi, eta);
    eh::ShellDerivBMatrix d;
    eh::shell_x_deriv_b_matrix(d, zk::mat(x.data(), 3, 8), xi, eta);
    double g0 = 0, g1 = 0;
    for (int j = 0; j < 40; ++j) g0 += d(0, j) * u[j], g1 += d(1, j) * u[j];
    EXPECT_DOUBLE_EQ(g[0], g0);
    EXPECT_DOUBLE_EQ(g[1], g1);
    EXPECT_EQ(r.status(), 0);
}
