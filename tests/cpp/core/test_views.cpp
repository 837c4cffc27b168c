// The array vocabulary: extents, views over caller storage, fixed-size types
// and the six-component notations; the checked views of the sanitizer builds.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/fortran.hpp"
#include "core/table.hpp"
#include "core/views.hpp"
#include "mechanics/laws/resin.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/conventions.hpp"

namespace {

using zk::Notation;

// Every ordered pair of these three notations, including equal pairs, is tried by the permutation
// and round-trip tests.
constexpr Notation all_notations[] = {Notation::nye, Notation::voigt, Notation::cyclic};

TEST(Views, ExtentClampsNegativeCounts) {
    EXPECT_EQ(zk::extent(-3), 0);
    EXPECT_EQ(zk::extent(0), 0);
    EXPECT_EQ(zk::extent(7), 7);
    const double p[2] = {1, 2};
    // A negative count gives an empty view. For the matrix, negative rows give 0 rows and size 0
    // even though 5 columns were asked for.
    EXPECT_TRUE(zk::vec(p, -1).empty());
    const zk::CMat m = zk::mat(p, -2, 5);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.size(), 0);
    EXPECT_TRUE(m.empty());
}

TEST(Views, ColumnMajorBlocksAndColumns) {
    // 3 x 4, a(i, j) = 10 i + j
    std::array<double, 12> s{};
    // Element (i, j) lives at s[i + 3 j], so a(1, 2) = 12 sits at s[7].
    const zk::Mat a{s.data(), 3, 4};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) a(i, j) = 10 * i + j;
    EXPECT_EQ(s[1 + 3 * 2], 12.0);
    // Column 2 is the three values 2, 12, 22, read from s[6] to s[8].
    const zk::CVec c = a.col(2);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], 2.0);
    EXPECT_EQ(c[2], 22.0);
    // the leading 2 x 3 block keeps the leading dimension of the whole
    const zk::Mat b = a.block(2, 3);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.cols, 3);
    EXPECT_EQ(b.ld, 3);
    // Two rows under a leading dimension of 3 leave a gap between columns, so the block is not
    // contiguous. b(1, 2) still reads s[1 + 3 * 2] = 12.
    EXPECT_FALSE(b.contiguous());
    EXPECT_EQ(b(1, 2), 12.0);
    EXPECT_EQ(b.col(2)[1], 12.0);
    // Writing through the block changes the shared storage: (0, 1) maps to s[0 + 3 * 1].
    b(0, 1) = -1.0;
    EXPECT_EQ(s[3], -1.0);
    // a block is clamped to the view
    EXPECT_EQ(a.block(9, 9).rows, 3);
    EXPECT_EQ(a.block(9, 9).cols, 4);
    // Only a contiguous view can be flattened; here all 12 elements form one span.
    EXPECT_EQ(a.flat().size(), 12);
    // an explicit leading dimension below the rows counts as the rows
    EXPECT_EQ(zk::Mat(s.data(), 3, 2, 1).ld, 3);
}

TEST(Views, VectorsOverAnyContiguousStorage) {
    std::vector<double> v{1, 2, 3, 4};
    const zk::Vec w = v;
    EXPECT_EQ(w.size(), 4);
    const zk::CVec c = w;  // mutable to read-only
    // sub(first, count) takes elements 1 and 2, that is {2, 3}, so index 1 of it is 3.
    EXPECT_EQ(c.sub(1, 2)[1], 3.0);
    EXPECT_EQ(c.sub(1, 2).size(), 2);
    double sum = 0;
    for (double x : c) sum += x;
    EXPECT_EQ(sum, 10.0);
    const std::array<int, 3> ints{4, 5, 6};
    // A std::array of const int also converts to a view, with the element type kept const.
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
    // Structured bindings use the tuple_size and tuple_element specializations checked above.
    const auto [a, b, c] = v;
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, -2.0);
    EXPECT_EQ(c, 4.0);
    zk::Vec2 w{};
    // auto& binds references into w, so assigning y writes w[1].
    auto& [x, y] = w;
    y = 3.0;
    EXPECT_EQ(w[1], 3.0);
    EXPECT_EQ(x, 0.0);
}

// Tensor component (11, 22, 33, 12, 13, 23) of slot k of each notation.
int component(Notation n, int k) {
    // Each array maps slot k of a notation to a component index in Nye order, as the comments
    // beside the arrays spell out.
    constexpr std::array<int, 6> nye{0, 1, 2, 3, 4, 5};     // 11 22 33 12 13 23
    constexpr std::array<int, 6> voigt{0, 1, 2, 5, 4, 3};   // 11 22 33 23 13 12
    constexpr std::array<int, 6> cyclic{0, 1, 2, 3, 5, 4};  // 11 22 33 12 23 13
    return (n == Notation::nye ? nye : n == Notation::voigt ? voigt : cyclic)[static_cast<std::size_t>(k)];
}

TEST(Views, NotationPermutationsMoveComponents) {
    for (Notation from : all_notations)
        for (Notation to : all_notations) {
            // p[k] names the slot of the from-notation whose component belongs in slot k of the
            // to-notation. Example: from Voigt to Nye, slot 3 needs component 12, which Voigt
            // keeps in slot 5, so p[3] = 5.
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
            // Converting a to b and back must restore both the vector and the 6 x 6 matrix
            // exactly, for every ordered pair.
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
    // From cyclic (12, 23, 13) in slots 4 to 6 to Voigt (23, 13, 12) the shift runs the other way,
    // giving {5, 6, 4}.
    EXPECT_EQ(zk::to_notation(v, Notation::cyclic, Notation::voigt), (zk::Vec6{{1, 2, 3, 5, 6, 4}}));
    // rows and columns of a matrix move alike: a diagonal stays diagonal
    zk::Mat6 d{};
    for (int i = 0; i < 6; ++i) d(i, i) = i + 1;
    // Rows and columns are permuted alike, so the diagonal values move along the diagonal: e(3,3)
    // takes 6 and e(5,5) takes 4.
    const zk::Mat6 e = zk::to_notation(d, Notation::voigt, Notation::nye);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(e(i, j), i == j ? v[static_cast<std::size_t>(i == 3 ? 5 : i == 5 ? 3 : i)] : 0.0);
    // permute6 on views
    zk::Vec6 out{};
    // permute6 with the Voigt-to-Nye permutation must give the same result as to_notation.
    zk::permute6<double>(v.view(), out.view(), zk::notation_permutation(Notation::voigt, Notation::nye));
    EXPECT_EQ(out, (zk::Vec6{{1, 2, 3, 6, 5, 4}}));
}

// ---- checked views ------------------------------------------------------------

// The checked build adds checks, no members: every view and fixed-size type
// has the layout of the plain build (these hold in both builds), and the
// sanitizer builds are checked builds.
template <class T, std::size_t Bytes>
constexpr bool plain_layout = sizeof(T) == Bytes && std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>;
// A vector view is one pointer followed by one count, with the data pointer at offset 0.
static_assert(plain_layout<zk::Vec, sizeof(double*) + sizeof(std::ptrdiff_t)>);
static_assert(plain_layout<zk::CVec, sizeof(double*) + sizeof(std::ptrdiff_t)>);
static_assert(offsetof(zk::Vec, data) == 0 && offsetof(zk::Vec, n) == sizeof(double*));
// A matrix view is a pointer followed by three counts, rows first and ld last.
static_assert(plain_layout<zk::Mat, sizeof(double*) + 3 * sizeof(std::ptrdiff_t)>);
static_assert(offsetof(zk::Mat, rows) == sizeof(double*) && offsetof(zk::Mat, ld) == sizeof(double*) + 2 * sizeof(std::ptrdiff_t));
// A fixed-size view carries only its pointer, since its extent is part of the type.
static_assert(plain_layout<zk::SVecView<double, 6>, sizeof(double*)>);
static_assert(plain_layout<zk::Vec6, 6 * sizeof(double)> && plain_layout<zk::SMat<3, 2>, 6 * sizeof(double)>);
static_assert(plain_layout<zk::Mat6, 36 * sizeof(double)> && plain_layout<zk::Tensor4, 81 * sizeof(double)>);
static_assert(plain_layout<zk::Fixed<const double, 6, 6>, sizeof(double*)>);
// The convention types add nothing to the view layouts they share.
static_assert(plain_layout<zk::convention::NyeVec, sizeof(zk::Vec)> &&
              plain_layout<zk::convention::CyclicTangent, sizeof(zk::Mat)>);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static_assert(zk::checked_views, "the sanitizer builds check every index of a view");
#endif

TEST(CheckedViews, EveryIndexInsideTheExtentsIsTaken) {
    // The first and last index of every dimension.
    std::array<double, 12> s{};
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<double>(k);
    const zk::CVec v{s.data(), 12};
    EXPECT_EQ(v[0] + v[11], 11.0);
    // An empty sub-view may start at the extent, 12; sub(0, 12) covers the whole view.
    EXPECT_EQ(v.sub(12, 0).size(), 0);
    EXPECT_EQ(v.sub(0, 12)[11], 11.0);
    const zk::CMat m{s.data(), 3, 4};
    EXPECT_EQ(m(2, 3), 11.0);
    EXPECT_EQ(m.col(3)[2], 11.0);
    EXPECT_EQ(zk::CMat(s.data(), 2, 1, 3).flat().size(), 2);  // one column: contiguous whatever ld
    const zk::SVecView<const double, 12> sv{s.data()};
    EXPECT_EQ(sv[11], 11.0);
    zk::Tensor4 t{};
    t(2, 2, 2, 2) = 1.0;
    // Index (2,2,2,2) of the 3^4 tensor is flat position 2 + 2*3 + 2*9 + 2*27 = 80, the last of
    // 81.
    EXPECT_EQ(t[80], 1.0);
    const zk::Fixed<const double, 3, 4> f{s.data()};
    EXPECT_EQ(f[11], 11.0);
    zk::Table<double, 2> table;
    table.allocate(3, 4);
    // Table indices start at 1, so (3, 4) is the last entry: (3-1) + 3*(4-1) = 11.
    table(3, 4) = 2.0;
    EXPECT_EQ(table.data()[11], 2.0);
    // Read from 1 with strides 1, 2 and 6, index (2, 3, 2) lands on offset 1 + 4 + 6 = 11.
    const zk::resin::CurveTableView curve{s.data(), {2, 3, 2}, {1, 2, 6}};
    EXPECT_EQ(curve(2, 3, 2), 11.0);
}

#if defined(ZK_CHECKED_VIEWS) && ZK_CHECKED_VIEWS
// Each access lies outside its extent by one (or is negative); the report
// names the type, the dimension, the index and the extent.
TEST(CheckedViewsDeathTest, AnIndexOutsideItsExtentEndsTheProcess) {
    // The threadsafe style re-executes the test binary for each death check instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::array<double, 12> s{};
    zk::Table<double, 2> table;
    table.allocate(3, 4);
    zk::Table<double, 1> unallocated;
    // report is a regular expression matched by EXPECT_DEATH, which is why literal parentheses are
    // escaped.
    struct Case {
        std::function<void()> access;
        const char* report;
    };
    const Case cases[] = {
        {[&] { (void)zk::Vec(s.data(), 5)[5]; }, "VecView index 5 of dimension 1 outside extent 5 \\(indices from 0\\)"},
        {[&] { (void)zk::Vec(s.data(), 5)[-1]; }, "VecView index -1 of dimension 1 outside extent 5"},
        {[&] { (void)zk::Vec(s.data(), 5).sub(3, 3); }, "VecView::sub end index 6 of dimension 1 outside extent 6"},
        {[&] { (void)zk::Vec(s.data(), 5).sub(-1, 1); }, "VecView::sub first index -1"},
        {[&] { (void)zk::Mat(s.data(), 3, 4)(3, 0); }, "MatView index 3 of dimension 1 outside extent 3"},
        {[&] { (void)zk::Mat(s.data(), 3, 4)(0, 4); }, "MatView index 4 of dimension 2 outside extent 4"},
        {[&] { (void)zk::Mat(s.data(), 3, 4).col(4); }, "MatView::col index 4 of dimension 2 outside extent 4"},
        {[&] { (void)zk::Mat(s.data(), 2, 3, 4).flat(); }, "MatView::flat \\(not contiguous\\) leading dimension index 4"},
        {[&] { (void)zk::convention::NyeVec(s.data(), 4)[4]; }, "VecView index 4 of dimension 1 outside extent 4"},
        {[&] { (void)zk::convention::CyclicTangent(s.data(), 3)(0, 3); }, "MatView index 3 of dimension 2 outside extent 3"},
        {[&] { (void)zk::SVecView<double, 6>(s.data())[6]; }, "SVecView index 6 of dimension 1 outside extent 6"},
        {[&] {
             zk::Vec6 v{};
             (void)v[6];
         },
         "SVec index 6 of dimension 1 outside extent 6"},
        {[&] {
             const zk::SMat<3, 2> m{};
             (void)m(0, 2);
         },
         "SMat index 2 of dimension 2 outside extent 2"},
        {[&] {
             zk::SMat<3, 2> m{};
             (void)m(3, 0);
         },
         "SMat index 3 of dimension 1 outside extent 3"},
        {[&] {
             zk::SMat<3, 2> m{};
             (void)m[6];
         },
         "SMat \\(flat\\) index 6 of dimension 1 outside extent 6"},
        {[&] {
             zk::Tensor4 t{};
             (void)t(0, 0, 3, 0);
         },
         "Tensor4 index 3 of dimension 3 outside extent 3"},
        {[&] { (void)zk::Fixed<double, 3, 4>(s.data())[12]; }, "Fixed index 12 of dimension 1 outside extent 12"},
        {[&] {
             // Capacity 4 but size 3: index 3 is reported even though storage exists behind it.
             zk::SmallBuffer<double, 4> b(3);
             (void)b[3];
         },
         "SmallBuffer index 3 of dimension 1 outside extent 3"},
        {[&] { (void)table(4, 1); }, "Table index 4 of dimension 1 outside extent 3 \\(indices from 1\\)"},
        {[&] { (void)table(1, 0); }, "Table index 0 of dimension 2 outside extent 4 \\(indices from 1\\)"},
        {[&] { (void)unallocated(1); }, "Table index 1 of dimension 1 outside extent 0"},
        {[&] { (void)zk::resin::CurveTableView{s.data(), {2, 3, 2}, {1, 2, 6}}(1, 4, 1); },
         "CurveTableView index 4 of dimension 2 outside extent 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Every report is expected to begin with the common prefix, followed by the case's own
        // text.
        EXPECT_DEATH(c.access(), std::string("zelkor: checked view: ") + c.report);
    }
}
#endif

}  // namespace

