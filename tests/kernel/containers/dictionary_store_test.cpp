// Dictionaries against a model of what they must answer: key order, key listing, values and
// counts over long runs of stores, replacements and removals; entry objects made only for the
// callers handed one and living as long as their entry; visits whose callback changes the
// dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kernel/containers/dictionary.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

// gensym hands back one symbol per text, so the tests compare keys by pointer: two calls with
// "made_7" must give the same t_symbol.
t_symbol *S(const std::string &s) { return gensym(s.c_str()); }

// The callback captures nothing, so the unary plus can turn it into a plain function pointer for
// the cast to t_method; the vector reaches it through the third argument of dictionary_funall. A
// visit also brings an entry object into being for each entry it hands out, so a test that counts
// those objects must not call this in between.
std::vector<t_symbol *> funall_order(t_dictionary *d) {
    std::vector<t_symbol *> out;
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, std::vector<t_symbol *> *o) {
                          o->push_back(dictionary_entry_getkey(e));
                      }),
                      &out);
    return out;
}

// Gives the listing in the order dictionary_getkeys wrote it. The keys are copied out first
// because the array has to go back through dictionary_freekeys; an empty dictionary yields n = 0
// and an empty vector.
std::vector<t_symbol *> listed_keys(t_dictionary *d) {
    long n = 0;
    t_symbol **keys = nullptr;
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // returning a vector cannot do.
    EXPECT_EQ(dictionary_getkeys(d, &n, &keys), 0);
    std::vector<t_symbol *> out(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    return out;
}

// What a dictionary must answer: keys in the order they were (last) stored; the key listing
// goes by 59 buckets of the key's value and, within one, by when the key came into the table
// (a replacement keeps that place, a removal loses it).
struct Model {
    struct Entry {
        t_symbol *key;
        long value;
        unsigned seq;
    };
    // Kept in store order, oldest first, so order() can read it straight off.
    std::vector<Entry> entries;
    unsigned nextseq = 0;

    // The pointer leads into the vector, so it holds only until the next push_back or erase.
    Entry *find(t_symbol *k) {
        for (auto &e : entries)
            if (e.key == k) return &e;
        return nullptr;
    }
    // Storing a, b, then a again leaves entries as b (seq 1), a (seq 0): the key order is b, a,
    // while a listing of both in one bucket is a, b.
    void store(t_symbol *k, long v) {
        // A number is used up even by a replacement. The gaps do no harm, since numbers are only
        // compared with each other.
        unsigned seq = nextseq++;
        if (Entry *e = find(k)) {
            // The old place must be read before the erase, because e points into the vector being
            // changed.
            seq = e->seq;
            entries.erase(entries.begin() + (e - entries.data()));
        }
        entries.push_back({k, v, seq});
    }
    // Whether the key was there decides the expected result of the matching dictionary call: 0 if
    // it was, -1 if not.
    bool remove(t_symbol *k) {
        Entry *e = find(k);
        if (!e) return false;
        entries.erase(entries.begin() + (e - entries.data()));
        return true;
    }
    std::vector<t_symbol *> order() const {
        std::vector<t_symbol *> out;
        for (auto &e : entries) out.push_back(e.key);
        return out;
    }
    std::vector<t_symbol *> listing() const {
        // Sorting works on a copy, since entries itself must stay in store order.
        auto sorted = entries;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) {
            // Only the low 32 bits of the key's address pick the bucket. Address 0x100000005 goes
            // to bucket 5, while the whole 64-bit value modulo 59 would give 56. Addresses may
            // differ from run to run, so the expected listing has to be worked out from the live
            // pointers.
            const auto ba = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.key)) % 59u;
            const auto bb = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.key)) % 59u;
            // No two entries in the model share a seq, so this order leaves no ties.
            return ba != bb ? ba < bb : a.seq < b.seq;
        });
        std::vector<t_symbol *> out;
        for (auto &e : sorted) out.push_back(e.key);
        return out;
    }
};

// Compares count, key order, listing and then each value; when names the case and step in a
// failure. The visit inside funall_order makes entry objects, so the operations after the first
// comparison also run on a dictionary whose entries have them.
void expect_same(t_dictionary *d, const Model &m, const std::string &when) {
    ASSERT_EQ(dictionary_getentrycount(d), static_cast<t_atom_long>(m.entries.size())) << when;
    ASSERT_EQ(funall_order(d), m.order()) << when;
    ASSERT_EQ(listed_keys(d), m.listing()) << when;
    for (auto &e : m.entries) {
        // Stored values are step numbers from 0 up, so -1 shows a fetch that reported success
        // without writing.
        t_atom_long v = -1;
        ASSERT_EQ(dictionary_getlong(d, e.key, &v), 0) << when;
        ASSERT_EQ(v, e.value) << when;
    }
}

// Each random step is applied to both dictionary and model. Out of ten draws, 0 to 5 store, 6 and
// 7 delete, 8 chucks, and 9 clears on steps divisible by 97 and otherwise just asks. The fixed
// seeds make a failing step come back on the next run, though the buckets still hang on the
// symbols' addresses.
TEST(DictionaryStore, AnswersAsTheModelOverRunsOfOperations) {
    // Small and large key sets: a dictionary that stays short and one that outgrows a scan,
    // then shrinks again.
    struct Case {
        int keys;
        int steps;
        unsigned seed;
    } const cases[] = {{5, 400, 1}, {40, 2000, 2}, {300, 4000, 3}};
    for (const Case &c : cases) {
        std::mt19937 rng(c.seed);
        t_dictionary *d = dictionary_new();
        Model m;
        std::vector<t_symbol *> keys;
        // The seed is part of the name, so no two cases share a symbol.
        for (int i = 0; i < c.keys; ++i) keys.push_back(S("model_" + std::to_string(c.seed) + "_" + std::to_string(i)));
        for (int step = 0; step < c.steps; ++step) {
            t_symbol *k = keys[rng() % keys.size()];
            const unsigned op = rng() % 10;
            const std::string when = "case " + std::to_string(c.seed) + " step " + std::to_string(step);
            if (op < 6) {
                // The step number as value makes each store distinct, so a stale value left by an
                // earlier store of the same key shows up.
                ASSERT_EQ(dictionary_appendlong(d, k, step), 0);
                m.store(k, step);
            } else if (op < 8) {
                // Changing the model inside the macro is sound because gtest evaluates each
                // argument once. Delete and chuck look alike to the model: the values here are
                // longs, so there is no owned object to treat differently.
                ASSERT_EQ(dictionary_deleteentry(d, k), m.remove(k) ? 0 : -1) << when;
            } else if (op < 9) {
                ASSERT_EQ(dictionary_chuckentry(d, k), m.remove(k) ? 0 : -1) << when;
            } else if (step % 97 == 0) {
                ASSERT_EQ(dictionary_clear(d), 0);
                // nextseq runs on after a clear; later stores still get rising numbers, which is
                // all listing() needs.
                m.entries.clear();
            } else {
                t_atom_long v;
                ASSERT_EQ(dictionary_getlong(d, k, &v), m.find(k) ? 0 : -1) << when;
                ASSERT_EQ(dictionary_hasentry(d, k), m.find(k) ? 1 : 0) << when;
            }
            // The full comparison walks the whole dictionary several times, so it runs on every
            // 50th step and the last one, while the results of single calls are checked at once.
            if (step % 50 == 0 || step + 1 == c.steps) expect_same(d, m, when);
        }
        object_free(d);
    }
}

TEST(DictionaryStore, EntryObjectsAreMadeOnlyForCallersHandedOne) {
    // The counter covers the whole process, so all checks are relative to its value at the start.
    const long before = rux::dictionary_entry_objects();
    t_dictionary *d = dictionary_new();
    for (int i = 0; i < 100; ++i) dictionary_appendlong(d, S("made_" + std::to_string(i)), i);
    t_dictionary *nested = dictionary_new();
    dictionary_appendsym(nested, S("a"), S("b"));
    dictionary_appenddictionary(d, S("nested"), reinterpret_cast<t_object *>(nested));
    t_dictionary *copy = dictionary_clone(d);
    t_atom_long v;
    dictionary_getlong(copy, S("made_7"), &v);
    EXPECT_EQ(rux::dictionary_entry_objects(), before) << "stores, fetches and clones make no entry objects";

    // Handed out, each lives as long as its entry, whatever else the dictionary does.
    t_dictionary_entry *seventh = nullptr;
    // The visit hands each entry to the callback, not just the one kept, so it makes 101 objects:
    // 100 for the made_ keys and one for nested. The entry inside the nested dictionary is not
    // visited and adds none.
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, t_dictionary_entry **out) {
                          if (dictionary_entry_getkey(e) == gensym("made_7")) *out = e;
                      }),
                      &seventh);
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(rux::dictionary_entry_objects(), before + 101);
    // 900 further stores grow the dictionary without a visit, so they add nothing to the count;
    // seventh must come through the growth unharmed.
    for (int i = 100; i < 1000; ++i) dictionary_appendlong(d, S("made_" + std::to_string(i)), i);
    // made_3 got its object in the visit above, so deleting it takes the count from 101 to 100.
    dictionary_deleteentry(d, S("made_3"));
    EXPECT_EQ(dictionary_entry_getkey(seventh), S("made_7"));
    t_atom a;
    dictionary_entry_getvalue(seventh, &a);
    EXPECT_EQ(atom_getlong(&a), 7);
    EXPECT_EQ(object_method(seventh, gensym("getkey")), S("made_7"));
    EXPECT_EQ(rux::dictionary_entry_objects(), before + 100) << "the deleted key's entry went with it";

    // A second visit hands out the same objects.
    t_dictionary_entry *again = nullptr;
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, t_dictionary_entry **out) {
                          if (dictionary_entry_getkey(e) == gensym("made_7")) *out = e;
                      }),
                      &again);
    EXPECT_EQ(again, seventh);
    // 1000 made_ keys less made_3, plus nested, make 1000 entries, each with one object; those
    // from the first visit are not made twice.
    EXPECT_EQ(rux::dictionary_entry_objects(), before + 1000);

    // The clone was never visited, so freeing it changes no count; freeing d must take all 1000
    // objects along.
    object_free(copy);
    object_free(d);
    EXPECT_EQ(rux::dictionary_entry_objects(), before);
}

TEST(DictionaryStore, AnEntrysOwnAtomStaysPutWhileTheDictionaryGrows) {
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("first"), 1234);
    long ac = 0;
    t_atom *av = nullptr;
    // For a single atom the fetch gives a pointer to the atom held in the entry, not a copy. The
    // caller must not free it, and here it is used only while "first" is neither stored again nor
    // removed.
    ASSERT_EQ(dictionary_getatoms(d, S("first"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    // 2000 more keys force the dictionary to grow; if growth moved the atoms, av would dangle and
    // the read below would go wrong.
    for (int i = 0; i < 2000; ++i) dictionary_appendlong(d, S("grow_" + std::to_string(i)), i);
    EXPECT_EQ(atom_getlong(av), 1234);
    object_free(d);
}

// Bundles what a callback needs, since dictionary_funall passes on a single argument: the
// dictionary to change, the names in visiting order, and a flag that limits the second store of
// "d" to one.
struct Visit {
    t_dictionary *d;
    std::vector<std::string> seen;
    bool replaced = false;
};

// Starting from a b c d: visiting a removes b, so c comes next; c adds e and removes itself,
// leaving a d e; d moves behind e, giving a e d; then e and d again. That makes the visits a c d e
// d and the final order a e d.
TEST(DictionaryStore, AVisitGoesOnAfterItsCallbackChangesTheDictionary) {
    t_dictionary *d = dictionary_new();
    for (const char *k : {"a", "b", "c", "d"}) dictionary_appendlong(d, gensym(k), 0);
    Visit v{d, {}};
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, Visit *v) {
                          const std::string k = dictionary_entry_getkey(e)->name;
                          v->seen.push_back(k);
                          if (k == "a") dictionary_deleteentry(v->d, gensym("b"));   // the next one
                          if (k == "c") {
                              dictionary_appendlong(v->d, gensym("e"), 1);          // visited later
                              dictionary_deleteentry(v->d, gensym("c"));            // itself
                              EXPECT_EQ(dictionary_entry_getkey(e), gensym("c"));   // still readable
                          }
                          if (k == "d" && !v->replaced) {
                              v->replaced = true;
                              dictionary_appendlong(v->d, gensym("d"), 2);  // moves last: seen again
                          }
                      }),
                      &v);
    EXPECT_EQ(v.seen, (std::vector<std::string>{"a", "c", "d", "e", "d"}));
    EXPECT_EQ(funall_order(d), (std::vector<t_symbol *>{gensym("a"), gensym("e"), gensym("d")}));

    // Clearing from a callback ends the visit.
    Visit cleared{d, {}};
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, Visit *v) {
                          v->seen.push_back(dictionary_entry_getkey(e)->name);
                          dictionary_clear(v->d);
                          // Stored after the clear, "after" stays in the dictionary but is not
                          // visited: the entries the visit was walking are gone.
                          dictionary_appendlong(v->d, gensym("after"), 1);
                      }),
                      &cleared);
    EXPECT_EQ(cleared.seen, (std::vector<std::string>{"a"}));
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    object_free(d);
}

TEST(DictionaryStore, AKeyStoredAgainFromItsCallbackIsVisitedAgainUnlessLast) {
    struct Case {
        std::vector<const char *> keys;
        std::vector<std::string> seen;
    } const cases[] = {
        {{"x"}, {"x"}},
        {{"x", "y"}, {"x", "y", "x", "y", "x", "y"}},
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_new();
        for (const char *k : c.keys) dictionary_appendlong(d, gensym(k), 0);
        Visit v{d, {}};
        dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, Visit *v) {
                              v->seen.push_back(dictionary_entry_getkey(e)->name);
                              // The limit ends the run. With x and y, the first four calls each
                              // move their key to the end, so the other comes next; the fifth and
                              // sixth store nothing and the visit runs out after six. A lone x is
                              // already last when stored again, so it is seen once although the
                              // limit would allow more.
                              if (v->seen.size() < 5) dictionary_appendlong(v->d, dictionary_entry_getkey(e), 1);
                          }),
                          &v);
        EXPECT_EQ(v.seen, c.seen);
        object_free(d);
    }
}

TEST(DictionaryStore, ReadersWithoutTheLockSeeWholeValuesWhileAWriterChangesTheDictionary) {
    // The writer grows the dictionary far past its index's first size, replaces and deletes;
    // every value stored under key i is i, so a reader that sees any other number read a value
    // half-written or from the wrong slot.
    t_dictionary *d = dictionary_new();
    // All keys are made before the threads start, so the readers share a vector that no longer
    // changes.
    std::vector<t_symbol *> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back(S("race_" + std::to_string(i)));
    std::atomic<bool> done{false};
    std::atomic<long> wrong{0}, found{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            // Readers start apart: their first keys are 31, 1950 and 869 once the modulo is taken.
            unsigned i = static_cast<unsigned>(r) * 7919u;
            while (!done.load(std::memory_order_relaxed)) {
                // 31 shares no factor with 3000, so each reader passes through all 3000 keys
                // before it repeats one.
                i = (i + 31) % keys.size();
                t_atom_long v = -1;
                // A miss is normal while the writer deletes and clears, so it counts as neither
                // right nor wrong.
                if (dictionary_getlong(d, keys[i], &v) == 0) {
                    found.fetch_add(1, std::memory_order_relaxed);
                    if (v != static_cast<t_atom_long>(i)) wrong.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    // Each round stores 3000 keys, deletes the 1000 at 0, 3, 6 and so on, replaces the 1000 at 1,
    // 4, 7, leaves the rest alone, then clears, so the next round begins from empty.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < keys.size(); ++i) dictionary_appendlong(d, keys[i], static_cast<t_atom_long>(i));
        for (size_t i = 0; i < keys.size(); i += 3) dictionary_deleteentry(d, keys[i]);
        for (size_t i = 1; i < keys.size(); i += 3) dictionary_appendlong(d, keys[i], static_cast<t_atom_long>(i));
        dictionary_clear(d);
    }
    done = true;
    // Joining comes before both the check and the free: it makes the readers' counts final, and no
    // reader may still be fetching when d goes away.
    for (auto &t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    object_free(d);
}

}  // namespace
