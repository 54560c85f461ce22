// Linked lists: positions, adding, removing, the freeing rule, rearranging and sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "kernel/containers/linklist.h"
#include "kernel/containers/linklist_test_probe.h"
#include "rux_sysmem.h"

using namespace ruxtest;

namespace {

using Ids = std::vector<long>;

// The answer is the count after the add, so a new item's index is one less: the fourth append
// answers 4 and its item sits at index 3.
TEST(Linklist, AppendAnswersTheNewCount) {
    t_linklist *x = data_list(0);
    EXPECT_EQ(linklist_append(x, item(1)), 1);
    linklist_append(x, item(2));
    linklist_append(x, item(3));
    EXPECT_EQ(linklist_append(x, item(4)), 4);
    // A null item is stored like any other.
    EXPECT_EQ(linklist_append(x, nullptr), 5);
    // An index past the end also reads as null, so it is the count of 5 above that shows the null
    // took a place.
    EXPECT_EQ(linklist_getindex(x, 4), nullptr);
    linklist_chuck(x);
}

// The index is clamped to the range 0 to size and the answer is the index really used. In a list
// of three, -5 goes to 0 and 10 goes to 3, which is the same as an append.
TEST(Linklist, InsertIndexPlacesTheItem) {
    struct Case {
        long size, index;
        Ids after;
        // The index the insert answers, after clamping.
        long result;
    } cases[] = {
        {3, -5, {9, 1, 2, 3}, 0}, {3, 0, {9, 1, 2, 3}, 0},  {3, 1, {1, 9, 2, 3}, 1},
        {3, 2, {1, 2, 9, 3}, 2},  {3, 3, {1, 2, 3, 9}, 3},  {3, 10, {1, 2, 3, 9}, 3},
        {0, 0, {9}, 0},           {0, 5, {9}, 0},           {1, 1, {1, 9}, 1},
    };
    for (const Case &c : cases) {
        t_linklist *x = data_list(c.size);
        EXPECT_EQ(linklist_insertindex(x, item(9), c.index), c.result) << c.size << " at " << c.index;
        EXPECT_EQ(ids_of(x), c.after) << c.size << " at " << c.index;
        linklist_chuck(x);
    }
}

// The comparison gets the new item first and a stored item second, and the new item goes before
// the first stored one it accepts. If it accepts none, the item goes to the end, as 9 does at
// index 4.
TEST(Linklist, InsertSortedGoesBeforeTheFirstItemTheComparisonAccepts) {
    t_linklist *x = data_list(0);
    auto before = [](void *a, void *b) -> long { return item_id(a) < item_id(b); };
    Ids order;
    // The second 1 arrives when the list is 1, 4, 5. With a strict comparison 1 < 1 is false and 1
    // < 4 is true, so it lands at index 1, behind its equal.
    for (long v : {5, 1, 4, 1, 9, 2}) order.push_back(linklist_insert_sorted(x, item(v), before));
    EXPECT_EQ(ids_of(x), (Ids{1, 1, 2, 4, 5, 9}));
    EXPECT_EQ(order, (Ids{0, 0, 1, 1, 4, 2}));
    // Without a comparison there is no position to find, and the answer is -1.
    EXPECT_EQ(linklist_insert_sorted(x, item(3), nullptr), -1);
    linklist_chuck(x);
}

TEST(Linklist, GetIndexOutsideTheListIsNull) {
    t_linklist *x = data_list(3);
    struct Case {
        // The extreme values catch index arithmetic that would overflow before the range check.
        long index;
        long id;  // 0: null
    } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 0}, {LONG_MIN, 0}, {LONG_MAX, 0}};
    for (const Case &c : cases) EXPECT_EQ(item_id(linklist_getindex(x, c.index)), c.id) << c.index;
    linklist_chuck(x);
}

// The answer is the number of items copied, the smaller of size and limit, with a limit of zero or
// less copying none. An empty list answers -1 and not 0, so a caller must not use the result as a
// count unchecked.
TEST(Linklist, MakeArrayCopiesUpToTheLimit) {
    struct Case {
        long size, limit, result;
    } cases[] = {{0, 5, -1}, {5, 2, 2}, {5, 5, 5}, {5, 9, 5}, {5, 0, 0}, {5, -3, 0}};
    for (const Case &c : cases) {
        t_linklist *x = data_list(c.size);
        void *array[10] = {};
        EXPECT_EQ(linklist_makearray(x, array, c.limit), c.result) << c.size << " limit " << c.limit;
        for (long i = 0; i < c.result; ++i) EXPECT_EQ(item_id(array[i]), i + 1);
        // The array starts as nulls, so an item copied past the limit would show here. For the
        // answer -1 the first element is looked at instead.
        EXPECT_EQ(array[std::max(c.result, 0L)], nullptr);
        EXPECT_EQ(linklist_makearray(x, nullptr, c.limit), -1);
        linklist_chuck(x);
    }
}

// The list is 1, 2, 3, 2, so item 2 answers 1 and not 3. Null answers -1, the same as an item that
// isn't there.
TEST(Linklist, ObjptrToIndexFindsTheFirstNode) {
    t_linklist *x = data_list(3);
    linklist_append(x, item(2));
    EXPECT_EQ(linklist_objptr2index(x, item(2)), 1);
    EXPECT_EQ(linklist_objptr2index(x, item(3)), 2);
    EXPECT_EQ(linklist_objptr2index(x, item(7)), -1);
    EXPECT_EQ(linklist_objptr2index(x, nullptr), -1);
    linklist_chuck(x);
}

// The walk goes by item and not by node: each step names an item and gets its neighbour. The end
// of the list, an unknown item and an empty list all show as a null output.
TEST(Linklist, NextPrevAndLastWalkTheList) {
    t_linklist *x = data_list(3);
    // A value that no item in the list has, so a call that leaves its output unwritten is noticed.
    // The later resets to 99 do the same.
    void *p = item(99);
    EXPECT_EQ(linklist_last(x, &p), RUX_ERR_NONE);
    EXPECT_EQ(item_id(p), 3);
    // The loop below passes p both as the item to start from and as the output. It stops when the
    // item before the first comes back as null.
    Ids backwards{3};
    while (linklist_prev(x, p, &p) == RUX_ERR_NONE && p) backwards.push_back(item_id(p));
    EXPECT_EQ(backwards, (Ids{3, 2, 1}));
    linklist_next(x, item(1), &p);
    EXPECT_EQ(item_id(p), 2);
    linklist_next(x, item(3), &p);
    EXPECT_EQ(p, nullptr);
    p = item(99);
    linklist_next(x, item(42), &p);
    EXPECT_EQ(p, nullptr);
    t_linklist *empty = data_list(0);
    p = item(99);
    linklist_last(empty, &p);
    EXPECT_EQ(p, nullptr);
    linklist_chuck(empty);
    linklist_chuck(x);
}

// Inserting after the last item and before the first has to move the list's own ends too, which
// the read of the last item checks for the tail.
TEST(Linklist, InsertBesideAnItem) {
    t_linklist *x = data_list(3);
    EXPECT_NE(linklist_insertafterobjptr(x, item(4), item(3)), nullptr);
    EXPECT_NE(linklist_insertbeforeobjptr(x, item(0), item(1)), nullptr);
    EXPECT_NE(linklist_insertafterobjptr(x, item(7), item(2)), nullptr);
    EXPECT_EQ(ids_of(x), (Ids{0, 1, 2, 7, 3, 4}));
    void *last = nullptr;
    linklist_last(x, &last);
    EXPECT_EQ(item_id(last), 4);
    // A null or unknown neighbour gives no node, and the count of 6 below shows that nothing was
    // added on the way.
    EXPECT_EQ(linklist_insertafterobjptr(x, item(8), nullptr), nullptr);
    EXPECT_EQ(linklist_insertbeforeobjptr(x, item(8), item(42)), nullptr);
    EXPECT_EQ(linklist_getsize(x), 6);
    linklist_chuck(x);
}

// Moving an item beside itself, or to where it already is, changes nothing but still answers its
// node. Null comes back only when the moved item or its neighbour is not in the list.
TEST(Linklist, MoveBesideAnItem) {
    struct Case {
        bool after;
        long moved, ref;
        Ids result;
        bool found;
    } cases[] = {
        {true, 1, 3, {2, 3, 1}, true},  {false, 3, 1, {3, 1, 2}, true}, {true, 1, 1, {1, 2, 3}, true},
        {false, 2, 2, {1, 2, 3}, true}, {true, 3, 2, {1, 2, 3}, true},  {true, 9, 1, {1, 2, 3}, false},
        {false, 1, 9, {1, 2, 3}, false},
    };
    for (const Case &c : cases) {
        t_linklist *x = data_list(3);
        // Marks the node before the move, so that a move done by removing and adding anew would
        // lose the flag.
        linklist_setitemflags(x, item(c.moved), ITEM_FLAG_REFERENCE);
        t_linklist_node *node = c.after ? linklist_moveafterobjptr(x, item(c.moved), item(c.ref))
                                        : linklist_movebeforeobjptr(x, item(c.moved), item(c.ref));
        EXPECT_EQ(node != nullptr, c.found) << c.moved << " to " << c.ref;
        EXPECT_EQ(ids_of(x), c.result) << c.moved << " to " << c.ref;
        if (c.found) {
            // The node moved with its flags, and it is the handle of the item.
            EXPECT_EQ(linklist_getitemflags(x, item(c.moved)), ITEM_FLAG_REFERENCE);
            // The answer is the number of items left, not the index: it is 2 even when the moved
            // item stood first.
            EXPECT_EQ(linklist_chuckptr(x, node), 2);
            EXPECT_EQ(linklist_objptr2index(x, item(c.moved)), -1);
        }
        linklist_chuck(x);
    }
}

// A swap exchanges the item pointers between two nodes that stay where they are. The flag set
// while item 1 was at index 0 therefore belongs to item 3 afterwards, unlike sorting and
// reordering, where flags follow the item.
TEST(Linklist, SwapExchangesItemsAndLeavesFlagsAtTheirPositions) {
    t_linklist *x = data_list(3);
    linklist_setitemflags(x, item(1), ITEM_FLAG_REFERENCE);
    linklist_swap(x, 0, 2);
    EXPECT_EQ(ids_of(x), (Ids{3, 2, 1}));
    EXPECT_EQ(linklist_getitemflags(x, item(3)), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(linklist_getitemflags(x, item(1)), 0);
    // With three items, index 3 is just past the end. One bad index is enough to leave both
    // positions alone.
    linklist_swap(x, 0, 3);
    linklist_swap(x, -1, 1);
    EXPECT_EQ(ids_of(x), (Ids{3, 2, 1}));
    linklist_chuck(x);
}

// The array must name each item of the list exactly once. Nodes are relinked in that order and
// keep their flags, so item 2 still has its flag after going from index 1 to 3.
TEST(Linklist, ReorderRelinksNodesOrRefusesAWrongSetOfItems) {
    t_linklist *x = data_list(4);
    linklist_setitemflags(x, item(2), ITEM_FLAG_REFERENCE);
    void *order[] = {item(3), item(1), item(4), item(2)};
    EXPECT_TRUE(rux::linklist_reorder(x, order, 4));
    EXPECT_EQ(ids_of(x), (Ids{3, 1, 4, 2}));
    EXPECT_EQ(linklist_getitemflags(x, item(2)), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(linklist_getindex(x, 3), item(2));  // the back links follow too
    EXPECT_EQ(linklist_getsize(x), 4);
    struct Case {
        std::vector<void *> items;
    } const wrong[] = {
        {{item(1), item(2), item(3)}},           // one missing
        {{item(1), item(2), item(3), item(3)}},  // one twice
        {{item(1), item(2), item(3), item(9)}},  // one not in the list
    };
    for (const Case &c : wrong) {
        // A refusal must leave the earlier order whole, not a chain relinked up to the first wrong
        // item.
        EXPECT_FALSE(rux::linklist_reorder(x, c.items.data(), static_cast<long>(c.items.size())));
        EXPECT_EQ(ids_of(x), (Ids{3, 1, 4, 2}));
    }
    linklist_chuck(x);
}

// Reversing must also exchange the list's ends. An append that still used the old tail would put
// item 5 in the wrong place, and the step back from 5 checks the link to the new neighbour.
TEST(Linklist, ReverseTurnsTheChainAround) {
    t_linklist *x = data_list(4);
    linklist_reverse(x);
    EXPECT_EQ(ids_of(x), (Ids{4, 3, 2, 1}));
    void *last = nullptr;
    linklist_last(x, &last);
    EXPECT_EQ(item_id(last), 1);
    linklist_append(x, item(5));
    EXPECT_EQ(ids_of(x), (Ids{4, 3, 2, 1, 5}));
    void *p = nullptr;
    linklist_prev(x, item(5), &p);
    EXPECT_EQ(item_id(p), 1);
    linklist_chuck(x);
}

// A positive count brings items from the back to the front, a negative one the other way, and
// whole turns drop out: 4 on three items is the same as 1. LONG_MIN leaves -2 by the remainder,
// hence 3, 1, 2; negating it first would overflow. The empty list is here because a remainder by
// its size would divide by zero.
TEST(Linklist, RotateMovesItemsAroundTheEnds) {
    struct Case {
        long size, n;
        Ids result;
    } cases[] = {
        {3, 1, {3, 1, 2}},  {3, -1, {2, 3, 1}},  {3, 2, {2, 3, 1}},   {3, 3, {1, 2, 3}},
        {3, 4, {3, 1, 2}},  {3, -4, {2, 3, 1}},  {3, 0, {1, 2, 3}},   {1, 1, {1}},
        {1, -7, {1}},       {0, 1, {}},          {3, LONG_MIN, {3, 1, 2}},
        {3, LONG_MAX, {3, 1, 2}},
    };
    for (const Case &c : cases) {
        t_linklist *x = data_list(c.size);
        linklist_rotate(x, c.n);
        EXPECT_EQ(ids_of(x), c.result) << c.size << " by " << c.n;
        // The chain stays whole both ways.
        if (c.size > 0) {
            void *last = nullptr;
            linklist_last(x, &last);
            EXPECT_EQ(item_id(last), c.result.back());
        }
        linklist_chuck(x);
    }
}

// The order is random, so only the set of items can be checked: sorted again, they must be 1 to
// size with none lost or doubled.
TEST(Linklist, ShuffleKeepsEveryItem) {
    for (long size : {0L, 1L, 2L, 50L}) {
        t_linklist *x = data_list(size);
        linklist_shuffle(x);
        Ids ids = ids_of(x);
        std::sort(ids.begin(), ids.end());
        Ids expected;
        for (long i = 1; i <= size; ++i) expected.push_back(i);
        EXPECT_EQ(ids, expected);
        linklist_chuck(x);
    }
}

// Items are (key, serial) pairs encoded in one number: key * 1000 + serial.
long key_of(void *p) { return item_id(p) / 1000; }
// Nonzero means a may stay before b. Accepting equal keys is what makes a sort with this
// comparison stable.
long key_le(void *a, void *b) { return key_of(a) <= key_of(b); }
// Refuses equal keys, so a sort takes the later of two equals first.
long key_lt(void *a, void *b) { return key_of(a) < key_of(b); }

// The expected order comes from std::stable_sort on the keys alone, so the serials show whether
// equal keys kept their input order. The fixed seed makes a failure repeatable.
TEST(Linklist, SortIsAStableMergeWithTheListsComparisonConvention) {
    std::mt19937 rng(7);
    for (long size : {0L, 1L, 2L, 3L, 7L, 64L, 1000L}) {
        t_linklist *x = data_list(0);
        Ids input;
        // The serial stays below 1000 because the longest list has 1000 items, so it never spills
        // into the key. It also makes each item distinct, which the backward walk by item needs.
        for (long i = 0; i < size; ++i) input.push_back(static_cast<long>(rng() % 10) * 1000 + i);
        for (long v : input) linklist_append(x, item(v));
        linklist_sort(x, key_le);
        Ids expected = input;
        std::stable_sort(expected.begin(), expected.end(), [](long a, long b) { return a / 1000 < b / 1000; });
        EXPECT_EQ(ids_of(x), expected) << size;
        // The chain is whole backwards too.
        Ids backwards;
        void *p = nullptr;
        linklist_last(x, &p);
        while (p) {
            backwards.push_back(item_id(p));
            linklist_prev(x, p, &p);
        }
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, expected) << size;
        linklist_chuck(x);
    }
}

// Both items have key 1. The comparison says no to 1001 before 1002, so the merge takes 1002
// first. The second sort accepts equals and so keeps the order it finds, without restoring the
// first one.
TEST(Linklist, SortWithAStrictComparisonPutsTheLaterOfEqualItemsFirst) {
    t_linklist *x = data_list(0);
    linklist_append(x, item(1001));
    linklist_append(x, item(1002));
    linklist_sort(x, key_lt);
    EXPECT_EQ(ids_of(x), (Ids{1002, 1001}));
    linklist_sort(x, key_le);
    EXPECT_EQ(ids_of(x), (Ids{1002, 1001}));
    linklist_chuck(x);
}

// Sorting relinks nodes, so the flag goes with item 3000 from index 0 to index 2 and does not stay
// at the front.
TEST(Linklist, SortMovesNodesWithTheirFlags) {
    t_linklist *x = data_list(0);
    for (long v : {3000, 1000, 2000}) linklist_append(x, item(v));
    linklist_setitemflags(x, item(3000), ITEM_FLAG_REFERENCE);
    linklist_sort(x, key_le);
    EXPECT_EQ(ids_of(x), (Ids{1000, 2000, 3000}));
    EXPECT_EQ(linklist_getitemflags(x, item(3000)), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(linklist_getitemflags(x, item(1000)), 0);
    linklist_chuck(x);
}

// Only the pointer in the node changes, so item 8 inherits the flags that were set for item 2.
TEST(Linklist, SubstituteReplacesTheItemInItsNode) {
    t_linklist *x = data_list(3);
    linklist_setitemflags(x, item(2), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(linklist_substitute(x, item(2), item(8)), RUX_ERR_NONE);
    // An item that isn't in the list is no error: the call answers success and changes nothing, so
    // the result can't tell whether a replacement was made.
    EXPECT_EQ(linklist_substitute(x, item(42), item(9)), RUX_ERR_NONE);
    EXPECT_EQ(ids_of(x), (Ids{1, 8, 3}));
    EXPECT_EQ(linklist_getitemflags(x, item(8)), ITEM_FLAG_REFERENCE);
    linklist_chuck(x);
}

// Removing by index or by item answers the index it had, or -1. Removing by node answers the count
// left instead.
TEST(Linklist, RemovingByIndexItemAndNode) {
    t_linklist *x = data_list(5);
    EXPECT_EQ(linklist_chuckindex(x, 1), 1);
    // Four items are left after the first removal, so index 4 is now out of range.
    EXPECT_EQ(linklist_chuckindex(x, 4), -1);
    EXPECT_EQ(linklist_deleteindex(x, -1), -1);
    // The list is 1, 3, 4, 5 here, which puts item 4 at index 2.
    EXPECT_EQ(linklist_chuckobject(x, item(4)), 2);
    EXPECT_EQ(linklist_chuckobject(x, item(4)), -1);
    EXPECT_EQ(linklist_chuckobject(x, nullptr), -1);
    EXPECT_EQ(ids_of(x), (Ids{1, 3, 5}));
    t_linklist_node *node = linklist_insertafterobjptr(x, item(6), item(5));
    t_linklist *other = data_list(2);
    // A node of another list is refused and both lists stay whole.
    EXPECT_EQ(linklist_chuckptr(other, node), -1);
    EXPECT_EQ(ids_of(other), (Ids{1, 2}));
    // The refusal above must not have unlinked the node, since its own list can still remove it
    // and has three items left.
    EXPECT_EQ(linklist_chuckptr(x, node), 3);
    EXPECT_EQ(ids_of(x), (Ids{1, 3, 5}));
    linklist_chuck(other);
    linklist_chuck(x);
}

// The run's first entry is looked up, and from that node on one node goes for each entry, whatever
// the later entries name. The run 4, 7, 7 removes 4 and 5 and stops at the end of the list; a
// first entry that isn't found removes nothing.
TEST(Linklist, DeleteRunRemovesOneNodePerEntry) {
    struct Case {
        Ids run;
        Ids left;
    } cases[] = {{{2, 3}, {1, 4, 5}}, {{4, 7, 7}, {1, 2, 3}}, {{9}, {1, 2, 3, 4, 5}}, {{1, 1, 1, 1, 1, 1, 1}, {}}};
    for (const Case &c : cases) {
        t_linklist *x = data_list(5);
        std::vector<void *> run;
        for (long id : c.run) run.push_back(item(id));
        // The null ends the run, so its length is not passed.
        run.push_back(nullptr);
        linklist_deleterun(x, run.data());
        EXPECT_EQ(ids_of(x), c.left);
        linklist_chuck(x);
    }
}

// Whether the list freed its probe item, for list flags and the item's node flags.
TEST(Linklist, DeletingFreesObjectItemsByTheFlags) {
    // An item is freed as an object only if neither the list's flags nor its node's flags hold it
    // back. Either REFERENCE or DATA, on either side, is enough to keep it.
    struct Case {
        long list_flags, node_flags;
        bool freed;
    } cases[] = {
        {0, 0, true},
        {ITEM_FLAG_REFERENCE, 0, false},
        {ITEM_FLAG_DATA, 0, false},
        {0, ITEM_FLAG_REFERENCE, false},
        {0, ITEM_FLAG_DATA, false},
        {0, ITEM_FLAG_MEMORY, true},  // the node's 0x4 is not consulted
    };
    for (const Case &c : cases) {
        // The rule has to hold alike for deleting one index, clearing the list and freeing the
        // list.
        for (int way = 0; way < 3; ++way) {
            // The record of freed probes is compared with exactly one id below, so it must start
            // empty on each round.
            probes_reset();
            t_linklist *x = linklist_new();
            linklist_flags(x, c.list_flags);
            t_probe *p = probe_new(7);
            linklist_append(x, p);
            linklist_setitemflags(x, p, c.node_flags);
            if (way == 0) linklist_deleteindex(x, 0);
            if (way == 1) linklist_clear(x);
            if (way == 2) object_free(x);
            EXPECT_EQ(probes_freed() == Ids{7}, c.freed) << c.list_flags << "/" << c.node_flags << " way " << way;
            // An item the list did not free still belongs to the test.
            if (!c.freed) object_free(p);
            // The third way has already freed the list, so it must not be released again.
            if (way != 2) linklist_chuck(x);
        }
    }
}

// The MEMORY flag on the list makes deletion release an item as a memory block and not as an
// object. Deleting index 1 must release that block alone; freeing the list then releases the other
// two.
TEST(Linklist, MemoryItemsAreFreedAsBlocks) {
    t_linklist *x = linklist_new();
    linklist_flags(x, ITEM_FLAG_MEMORY);
    char *blocks[3];
    for (char *&b : blocks) linklist_append(x, b = pooled_block());
    linklist_deleteindex(x, 1);
    EXPECT_TRUE(block_freed(blocks[1]));
    EXPECT_FALSE(block_freed(blocks[0]));
    object_free(x);
    EXPECT_TRUE(block_freed(blocks[0]));
    EXPECT_TRUE(block_freed(blocks[2]));

    // With 0x1 as well the blocks are left to the caller.
    t_linklist *kept = linklist_new();
    linklist_flags(kept, ITEM_FLAG_MEMORY | ITEM_FLAG_REFERENCE);
    char *block = pooled_block();
    linklist_append(kept, block);
    linklist_clear(kept);
    EXPECT_FALSE(block_freed(block));
    // Clearing dropped the node but not the block, so the block has to be released here.
    sysmem_freeptr(block);
    object_free(kept);
}

// The list has no flags, so deleting or clearing would free both probes. Chucking releases the
// list alone, and the items remain the caller's to free.
TEST(Linklist, ChuckKeepsTheItems) {
    probes_reset();
    t_linklist *x = linklist_new();
    t_probe *a = probe_new(1), *b = probe_new(2);
    linklist_append(x, a);
    linklist_append(x, b);
    linklist_chuck(x);
    EXPECT_TRUE(probes_freed().empty());
    object_free(a);
    object_free(b);
}

TEST(Linklist, FindFirstAndFindAll) {
    t_linklist *x = data_list(0);
    for (long v : {1, 0, 2, 3, 4}) linklist_append(x, v ? item(v) : nullptr);
    auto even = [](void *p, void *) -> long { return item_id(p) % 2 == 0; };
    void *found = item(99);
    // The index counts the null item too; the test never sees it.
    EXPECT_EQ(linklist_findfirst(x, &found, even, nullptr), 2);
    EXPECT_EQ(item_id(found), 2);
    auto none = [](void *, void *) -> long { return 0; };
    // A failed search overwrites the output with null, so the earlier find doesn't linger in it.
    EXPECT_EQ(linklist_findfirst(x, &found, none, nullptr), -1);
    EXPECT_EQ(found, nullptr);
    // linklist_match accepts the item whose pointer equals the argument. Item 4 is at index 4
    // because the null at index 1 is counted.
    EXPECT_EQ(linklist_findfirst(x, &found, linklist_match, item(4)), 4);

    // A junk pointer that the call must overwrite: the caller passes no list in, but receives a
    // new one.
    t_linklist *all = reinterpret_cast<t_linklist *>(item(99));
    linklist_findall(x, &all, even, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ids_of(all), (Ids{2, 4}));
    // The new list does not take over the DATA flag of the list searched. With flags 0, freeing it
    // would free its items as objects, so it is chucked.
    EXPECT_EQ(linklist_getflags(all), 0);
    linklist_chuck(all);
    // When nothing matches the output is null and not an empty list, so a caller has to check
    // before using it.
    linklist_findall(x, &all, none, nullptr);
    EXPECT_EQ(all, nullptr);
    linklist_chuck(x);
}

// Each call must come back without touching the list. Counts answer 0, positions and adds -1, and
// lookups null; the calls without a result only have to return.
TEST(Linklist, NullListAnswersTheFailureResults) {
    t_linklist *x = nullptr;
    void *p = item(1);
    EXPECT_EQ(linklist_getsize(x), 0);
    EXPECT_EQ(linklist_getindex(x, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(x, p), -1);
    EXPECT_EQ(linklist_makearray(x, &p, 1), -1);
    EXPECT_EQ(linklist_append(x, p), -1);
    EXPECT_EQ(linklist_insertindex(x, p, 0), -1);
    EXPECT_EQ(linklist_insert_sorted(x, p, key_le), -1);
    EXPECT_EQ(linklist_insertafterobjptr(x, p, p), nullptr);
    EXPECT_EQ(linklist_moveafterobjptr(x, p, p), nullptr);
    EXPECT_EQ(linklist_deleteindex(x, 0), -1);
    EXPECT_EQ(linklist_chuckindex(x, 0), -1);
    EXPECT_EQ(linklist_chuckobject(x, p), -1);
    EXPECT_EQ(linklist_chuckptr(x, nullptr), -1);
    EXPECT_EQ(linklist_findfirst(x, &p, key_le, nullptr), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(linklist_funall_break(x, nullptr, nullptr), 0);
    EXPECT_EQ(linklist_funindex(x, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(linklist_methodindex(x, 0, gensym("poke")), nullptr);
    EXPECT_EQ(linklist_getflags(x), 0);
    // The failed search above set p to null, so it is filled again to show that linklist_last
    // writes it.
    p = item(1);
    linklist_last(x, &p);
    EXPECT_EQ(p, nullptr);
    linklist_clear(x);
    linklist_chuck(x);
    linklist_sort(x, key_le);
    linklist_reverse(x);
    linklist_rotate(x, 1);
    linklist_shuffle(x);
    linklist_swap(x, 0, 1);
    linklist_readonly(x, 1);
    linklist_flags(x, 1);
}

// Despite its name, linklist_readonly turns off locking and not changes, so the caller must then
// keep other threads away. Adding 0 in front and deleting index 4 leaves 0, 1, 2, 3, which the
// reverse turns around.
TEST(Linklist, LockFreeModeKeepsEveryOperation) {
    t_linklist *x = data_list(4);
    linklist_readonly(x, 1);
    EXPECT_TRUE(rux::linklist_lockfree(x));
    linklist_insertindex(x, item(0), 0);
    linklist_deleteindex(x, 4);
    linklist_reverse(x);
    EXPECT_EQ(ids_of(x), (Ids{3, 2, 1, 0}));
    linklist_readonly(x, 0);
    EXPECT_FALSE(rux::linklist_lockfree(x));
    linklist_chuck(x);
}

// The key is compared with the pointer-sized word that follows each item's object header, which is
// the id in a probe. The null item has no such word and must be skipped, yet it still counts: 5 is
// at index 2.
TEST(Linklist, FindByKeyReadsTheFirstWordAfterTheHeader) {
    probes_reset();
    t_linklist *x = linklist_new();
    linklist_append(x, nullptr);
    for (long id : {4, 5, 6}) linklist_append(x, probe_new(id));
    void *found = nullptr;
    EXPECT_EQ(linklist_findbykey(x, &found, reinterpret_cast<void *>(5)), 2);
    EXPECT_EQ(static_cast<t_probe *>(found)->id, 5);
    EXPECT_EQ(linklist_findbykey(x, &found, reinterpret_cast<void *>(9)), -1);
    EXPECT_EQ(found, nullptr);
    // With no flags set, freeing the list frees the probes too, in list order, and passes over the
    // null.
    object_free(x);
    EXPECT_EQ(probes_freed(), (Ids{4, 5, 6}));
}

// The list is made by class name and used through symbols. Results come back as a pointer, so
// counts and indexes are cast to integers, and integer arguments are passed as intptr_t to have a
// pointer's width.
TEST(Linklist, MethodsAnswerThroughObjectMethod) {
    t_linklist *x = static_cast<t_linklist *>(object_new(gensym("nobox"), gensym("linklist")));
    ASSERT_NE(x, nullptr);
    linklist_flags(x, ITEM_FLAG_DATA);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("append"), item(1))), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("insert"), item(2), intptr_t{0})), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getsize"))), 2);
    object_method(x, gensym("objptrflags"), item(1), intptr_t{ITEM_FLAG_REFERENCE});
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getobjptrflags"), item(1))), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(item_id(object_method(x, gensym("getindex"), intptr_t{1})), 1);
    // Not callable by message.
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 0;
    // The atom holds a valid index for this list of two, so the error comes from the method not
    // accepting typed calls and not from a bad argument.
    EXPECT_EQ(object_method_typed(x, gensym("getindex"), 1, &a, nullptr), RUX_ERR_GENERIC);
    // Chucking by name releases the list, so x must not be used after this.
    object_method(x, gensym("chuck"));
    for (const char *name : {"linklist", "hashtab", "hashtab_entry"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}

}  // namespace
