// Hash tables: slot counts, storing and finding, the value freeing rules, keys, visits,
// forwarding to values and the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "kernel/containers/hashtab.h"
#include "kernel/kernel_test_util.h"
#include "kernel/containers/linklist.h"
#include "kernel/containers/linklist_test_probe.h"
#include "rux_sysmem.h"

using namespace ruxtest;

namespace {

using Ids = std::vector<long>;

// Keys that are plain numbers: key k lands in slot k mod the slot count.
t_symbol *key(long k) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(k)); }
// Undoes key(): the number travels as the pointer itself, so keys read back from a table can be
// compared as plain numbers. No symbol stands behind such a key, so nothing may read a name
// through it.
long key_id(t_symbol *s) { return static_cast<long>(reinterpret_cast<intptr_t>(s)); }

t_object *obj(t_probe *p) { return reinterpret_cast<t_object *>(p); }

// An odd request is kept as it is and an even one goes up to the next odd number, so 100 gives 101
// and 2 gives 3. Zero and negative requests both give the default of 59.
TEST(Hashtab, SlotCountIsOddWithTheDefaultForNone) {
    struct Case {
        long asked, slots;
    } cases[] = {{0, 59}, {-3, 59}, {100, 101}, {1, 1}, {2, 3}, {59, 59}, {3499, 3499}, {1000, 1001}};
    for (const Case &c : cases) {
        t_hashtab *x = hashtab_new(c.asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->slotcount, c.slots) << c.asked;
        // Slot lists are made only when a key first needs them, so a new table holds null in every
        // slot. Code that walks the slots has to check for null before it uses a list.
        for (long i = 0; i < x->slotcount; ++i) ASSERT_EQ(x->slots[i], nullptr);
        object_free(x);
    }
}

TEST(Hashtab, SlotArrayThatCannotBeMadeGivesNoTable) {
    ConsoleCapture console;
    // Both requests are odd already, so the rounding leaves them alone and it is the size of the
    // slot array that makes hashtab_new answer null.
    EXPECT_EQ(hashtab_new(INT32_MAX), nullptr);  // more slots than a block can hold
    EXPECT_EQ(hashtab_new(LONG_MAX), nullptr);
}

TEST(Hashtab, StoreLookupAndDeleteByKey) {
    t_hashtab *x = hashtab_new(7);
    hashtab_flags(x, ITEM_FLAG_DATA);
    // 0, 7 and 14 share slot 0; 3 has a slot of its own.
    for (long k : {0, 7, 14, 3}) EXPECT_EQ(hashtab_store(x, key(k), reinterpret_cast<t_object *>(item(k + 100))), 0);
    // The size counts entries and not slots in use: these four entries sit in just two slots.
    EXPECT_EQ(hashtab_getsize(x), 4);
    for (long k : {0, 7, 14, 3}) {
        t_object *v = nullptr;
        EXPECT_EQ(hashtab_lookup(x, key(k), &v), 0) << k;
        EXPECT_EQ(item_id(v), k + 100);
    }
    // The output starts out non-null, so the null found after the failed lookup shows that a miss
    // clears it and does not leave the old value behind.
    t_object *v = reinterpret_cast<t_object *>(item(1));
    // 21 mod 7 is 0, so this miss searches the list holding 0, 7 and 14 to its end. Key 5 below
    // falls in a slot that has no list yet. Both kinds of miss have to give -1.
    EXPECT_EQ(hashtab_lookup(x, key(21), &v), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_lookup(x, key(5), &v), -1);
    // Key 3 is in the table, so the -1 comes from the missing output pointer alone.
    EXPECT_EQ(hashtab_lookup(x, key(3), nullptr), -1);
    EXPECT_EQ(hashtab_delete(x, key(7)), 0);
    // The key went with the first delete, so the second one reports it as absent.
    EXPECT_EQ(hashtab_delete(x, key(7)), -1);
    EXPECT_EQ(hashtab_chuckkey(x, key(5)), -1);
    EXPECT_EQ(hashtab_getsize(x), 3);
    // Deleting the last key of a slot leaves an empty list there.
    EXPECT_EQ(hashtab_delete(x, key(3)), 0);
    ASSERT_NE(x->slots[3], nullptr);
    EXPECT_EQ(linklist_getsize(x->slots[3]), 0);
    object_free(x);
}

TEST(Hashtab, FlagsOfKeysAndLookupsOfEntries) {
    t_hashtab *x = hashtab_new(0);
    // The values below are numbers dressed as pointers. Marking the table as data keeps it from
    // freeing them as objects.
    hashtab_flags(x, ITEM_FLAG_DATA);
    hashtab_storeflags(x, gensym("a"), reinterpret_cast<t_object *>(item(1)), ITEM_FLAG_SILENT);
    t_object *v = nullptr;
    long flags = -1;
    EXPECT_EQ(hashtab_lookupflags(x, gensym("a"), &v, &flags), 0);
    EXPECT_EQ(item_id(v), 1);
    // Only the entry's own flags come back. The data flag of the table is not mixed in, although
    // it governs this value too.
    EXPECT_EQ(flags, ITEM_FLAG_SILENT);
    EXPECT_EQ(hashtab_lookupflags(x, gensym("b"), &v, &flags), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(flags, 0);
    // Both outputs are required: without a place for the flags the lookup fails even for a key
    // that is there.
    EXPECT_EQ(hashtab_lookupflags(x, gensym("a"), &v, nullptr), -1);
    t_hashtab_entry *e = nullptr;
    EXPECT_EQ(hashtab_lookupentry(x, gensym("a"), &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, gensym("a"));
    EXPECT_EQ(e->owner, x);
    EXPECT_EQ(hashtab_lookupentry(x, gensym("b"), &e), -1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(hashtab_keyflags(x, gensym("a"), ITEM_FLAG_REFERENCE), 0);
    // Setting key flags replaces the old ones. The silent flag given at the store is gone, and
    // only the reference flag remains.
    EXPECT_EQ(hashtab_getkeyflags(x, gensym("a")), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(hashtab_keyflags(x, gensym("b"), 1), -1);
    // An absent key answers 0, the same as a key without flags, so this result cannot tell whether
    // the key exists.
    EXPECT_EQ(hashtab_getkeyflags(x, gensym("b")), 0);
    EXPECT_EQ(hashtab_getflags(x), ITEM_FLAG_DATA);
    object_free(x);
}

// What happens to the first of two probes stored under one key.
TEST(Hashtab, ReplacingAValueFreesItByTheFlags) {
    // Only Safe changes the call made below. Plain and Flags both go through hashtab_storeflags,
    // and they differ just in the entry flags their cases pass.
    enum class Store { Plain, Flags, Safe };
    struct Case {
        const char *what;
        long table_flags, first_flags;
        Store how;
        bool freed;
    } cases[] = {
        {"objects owned", 0, 0, Store::Plain, true},
        {"table of references", ITEM_FLAG_REFERENCE, 0, Store::Plain, false},
        {"table of data", ITEM_FLAG_DATA, 0, Store::Plain, false},
        {"entry a reference", 0, ITEM_FLAG_REFERENCE, Store::Flags, false},
        {"entry data", 0, ITEM_FLAG_DATA, Store::Flags, false},
        {"store_safe", 0, 0, Store::Safe, false},
    };
    for (const Case &c : cases) {
        probes_reset();
        t_hashtab *x = hashtab_new(0);
        hashtab_flags(x, c.table_flags);
        t_probe *first = probe_new(1), *second = probe_new(2);
        hashtab_storeflags(x, gensym("k"), obj(first), c.first_flags);
        if (c.how == Store::Safe) hashtab_store_safe(x, gensym("k"), obj(second));
        else hashtab_storeflags(x, gensym("k"), obj(second), c.first_flags);
        // Checked straight after the second store, while nothing else has been freed, so a 1 in
        // the list can come only from the replacement.
        EXPECT_EQ(probes_freed() == Ids{1}, c.freed) << c.what;
        t_object *v = nullptr;
        hashtab_lookup(x, gensym("k"), &v);
        EXPECT_EQ(v, obj(second)) << c.what;
        if (c.how == Store::Safe) {
            // hashtab_store_safe takes no flags; the entry keeps those from the first store.
            EXPECT_EQ(hashtab_getkeyflags(x, gensym("k")), c.first_flags);
        }
        // Where the table let go of the first probe without freeing it, the test is its last
        // holder and must free it.
        if (!c.freed) object_free(first);
        // A reference or data mark on either the table or the key would keep the second probe
        // alive. With both cleared, freeing the table frees that probe in every case, which the
        // last check relies on.
        hashtab_flags(x, 0);
        hashtab_keyflags(x, gensym("k"), 0);
        object_free(x);
        EXPECT_EQ(probes_freed().back(), 2) << c.what;
    }
}

TEST(Hashtab, StoringTheValueItHoldsKeepsItAlive) {
    probes_reset();
    t_hashtab *x = hashtab_new(0);
    t_probe *p = probe_new(1);
    hashtab_store(x, gensym("k"), obj(p));
    // The old and the new value are the same pointer here. Freeing the old value as for any
    // replacement would leave the table holding a dead object.
    hashtab_store(x, gensym("k"), obj(p));
    EXPECT_TRUE(probes_freed().empty());
    EXPECT_EQ(p->id, 1);
    object_free(x);
    // Storing the probe twice must not lead to two frees: its id appears exactly once.
    EXPECT_EQ(probes_freed(), Ids{1});
}

TEST(Hashtab, DeletingFreesMemoryBlocksAndObjectsAndLeavesOtherPointers) {
    ConsoleCapture console;
    probes_reset();
    // The table has no flags of its own, so what happens to each value depends on its entry's
    // flags and on what it points to.
    t_hashtab *x = hashtab_new(0);
    // A block stored with 0x4 goes back with sysmem_freeptr.
    char *block = pooled_block();
    hashtab_storeflags(x, gensym("block"), reinterpret_cast<t_object *>(block), ITEM_FLAG_MEMORY);
    // A pointer that is no object is never handed to freeobject.
    static long not_an_object[4] = {1, 2, 3, 4};
    hashtab_store(x, gensym("plain"), reinterpret_cast<t_object *>(not_an_object));
    hashtab_store(x, gensym("probe"), obj(probe_new(3)));
    EXPECT_EQ(hashtab_delete(x, gensym("block")), 0);
    EXPECT_TRUE(block_freed(block));
    for (const char *k : {"plain", "probe"}) EXPECT_EQ(hashtab_delete(x, gensym(k)), 0) << k;
    EXPECT_EQ(probes_freed(), Ids{3});
    // The array still holds its numbers and the console stayed empty, so a value that is no object
    // is dropped untouched and without a message.
    EXPECT_EQ(not_an_object[0], 1);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(hashtab_getsize(x), 0);
    object_free(x);
}

TEST(Hashtab, ClearChuckkeyAndChuckKeepOrFreeValues) {
    probes_reset();
    t_hashtab *x = hashtab_new(0);
    t_probe *kept = probe_new(1);
    hashtab_store(x, gensym("kept"), obj(kept));
    hashtab_store(x, gensym("gone"), obj(probe_new(2)));
    // chuckkey removes the key and its entry but leaves the value alone, so the probe can be
    // stored again further down.
    EXPECT_EQ(hashtab_chuckkey(x, gensym("kept")), 0);
    // A clear that worked returns -1, as does hashtab_chuck below, so the result must not be read
    // as a failure.
    EXPECT_EQ(hashtab_clear(x), -1);
    EXPECT_EQ(probes_freed(), Ids{2});
    EXPECT_EQ(hashtab_getsize(x), 0);
    // Clearing takes the slot lists away as well, and the slots are null again. Deleting the last
    // key of a slot leaves its empty list in place instead.
    for (long i = 0; i < x->slotcount; ++i) EXPECT_EQ(x->slots[i], nullptr);
    // The table works on after a clear.
    hashtab_store(x, gensym("again"), obj(kept));
    EXPECT_EQ(hashtab_getsize(x), 1);
    // Chucking a table of objects leaves every object alive.
    for (long id = 3; id <= 5; ++id) hashtab_store(x, gensym(("p" + std::to_string(id)).c_str()), obj(probe_new(id)));
    // After the chuck no table leads to these probes any more, so their pointers are collected
    // first. Otherwise they could not be freed at the end.
    std::vector<t_probe *> values;
    // The plus sign turns the lambda into a plain function pointer, which is what the cast to
    // t_method needs. That works only because it captures nothing; the vector arrives as the
    // argument.
    hashtab_funall(x, reinterpret_cast<t_method>(+[](t_hashtab_entry *e, std::vector<t_probe *> *out) -> void * {
                       out->push_back(reinterpret_cast<t_probe *>(e->value));
                       return nullptr;
                   }),
                   &values);
    EXPECT_EQ(hashtab_chuck(x), -1);
    EXPECT_EQ(probes_freed(), Ids{2});
    for (t_probe *p : values) object_free(p);
    // Probe 2 was freed by the clear, and probes 1, 3, 4 and 5 by the loop above, which makes
    // five.
    EXPECT_EQ(probes_freed().size(), 5u);
}

TEST(Hashtab, KeyMarkedAsReferenceKeepsItsValueButNotItsEntry) {
    probes_reset();
    t_hashtab *x = hashtab_new(0);
    t_probe *p = probe_new(1);
    hashtab_store(x, gensym("k"), obj(p));
    t_hashtab_entry *e = nullptr;
    hashtab_lookupentry(x, gensym("k"), &e);
    hashtab_keyflags(x, gensym("k"), ITEM_FLAG_REFERENCE);
    t_linklist *slot = x->slots[rux::hashtab_slot_index(x, gensym("k"))];
    // The mark set through the key can also be read on the item that holds the entry in the slot's
    // list.
    EXPECT_EQ(linklist_getitemflags(slot, e), ITEM_FLAG_REFERENCE);
    EXPECT_EQ(hashtab_delete(x, gensym("k")), 0);
    EXPECT_TRUE(probes_freed().empty());
    // The entry went with the key.
    EXPECT_FALSE(rux::object_isalive(e));
    // The slot pointer taken before the delete is still good, because the list stays in its slot
    // when it becomes empty.
    EXPECT_EQ(linklist_getsize(slot), 0);
    hashtab_store(x, gensym("k"), obj(p));
    // The second round uses the data mark and frees the whole table, where the first used the
    // reference mark and deleted one key. Both must free the entry and spare the value.
    hashtab_keyflags(x, gensym("k"), ITEM_FLAG_DATA);
    hashtab_lookupentry(x, gensym("k"), &e);
    object_free(x);
    EXPECT_TRUE(probes_freed().empty());
    EXPECT_FALSE(rux::object_isalive(e));
    object_free(p);
}

TEST(Hashtab, GetKeysSlotBySlotInListOrder) {
    t_hashtab *x = hashtab_new(5);
    hashtab_flags(x, ITEM_FLAG_DATA);
    // With five slots, 0 and 5 share slot 0, 7, 2 and 12 share slot 2, and 3 is in slot 3. Within
    // a slot the keys keep the order they were stored in, hence 7 before 2.
    for (long k : {7, 2, 12, 0, 5, 3}) hashtab_store(x, key(k), nullptr);
    long count = 0;
    t_symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    ASSERT_EQ(count, 6);
    Ids got;
    for (long i = 0; i < count; ++i) got.push_back(key_id(keys[i]));
    EXPECT_EQ(got, (Ids{0, 5, 7, 2, 12, 3}));
    // With a null array pointer passed in, hashtab_getkeys makes the array itself, and the caller
    // has to give it back.
    sysmem_freeptr(keys);

    // The caller's array is filled up to its count.
    t_symbol *room[2] = {};
    keys = room;
    // On the way in the count is the room in the caller's array, and on the way out the number of
    // keys written. Of the six keys only 0 and 5 fit.
    count = 2;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    EXPECT_EQ(count, 2);
    // The caller's own array was used, so here there is nothing to give back with sysmem_freeptr.
    EXPECT_EQ(keys, room);
    EXPECT_EQ(key_id(room[1]), 5);
    object_free(x);

    // An empty table gives no array, also when the caller passed one.
    t_hashtab *empty = hashtab_new(0);
    count = 2;
    keys = room;
    EXPECT_EQ(hashtab_getkeys(empty, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    // The pointer passed in is overwritten with null, so a caller who needs its array later must
    // keep another pointer to it.
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(hashtab_getkeys(empty, nullptr, &keys), -1);
    object_free(empty);
}

// Calls that report an error answer -1 for a null table, sizes and flags answer 0, and outputs are
// cleared. The calls at the end return nothing that is checked; they only have to come back.
TEST(Hashtab, NullTableAnswersTheFailureResults) {
    t_hashtab *x = nullptr;
    t_object *v = reinterpret_cast<t_object *>(item(1));
    EXPECT_EQ(hashtab_store(x, key(1), v), -1);
    EXPECT_EQ(hashtab_store_safe(x, key(1), v), -1);
    EXPECT_EQ(hashtab_lookup(x, key(1), &v), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_delete(x, key(1)), -1);
    EXPECT_EQ(hashtab_chuckkey(x, key(1)), -1);
    EXPECT_EQ(hashtab_clear(x), -1);
    EXPECT_EQ(hashtab_chuck(x), -1);
    EXPECT_EQ(hashtab_getsize(x), 0);
    EXPECT_EQ(hashtab_getflags(x), 0);
    EXPECT_EQ(hashtab_keyflags(x, key(1), 1), -1);
    EXPECT_EQ(hashtab_getkeyflags(x, key(1)), 0);
    void *found = item(1);
    EXPECT_EQ(hashtab_findfirst(x, &found, linklist_match, nullptr), -1);
    // Starts at 3 so that the 0 checked below proves that the failing call sets the count.
    long count = 3;
    t_symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), -1);
    EXPECT_EQ(count, 0);
    // Unlike the other visiting and finding calls here, funall answers 0 and not -1 for a null
    // table.
    EXPECT_EQ(hashtab_funall(x, nullptr, nullptr), 0);
    hashtab_readonly(x, 1);
    hashtab_flags(x, 1);
    hashtab_print(x);
}

TEST(Hashtab, ReadOnlyAppliesToExistingAndLaterSlotLists) {
    t_hashtab *x = hashtab_new(7);
    hashtab_flags(x, ITEM_FLAG_DATA);
    hashtab_store(x, key(1), nullptr);
    hashtab_readonly(x, 1);
    // Slot 2 gets its list only now, after the mark was set, so the list has to take the mode from
    // the table. The store itself works: the mark ends locking and does not forbid changes.
    hashtab_store(x, key(2), nullptr);
    EXPECT_TRUE(rux::linklist_lockfree(x->slots[1]));
    EXPECT_TRUE(rux::linklist_lockfree(x->slots[2]));
    t_object *v = nullptr;
    EXPECT_EQ(hashtab_lookup(x, key(2), &v), 0);
    hashtab_readonly(x, 0);
    // Switching the mode off reaches lists that already exist, just as switching it on did.
    EXPECT_FALSE(rux::linklist_lockfree(x->slots[1]));
    object_free(x);
}

TEST(Hashtab, MethodsAnswerThroughObjectMethod) {
    // The slot count reaches the constructor as an object argument: 100 becomes 101, as with
    // hashtab_new.
    t_hashtab *x = static_cast<t_hashtab *>(object_new(gensym("nobox"), gensym("hashtab"), intptr_t{100}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->slotcount, 101);
    EXPECT_NE(object_method(x, gensym("class_hashtab")), nullptr);
    object_method(x, gensym("flags"), intptr_t{ITEM_FLAG_DATA});
    object_method(x, gensym("store"), gensym("a"), item(5));
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getsize"))), 1);
    t_object *v = nullptr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("lookup"), gensym("a"), &v)), 0);
    EXPECT_EQ(item_id(v), 5);
    // The chuck message frees the table too, without touching values, so no object_free may
    // follow.
    object_method(x, gensym("chuck"));
}

}  // namespace
