// Fixed-extent entry arguments: the extents in the type, the checked
// hand-over to the fixed-size values, views and spans.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <type_traits>

#include "core/fortran.hpp"

namespace {

using zk::adjustable;
using zk::Fixed;

template <class V, class F>
constexpr bool loads = requires(F f) { zk::load<V>(f); };
template <class V, class F>
constexpr bool stores = requires(F f, const V& v) { zk::store(f, v); };
template <class From, class To>
constexpr bool copies = requires(From a, To b) { zk::copy(a, b); };

// A value moves in and out only with the argument's extents (a matrix also
// as the flat argument of its element count), never transposed or shortened.
static_assert(loads<zk::Vec6, Fixed<const double, 6>> && loads<zk::Vec6, Fixed<double, 6>>);
static_assert(!loads<zk::Vec3, Fixed<const double, 6>> && !loads<zk::Vec6, Fixed<const double, 9>>);
static_assert(loads<zk::Mat6, Fixed<const double, 6, 6>> && loads<zk::Mat6, Fixed<const double, 36>>);
static_assert(!loads<zk::SMat<3, 2>, Fixed<const double, 2, 3>> && !loads<zk::Mat3, Fixed<const double, 3, 3, 1>>);
static_assert(!loads<zk::Vec3, Fixed<const int, 3>>);
static_assert(stores<zk::Mat3, Fixed<double, 3, 3>> && stores<zk::SMat<2, 6>, Fixed<double, 12>>);
static_assert(!stores<zk::Mat3, Fixed<const double, 3, 3>> && !stores<zk::Vec3, Fixed<double, 2>>);
static_assert(!stores<zk::Vec6, Fixed<double, 6, adjustable>> && !stores<zk::SVec<8>, Fixed<double, 9>>);
// Only the library's fixed-size values: a plain array is no typed value.
static_assert(!stores<std::array<double, 12>, Fixed<double, 2, 6>> && !loads<std::array<double, 6>, Fixed<const double, 6>>);
static_assert(copies<Fixed<const double, 3, 3>, Fixed<double, 3, 3>> && copies<Fixed<double, 4>, Fixed<double, 4>>);
static_assert(!copies<Fixed<const double, 3, 3>, Fixed<double, 9>> && !copies<Fixed<double, 4>, Fixed<const double, 4>>);
static_assert(!copies<Fixed<const double, 6, adjustable>, Fixed<double, 6, adjustable>>);

// A writable array passes where a read-only one of the same extents is
// taken, not the reverse, and no other extents.
static_assert(std::is_convertible_v<Fixed<double, 3, 3>, Fixed<const double, 3, 3>>);
static_assert(!std::is_convertible_v<Fixed<const double, 3, 3>, Fixed<double, 3, 3>>);
static_assert(!std::is_convertible_v<Fixed<double, 3, 3>, Fixed<const double, 9>>);
static_assert(!std::is_convertible_v<Fixed<double, 3>, Fixed<const double, 6>>);

// What the wrapper passes: a plain pointer.
static_assert(sizeof(Fixed<const int, 4>) == sizeof(const int*) && alignof(Fixed<double, 6, 6>) == alignof(double*));
static_assert(std::is_trivially_copyable_v<Fixed<double, adjustable, 2>>);

TEST(Fortran, FixedArgumentsAreColumnMajorViews) {
    std::array<double, 12> s{};
    std::iota(s.begin(), s.end(), 0.0);  // s[k] = k
    // 3 x n and n x 2 arguments: element (i, j) at i + rows j
    const zk::CMat a = zk::mat(Fixed<const double, 3, adjustable>(s.data()), 4);
    ASSERT_EQ(a.rows, 3);
    ASSERT_EQ(a.cols, 4);
    EXPECT_EQ(a(2, 3), 11.0);
    const zk::CMat b = zk::mat(Fixed<const double, adjustable, 2>(s.data()), 6);
    ASSERT_EQ(b.rows, 6);
    ASSERT_EQ(b.cols, 2);
    EXPECT_EQ(b(1, 1), 7.0);
    const zk::Mat c = zk::mat(Fixed<double, 4, 3>(s.data()));
    EXPECT_EQ(c.rows * 10 + c.cols, 43);
    EXPECT_EQ(c(3, 2), 11.0);
    EXPECT_EQ(zk::vec(Fixed<double, 5>(s.data())).size(), 5);
    const auto all = zk::span(Fixed<const double, 2, 3, 2>(s.data()));
    static_assert(decltype(all)::extent == 12);
    EXPECT_EQ(all.back(), 11.0);
}

TEST(Fortran, FixedArgumentsMoveWholeValues) {
    std::array<double, 10> in{}, out{};
    std::iota(in.begin(), in.end(), 1.0);
    out.fill(-1.0);
    const zk::Mat3 m = zk::load<zk::Mat3>(Fixed<const double, 3, 3>(in.data()));
    EXPECT_EQ(m(0, 2), 7.0);  // column-major
    zk::store(Fixed<double, 9>(out.data()), m);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 9, out.begin()));
    EXPECT_EQ(out[9], -1.0);  // nothing past the extents
    out.fill(-1.0);
    zk::copy(Fixed<const double, 2, 2>(in.data() + 1), Fixed<double, 2, 2>(out.data()));
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[3], 5.0);
    EXPECT_EQ(out[4], -1.0);
}

}  // namespace
