#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/listhandling.hpp"
#include "core/stringhandling.hpp"
#include "zelkor_entries/listhandling.hpp"

using namespace std::string_view_literals;

TEST(Lists, NullOptionalArgumentsTakeTheDefaults) {
    const int id = 3, flag = 0, le = 2, uni = 0, v = 11;
    int ierror = -9, iresult = -9;
    deallocatelist_(&id, &flag, &ierror);
    allocatelist_(&id, &flag, &le, &ierror, nullptr, nullptr, nullptr);
    EXPECT_EQ(ierror, 0);
    iappendscalar2list_(&id, &v, &uni, &iresult, nullptr, nullptr);
    EXPECT_EQ(iresult, 1);
    EXPECT_EQ(getsizeoflist_(&id, &flag, nullptr, nullptr, nullptr), 1);
    deallocatelist_(&id, &flag, &ierror);
    EXPECT_EQ(ierror, 0);
}

TEST(Lists, GrowableListInterface) {
    zk::listhandling::GrowableList<double> list;
    EXPECT_EQ(list.size(0.0), -1);
    EXPECT_EQ(list.append(1.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.append(2.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.append(3.0, false, 2, 0.0), 1);
    EXPECT_EQ(list.capacity(), 4u);
    const double run[] = {2.0, 3.0};
    EXPECT_FALSE(list.append(std::span<const double>(run), true, 2, 0.0).has_value());
    EXPECT_EQ(list.size(0.0), 3);
}

namespace {

// The value a set of distinct values compares: -0.0 as 0.0 (std::less takes
// them as equivalent already).
template <class T>
auto compared(const T& v) {
    if constexpr (std::is_same_v<T, zk::cplx>)
        return std::pair<double, double>(v.real(), v.imag());
    else
        return v;
}

template <class T>
bool equals_nothing(const T& v) {
    if constexpr (std::is_same_v<T, int>)
        return false;
    else
        return !(v == v);
}

// A pool of distinct values (signed zeros and NaNs among the reals and complex
// values), none equal to either marker.
template <class T>
std::vector<T> pool(std::size_t n, std::mt19937_64& rng) {
    std::vector<T> values;
    std::uniform_int_distribution<int> whole(-2'000'000'000, 2'000'000'000);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < n; ++k) {
        if constexpr (std::is_same_v<T, int>)
            values.push_back(whole(rng));
        else if constexpr (std::is_same_v<T, double>)
            values.push_back(k % 1000 == 0 ? (k % 3000 == 0 ? nan : -0.0) : real(rng));
        else
            values.push_back(k % 1000 == 0 ? zk::cplx(-0.0, k % 3000 == 0 ? nan : 1.0)
                                           : zk::cplx(std::round(real(rng)), static_cast<double>(k % 4)));
    }
    return values;
}

// Unique appends of many values drawn with repeats, through growth of the
// list and of its value set, a change of marker (which rebuilds the set and
// leaves the other marker's entries as values) and the change back: each
// result is the one of a search of every entry (an ordered set of the values
// appended), and the entries other than the markers are the values appended.
template <class T>
void many_unique_appends(const T& marker, const T& other_marker) {
    std::mt19937_64 rng(12345);
    const std::vector<T> values = pool<T>(200'000, rng);
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    zk::listhandling::GrowableList<T> list;
    std::multiset<decltype(compared(T{}))> held;
    std::size_t nothing_equal = 0;
    for (int k = 0; k < 300'000; ++k) {
        const T v = values[pick(rng)];
        const T& m = (k / 100'000) % 2 == 1 ? other_marker : marker;
        const bool fresh = equals_nothing(v) || !held.contains(compared(v));
        ASSERT_EQ(list.append(v, true, 500, m), fresh ? 1 : 0) << k;
        if (!fresh) continue;
        if (equals_nothing(v))
            ++nothing_equal;
        else
            held.insert(compared(v));
    }
    std::multiset<decltype(compared(T{}))> entries;
    std::size_t entries_equal_to_nothing = 0;
    for (const T& e : list.entries()) {
        if (e == marker || e == other_marker) continue;
        if (equals_nothing(e))
            ++entries_equal_to_nothing;
        else
            entries.insert(compared(e));
    }
    EXPECT_EQ(entries_equal_to_nothing, nothing_equal);
    EXPECT_TRUE(entries == held);
}

}  // namespace

TEST(Lists, ManyUniqueAppendsAsASearchOfEveryEntry) {
    many_unique_appends<int>(zk::not_supplied_int, -7);
    many_unique_appends<double>(std::numeric_limits<double>::max(), 0.5);
    many_unique_appends<zk::cplx>(zk::listhandling::not_supplied_cplx, zk::cplx(0.5, 0.0));
}
