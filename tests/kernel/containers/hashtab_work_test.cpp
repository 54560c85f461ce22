// The work a hash table does for what it stores, counted: the objects and lock regions made for
// a number of keys. A small table's slot lists lock with the table's one region; a large one's
// each make their own, and so do the lists of a small table once it has grown large.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/objects/critical.h"
#include "kernel/containers/hashtab.h"
#include "kernel/containers/linklist.h"
#include "kernel/objects/object_internal.h"
#include "rux_object.h"

namespace {

// Key k lands in slot k mod the slot count.
t_symbol *key(long k) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(k)); }
t_object *value(long k) { return reinterpret_cast<t_object *>(static_cast<intptr_t>(k * 16 + 1)); }

struct Work {
    long objects;
    long regions;
};

// What making a table of `slots` slots and storing keys 1..n into it made.
Work store_keys(long slots, long n, t_hashtab **made) {
    const long objects = rux::objects_live_count();
    const long regions = rux::critical_regions_made();
    t_hashtab *x = hashtab_new(slots);
    EXPECT_NE(x, nullptr);
    hashtab_flags(x, ITEM_FLAG_DATA);
    for (long k = 1; k <= n; ++k) EXPECT_EQ(hashtab_store(x, key(k), value(k)), RUX_ERR_NONE);
    *made = x;
    return {rux::objects_live_count() - objects, rux::critical_regions_made() - regions};
}

long used_slots(t_hashtab *x) {
    long used = 0;
    for (long i = 0; i < x->slotcount; ++i) used += x->slots[i] ? 1 : 0;
    return used;
}

TEST(HashtabWork, KeysInASmallTableMakeAnEntryAndASlotListEachAndNoLock) {
    struct Case {
        long slots, keys, objects, regions;
    } const cases[] = {
        // the table, then an entry and a slot list for each key in a slot of its own
        {59, 0, 1, 0},
        {59, 1, 3, 0},
        {59, 10, 21, 0},
        {7, 14, 22, 0},  // keys share the 7 slots: an entry each, one list a slot
        {63, 10, 21, 0},
        // a large table: each slot list makes its lock
        {101, 10, 21, 10},
        {3499, 10, 21, 10},
    };
    for (const Case &c : cases) {
        t_hashtab *x = nullptr;
        const Work w = store_keys(c.slots, c.keys, &x);
        EXPECT_EQ(w.objects, c.objects) << c.slots << " slots, " << c.keys << " keys";
        EXPECT_EQ(w.regions, c.regions) << c.slots << " slots, " << c.keys << " keys";
        for (long k = 1; k <= c.keys; ++k) {
            t_object *v = nullptr;
            EXPECT_EQ(hashtab_lookup(x, key(k), &v), RUX_ERR_NONE);
            EXPECT_EQ(v, value(k));
        }
        object_free(x);
    }
}

TEST(HashtabWork, ASmallTableGrownLargeGivesItsNewListsTheirOwnLocks) {
    t_hashtab *x = nullptr;
    // 3 slots grow past two entries a slot: 13, then 53, then 213 slots.
    const Work w = store_keys(3, 200, &x);
    ASSERT_EQ(x->slotcount, 213);
    EXPECT_EQ(w.regions, used_slots(x)) << "only the lists of the large slot table have their own lock";
    for (long k = 1; k <= 200; ++k) {
        t_object *v = nullptr;
        EXPECT_EQ(hashtab_lookup(x, key(k), &v), RUX_ERR_NONE) << k;
        EXPECT_EQ(v, value(k)) << k;
    }
    object_free(x);
}

// Threads store and delete their own keys in one small table: each key's store and removal stay
// whole although every slot list locks with the same region.
TEST(HashtabWork, ThreadsSharingASmallTablesLockLoseNoKey) {
    t_hashtab *x = hashtab_new(0);
    hashtab_flags(x, ITEM_FLAG_DATA);
    constexpr long kThreads = 4, kKeys = 20, kRounds = 200;
    std::vector<std::thread> threads;
    for (long t = 0; t < kThreads; ++t)
        threads.emplace_back([x, t] {
            for (long r = 0; r < kRounds; ++r)
                for (long k = 0; k < kKeys; ++k) {
                    const long id = 1 + t * kKeys + k;
                    hashtab_store(x, key(id), value(id));
                    if (r + 1 < kRounds) hashtab_delete(x, key(id));
                }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(hashtab_getsize(x), kThreads * kKeys);
    for (long id = 1; id <= kThreads * kKeys; ++id) {
        t_object *v = nullptr;
        EXPECT_EQ(hashtab_lookup(x, key(id), &v), RUX_ERR_NONE) << id;
        EXPECT_EQ(v, value(id)) << id;
    }
    object_free(x);
}

}  // namespace
