// Pieces of large-page regions for the small-block pools: aligned as asked, zero-filled,
// never overlapping one another even where a piece does not fit the rest of a region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/plat_largepages.h"

namespace {

TEST(LargePages, PiecesAreAlignedZeroedAndApart) {
    // Sizes that leave an awkward rest at the end of a 2 MiB region, so that some pieces start a
    // new region.
    const std::vector<std::pair<size_t, size_t>> asks = {{262144, 8}, {32768, 16}, {100000, 64},
                                                         {1 << 20, 4096}, {777, 8}, {262144, 8}};
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    for (int round = 0; round < 4; ++round) {
        for (const auto &[size, alignment] : asks) {
            auto *p = static_cast<unsigned char *>(plat::largepage_piece(size, alignment));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << size;
            EXPECT_TRUE(std::all_of(p, p + size, [](unsigned char c) { return c == 0; })) << size;
            std::memset(p, 0xA5, size);
            spans.emplace_back(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + size);
        }
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first) << "pieces overlap";
}

TEST(LargePages, WhatNoRegionHoldsIsRefused) {
    EXPECT_EQ(plat::largepage_piece(0, 8), nullptr);
    EXPECT_EQ(plat::largepage_piece((size_t{2} << 20) + 1, 8), nullptr);
    EXPECT_EQ(plat::largepage_piece(64, 3), nullptr) << "an alignment that is no power of two";
    EXPECT_EQ(plat::largepage_piece(64, 8192), nullptr);
    EXPECT_NE(plat::largepage_piece(size_t{2} << 20, 4096), nullptr) << "a whole region";
}

}  // namespace
