// The resampling filters and their tables: the values the filters take at their knots, and one
// table per filter of the size its support gives.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/pictures/bitwrap.h"

namespace {

// Compares the filters, called directly, with known values, then checks that each filter's lookup
// table has the length, support and first entry that belong to it.
TEST(Bitwrap, FilterValues) {
    // The two box rows pin a half-open edge: 0.5 counts and -0.5 does not, so a point midway
    // between two pixels belongs to one of them.
    const struct { t_bitwrap_filter f; double x, value; } cases[] = {
        {bitwrap_mitchell_filter, 0, 8.0 / 9.0}, {bitwrap_mitchell_filter, 1, 1.0 / 18.0},
        {bitwrap_mitchell_filter, 2, 0},         {bitwrap_box_filter, 0.5, 1},
        {bitwrap_box_filter, -0.5, 0},           {bitwrap_lanczos3_filter, 0, 1},
        {bitwrap_lanczos3_filter, 3, 0},         {bitwrap_triangle_filter, 0.25, 0.75},
        {bitwrap_bell_filter, 1, 0.125},         {bitwrap_bspline_filter, 0, 2.0 / 3.0},
        {bitwrap_filter_filter, 0.5, 0.5},
    };
    for (const auto &c : cases) EXPECT_NEAR(c.f(c.x), c.value, 1e-12) << c.x;
}

// The expected lengths are 16384 steps per unit of support plus one end point: 1.5 gives 24577 and
// 0.5 gives 8193.
TEST(Bitwrap, TablesFollowTheSupport) {
    rux::bitwrap_init();
    const struct { t_bitwrap_filter f; size_t entries; double support; } cases[] = {
        {bitwrap_lanczos3_filter, 49153, 3}, {bitwrap_mitchell_filter, 32769, 2}, {bitwrap_bspline_filter, 32769, 2},
        {bitwrap_bell_filter, 24577, 1.5},   {bitwrap_triangle_filter, 16385, 1}, {bitwrap_filter_filter, 16385, 1},
        {bitwrap_box_filter, 8193, 0.5},
    };
    for (const auto &c : cases) {
        double support = 0;
        size_t entries = 0;
        const double *table = rux::bitwrap_table(c.f, &support, &entries);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(entries, c.entries);
        EXPECT_DOUBLE_EQ(support, c.support);
        EXPECT_DOUBLE_EQ(table[0], c.f(0));
    }
    // Starts at 1 so that the 0 checked below must have been written by the failed lookup.
    double support = 1;
    EXPECT_EQ(rux::bitwrap_table(+[](double x) { return x; }, &support, nullptr), nullptr);
    EXPECT_DOUBLE_EQ(support, 0);
}

}  // namespace
