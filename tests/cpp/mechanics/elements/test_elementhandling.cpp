// Limits of the element routines that the Python faces refuse before the
// library is reached, and the typed interface against the entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/elementdata.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/elementhandling.hpp"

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
    const zk::Mat2 h = zk::Mat2::identity();
    const auto g = eh::shell_x_deriv_shear_forces(zk::CVec{u.data(), 40}, h, zk::mat(x.data(), 3, 8), xi, eta);
    eh::ShellDerivBMatrix d;
    eh::shell_x_deriv_b_matrix(d, zk::mat(x.data(), 3, 8), xi, eta);
    double g0 = 0, g1 = 0;
    for (int j = 0; j < 40; ++j) g0 += d(0, j) * u[j], g1 += d(1, j) * u[j];
    EXPECT_DOUBLE_EQ(g[0], g0);
    EXPECT_DOUBLE_EQ(g[1], g1);
    EXPECT_EQ(r.status(), 0);
}

TEST(NodalPatch, NeverWritesPastItsColumns) {
    // two unit squares side by side sharing the nodes 2 and 3
    const std::array<int, 8> nodes{1, 2, 3, 4, 2, 5, 6, 3};
    std::array<double, 24> coords{};
    const double xy[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}};
    for (int k = 0; k < 8; ++k) {
        coords[3 * k] = xy[nodes[k] - 1][0];
        coords[3 * k + 1] = xy[nodes[k] - 1][1];
    }
    std::array<double, 3 * 5> buffer;
    buffer.fill(42.0);
    ErrorRecord record;
    eh::nodal_patch(zk::mat(buffer.data(), 3, 3), coords.data(), nodes.data(), 4, 2, 0, {});
    EXPECT_EQ(record.status(), -3);
    for (int i = 9; i < 15; ++i) EXPECT_EQ(buffer[i], 42.0);
    EXPECT_EQ(buffer[0], 1.0);  // the first point of the neighbour: its node 2 at (1, 0)
}

TEST(NodalPatch, DataOfTheLastMatch) {
    const std::array<double, 6> refcoords{0, 0, 1, 1, 0, 0};  // ndim 2, nodes (0,0), (1,1), (0,0)
    const std::array<double, 3> refdata{10, 20, 30};          // ndata 1
    const std::array<double, 4> pts{0, 0, 0.5, 0.5};
    std::array<double, 2> out{-1, -1};
    eh::data_from_patch(zk::mat(out.data(), 1, 2), refdata.data(), zk::mat(pts.data(), 2, 2), refcoords.data(), 3, 1,
                        1e-10);
    EXPECT_EQ(out[0], 30.0);
    EXPECT_EQ(out[1], 0.0);
}

TEST(Conversions, OtherCountsWriteNothing) {
    zk::Vec6 s{1, 2, 3, 4, 5, 6};
    const zk::Mat6 c = zk::Mat6::identity();
    std::array<double, 5> out;
    std::array<double, 25> tangent;
    out.fill(7.0);
    tangent.fill(7.0);
    EXPECT_FALSE(eh::elem_output_from_3d(zk::vec(out.data(), 5), zk::mat(tangent.data(), 5, 5), s, c, false));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == 7.0; }));
    eh::Input3D in;
    in.stress[0] = 9.0;
    EXPECT_FALSE(eh::input_from_elem(in, zk::vec(out.data(), 5), zk::vec(out.data(), 5), zk::vec(out.data(), 5),
                                     s, true, true, false));
    EXPECT_EQ(in.stress[0], 9.0);
}

TEST(Conversions, AxisymmetricOutputCarriesTheInputSlots) {
    zk::Mat6 c{};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) c(i, j) = 10.0 * i + j;
    const auto o = eh::plane_strain_output(zk::Vec6{1, 2, 3, 4, 5, 6}, c, true);
    const int m[4] = {0, 2, 1, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.stress[i], m[i] + 1.0);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(o.tangent(i, j), c(m[i], m[j]));
    }
}

// One 0-degree ply of thickness t under w = b x^2 / 2 on a flat 8-node square:
// s33 = (0, -H22 b / 2, -H22 b), mid-ply shear 1.5 H22 b x / t.  The typed
// interface sees the tables through views; a table of two elements gets only
// the column and slice of the element asked for.
TEST(ShellTransverseStresses, BendingOfOnePlyThroughTheViews) {
    ErrorRecord rec;
    constexpr int nelem = 2, nnodes = 8, ndof = 6, nint = 3, nz = 3;
    const double t = 0.2, b = 0.01, h22 = 5.0;
    const double nodes[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    std::array<double, 3 * nnodes * nelem> coords{};
    std::array<double, ndof * nnodes * nelem> motion{};
    for (int k = 0; k < nnodes; ++k) {
        const double x = nodes[k][0] + 2.0;
        coords[3 * k] = x, coords[3 * k + 1] = nodes[k][1];
        motion[ndof * k + 2] = b * x * x / 2;
    }
    std::array<double, nz * nelem> tnormal{};
    std::array<double, nint * 2 * 4 * nelem> tshear{};
    const std::array<double, 6 * nint * 4 * nelem> sestress{};
    const std::array<double, 4> h{3.0, 0.0, 0.0, h22};
    const std::array<double, nz * 4> f{0, 1.5 / t, 0, 0, 0, 0, 0, 0, 0, 0, 1.5 / t, 0};
    const std::array<double, 9> elastic{140e3, 10e3, 10e3, 0.3, 0.3, 0.4, 5e3, 5e3, 3.5e3};
    const std::array<double, 1> orientation{0.0}, thickness{t};
    const std::array<double, nz> z{-t / 2, 0.0, t / 2};
    const std::array<int, 1> list{1};
    const std::array<int, nelem> points{3, 3}, kinds{5, 5};
    const std::array<double, 2 * nelem> curv{};

    eh::TransverseTables tab;
    tab.tnormalstress = zk::Mat(tnormal.data(), nz, nelem);
    tab.tshearstress = zk::Mat(tshear.data(), nint, 8 * nelem);
    tab.nodalcoords = zk::CMat(coords.data(), 3, nnodes * nelem);
    tab.nodesmotion = zk::CMat(motion.data(), ndof, nnodes * nelem);
    tab.sestress = zk::CMat(sestress.data(), 6, nint * 4 * nelem);
    tab.sehmatrix = zk::CMat(h.data(), 2, 2);
    tab.sefmatrix = zk::CMat(f.data(), nz, 4);
    tab.plyzcoord = zk::CMat(z.data(), nz, 1);
    tab.sections = {zk::MatView<const int>(list.data(), 1, 1), zk::CMat(orientation.data(), 1, 1),
                    zk::CMat(thickness.data(), 1, 1), elastic.data()};
    tab.elemsectionpoints = points;
    tab.elemcurvatures = zk::CMat(curv.data(), 2, nelem);
    tab.elemkind = kinds;
    tab.nnodes = nnodes;
    eh::shell_transverse_stresses(tab, 1, 3, 1, 1, 1);

    EXPECT_NEAR(tnormal[0], 0.0, 1e-12);
    EXPECT_NEAR(tnormal[1], -h22 * b / 2, 1e-12);
    EXPECT_NEAR(tnormal[2], -h22 * b, 1e-12);
    const double x3 = 2.0 + 0.5773502691896257;
    const double* slice = tshear.data() + nint * 2 * 2;  // point 3 of element 1
    EXPECT_NEAR(slice[1 + nint], 1.5 * h22 * b * x3 / t, 1e-12);
    EXPECT_EQ(slice[0], 0.0);
    EXPECT_EQ(slice[2 + nint], 0.0);
    EXPECT_TRUE(std::all_of(tnormal.begin() + nz, tnormal.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(tshear.begin() + nint * 8, tshear.end(), [](double v) { return v == 0.0; }));
    EXPECT_EQ(rec.status(), 0);
}
