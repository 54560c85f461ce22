// Hash tables sized to their contents: a table whose entries outnumber its slots moves them into
// a larger slot table. Every key stays found with its value and its marks, a table that never
// fills keeps the slot count it was given, a visit never sees the move, and readers on other
// threads never miss an entry while the table grows under them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "rux.h"
#include "kernel/containers/hashtab.h"
#include "kernel/containers/linklist.h"
#include "kernel/objects/object_internal.h"

namespace {

t_symbol *key(long k) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(k * 16 + 8)); }
t_object *value(long k) { return reinterpret_cast<t_object *>(static_cast<intptr_t>(k * 16 + 1)); }

t_hashtab *data_table(long slots) {
    t_hashtab *x = hashtab_new(slots);
    hashtab_flags(x, ITEM_FLAG_DATA);
    return x;
}

TEST(HashtabGrowth, ManyEntriesMoveToMoreSlotsAndStayFound) {
    t_hashtab *x = data_table(7);
    const unsigned long before = rux::hashtab_growths();
    for (long k = 0; k < 5000; ++k) ASSERT_EQ(hashtab_store(x, key(k), value(k)), RUX_ERR_NONE);
    EXPECT_GT(rux::hashtab_growths(), before);
    EXPECT_GE(x->slotcount, 5000 / 2) << "at most two entries a slot on average";
    EXPECT_EQ(x->slotcount % 2, 1);
    EXPECT_EQ(hashtab_getsize(x), 5000);
    for (long k = 0; k < 5000; ++k) {
        t_object *v = nullptr;
        ASSERT_EQ(hashtab_lookup(x, key(k), &v), RUX_ERR_NONE) << k;
        EXPECT_EQ(v, value(k));
    }
    long count = 0;
    t_symbol **keys = nullptr;
    ASSERT_EQ(hashtab_getkeys(x, &count, &keys), RUX_ERR_NONE);
    EXPECT_EQ(count, 5000);
    sysmem_freeptr(keys);
    // Deleting and storing again after the move.
    for (long k = 0; k < 5000; k += 2) ASSERT_EQ(hashtab_delete(x, key(k)), RUX_ERR_NONE);
    EXPECT_EQ(hashtab_getsize(x), 2500);
    t_object *v = nullptr;
    EXPECT_NE(hashtab_lookup(x, key(10), &v), RUX_ERR_NONE);
    object_free(x);
}

TEST(HashtabGrowth, ATableThatNeverFillsKeepsItsSlots) {
    struct Case {
        long slots, entries;
    };
    for (const Case &c : {Case{5, 10}, Case{59, 118}, Case{0, 100}}) {
        t_hashtab *x = data_table(c.slots);
        const long given = x->slotcount;
        for (long k = 0; k < c.entries; ++k) hashtab_store(x, key(k), value(k));
        EXPECT_EQ(x->slotcount, given) << c.slots;
        // Storing the same keys again adds no entries.
        for (long k = 0; k < c.entries; ++k) hashtab_store(x, key(k), value(k + 1));
        EXPECT_EQ(x->slotcount, given) << c.slots;
        object_free(x);
    }
}

TEST(HashtabGrowth, KeyMarksAndTableModesSurviveTheMove) {
    t_hashtab *x = hashtab_new(3);
    auto *kept = reinterpret_cast<t_object *>(linklist_new());
    ASSERT_NE(kept, nullptr);
    hashtab_store(x, gensym("kept"), kept);
    hashtab_keyflags(x, gensym("kept"), ITEM_FLAG_REFERENCE);
    hashtab_readonly(x, 1);
    for (long k = 0; k < 200; ++k) hashtab_storeflags(x, key(k), value(k), ITEM_FLAG_DATA);
    EXPECT_GT(x->slotcount, 3);
    EXPECT_EQ(hashtab_getkeyflags(x, gensym("kept")), ITEM_FLAG_REFERENCE);
    for (long i = 0; i < x->slotcount; ++i) {
        if (x->slots[i]) {
            EXPECT_TRUE(x->slots[i]->readonly) << "new slot lists run lock-free as the old ones did";
        }
    }
    hashtab_readonly(x, 0);
    object_free(x);
    // The reference mark went along: freeing the table left the value alone.
    EXPECT_TRUE(rux::object_isalive(kept));
    object_free(kept);
}

struct Visit {
    t_hashtab *table;
    long seen = 0;
    long next = 100000;
};

void *store_while_visiting(t_hashtab_entry *e, Visit *v) {
    ++v->seen;
    // Enough new keys to make the table grow several times over, stored from inside the visit.
    if (e->key == key(0))
        for (int i = 0; i < 400; ++i, ++v->next) hashtab_store(v->table, key(v->next), value(v->next));
    return nullptr;
}

TEST(HashtabGrowth, AVisitNeverSeesTheTableMove) {
    t_hashtab *x = data_table(7);
    for (long k = 0; k < 14; ++k) hashtab_store(x, key(k), value(k));
    const long slots = x->slotcount;
    Visit v{x};
    hashtab_funall(x, reinterpret_cast<t_method>(store_while_visiting), &v);
    EXPECT_EQ(x->slotcount, slots) << "the table held still for the visit";
    EXPECT_GE(v.seen, 14) << "every entry there at the start was visited";
    hashtab_store(x, key(99), value(99));
    EXPECT_GT(x->slotcount, slots) << "the next store outside a visit grows it";
    EXPECT_EQ(hashtab_getsize(x), 14 + 400 + 1);
    for (long k = 100000; k < 100400; ++k) {
        t_object *val = nullptr;
        ASSERT_EQ(hashtab_lookup(x, key(k), &val), RUX_ERR_NONE) << k;
    }
    object_free(x);
}

TEST(HashtabGrowth, ReadersOnOtherThreadsNeverMissAnEntryWhileItGrows) {
    constexpr long kStable = 500, kAdded = 40000;
    constexpr int kReaders = 3;
    t_hashtab *x = data_table(5);
    for (long k = 0; k < kStable; ++k) hashtab_store(x, key(k), value(k));
    const unsigned long before = rux::hashtab_growths();
    std::atomic<long> published{kStable};  // every key below it has been stored
    std::atomic<bool> writing{true};
    std::atomic<long> misses{0}, wrong{0}, lookups{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            unsigned long seed = 12345u + static_cast<unsigned long>(r);
            long done = 0;
            // Read on until the writer is done, and at least a few thousand times.
            while (writing.load() || done < 5000) {
                seed = seed * 6364136223846793005UL + 1442695040888963407UL;
                const long limit = published.load(std::memory_order_acquire);
                const long k = static_cast<long>((seed >> 33) % static_cast<unsigned long>(limit));
                t_object *v = nullptr;
                if (hashtab_lookup(x, key(k), &v) != RUX_ERR_NONE)
                    misses.fetch_add(1);
                else if (v != value(k))
                    wrong.fetch_add(1);
                ++done;
            }
            lookups.fetch_add(done);
        });
    }
    // A visit in progress makes a growth wait for a later store: the visitor rests between its
    // visits, or on a busy machine it could hold the table through every store that would grow it.
    std::thread visitor([&] {
        while (writing.load()) {
            EXPECT_GE(hashtab_getsize(x), kStable);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (long k = kStable; k < kStable + kAdded; ++k) {
        hashtab_store(x, key(k), value(k));
        published.store(k + 1, std::memory_order_release);
    }
    writing = false;
    for (auto &t : readers) t.join();
    visitor.join();
    EXPECT_GE(rux::hashtab_growths() - before, 3u) << "the table grew while the readers read";
    EXPECT_EQ(misses.load(), 0) << "of " << lookups.load() << " lookups";
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(hashtab_getsize(x), kStable + kAdded);
    object_free(x);
}

}  // namespace
