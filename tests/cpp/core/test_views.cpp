// The array vocabulary: extents, views over caller storage, fixed-size types
// and the six-component notations.
#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/views.hpp"

namespace {

using zk::Notation;

constexpr Notation all_notations[] = {Notation::nye, Notation::voigt, Notation::cyclic};

TEST(Views, ExtentClampsNegativeCounts) {
    EXPECT_EQ(zk::extent(-3), 0);
    EXPECT_EQ(zk::extent(0), 0);
    EXPECT_EQ(zk::extent(7), 7);
    const double p[2] = {1, 2};
    EXPECT_TRUE(zk::vec(p, -1).empty());
    const zk::CMat m = zk::mat(p, -2, 5);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.size(), 0);
    EXPECT_TRUE(m.empty());
}

TEST(Views, ColumnMajorBlocksAndColumns) {
    // 3 x 4, a(i, j) = 10 i + j
    std::array<double, 12> s{};
    const zk::Mat a{s.data(), 3, 4};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) a(i, j) = 10 * i + j;
    EXPECT_EQ(s[1 + 3 * 2], 12.0);
    const zk::CVec c = a.col(2);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], 2.0);
    EXPECT_EQ(c[2], 22.0);
    // the leading 2 x 3 block keeps the leading dimension of the whole
    const zk::Mat b = a.block(2, 3);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.cols, 3);
    EXPECT_EQ(b.ld, 3);
    EXPECT_FALSE(b.contiguous());
    EXPECT_EQ(b(1, 2), 12.0);
    EXPECT_EQ(b.col(2)[1], 12.0);
    b(0, 1) = -1.0;
    EXPECT_EQ(s[3], -1.0);
    // a block is clamped to the view
    EXPECT_EQ(a.block(9, 9).rows, 3);
    EXPECT_EQ(a.block(9, 9).cols, 4);
    EXPECT_EQ(a.flat().size(), 12);
    // an explicit leading dimension below the rows counts as the rows
    EXPECT_EQ(zk::Mat(s.data(), 3, 2, 1).ld, 3);
}

TEST(Views, VectorsOverAnyContiguousStorage) {
    std::vector<double> v{1, 2, 3, 4};
    const zk::Vec w = v;
    EXPECT_EQ(w.size(), 4);
    const zk::CVec c = w;  // mutable to read-only
    EXPECT_EQ(c.sub(1, 2)[1], 3.0);
    EXPECT_EQ(c.sub(1, 2).size(), 2);
    double sum = 0;
    for (double x : c) sum += x;
    EXPECT_EQ(sum, 10.0);
    const std::array<int, 3> ints{4, 5, 6};
    const zk::VecView<const int> vi = ints;
    EXPECT_EQ(vi[2], 6);
}

TEST(Views, FixedSizeTypesIndexLikeTheViews) {
    zk::Mat3 m = zk::Mat3::identity();
    m(0, 2) = 5.0;
    EXPECT_EQ(m[6], 5.0);  // column-major storage
    const zk::CMat v = m;
    EXPECT_EQ(v(0, 2), 5.0);
    EXPECT_EQ(v(1, 1), 1.0);
    EXPECT_EQ(v(1, 0), 0.0);
    zk::Vec6 x{};
    zk::Vec view = x;
    view[5] = 2.0;
    EXPECT_EQ(x[5], 2.0);
    static_assert(sizeof(zk::Mat6) == 36 * sizeof(double));
    static_assert(zk::Mat6::nrows == 6 && zk::SMat<3, 2>::ncols == 2);
}

// The named sizes are the one vocabulary; a vector unpacks in slot order,
// by value or by reference, and keeps the layout of N doubles.
TEST(Views, NamedFixedSizesUnpackInSlotOrder) {
    static_assert(std::is_same_v<zk::Vec4, zk::SVec<4>> && std::is_same_v<zk::Mat8, zk::SMat<8, 8>> &&
                  std::is_same_v<zk::Props9, zk::SVec<9>>);
    static_assert(sizeof(zk::Vec9) == 9 * sizeof(double) && std::is_trivially_copyable_v<zk::Vec5>);
    static_assert(std::tuple_size_v<zk::Vec3> == 3 && std::is_same_v<std::tuple_element_t<2, zk::Vec3>, double>);
    const zk::Vec3 v{1.5, -2.0, 4.0};
    const auto [a, b, c] = v;
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, -2.0);
    EXPECT_EQ(c, 4.0);
    zk::Vec2 w{};
    auto& [x, y] = w;
    y = 3.0;
    EXPECT_EQ(w[1], 3.0);
    EXPECT_EQ(x, 0.0);
}

// Tensor component (11, 22, 33, 12, 13, 23) of slot k of each notation.
int component(Notation n, int k) {
    constexpr std::array<int, 6> nye{0, 1, 2, 3, 4, 5};     // 11 22 33 12 13 23
    constexpr std::array<int, 6> voigt{0, 1, 2, 5, 4, 3};   // 11 22 33 23 13 12
    constexpr std::array<int, 6> cyclic{0, 1, 2, 3, 5, 4};  // 11 22 33 12 23 13
    return (n == Notation::nye ? nye : n == Notation::voigt ? voigt : cyclic)[static_cast<std::size_t>(k)];
}

TEST(Views, NotationPermutationsMoveComponents) {
    for (Notation from : all_notations)
        for (Notation to : all_notations) {
            const auto p = zk::notation_permutation(from, to);
            for (int k = 0; k < 6; ++k) EXPECT_EQ(component(to, k), component(from, p[static_cast<std::size_t>(k)]));
        }
}

TEST(Views, NotationChangesAreInversePairs) {
    zk::Vec6 v{};
    zk::Mat6 m{};
    for (int k = 0; k < 6; ++k) v[static_cast<std::size_t>(k)] = k + 1;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) m(i, j) = 10 * i + j;
    for (Notation a : all_notations)
        for (Notation b : all_notations) {
            EXPECT_EQ(zk::to_notation(zk::to_notation(v, a, b), b, a), v);
            EXPECT_EQ(zk::to_notation(zk::to_notation(m, a, b), b, a), m);
        }
    // identity for equal notations
    EXPECT_EQ(zk::to_notation(v, Notation::voigt, Notation::voigt), v);
}

TEST(Views, FlipsOfTheLibrary) {
    const zk::Vec6 v{{1, 2, 3, 4, 5, 6}};
    // Voigt <-> Nye swaps slots 4 and 6
    EXPECT_EQ(zk::to_notation(v, Notation::voigt, Notation::nye), (zk::Vec6{{1, 2, 3, 6, 5, 4}}));
    EXPECT_EQ(zk::to_notation(v, Notation::nye, Notation::voigt), (zk::Vec6{{1, 2, 3, 6, 5, 4}}));
    // Voigt -> cyclic shifts slots 4 to 6 cyclically: (23, 13, 12) -> (12, 23, 13)
    EXPECT_EQ(zk::to_notation(v, Notation::voigt, Notation::cyclic), (zk::Vec6{{1, 2, 3, 6, 4, 5}}));
    EXPECT_EQ(zk::to_notation(v, Notation::cyclic, Notation::voigt), (zk::Vec6{{1, 2, 3, 5, 6, 4}}));
    // rows and columns of a matrix move alike: a diagonal stays diagonal
    zk::Mat6 d{};
    for (int i = 0; i < 6; ++i) d(i, i) = i + 1;
    const zk::Mat6 e = zk::to_notation(d, Notation::voigt, Notation::nye);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(e(i, j), i == j ? v[static_cast<std::size_t>(i == 3 ? 5 : i == 5 ? 3 : i)] : 0.0);
    // permute6 on views
    zk::Vec6 out{};
    zk::permute6<double>(v.view(), out.view(), zk::notation_permutation(Notation::voigt, Notation::nye));
    EXPECT_EQ(out, (zk::Vec6{{1, 2, 3, 6, 5, 4}}));
}

}  // namespace
