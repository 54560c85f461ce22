// A* search on the implicit grid: default costs, orthogonal steps, costs from the owner, the
// time limit and reuse of one search object.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "rux.h"
#include "kernel/containers/astar.h"

namespace {

using Path = std::vector<std::pair<int, int>>;

// Both outputs start as junk (address 1, count -5), so the checks hold only if astar_getpath
// overwrites them. It is expected to return -1 whether or not there is a path, and the count alone
// tells the two apart. The count is in points, so the buffer holds twice as many integers. A count
// of 0 must come with a null pointer, and any other buffer is the caller's to free.
Path path_of(t_astar *x) {
    int32_t *pairs = reinterpret_cast<int32_t *>(1);
    long count = -5;
    EXPECT_EQ(astar_getpath(x, &pairs, &count), -1);
    Path out;
    for (long i = 0; i < count; ++i) out.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    if (count) sysmem_freeptr(pairs);
    else EXPECT_EQ(pairs, nullptr);
    return out;
}

// An owner whose cells at x == 1 and |y| <= 2 are very expensive to enter.
struct t_router {
    t_object ob;
    t_astar *seen;  // the first argument the cost methods received
    // Delay added to each movement cost call, which lets a test make a search outlast its limit.
    long sleep_ms;
};

void *router_movementcost(t_astar *search, t_astarnode *from, long x, long y, long direction) {
    auto *owner = reinterpret_cast<t_router *>(search->owner);
    owner->seen = search;
    if (owner->sleep_ms) std::this_thread::sleep_for(std::chrono::milliseconds(owner->sleep_ms));
    EXPECT_NE(from, nullptr);
    EXPECT_GE(direction, 0);
    EXPECT_LE(direction, 7);
    long cost = 10;
    // The wall is five cells high, from y = -2 to 2. One step into it costs 100000 against 10 for
    // any other cell, so any short detour is cheaper.
    if (x == 1 && std::labs(y) <= 2) cost = 100000;
    return reinterpret_cast<void *>(static_cast<intptr_t>(cost));
}

// The Manhattan distance times 10 matches the price of an ordinary step. With orthogonal steps it
// therefore never overestimates: from (0, 0) to (2, 0) it gives 20, the cost of two steps.
void *router_heuristiccost(t_astar *search, long x, long y) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(10 * (std::labs(x - search->goalx) + std::labs(y - search->goaly))));
}

t_class *router_class() {
    static t_class *c = [] {
        t_class *k = class_new("astar_test_router", nullptr, nullptr, sizeof(t_router), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(router_movementcost), "movementcost", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(router_heuristiccost), "heuristiccost", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The key holds y in the upper 16 bits and x in the lower 16. A negative x must be masked, or its
// sign bits would spill into y: (-1, 2) gives 0x0002FFFF.
TEST(Astar, PointKeys) {
    EXPECT_EQ(rux::astar_pointkey(3, 2), 0x00020003);
    EXPECT_EQ(rux::astar_pointkey(-1, 2), 0x0002FFFF);
    EXPECT_EQ(rux::astar_pointkey(3, -1), static_cast<int32_t>(0xFFFF0003u));
}

TEST(Astar, DefaultCostsFindTheStraightAndDiagonalPaths) {
    t_astar *x = astar_new(nullptr, 10000);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->orthogonal, 0);
    EXPECT_EQ(path_of(x), Path{});  // nothing searched yet
    ASSERT_EQ(astar_search(x, 0, 0, 3, 0), 0);
    EXPECT_EQ(path_of(x), (Path{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // The same search object again, diagonally and toward negative coordinates.
    ASSERT_EQ(astar_search(x, 0, 0, -3, -3), 0);
    EXPECT_EQ(path_of(x), (Path{{0, 0}, {-1, -1}, {-2, -2}, {-3, -3}}));
    // A start that is also the goal yields one point, not an empty path.
    ASSERT_EQ(astar_search(x, 5, 5, 5, 5), 0);
    EXPECT_EQ(path_of(x), (Path{{5, 5}}));
    object_free(x);
}

TEST(Astar, OrthogonalStepsOnly) {
    t_astar *x = astar_new(nullptr, 10000);
    x->orthogonal = 1;
    ASSERT_EQ(astar_search(x, 0, 0, 2, 2), 0);
    // Several staircases of equal length lead to (2, 2), so only the ends, the length and the step
    // size are checked. Four unit steps make five points.
    Path p = path_of(x);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p.front(), std::make_pair(0, 0));
    EXPECT_EQ(p.back(), std::make_pair(2, 2));
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_EQ(std::abs(p[i].first - p[i - 1].first) + std::abs(p[i].second - p[i - 1].second), 1);
    object_free(x);
}

TEST(Astar, TheOwnersCostsSteerThePathAroundAWall) {
    auto *owner = static_cast<t_router *>(object_alloc(router_class()));
    t_astar *x = astar_new(&owner->ob, 10000);
    x->orthogonal = 1;
    // Going straight through (1, 0) would cost 100010. Passing the wall at y = 3 or y = -3 takes
    // eight steps, which cost 80.
    ASSERT_EQ(astar_search(x, 0, 0, 2, 0), 0);
    EXPECT_EQ(owner->seen, x);
    Path p = path_of(x);
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p.front(), std::make_pair(0, 0));
    EXPECT_EQ(p.back(), std::make_pair(2, 0));
    for (auto &pt : p) EXPECT_FALSE(pt.first == 1 && std::abs(pt.second) <= 2) << pt.first << "," << pt.second;
    EXPECT_EQ(p.size(), 9u);  // around the wall: three up, two across, three down
    object_free(x);
    object_free(owner);
}

TEST(Astar, TimeLimitEndsTheSearch) {
    auto *owner = static_cast<t_router *>(object_alloc(router_class()));
    // Each cost call now sleeps longer than the limit of 1 given below, and the goal is 50 cells
    // away, so the search cannot finish in time. It must then leave no partial path behind.
    owner->sleep_ms = 2;
    t_astar *x = astar_new(&owner->ob, 1);
    EXPECT_EQ(astar_search(x, 0, 0, 50, 0), -1);
    EXPECT_EQ(path_of(x), Path{});
    object_free(x);
    object_free(owner);
}

}  // namespace
