/*
 * Exercises the utility routines through two routes: the C-callable entry points, whose names end
 * in an underscore, take pointers and accept null for omitted optionals; the zk::utility C++
 * functions take views and vectors. Array sections are passed as zk::FArray descriptors whose data
 * pointer, extents, lower bounds and element strides are set by hand, so that each one describes a
 * section of a larger buffer, sometimes with negative strides. Most checks aim at edge cases:
 * empty or negative extents, NaN and signed-zero ordering, integer limits, and guard entries past
 * the result that must keep their values. The index-sort test compares against a local selection
 * sort that serves as the reference order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/utility.hpp"
#include "zelkor_entries/utility.hpp"

namespace {

// Shared quiet NaN for the ordering, merging and packing tests, where NaN never compares equal or
// ordered.
const double qnan = std::numeric_limits<double>::quiet_NaN();

// Index sort by repeated selection: the reference order of the index sort.
std::vector<int> selection_order(const std::vector<double>& x, int sflag) {
    // Each of the n rounds picks the unchosen non-NaN entry that is largest when sflag is -1 and
    // smallest for any other sflag. The strict comparison keeps the lowest index among equals, so
    // ties, including -0.0 against 0.0, stay in input order. Example: x = {2, 1, 2} with sflag 1
    // gives 2, 1, 3.
    const int n = static_cast<int>(x.size());
    std::vector<bool> chosen(x.size(), false);
    std::vector<int> order;
    for (int k = 0; k < n; ++k) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (chosen[i] || std::isnan(x[i])) continue;
            if (best < 0 || (sflag == -1 ? x[i] > x[best] : x[i] < x[best])) best = i;
        }
        // Once only NaN entries remain unchosen, they are taken in index order, so NaNs always
        // come last whatever the direction.
        if (best < 0)
            for (int i = 0; i < n && best < 0; ++i)
                if (!chosen[i]) best = i;
        chosen[best] = true;
        // Positions are stored from 1, the same numbering the index-sort entry points write into
        // iloc.
        order.push_back(best + 1);
    }
    return order;
}

}  // namespace

// ---- fill family: sections with their own strides and lower bounds -----

TEST(UtilityFill, ContiguousDescriptorHasUnitLowerBoundsAndColumnMajorStrides) {
    double buf[6] = {};
    // A descriptor built from a pointer and extents gets lower bounds of 1 and column-major
    // strides: the stride of the second index equals the first extent, 2.
    zk::FArray<double, 2> a(buf, {2, 3});
    EXPECT_EQ(a.lbound[0], 1);
    EXPECT_EQ(a.lbound[1], 1);
    EXPECT_EQ(a.stride[0], 1);
    EXPECT_EQ(a.stride[1], 2);
    const double v = 2.5;
    real_fillmatrixwithscalar_(a, &v);
    for (double x : buf) EXPECT_EQ(x, 2.5);
}

TEST(UtilityFill, StridedVectorChangesOnlyItsElements) {
    std::vector<double> buf(9, 0.0);
    zk::FArray<double, 1> every_second;
    // Five elements at stride 2 cover buffer positions 0, 2, 4, 6 and 8 of nine, and the odd
    // positions must stay 0.
    every_second.data = buf.data();
    every_second.extent = {5};
    every_second.lbound = {0};  // lower bounds do not change which elements
    every_second.stride = {2};
    const double v = 7.0;
    real_fillvectorwithscalar_(every_second, &v);
    for (std::size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], i % 2 == 0 ? 7.0 : 0.0) << i;
}

TEST(UtilityFill, NegativeStrideAndNonUnitLowerBound) {
    std::vector<int> buf(6, 0);
    zk::FArray<int, 1> reversed;
    reversed.data = buf.data() + 5;  // a(5:1:-1) of a 6-vector, lower bound -3
    reversed.extent = {3};
    reversed.lbound = {-3};
    // Starting at buffer position 5 and stepping by -2 reaches positions 5, 3 and 1, which is why
    // 4 appears only at the odd positions.
    reversed.stride = {-2};
    const int v = 4;
    int_fillvectorwithscalar_(reversed, &v);
    EXPECT_EQ(buf, (std::vector<int>{0, 4, 0, 4, 0, 4}));
}

TEST(UtilityFill, MatrixSectionOfALargerArray) {
    // a(2:4:2, 1:3:2) of a 5 x 4 array
    std::vector<double> buf(20, 0.0);
    zk::FArray<double, 2> sec;
    // Row 2 of a 5-row column-major array is offset 1. A row step of 2 and a column step of 2
    // columns of 5 rows give strides 2 and 10, so the fill touches offsets 1, 3, 11 and 13.
    sec.data = buf.data() + 1;
    sec.extent = {2, 2};
    sec.lbound = {1, 1};
    sec.stride = {2, 10};
    const double v = 1.0;
    real_fillmatrixwithscalar_(sec, &v);
    // The expected positions use the same column-major formula i + 5 j over rows 1, 3 and columns
    // 0, 2, counted from 0.
    std::vector<double> expected(20, 0.0);
    for (int j : {0, 2})
        for (int i : {1, 3}) expected[i + 5 * j] = 1.0;
    EXPECT_EQ(buf, expected);
}

TEST(UtilityFill, SevenIndicesStridedAndEmptyExtent) {
    // every second element along the first and the last index of a 2x1x1x1x1x1x4 array
    std::vector<int> buf(8, 0);
    zk::FArray<int, 7> a;
    a.data = buf.data();
    // The first six extents are 1, so their stride 2 is never applied. Only the last index moves,
    // with extent 2 and stride 4, and the fill reaches offsets 0 and 4.
    a.extent = {1, 1, 1, 1, 1, 1, 2};
    a.lbound = {1, 1, 1, 1, 1, 1, 1};
    a.stride = {2, 2, 2, 2, 2, 2, 4};
    const int v = 9;
    int_fill7darraywithscalar_(a, &v);
    EXPECT_EQ(buf, (std::vector<int>{9, 0, 0, 0, 9, 0, 0, 0}));

    // A zero extent in any one dimension makes the whole section empty, so the fill with 5 must
    // leave the buffer exactly as the first fill left it.
    a.extent[3] = 0;
    const int w = 5;
    int_fill7darraywithscalar_(a, &w);
    EXPECT_EQ(buf, (std::vector<int>{9, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(UtilityFill, ThreeIndicesWithPaddedLeadingDimension) {
    // a(1:2, :, :) of a 3 x 2 x 2 array
    std::vector<double> buf(12, 0.0);
    zk::FArray<double, 3> a;
    a.data = buf.data();
    a.extent = {2, 2, 2};
    a.lbound = {1, 1, 1};
    // Strides 1, 3 and 6 step over the third row of every 3-row column, so offsets with i % 3 == 2
    // keep 0 and all others take -1.
    a.stride = {1, 3, 6};
    const double v = -1.0;
    real_fill3darraywithscalar_(a, &v);
    for (std::size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], i % 3 == 2 ? 0.0 : -1.0) << i;
}


// ---- searches and merges ---------------------------------------------

TEST(UtilitySearch, IndexSortMatchesSelectionOrder) {
    // A fixed seed keeps the 50 rounds reproducible. Sizes run from 1 to 17, and values mix NaN,
    // -0.0, 0.0 and small integers so that ties and signed zeros occur in most rounds.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 50; ++round) {
        std::vector<double> x(1 + round % 17);
        for (double& v : x) {
            const int p = pick(gen);
            v = p == 0 ? qnan : (p == 1 ? -0.0 : (p == 2 ? 0.0 : static_cast<double>(p % 4)));
        }
        // A direction of 0 is expected to give the ascending order, as the reference treats every
        // value other than -1 as ascending.
        for (int sflag : {1, -1, 0}) {
            std::vector<int> iloc(x.size(), 0);
            const int n = static_cast<int>(x.size());
            fgetcontinuous_(x.data(), &n, iloc.data(), &sflag);
            EXPECT_EQ(iloc, selection_order(x, sflag));
        }
    }
}

TEST(UtilitySearch, IndexSortIntegersAndEmpty) {
    const int x[5] = {3, 1, 2, 1, 3};
    int iloc[5] = {};
    const int n = 5, down = -1, none = 0;
    // Descending order of {3, 1, 2, 1, 3}: the 3s at positions 1 and 5 come first, then the 2 at
    // position 3, then the 1s at positions 2 and 4, with equal values kept in input order.
    igetcontinuous_(x, &n, iloc, &down);
    EXPECT_EQ(std::vector<int>(iloc, iloc + 5), (std::vector<int>{1, 5, 3, 2, 4}));
    int untouched[1] = {42};
    // With a count of 0 nothing may be written, so the sentinel 42 must survive.
    igetcontinuous_(x, &none, untouched, &down);
    EXPECT_EQ(untouched[0], 42);
}

TEST(UtilitySearch, FindSubArrayWithLibraryExtents) {
    const int a[3] = {1, 2, 3}, s[2] = {2, 3};
    const int two = 2, three = 3, zero = 0, minus = -2, nf = 0;
    // The third and fourth arguments act as the lengths of the subarray and of the array: {2, 3}
    // first occurs in {1, 2, 3} at 1-based position 2. A null last argument gives -1 when there is
    // no match.
    EXPECT_EQ(ifindsubarray_(s, a, &two, &three, nullptr), 2);
    EXPECT_EQ(ifindsubarray_(s, a, &three, &two, nullptr), -1);  // longer than the array
    EXPECT_EQ(ifindsubarray_(s, a, &zero, &three, nullptr), 1);
    EXPECT_EQ(ifindsubarray_(s, a, &minus, &zero, nullptr), 1);  // ndim - sdim + 1 > 0
    // A negative array length finds nothing, and the supplied value 0 replaces the -1 returned for
    // a null last argument.
    EXPECT_EQ(ifindsubarray_(s, a, &two, &minus, &nf), 0);
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    EXPECT_EQ(ifindsubarray_(s, a, &big, &small, nullptr), -1);  // no overflow
}

TEST(UtilitySearch, MergedNeverWritesBeyondItsEntries) {
    // NaN values of x enter twice by the rules; the common-value pass finds
    // no free entry for them and skips them
    const double x[2] = {qnan, 1.0}, y[1] = {2.0};
    // Only nx + ny = 3 entries are merged; the fourth entry is a guard that must keep 123.
    double merged[4] = {9, 9, 9, 123.0};
    const int nx = 2, ny = 1;
    fgetmerged_(merged, x, y, &nx, &ny, nullptr);
    EXPECT_TRUE(std::isnan(merged[0]));
    EXPECT_EQ(merged[1], 1.0);
    EXPECT_EQ(merged[2], 2.0);
    EXPECT_EQ(merged[3], 123.0);

    // a negative extent: merged holds nx + ny = 1 entry
    const int y3[3] = {4, 5, 6}, xi[1] = {0}, mnx = -2, ny3 = 3;
    // With mnx = -2 and ny = 3 the result holds one entry, which takes the first value of y; mi[1]
    // guards the next position and must keep 77.
    int mi[2] = {0, 77};
    igetmerged_(mi, xi, y3, &mnx, &ny3, nullptr);
    EXPECT_EQ(mi[0], 4);
    EXPECT_EQ(mi[1], 77);
}

TEST(UtilitySearch, PairsAndExclusionsFromCxx) {
    const std::vector<double> a{5, 7, 5, -0.0}, b{7, 5, 5, 0.0};
    std::vector<int> ainb(4);
    // Each entry of a gets the 1-based position of its first equal entry in b. Both 5s map to 2, 7
    // maps to 1, and -0.0 maps to 4 because it compares equal to 0.0.
    zk::utility::get_pairs<double>(ainb, a, b);
    EXPECT_EQ(ainb, (std::vector<int>{2, 1, 2, 4}));
    const std::vector<int> v{4, 7, 4, 9}, sub{4};
    std::vector<int> idx(4);
    // The positions of the entries of v that are not in sub, here 7 at 2 and 9 at 4, come first;
    // the remaining slots are filled with -1.
    zk::utility::get_indices_excluding_subarray(idx, v, sub);
    EXPECT_EQ(idx, (std::vector<int>{2, 4, -1, -1}));
}

// ---- matrix constructors and triangle packing --------------------------

TEST(UtilityMatrix, UnpackedTriangleReadsOnlyThePackedValues) {
    const double packed[2] = {1, 2};  // order 3 would need 6
    double lu[9];
    // Prefilling with 5 shows that every entry outside the two packed values is set to 0 rather
    // than left alone.
    std::fill_n(lu, 9, 5.0);
    const int nlu = 3, np = 2;
    const zk::lgl up = 1;
    // The trailing 1 is the length of the text argument. With the flag set, the packed values fill
    // column by column, (1,1) and then (1,2), which is lu[0] and lu[3].
    getunpackedtriangle_(lu, packed, &nlu, &np, "F", &up, 1);
    EXPECT_EQ(std::vector<double>(lu, lu + 9), (std::vector<double>{1, 0, 0, 2, 0, 0, 0, 0, 0}));
    getunpackedtriangle_(lu, packed, &nlu, &np, "F", nullptr, 1);  // lower: row 2 holds segment 2
    EXPECT_EQ(std::vector<double>(lu, lu + 9), (std::vector<double>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
    getunpackedtriangle_(lu, packed, &nlu, &np, "F", nullptr, 0);  // empty text is not "F"
    EXPECT_EQ(lu[3], 2.0);
}

TEST(UtilityMatrix, OffDiagonalsReadOnlyTheGivenValues) {
    std::vector<double> a(9, 0.0);
    const std::vector<double> x{1, 2, 3, 4, 5, 6};
    zk::utility::fill_matrix_off_diagonals({a.data(), 3, 3}, x);
    // lower column by column; upper row by row, a(i, j) following a(j, i) by three
    EXPECT_EQ(a, (std::vector<double>{0, 1, 2, 4, 0, 3, 5, 6, 0}));
    std::vector<double> b(9, 0.0);
    // With only two values, just the first two lower entries, a(2,1) and a(3,1), are set. With
    // four values the three lower entries come first and the fourth goes to a(1,2). No read goes
    // past the end of the vector.
    zk::utility::fill_matrix_off_diagonals({b.data(), 3, 3}, zk::CVec(x.data(), 2));
    EXPECT_EQ(b, (std::vector<double>{0, 1, 2, 0, 0, 0, 0, 0, 0}));
    std::vector<double> c(9, 0.0);
    zk::utility::fill_matrix_off_diagonals({c.data(), 3, 3}, zk::CVec(x.data(), 4));
    EXPECT_EQ(c, (std::vector<double>{0, 1, 2, 4, 0, 3, 0, 0, 0}));
}

TEST(UtilityMatrix, LinspaceSingleValueAndEye) {
    double x[1] = {-9};
    const int one = 1;
    const double a = 2.0, b = 2.0;
    linspace_(x, &a, &b, &one, nullptr);
    EXPECT_EQ(x[0], 2.0);  // no 0/0 step
    double e[4];
    const int n = 2, kmin = std::numeric_limits<int>::min();
    // With the second argument at the smallest int, all four entries of the 2 x 2 result are
    // expected to be 0.
    geteyematrix_(e, &kmin, &n);
    for (double v : e) EXPECT_EQ(v, 0.0);
}

TEST(UtilityMatrix, PackedListNaNRules) {
    const std::vector<double> list{qnan, 1.0, 3.0};
    std::vector<double> packed(3);
    // The entry equal to the third argument, 3, is replaced by the fourth, -1. NaN equals nothing,
    // so it stays NaN and 1 stays 1.
    zk::utility::packed_list(packed, list, 3.0, -1.0, 6);
    EXPECT_TRUE(std::isnan(packed[0]));
    EXPECT_EQ(packed[1], 1.0);
    EXPECT_EQ(packed[2], -1.0);
    // With NaN as the third argument, every entry becomes -1, including 1 and 3 that are not NaN.
    zk::utility::packed_list(packed, list, qnan, -1.0, 2);
    EXPECT_EQ(packed, (std::vector<double>{-1, -1, -1}));
}

// ---- reshaping ----------------------------------------------------------

TEST(UtilityReshape, SplitWithZeroOrNegativeBlockCount) {
    const double a[4] = {1, 2, 3, 4};
    double b[4] = {7, 7, 7, 7};
    const int n = 4, zero = 0, minus = -2, l = 4, m = 1;
    // Zero and negative block counts must each leave b untouched, for both the vector and the
    // matrix split.
    vectorsplit_(a, b, &zero, &n);
    matrixsplit_(a, b, &zero, &l, &m);
    vectorsplit_(a, b, &minus, &n);
    matrixsplit_(a, b, &minus, &l, &m);
    for (double v : b) EXPECT_EQ(v, 7.0);
}

TEST(UtilityReshape, ConcatenationLeavesOutWhatDoesNotFit) {
    const std::vector<double> a{1, 1}, b{2, 2, 2};  // a 2x1, b 3x1
    std::vector<double> ab(4, -5.0);                 // side by side: 2 x 2
    // With ctype 0 the columns are placed side by side in the 2 x 2 result. The third row of b
    // does not fit and is left out, giving {1, 1, 2, 2}.
    zk::utility::matrix_concatenation({ab.data(), 2, 2}, {a.data(), 2, 1}, {b.data(), 3, 1}, 0);
    EXPECT_EQ(ab, (std::vector<double>{1, 1, 2, 2}));
    // other ctype: zeros over the extents by the formula, in 4-byte arithmetic
    std::vector<double> z(4, -5.0);
    const int ctype = 2, k = 2, one = 1, m = 1, n = 1;  // 2 + 2*1 = 4 rows, 1 + 1 - 2 = 0 columns
    // Zero columns leave no entry to write, so z must keep -5 everywhere.
    matrixconcatenation_(a.data(), b.data(), z.data(), &ctype, &k, &one, &m, &n);
    EXPECT_EQ(z, (std::vector<double>(4, -5.0)));
}

TEST(UtilityReshape, MaskedCopySkipsEntriesOutsideTheArrays) {
    std::vector<double> a(3, 0.0);
    const std::vector<double> b{1, 2, 3};
    const std::vector<int> mask{3, 0, 4, -1, 1};
    // Each mask entry m in 1..3 copies b(m) to a(m). The entries 0, -1 and 4 lie outside and are
    // skipped, so a(2) keeps 0.
    zk::utility::vector_sort(a, b, mask);
    EXPECT_EQ(a, (std::vector<double>{1, 0, 3}));
    std::vector<double> am(4, 0.0);
    const std::vector<double> bm{1, 2, 3, 4};
    const std::vector<int> cols{2, 5};
    // Column 2 of bm, {3, 4}, goes to column 2 of am. Column 5 does not exist in either array and
    // is skipped.
    zk::utility::matrix_sort({am.data(), 2, 2}, {bm.data(), 2, 2}, cols);
    EXPECT_EQ(am, (std::vector<double>{0, 0, 3, 4}));
}

TEST(UtilityReshape, SubArrayRanges) {
    const std::vector<double> arr{1, 2, 3, 4};
    std::vector<double> sub(2);
    int slice[2];
    // With the last argument true the last two entries are taken, and slice receives their 1-based
    // first and last positions, 3 and 4.
    zk::utility::sub_array(sub, slice, arr, 2, true);
    EXPECT_EQ(sub, (std::vector<double>{3, 4}));
    EXPECT_EQ(slice[0], 3);
    EXPECT_EQ(slice[1], 4);
    const int narray = -3, nsub = 0;
    double none[1] = {8};
    getsubarray_(none, slice, arr.data(), &narray, &nsub, nullptr);
    EXPECT_EQ(slice[0], 1);  // N = 0: the empty range (1, 0)
    EXPECT_EQ(slice[1], 0);
    EXPECT_EQ(none[0], 8.0);
}

TEST(UtilityFill, ZeroFamilyHonoursNonPositiveExtents) {
    std::vector<double> buf(6, 1.0);
    const int two = 2, three = 3, zero = 0, minus = -1;
    // Zero and negative extents write nothing. The 2 x 2 call then zeroes just the first four
    // entries and leaves entries 5 and 6 at 1.
    inimatrixwithzeros_(buf.data(), &two, &zero);
    ini3darraywithzeros_(buf.data(), &two, &minus, &three);
    EXPECT_EQ(buf, std::vector<double>(6, 1.0));
    inimatrixwithzeros_(buf.data(), &two, &two);
    EXPECT_EQ(buf, (std::vector<double>{0, 0, 0, 0, 1, 1}));
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utility.hpp"

TEST(UtilityLogical, IncrementWithOmittedStepAndOverflow) {
    int i = 5;
    // A null step counts as 1. The next call expects the sum past the int maximum to wrap to the
    // minimum.
    iinc_(&i, nullptr);
    EXPECT_EQ(i, 6);
    int big = std::numeric_limits<int>::max();
    int one = 1;
    iinc_(&big, &one);
    EXPECT_EQ(big, std::numeric_limits<int>::min());
    double f = 0.5;
    finc_(&f, nullptr);
    EXPECT_EQ(f, 1.5);
}

TEST(UtilityLogical, ListTestsWithNonPositiveCount) {
    const int list[1] = {7};
    const int zero = 0, minus = -3, seven = 7;
    // With a count of 0 or below, the list is not searched: "in list" gives 0 and "excluded from
    // list" gives 1, even though 7 is the list's only entry.
    EXPECT_EQ(iinlist_(&seven, list, &zero), 0);
    EXPECT_EQ(iexlist_(&seven, list, &zero), 1);
    EXPECT_EQ(iinlist_(&seven, list, &minus), 0);
    EXPECT_EQ(iexlist_(&seven, list, &minus), 1);
}

TEST(UtilityLogical, FindLocationWithOmittedNotfound) {
    const int a[3] = {4, 5, 5};
    const int five = 5, nine = 9, n = 3;
    // The first match among the two 5s, position 2 from 1, is returned. An absent value gives -1
    // when the last argument is null.
    EXPECT_EQ(ifindlocation_(&five, a, &n, nullptr), 2);
    EXPECT_EQ(ifindlocation_(&nine, a, &n, nullptr), -1);
    // -0.0 counts as in a list holding 0.0 because the two compare equal.
    EXPECT_TRUE(zk::utility::in_list(-0.0, zk::vec(std::array<double, 1>{0.0}.data(), 1)));
}
