// Quickmaps and the kernel's random-number generator.
#include <gtest/gtest.h>

#include <cstdint>

#include "rux.h"

namespace {

// Turns a small number into a pointer that serves only as a value to compare; it must not be
// dereferenced.
void *key(intptr_t k) { return reinterpret_cast<void *>(k); }

TEST(Quickmap, AddReplacesEachDirection) {
    t_quickmap *m = quickmap_new();
    ASSERT_NE(m, nullptr);
    quickmap_add(m, key(0xa), key(1));
    // Both pairs share the second key 1. The reverse entry for 1 changes from 0xa to 0xb, while
    // each first key keeps its own forward entry.
    quickmap_add(m, key(0xb), key(1));
    void *out = nullptr;
    EXPECT_EQ(quickmap_lookup_key2(m, key(1), &out), 0);
    EXPECT_EQ(out, key(0xb));
    EXPECT_EQ(quickmap_lookup_key1(m, key(0xa), &out), 0);
    EXPECT_EQ(out, key(1)) << "the forward entry of a stays";
    quickmap_drop(m, key(0xa), key(1));
    EXPECT_EQ(quickmap_lookup_key1(m, key(0xa), &out), -1);
    // A miss overwrites the result with null, so the key(1) from the earlier lookup does not
    // linger.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(quickmap_lookup_key1(m, key(0xb), &out), 0);
    freeobject(m);
}

TEST(Quickmap, MissesAndMethods) {
    t_quickmap *m = quickmap_new();
    // A non-null start value makes the null written by a miss visible.
    void *out = key(99);
    EXPECT_EQ(quickmap_lookup_key2(m, key(5), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(quickmap_lookup_key1(m, key(5), nullptr), -1);
    quickmap_readonly(m, 1);
    // The add still takes effect with the readonly setting at 1, as the lookup of 8 shows.
    object_method(m, gensym("add"), key(7), key(8));
    EXPECT_EQ(object_method(m, gensym("lookup_key2"), key(8), &out), nullptr);
    EXPECT_EQ(out, key(7));
    quickmap_readonly(m, 0);
    freeobject(m);  // the keys are not objects: nothing else is freed
}

TEST(Random, TableFillFollowsTheMinimalStandardSequence) {
    int32_t seed = 1, last = 0;
    int32_t table[32] = {};
    long first = rand_next_state(&seed, table, &last);
    // The fill steps 40 times from 1: 16807, 282475249, 1622650073, ...; the first eight are
    // dropped and the rest stored from table[31] down to table[0].
    int32_t s = 1;
    int32_t expect[40];
    for (int i = 0; i < 40; ++i) {
        // The product can need about 45 bits, so it is formed in 64 bits before the remainder is
        // taken.
        s = static_cast<int32_t>((static_cast<int64_t>(s) * 16807) % 2147483647);
        expect[i] = s;
    }
    EXPECT_EQ(expect[0], 16807);
    EXPECT_EQ(expect[1], 282475249);
    EXPECT_EQ(expect[2], 1622650073);
    int32_t next = static_cast<int32_t>((static_cast<int64_t>(expect[39]) * 16807) % 2147483647);
    // The divisor is 2 to the 26th, so values below 2 to the 31st give a slot from 0 to 31. Slot 0
    // holds expect[39] and slot 31 holds expect[8], hence the index 39 - j below.
    int j = expect[39] / 67108864;  // table[0] holds the last value of the fill
    EXPECT_EQ(first, expect[39 - j]);
    EXPECT_EQ(table[j], next);
    EXPECT_EQ(seed, next);
    EXPECT_EQ(last, first);
}

TEST(Random, NonPositiveSeeds) {
    int32_t t1[32], t2[32], t3[32], t4[32];
    // The -5 comes with a nonzero last value, so the seed alone must start the fill of the
    // uninitialised table.
    int32_t s1 = -5, s2 = 5, l1 = 7, l2 = 0;
    EXPECT_EQ(rand_next_state(&s1, t1, &l1), rand_next_state(&s2, t2, &l2)) << "-5 is used as 5";
    int32_t s3 = 0, s4 = 1, l3 = 0, l4 = 0;
    EXPECT_EQ(rand_next_state(&s3, t3, &l3), rand_next_state(&s4, t4, &l4)) << "0 is used as 1";
    for (int i = 0; i < 1000; ++i) {
        long r = rerand();
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 2147483646);
    }
}

}  // namespace
