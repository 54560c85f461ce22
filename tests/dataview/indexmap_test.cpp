// The row index map: positions and ids agree after every change.
#include <gtest/gtest.h>

#include <vector>

#include "rux.h"
#include "graphics/dataview/indexmap.h"

namespace {

using rux::t_indexmap;

void *id(intptr_t n) { return reinterpret_cast<void *>(n); }

struct Map {
    Map() : x(rux::indexmap_new()) {}
    ~Map() { freeobject(x); }
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;
    std::vector<intptr_t> ids() const {
        std::vector<intptr_t> out;
        for (long i = 0; i < x->count; ++i) out.push_back(reinterpret_cast<intptr_t>(rux::indexmap_getid(x, i)));
        return out;
    }
    // Every entry knows its place, and each id's lookup finds that place.
    void expect_consistent() const {
        for (long i = 0; i < x->count; ++i) {
            EXPECT_EQ(x->entries[i]->position, i);
            EXPECT_EQ(rux::indexmap_getindex(x, x->entries[i]->id), i);
        }
    }
    t_indexmap *x;
};

TEST(IndexMap, AppendingGrowsTheArrayAndKeepsPositions) {
    Map m;
    EXPECT_EQ(m.x->capacity, 100);
    for (intptr_t i = 1; i <= 101; ++i) rux::indexmap_append(m.x, id(i * 10));
    EXPECT_EQ(m.x->capacity, 200);
    EXPECT_EQ(m.x->count, 101);
    m.expect_consistent();
    EXPECT_EQ(rux::indexmap_getid(m.x, 100), id(1010));
    EXPECT_EQ(rux::indexmap_getid(m.x, 101), nullptr) << "the id past the count";
    EXPECT_EQ(rux::indexmap_getid(m.x, -1), nullptr);
}

// Adding rows costs in proportion to their number: the array is copied a few times while
// 160,000 rows arrive, not once every hundred rows, and every row is found by its id.
TEST(IndexMap, ManyRowsGrowTheArrayAFewTimes) {
    Map m;
    constexpr intptr_t kRows = 160000;
    long growths = 0;
    for (intptr_t i = 1; i <= kRows; ++i) {
        const int32_t before = m.x->capacity;
        rux::indexmap_append(m.x, id(i * 8));
        growths += m.x->capacity != before;
    }
    ASSERT_EQ(m.x->count, kRows);
    EXPECT_LE(growths, 20);
    EXPECT_LT(m.x->capacity, 2 * kRows + 100);
    for (intptr_t i = 1; i <= kRows; ++i)
        if (rux::indexmap_getindex(m.x, id(i * 8)) != i - 1) FAIL() << "row " << i << " not found at its place";
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(3)), -1);
    // An id appended again is found at its later row; removing it forgets the id.
    rux::indexmap_append(m.x, id(8));
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(8)), kRows);
    EXPECT_EQ(rux::indexmap_delete(m.x, id(8)), 0);
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(8)), -1);
    EXPECT_EQ(rux::indexmap_getid(m.x, 0), id(8)) << "the earlier row stays";
}

TEST(IndexMap, RemovingOneRenumbersTheRest) {
    Map m;
    for (intptr_t i : {7, 8, 9}) rux::indexmap_append(m.x, id(i));
    EXPECT_EQ(rux::indexmap_delete(m.x, id(7)), 0);
    EXPECT_EQ(m.ids(), (std::vector<intptr_t>{8, 9}));
    m.expect_consistent();
    EXPECT_EQ(rux::indexmap_delete(m.x, id(7)), -1) << "unknown now";
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(7)), -1);
}

TEST(IndexMap, RemovingSeveralSkipsUnknownIds) {
    Map m;
    for (intptr_t i = 1; i <= 6; ++i) rux::indexmap_append(m.x, id(i));
    void *gone[] = {id(2), id(99), id(5), id(1)};
    EXPECT_EQ(rux::indexmap_delete_multiple(m.x, 4, gone), 0);
    EXPECT_EQ(m.ids(), (std::vector<intptr_t>{3, 4, 6}));
    m.expect_consistent();
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(5)), -1);
}

TEST(IndexMap, ClearingStartsAgain) {
    Map m;
    for (intptr_t i = 1; i <= 150; ++i) rux::indexmap_append(m.x, id(i));
    rux::indexmap_clear(m.x);
    EXPECT_EQ(m.x->count, 0);
    EXPECT_EQ(m.x->capacity, 100);
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(3)), -1);
    rux::indexmap_append(m.x, id(42));
    EXPECT_EQ(rux::indexmap_getindex(m.x, id(42)), 0);
}

long ascending(void *a, void *b) { return reinterpret_cast<intptr_t>(a) <= reinterpret_cast<intptr_t>(b); }

TEST(IndexMap, SortingPutsEveryIdAtItsSortedPlace) {
    Map m;
    for (intptr_t i : {5, 3, 9, 1, 7}) rux::indexmap_append(m.x, id(i));
    rux::indexmap_sort(m.x, ascending);
    EXPECT_EQ(m.ids(), (std::vector<intptr_t>{1, 3, 5, 7, 9}));
    m.expect_consistent();
}

// An id appended twice is two rows: sorting keeps both, and removing and clearing free each
// row once (the address sanitizer reports any second free or later read).
TEST(IndexMap, AnIdAppendedTwiceStaysTwoRowsThroughASort) {
    Map m;
    for (intptr_t i : {5, 3, 5}) rux::indexmap_append(m.x, id(i));
    rux::indexmap_sort(m.x, ascending);
    EXPECT_EQ(m.ids(), (std::vector<intptr_t>{3, 5, 5}));
    EXPECT_NE(m.x->entries[1], m.x->entries[2]) << "two entries, not one stored twice";
    for (long i = 0; i < m.x->count; ++i) EXPECT_EQ(m.x->entries[i]->position, i);
    EXPECT_EQ(rux::indexmap_delete(m.x, id(5)), 0);
    EXPECT_EQ(m.x->count, 2);
    EXPECT_EQ(m.ids(), (std::vector<intptr_t>{3, 5}));
    void *both[] = {id(3), id(5)};
    rux::indexmap_delete_multiple(m.x, 2, both);
    EXPECT_EQ(m.x->count, 1) << "the row whose id the table no longer names stays";
    rux::indexmap_clear(m.x);
}

}  // namespace
