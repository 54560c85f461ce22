// Bytes in dictionaries: the exact six-bit text of known blocks, round trips of every length,
// and the decoder's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/containers/dictionary.h"
#include "rux_atom.h"
#include "rux_binarydata.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

t_symbol *S(const char *s) { return gensym(s); }


// Owns a dictionary for the length of a test. Arrays appended to it are freed along with it, so
// pointers taken from them must not be used after the Dict is gone.
struct Dict {
    t_dictionary *d = dictionary_new();
    ~Dict() { object_free(d); }
};

// The stored array's atoms: count, type tag and the text.
struct Stored {
    long count = -1;
    t_symbol *type = nullptr;
    std::string text;
    t_object *array = nullptr;
};

// Reads an entry back without the decoder. If the entry is missing or does not have three atoms,
// count stays -1, which no stored block has. The array still belongs to the dictionary.
Stored stored(t_dictionary *d, t_symbol *key) {
    Stored s;
    if (dictionary_getatomarray(d, key, &s.array) != 0) return s;
    long ac = 0;
    t_atom *av = nullptr;
    rux::atomarray_atoms(s.array, &ac, &av);
    if (ac != 3) return s;
    s.count = atom_getlong(av);
    s.type = atom_getsym(av + 1);
    if (atomisstring(av + 2)) s.text = rux::string_text(av[2].a_w.w_obj);
    return s;
}

std::string encode(const std::vector<unsigned char> &bytes) {
    Dict d;
    // For an empty vector data() may be null. With a length of 0 the call must succeed all the
    // same, although a null pointer with a length of 1 is refused.
    EXPECT_EQ(binarydata_appendtodictionary(d.d, S("k"), bytes.data(), static_cast<long>(bytes.size()), S("blob")), 0);
    return stored(d.d, S("k")).text;
}

TEST(BinaryData, KnownBlocksHaveTheirExactText) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char *text;
    } const cases[] = {
        {{0xFF}, "+C"},                    // low six bits, then the top two
        {{0x00}, ".."},
        {{0x01, 0x02, 0x03}, "AHv."},     // three bytes, four characters
        {{0xFF, 0xFF, 0xFF, 0xFF}, "+++++C"},  // four bytes, six characters
        {{}, ""},
    };
    // The bytes are read as one number with the first byte lowest, and cut into six-bit groups
    // from the low end. 0xFF gives 63 ("+") and then 3 ("C"). The bytes 1, 2, 3 form 0x030201,
    // whose groups are 1, 8, 48 and 0, written as "A", "H", "v" and ".".
    for (const Case &c : cases) EXPECT_EQ(encode(c.bytes), c.text);
}

TEST(BinaryData, TheArrayHoldsCountTypeAndText) {
    Dict d;
    const char bytes[] = "hello";
    ASSERT_EQ(binarydata_appendtodictionary(d.d, S("state"), bytes, 5, S("mytype")), 0);
    Stored s = stored(d.d, S("state"));
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.type, S("mytype"));
    EXPECT_EQ(s.text.size(), 7u);  // (8 * 5 + 5) / 6
}

TEST(BinaryData, EveryLengthRoundTrips) {
    // Starts at 1 because the decoder refuses a count of 0. The range takes in lengths that fill
    // whole groups of three bytes into four characters as well as those that leave one or two
    // bytes over.
    for (long n = 1; n <= 64; ++n) {
        std::vector<unsigned char> bytes(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>((i * 37 + n * 11) ^ 0xA5);
        Dict d;
        ASSERT_EQ(binarydata_appendtodictionary(d.d, S("k"), bytes.data(), n, S("t")), 0);
        Stored s = stored(d.d, S("k"));
        // The number of characters is the bit count divided by six, rounded up: 1 byte gives 13 /
        // 6 = 2, 3 bytes give 29 / 6 = 4.
        EXPECT_EQ(s.text.size(), static_cast<size_t>((8 * n + 5) / 6));
        char *out = nullptr;
        long count = 0;
        t_symbol *type = nullptr;
        // The decoder allocates the buffer, and the caller frees it with sysmem_freeptr. The type
        // is a symbol, so it can be compared by its pointer.
        ASSERT_EQ(atomarray_decodebinarydata(reinterpret_cast<t_atomarray *>(s.array), &out, &count, &type), 0) << n;
        EXPECT_EQ(count, n);
        EXPECT_EQ(type, S("t"));
        EXPECT_EQ(std::vector<unsigned char>(out, out + count), bytes) << n;
        sysmem_freeptr(out);
    }
}

// An array made by hand: count, tag and a string of the text.
t_object *array_of(t_atom_long count, const char *text) {
    t_atom av[3];
    atom_setlong(av, count);
    atom_setsym(av + 1, S("t"));
    atom_setobj(av + 2, rux::string_make(text));
    // The new array belongs to the caller until it is appended to a dictionary.
    return rux::atomarray_make(3, av);
}

struct Decoded {
    t_rux_err err;
    std::vector<unsigned char> bytes;
    bool outputs_cleared;
};

Decoded decode(t_object *array) {
    // The outputs start with values that are plainly not results, so that a refusal which leaves
    // one of them untouched is noticed.
    char *out = reinterpret_cast<char *>(1);
    long count = 99;
    t_symbol *type = S("x");
    Decoded d{atomarray_decodebinarydata(reinterpret_cast<t_atomarray *>(array), &out, &count, &type), {}, false};
    if (d.err == 0) {
        d.bytes.assign(out, out + count);
        sysmem_freeptr(out);
    } else {
        d.outputs_cleared = out == nullptr && count == 0 && type == nullptr;
    }
    return d;
}

TEST(BinaryData, ShortTextLeavesZerosAndExtraCharactersAreIgnored) {
    Dict d;  // keeps the arrays: the dictionary frees them and their strings
    t_object *shorter = array_of(3, "+C");
    t_object *longer = array_of(1, "+C+++");
    dictionary_appendatomarray(d.d, S("a"), shorter);
    dictionary_appendatomarray(d.d, S("b"), longer);
    // The stored count, not the length of the text, sets the size of the result. "+C" carries 63 +
    // 3 * 64 = 255, which fills the first byte; the two bytes without text are zero.
    EXPECT_EQ(decode(shorter).bytes, (std::vector<unsigned char>{0xFF, 0x00, 0x00}));
    EXPECT_EQ(decode(longer).bytes, (std::vector<unsigned char>{0xFF}));
}

TEST(BinaryData, MalformedArraysAreRefused) {
    Dict d;
    // Two bytes need (8 * 2 + 5) / 6 = 3 characters, so the bad "-" lies in the part that is read.
    // Characters behind that part are ignored, as the test above shows.
    t_object *badchar = array_of(2, "+C-A");
    t_object *zero = array_of(0, "+C");
    t_object *negative = array_of(-4, "+C");
    t_atom two[2];
    atom_setlong(two, 1);
    atom_setsym(two + 1, S("t"));
    t_object *shortarray = rux::atomarray_make(2, two);
    t_atom three[3];
    atom_setlong(three, 1);
    atom_setsym(three + 1, S("t"));
    // There are three atoms here, but the last one is a number where the text should be.
    atom_setlong(three + 2, 5);
    t_object *notext = rux::atomarray_make(3, three);
    t_object *arrays[] = {badchar, zero, negative, shortarray, notext};
    int k = 0;
    for (t_object *a : arrays) {
        // The array is appended before it is decoded, so that the dictionary frees it even though
        // it is malformed. The counter gives it a key of its own; a repeated key would not keep
        // the arrays side by side.
        dictionary_appendatomarray(d.d, gensym(("a" + std::to_string(k++)).c_str()), a);
        Decoded got = decode(a);
        EXPECT_EQ(got.err, -1);
        EXPECT_TRUE(got.outputs_cleared);
    }
    char *out = nullptr;
    long count = 0;
    t_symbol *type = nullptr;
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, &out, &count, &type), -1);
    EXPECT_EQ(atomarray_decodebinarydata(reinterpret_cast<t_atomarray *>(badchar), nullptr, &count, &type), -1);
}

TEST(BinaryData, BadArgumentsStoreNothing) {
    Dict d;
    const char bytes[] = "x";
    EXPECT_EQ(binarydata_appendtodictionary(nullptr, S("k"), bytes, 1, S("t")), -1);
    EXPECT_EQ(binarydata_appendtodictionary(d.d, S("k"), nullptr, 1, S("t")), -1);
    EXPECT_EQ(binarydata_appendtodictionary(d.d, S("k"), bytes, -1, S("t")), -1);
    // A refused call must not leave a half-made entry behind.
    EXPECT_EQ(dictionary_getentrycount(d.d), 0);
}

}  // namespace
