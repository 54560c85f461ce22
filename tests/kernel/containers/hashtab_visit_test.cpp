// Hash tables: visits of entries, sorted visits, finding values, forwarding to values, the
// statistics and the notifications of stores and removals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/containers/hashtab.h"
#include "kernel/kernel_test_util.h"
#include "kernel/containers/linklist.h"
#include "kernel/containers/linklist_test_probe.h"

using namespace ruxtest;

namespace {

using Ids = std::vector<long>;
using Texts = std::vector<std::string>;

// Key k lands in slot k mod the slot count, so in a table of five slots 1, 6 and 11 share slot 1
// while 3 and 8 share slot 3. The expected visit orders below rest on this.
t_symbol *key(long k) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(k)); }
long key_id(t_symbol *s) { return static_cast<long>(reinterpret_cast<intptr_t>(s)); }
t_object *value(long v) { return reinterpret_cast<t_object *>(item(v)); }

// A table of plain data: key k holds item(k * 10).
t_hashtab *data_table(long slots, std::initializer_list<long> keys) {
    t_hashtab *x = hashtab_new(slots);
    // Set before the first store, so that no value is ever treated as an object to free: the
    // values are only numbers in pointer form.
    hashtab_flags(x, ITEM_FLAG_DATA);
    for (long k : keys) hashtab_store(x, key(k), value(k * 10));
    return x;
}

// What a recording callback needs: the table, because the callback is handed only an entry and
// this argument, and the deletions it should make. The default of -1 matches no key used here, so
// nothing is deleted.
struct Pairs {
    t_hashtab *table;
    std::vector<std::pair<long, long>> seen;
    long delete_at = -1;  // deletes this key when it is seen
    Ids also_delete;      // and these
};

void *record_pair(t_hashtab_entry *e, Pairs *p) {
    // Recorded before any deletion, so the entry is read while it is certainly still in the table.
    p->seen.emplace_back(key_id(e->key), item_id(e->value));
    if (key_id(e->key) == p->delete_at) {
        hashtab_delete(p->table, e->key);  // the entry it was given
        for (long k : p->also_delete) hashtab_delete(p->table, key(k));
    }
    return nullptr;
}

TEST(HashtabVisit, FunallHandsEveryEntryOnce) {
    // The keys are stored out of slot order on purpose: 0 goes in last but is visited first,
    // because slot 0 comes before slot 1.
    t_hashtab *x = data_table(5, {1, 6, 11, 3, 0});
    Pairs p{x, {}, -1, {}};
    EXPECT_EQ(hashtab_funall(x, reinterpret_cast<t_method>(record_pair), &p), 0);
    // Slot by slot, in list order within a slot.
    EXPECT_EQ(p.seen, (std::vector<std::pair<long, long>>{{0, 0}, {1, 10}, {6, 60}, {11, 110}, {3, 30}}));
    object_free(x);
}

TEST(HashtabVisit, FunallCallbackMayDeleteEntries) {
    struct Case {
        long at;
        Ids others;
        Ids seen_keys, left;
    } cases[] = {
        {1, {}, {0, 1, 6, 11, 3}, {0, 6, 11, 3}},
        {1, {6}, {0, 1, 11, 3}, {0, 11, 3}},
        {1, {6, 11, 3}, {0, 1}, {0}},
        {0, {3}, {0, 1, 6, 11}, {1, 6, 11}},
    };
    // Without deletions the order is 0, 1, 6, 11, 3. In the second case the callback at 1 also
    // removes 6, the very next entry, and the visit has to go on at 11. In the third it removes
    // everything still to come, and the visit ends there.
    for (const Case &c : cases) {
        probes_reset();
        t_hashtab *x = hashtab_new(5);
        // Owned objects, so that each deletion frees something.
        for (long k : {1, 6, 11, 3, 0}) hashtab_store(x, key(k), reinterpret_cast<t_object *>(probe_new(k)));
        Pairs p{x, {}, c.at, c.others};
        // Records only the key, since the values here are probes and item_id does not apply to
        // them. Otherwise it deletes as record_pair does.
        hashtab_funall(x, reinterpret_cast<t_method>(+[](t_hashtab_entry *e, Pairs *p) -> void * {
                           p->seen.emplace_back(key_id(e->key), 0);
                           if (key_id(e->key) == p->delete_at) {
                               hashtab_delete(p->table, e->key);
                               for (long k : p->also_delete) hashtab_delete(p->table, key(k));
                           }
                           return nullptr;
                       }),
                       &p);
        Ids seen;
        for (auto &pair : p.seen) seen.push_back(pair.first);
        EXPECT_EQ(seen, c.seen_keys) << c.at;
        long count = 0;
        t_symbol **keys = nullptr;
        hashtab_getkeys(x, &count, &keys);
        Ids left;
        for (long i = 0; i < count; ++i) left.push_back(key_id(keys[i]));
        // An empty table gives a null array, so the pointer is checked before it is given back.
        if (keys) sysmem_freeptr(keys);
        EXPECT_EQ(left, c.left) << c.at;
        object_free(x);
        // Each of the five probes is freed exactly once, either by a deletion during the visit or
        // by freeing the table.
        EXPECT_EQ(probes_freed().size(), 5u);
    }
}

struct AfterDelete {
    t_hashtab *table;
    Ids keys_read_after;
};

// Works in two steps around the deletion: the key is copied out, the entry is deleted, and then
// the key is read again through the same entry pointer. If the entry were freed at once, that
// second read would touch dead memory.
void *delete_then_read(t_hashtab_entry *e, AfterDelete *a) {
    t_symbol *k = e->key;
    hashtab_delete(a->table, k);
    // The entry stays readable until the callback returns.
    a->keys_read_after.push_back(key_id(e->key));
    return nullptr;
}

TEST(HashtabVisit, EntryDeletedByItsCallbackStaysReadableUntilTheCallbackReturns) {
    probes_reset();
    t_hashtab *x = hashtab_new(5);
    for (long k : {1, 6, 2}) hashtab_store(x, key(k), reinterpret_cast<t_object *>(probe_new(k)));
    AfterDelete a{x, {}};
    hashtab_funall(x, reinterpret_cast<t_method>(delete_then_read), &a);
    EXPECT_EQ(a.keys_read_after, (Ids{1, 6, 2}));
    // Every entry deleted itself, so the visit ran through all three while the lists emptied under
    // it.
    EXPECT_EQ(hashtab_getsize(x), 0);
    // Keeping an entry readable does not lose its value: each probe is freed once, in the order of
    // the visit.
    EXPECT_EQ(probes_freed(), (Ids{1, 6, 2}));
    object_free(x);
}

// A nonzero answer lets a stand before b, so comparing 11 with 8 gives 1 and puts 11 first. Equal
// keys would answer nonzero both ways round, but a table holds a key only once.
long by_key_descending(t_hashtab_entry *a, t_hashtab_entry *b) { return key_id(a->key) >= key_id(b->key); }

TEST(HashtabVisit, SortedVisitFollowsTheComparisonAndSurvivesDeletions) {
    t_hashtab *x = data_table(5, {1, 6, 11, 3, 0, 8});
    Pairs p{x, {}, -1, {}};
    // Sorting works over the whole table and not slot by slot. A plain visit would give 0, 1, 6,
    // 11, 3, 8, while this one moves between slots 1 and 3 as the numbers demand.
    hashtab_funall_sorted(x, reinterpret_cast<t_method>(record_pair), &p, reinterpret_cast<t_cmpfn>(by_key_descending));
    Ids seen;
    for (auto &pair : p.seen) seen.push_back(pair.first);
    EXPECT_EQ(seen, (Ids{11, 8, 6, 3, 1, 0}));

    // A callback that deletes the entry it was given and one still to come: the deleted one is
    // passed over instead of read after it was freed.
    Pairs q{x, {}, 8, {3}};
    hashtab_funall_sorted(x, reinterpret_cast<t_method>(record_pair), &q, reinterpret_cast<t_cmpfn>(by_key_descending));
    seen.clear();
    for (auto &pair : q.seen) seen.push_back(pair.first);
    // Key 8 is seen and then removes itself and 3. The sorted order was fixed before that, so the
    // visit has to notice that 3 is gone and go from 6 straight to 1.
    EXPECT_EQ(seen, (Ids{11, 8, 6, 1, 0}));
    // The first visit deleted nothing and the second deleted 8 and 3, which leaves four of the
    // six.
    EXPECT_EQ(hashtab_getsize(x), 4);
    object_free(x);
}

// The test function is handed the stored value and not the entry. Key 6 holds item(60), so it is
// the one accepted.
long is_sixty(void *v, void *) { return item_id(v) == 60; }
long never(void *, void *) { return 0; }

TEST(HashtabVisit, FindFirstAnswersTheFirstValueTheTestAccepts) {
    t_hashtab *x = data_table(5, {1, 6, 11});
    void *found = nullptr;
    EXPECT_EQ(hashtab_findfirst(x, &found, is_sixty, nullptr), 0);
    EXPECT_EQ(item_id(found), 60);
    // Starts non-null, so that the null below shows that a search without a result clears the
    // output.
    found = item(1);
    EXPECT_EQ(hashtab_findfirst(x, &found, never, nullptr), -1);
    EXPECT_EQ(found, nullptr);
    // A value would match here, so the -1 comes from the missing output pointer.
    EXPECT_EQ(hashtab_findfirst(x, nullptr, is_sixty, nullptr), -1);
    object_free(x);
}

// A reference mark is about ownership and does not stop a message. A data or memory mark does,
// whether it is on the table or on the entry, and also when it is combined with the reference
// mark.
TEST(HashtabVisit, MethodallForwardsToObjectValuesOnly) {
    struct Case {
        long table_flags, entry_flags;
        bool heard;
    } cases[] = {
        {0, 0, true},
        {ITEM_FLAG_REFERENCE, 0, true},
        {ITEM_FLAG_DATA, 0, false},
        {ITEM_FLAG_MEMORY | ITEM_FLAG_REFERENCE, 0, false},
        {0, ITEM_FLAG_DATA, false},
        {0, ITEM_FLAG_MEMORY | ITEM_FLAG_REFERENCE, false},
    };
    for (const Case &c : cases) {
        probes_reset();
        t_hashtab *x = hashtab_new(0);
        t_probe *p = probe_new(4);
        hashtab_storeflags(x, gensym("p"), reinterpret_cast<t_object *>(p), c.entry_flags);
        static long plain[4];
        // An array that is no object sits beside the probe in every case. Forwarding must pass
        // over it, and it adds no line to what was heard.
        hashtab_storeflags(x, gensym("plain"), reinterpret_cast<t_object *>(plain), ITEM_FLAG_REFERENCE);
        // The table flags are set after both stores, yet they decide what is forwarded, so they
        // are read at the time of the visit and not when a value goes in.
        hashtab_flags(x, c.table_flags);
        hashtab_methodall(x, gensym("poke"), 3L, 1.5, gensym("s"));
        // Fifteen arguments, of which the probe reports the first, the eighth and the last. This
        // shows that the long tail arrives whole and in order.
        hashtab_methodall(x, gensym("many"), 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L, 12L, 13L, 14L, 15L);
        Texts expected;
        if (c.heard) expected = {"4 poke 3 1.500000 s", "4 many 1 8 15"};
        EXPECT_EQ(probes_heard(), expected) << c.table_flags << "/" << c.entry_flags;
        // Chucking spares the values whatever the flags say, so the probe can be freed by hand in
        // the same way for every case.
        hashtab_chuck(x);
        object_free(p);
    }
}

// The function gets the value itself as its first argument, where a hashtab_funall callback gets
// the entry.
void *note_id(t_probe *p, Ids *ids) {
    ids->push_back(p->id);
    return nullptr;
}

TEST(HashtabVisit, ObjfunallCallsTheFunctionWithLiveObjectValues) {
    t_hashtab *x = hashtab_new(0);
    // With the reference mark the table does not own the probe, so freeing the table and then the
    // probe is no double free.
    hashtab_flags(x, ITEM_FLAG_REFERENCE);
    t_probe *p = probe_new(9);
    hashtab_store(x, gensym("p"), reinterpret_cast<t_object *>(p));
    // This null and the array below must both be skipped: note_id reads an id through whatever it
    // is given.
    hashtab_store(x, gensym("n"), nullptr);
    static long plain[4];
    hashtab_store(x, gensym("plain"), reinterpret_cast<t_object *>(plain));
    Ids ids;
    hashtab_objfunall(x, reinterpret_cast<t_method>(note_id), &ids);
    EXPECT_EQ(ids, Ids{9});
    object_free(x);
    object_free(p);
}

TEST(HashtabVisit, PrintPostsTheStatistics) {
    ConsoleCapture console;
    t_hashtab *x = data_table(0, {1, 2, 3});
    hashtab_print(x);
    // Only slots that have a list get a line of their own; the other 56 appear just in the total
    // of 59.
    EXPECT_EQ(console.lines(), (Texts{"slot[1] contains 1 entries", "slot[2] contains 1 entries",
                                      "slot[3] contains 1 entries", "total size is 3 entries", "using 3 out of 59 slots",
                                      "average entries per non-empty slot is 1.000000",
                                      "maximum entries in a slot is 1"}));
    console.clear();
    // A slot whose list has become empty still counts as used.
    hashtab_store(x, key(60), value(6));
    hashtab_delete(x, key(2));
    hashtab_print(x);
    // Slot 2 is listed with 0 entries and counted as used, so the average is 3 entries over 3
    // slots, 1.0. Leaving the empty list out would give 1.5.
    EXPECT_EQ(console.lines(), (Texts{"slot[1] contains 2 entries", "slot[2] contains 0 entries",
                                      "slot[3] contains 1 entries", "total size is 3 entries", "using 3 out of 59 slots",
                                      "average entries per non-empty slot is 1.000000",
                                      "maximum entries in a slot is 2"}));
    object_free(x);
}

// A client attached to a registered table hears its stores and removals.
struct t_listener {
    t_object ob;
    // A pointer and not a vector held in place: the class is described only by its size, so
    // nothing would run a C++ constructor for a member. The test owns the vector, which must
    // outlive the client.
    Texts *heard;
};

// For entry messages the data is the key's symbol, and for hashtab_free it is null, so it is
// checked before a name is read. Keys must be real symbols here and not numbers in pointer form.
void *listener_notify(t_listener *x, t_symbol *sender_name, t_symbol *message, void *sender, void *data) {
    x->heard->push_back(std::string(sender_name->name) + " " + message->name + " " +
                        (data ? static_cast<t_symbol *>(data)->name : "null"));
    return nullptr;
}

TEST(HashtabVisit, AttachedClientsHearStoresAndRemovals) {
    // Kept in a static so that the class is made once, even if the test is repeated in one run.
    static t_class *c = [] {
        t_class *k = class_new("hashtab_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
        return k;
    }();
    Texts heard;
    auto *client = static_cast<t_listener *>(object_alloc(c));
    client->heard = &heard;
    t_hashtab *x = hashtab_new(0);
    hashtab_flags(x, ITEM_FLAG_DATA);
    ASSERT_EQ(object_register(gensym("nobox"), gensym("watched_table"), x), x);
    // Attaching goes by name, so the table has to be registered first. Both calls answer the table
    // itself on success.
    ASSERT_EQ(object_attach(gensym("nobox"), gensym("watched_table"), client), x);
    hashtab_store(x, gensym("a"), value(1));
    hashtab_delete(x, gensym("a"));
    // The table is empty by now, yet clearing it still sends hashtab_free.
    hashtab_clear(x);
    EXPECT_EQ(heard, (Texts{"watched_table hashtab_entry_new a", "watched_table hashtab_entry_free a",
                            "watched_table hashtab_free null"}));
    // The client is detached before the table is freed, because that free sends hashtab_free
    // again. The client itself goes last.
    object_detach(gensym("nobox"), gensym("watched_table"), client);
    object_unregister(x);
    object_free(x);
    object_free(client);
}

// The notifications of one table, as "message key".
struct Watch {
    // The notify function is a plain function without an argument for the caller's own data, so
    // the table to watch and the list of messages have to be reachable as statics.
    static t_hashtab *&table() {
        static t_hashtab *t = nullptr;
        return t;
    }
    static Texts &heard() {
        static Texts h;
        return h;
    }
    static t_rux_err note(void *x, t_symbol *message, void *data) {
        // Messages from other tables are ignored. A message without a key carries null data, which
        // key_id turns into 0, hence "hashtab_free 0".
        if (x == table()) heard().push_back(std::string(message->name) + " " + std::to_string(key_id(static_cast<t_symbol *>(data))));
        return 0;
    }
};

class HashtabNotify : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook is shared by all tables, so the previous one is kept and put back in TearDown.
        // Without that, later tests would still report to Watch.
        previous_ = rux::hashtab_set_notifyfn(Watch::note);
        // The list is static and outlives a test, so whatever an earlier one left has to be
        // removed.
        Watch::heard().clear();
    }
    void TearDown() override {
        rux::hashtab_set_notifyfn(previous_);
        Watch::table() = nullptr;
    }
    rux::t_hashtab_notifyfn previous_ = nullptr;
};

TEST_F(HashtabNotify, StoresAndRemovalsAreAnnouncedUnlessSilent) {
    struct Case {
        const char *what;
        long table_flags, entry_flags;  // entry flags of key 1
        Texts heard;
    } cases[] = {
        {"loud",
         0,
         0,
         {"hashtab_entry_new 1", "hashtab_entry_new 2", "hashtab_entry_new 1", "hashtab_entry_new 3",
          "hashtab_entry_free 1", "hashtab_entry_free 2", "hashtab_free 0", "hashtab_free 0"}},
        {"silent table", ITEM_FLAG_SILENT, 0, {}},
        {"silent entry",
         0,
         ITEM_FLAG_SILENT,
         {"hashtab_entry_new 2", "hashtab_entry_new 3", "hashtab_entry_free 2", "hashtab_free 0", "hashtab_free 0"}},
    };
    for (const Case &c : cases) {
        Watch::heard().clear();
        t_hashtab *x = hashtab_new(0);
        // Watching starts only once the table exists, and before its first store, so the recorded
        // list begins with key 1.
        Watch::table() = x;
        hashtab_flags(x, ITEM_FLAG_DATA | c.table_flags);
        hashtab_storeflags(x, key(1), value(1), c.entry_flags);
        hashtab_store(x, key(2), value(2));
        // A replacement is announced as another hashtab_entry_new for the same key, with no
        // hashtab_entry_free for the value that went.
        hashtab_storeflags(x, key(1), value(5), c.entry_flags);  // a replaced value
        hashtab_store_safe(x, key(3), value(3));
        hashtab_delete(x, key(1));
        hashtab_chuckkey(x, key(2));
        hashtab_delete(x, key(9));  // absent: nothing to tell
        // Key 3 is still in the table, but clearing sends one hashtab_free and no message for the
        // key. Freeing the table then sends the second.
        hashtab_clear(x);
        object_free(x);
        EXPECT_EQ(Watch::heard(), c.heard) << c.what;
    }
}

TEST_F(HashtabNotify, ChuckAnnouncesTheFreeTwice) {
    // The key is stored before the table is watched, so its hashtab_entry_new is not in the list.
    t_hashtab *x = data_table(0, {1});
    Watch::table() = x;
    hashtab_chuck(x);
    // Chucking announces itself just as a clear followed by a free does, and says nothing of key
    // 1, which was still in the table.
    EXPECT_EQ(Watch::heard(), (Texts{"hashtab_free 0", "hashtab_free 0"}));
}

}  // namespace
