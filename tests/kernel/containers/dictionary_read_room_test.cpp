// Dictionaries read from JSON are made with room for their keys in their own record: every key
// count answers as a dictionary built through the API does (values, key order, key listing), also
// after the dictionary grows past that room, loses keys and is cleared; and a read dictionary of a
// few keys keeps them in its record, costing no block beside it, however many are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rux.h"
#include "common/heap_in_use.h"
#include "kernel/containers/dictionary.h"
#include "kernel/memory/sysmem.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"

namespace {

t_symbol *key_of(long i) { return gensym(("k" + std::to_string(i)).c_str()); }

// An object of `keys` numeric keys, k0 = 0, k1 = 10, ...
std::string object_text(long keys) {
    std::string t = "{";
    for (long i = 0; i < keys; ++i) t += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":" + std::to_string(i * 10);
    return t + "}";
}

t_atom read_value(const std::string &text) {
    t_jsonreader *reader = jsonreader_new();
    t_atom out;
    atom_setobj(&out, nullptr);
    EXPECT_EQ(jsonreader_parse(reader, text.c_str(), static_cast<long>(text.size()), &out), RUX_ERR_NONE) << text;
    object_free(reader);
    return out;
}

std::vector<std::string> key_order(t_dictionary *d) {
    std::vector<std::string> keys;
    rux::dictionary_visit(
        d, [](const rux::DictSlot &slot, void *arg) { static_cast<std::vector<std::string> *>(arg)->push_back(slot.key->name); },
        &keys);
    return keys;
}

std::vector<std::string> key_listing(t_dictionary *d) {
    long n = 0;
    t_symbol **keys = nullptr;
    EXPECT_EQ(dictionary_getkeys(d, &n, &keys), RUX_ERR_NONE);
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) names.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return names;
}

// Every answer of `read` equals that of `built`.
void expect_same(t_dictionary *read, t_dictionary *built, const std::string &what) {
    ASSERT_EQ(dictionary_getentrycount(read), dictionary_getentrycount(built)) << what;
    EXPECT_EQ(key_order(read), key_order(built)) << what;
    EXPECT_EQ(key_listing(read), key_listing(built)) << what;
    for (long i = 0; i < 80; ++i) {
        t_atom_long a = -1, b = -1;
        EXPECT_EQ(dictionary_getlong(read, key_of(i), &a), dictionary_getlong(built, key_of(i), &b)) << what << " k" << i;
        EXPECT_EQ(a, b) << what << " k" << i;
    }
}

TEST(DictionaryReadRoom, EveryKeyCountAnswersAsABuiltDictionaryThroughGrowthRemovalAndClear) {
    for (long keys : {0L, 1L, 2L, 3L, 5L, 8L, 9L, 16L, 17L, 40L}) {
        const std::string what = std::to_string(keys) + " keys";
        t_atom v = read_value(object_text(keys));
        ASSERT_EQ(v.a_type, A_OBJ) << what;
        auto *read = reinterpret_cast<t_dictionary *>(v.a_w.w_obj);
        t_dictionary *built = dictionary_new();
        for (long i = 0; i < keys; ++i) dictionary_appendlong(built, key_of(i), i * 10);
        expect_same(read, built, what);

        // Past the room it was made with, and a key stored again moves last.
        dictionary_readonly(read, 0);
        for (t_dictionary *d : {read, built}) {
            for (long i = keys; i < keys + 30; ++i) dictionary_appendlong(d, key_of(i), i * 10);
            if (keys > 0) dictionary_appendlong(d, key_of(0), 7);
        }
        expect_same(read, built, what + ", grown");

        for (t_dictionary *d : {read, built})
            for (long i = 1; i < keys + 30; i += 3) dictionary_deleteentry(d, key_of(i));
        expect_same(read, built, what + ", some deleted");

        for (t_dictionary *d : {read, built}) {
            dictionary_clear(d);
            for (long i = 0; i < 20; ++i) dictionary_appendlong(d, key_of(79 - i), i);
        }
        expect_same(read, built, what + ", cleared and filled again");
        object_free(read);
        object_free(built);
    }
}

// The bytes in use while an array of n read objects of eight numeric keys is held.
long long bytes_for(long n) {
    std::string text = "[";
    for (long i = 0; i < n; ++i) text += std::string(i ? "," : "") + object_text(8);
    text += "]";
    const long long before = ruxtest::heap_in_use();
    t_atom v = read_value(text);
    const long long after = ruxtest::heap_in_use();
    EXPECT_EQ(v.a_type, A_OBJ);
    // The entries of each dictionary are in its record: no block beside it for them.
    t_atom *av = nullptr;
    long ac = 0;
    EXPECT_EQ(atomarray_getatoms(reinterpret_cast<t_atomarray *>(v.a_w.w_obj), &ac, &av), RUX_ERR_NONE);
    EXPECT_EQ(ac, n);
    for (long i = 0; i < ac; ++i) {
        const auto *d = reinterpret_cast<t_dictionary *>(av[i].a_w.w_obj);
        EXPECT_EQ(d->store.seg[1], nullptr) << i;
        EXPECT_EQ(d->store.index, nullptr) << i;
        EXPECT_EQ(dictionary_getentrycount(const_cast<t_dictionary *>(d)), 8) << i;
    }
    object_free(v.a_w.w_obj);
    return after - before;
}

// The least of a few reads: memory another thread takes meanwhile only adds.
long long least_bytes_for(long n) {
    long long least = bytes_for(n);
    for (int i = 0; i < 3; ++i) least = std::min(least, bytes_for(n));
    return least;
}

TEST(DictionaryReadRoom, AReadDictionaryOfAFewKeysCostsItsRecordAlone) {
    const long long small = least_bytes_for(100);
    const long long large = least_bytes_for(1000);
    // Its record with room for eight entries (about 500 bytes with its header) and its atom in the
    // array; the entries in blocks of their own beside a smaller record took about 750.
    const long long per_dictionary = (large - small) / 900;
    EXPECT_LE(per_dictionary, 560) << small << " " << large;
    EXPECT_GT(per_dictionary, 0) << small << " " << large;
}

}  // namespace
