/*
 * Checks how Block1View and block1 take the first block of rows of each ply from a material table
 * shaped rows by plies by 1. The rows hold one block per temperature. With several temperatures
 * the view packs the first blocks into separate storage. With one temperature it points into the
 * table itself. A table shorter than the block is padded with zeros.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mechanics/elementhandling.hpp"
#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "mechanics/lamina.hpp"
#include "core/materialdata.hpp"

TEST(MaterialTables, Block1OfEveryPlyIsNeverMixed) {
    namespace md = zk::materialdata;
    md::peprops.allocate(9 * 3, 2, 1);  // three temperatures
    for (int p = 1; p <= 2; ++p)
        for (int r = 1; r <= 27; ++r) md::peprops(r, p, 1) = 100 * p + r;
    // 27 rows over 3 temperatures gives a block of 27 / 3 = 9 rows.
    EXPECT_EQ(md::block_length(md::peprops, 3), 9);
    const md::Block1View view(md::peprops, 9);
    ASSERT_FALSE(view.empty());
    // The packed copy places ply p's row r at r + 9p. For example, ply 2, row 1 (value 201) lands
    // at index 9.
    EXPECT_NE(view.data(), md::peprops.data());
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 9; ++r) EXPECT_EQ(view.data()[r + 9 * p], 100 * (p + 1) + r + 1);
    EXPECT_EQ(*md::block1(md::peprops, 9, 2, 1), 201);
    // There is no ply 3 in a two-ply table, so the result is a null pointer.
    EXPECT_EQ(md::block1(md::peprops, 9, 3, 1), nullptr);
    md::peprops.allocate(9, 2, 1);  // one temperature: the table itself
    EXPECT_EQ(md::Block1View(md::peprops, 9).data(), md::peprops.data());
    md::psprops.allocate(6, 1, 1);  // shorter than ten rows: padded with 0
    md::psprops.fill(3.0);
    const md::Block1View s(md::psprops, 10);
    EXPECT_EQ(s.data()[5], 3.0);
    EXPECT_EQ(s.data()[6], 0.0);
    md::peprops.release();
    md::psprops.release();
}
