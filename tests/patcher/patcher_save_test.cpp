// Saving patchers into their file dictionaries: the patcher entry's keys, the boxes in list
// order, the selection variant, what boxes and placeholders write, and a save read back.
#include "patcher_test_util.h"
#include "patcher_load_util.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/document/jpatcher_boxes.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rux_atomarray.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "rux_sysmem.h"
#include "common/json_value_util.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "patcher/files/jpatcher_save.h"

namespace {

using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using rux::t_jpatcher;

// Comparing two of these results compares whole saves as text, so a change in spelling or order
// counts as much as a changed value.
std::string json_of(t_dictionary *d) { return ruxtest::json_text(d); }

// The fixture owns what its helpers create: load() notes patchers in made and fresh() notes
// dictionaries in dicts, while the tests work with plain pointers. A test that frees or swaps one
// of them itself has to correct the list too, or TearDown frees it again.
class Saving : public ::testing::Test {
protected:
    void SetUp() override { ruxtest::probe_class(); }
    // This also runs after a failed ASSERT has left a test early, so tests need no cleanup of
    // their own for what the helpers made. Saved dictionaries go before the patchers they were
    // written from.
    void TearDown() override {
        for (t_dictionary *d : dicts) object_free(d);
        for (void *p : made) freeobject(p);
    }
    // Text that cannot be loaded gives null and leaves no trace in made, so callers assert on the
    // result before using it.
    t_jpatcher *load(const std::string &json) {
        auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        if (p) made.push_back(p);
        return p;
    }
    // The dictionary stays with the fixture, so a caller must not free it unless it also replaces
    // the slot in dicts.
    t_dictionary *fresh() {
        dicts.push_back(dictionary_new());
        return dicts.back();
    }
    // The "patcher" entry of a save.
    t_dictionary *save(t_jpatcher *p) {
        // The entry handed back belongs to d, which dicts holds until TearDown. It can therefore
        // be read after later saves and must not be freed by the caller.
        t_dictionary *d = fresh();
        EXPECT_EQ(rux::jpatcher_appendtodictionary(p, d), 0);
        // Stays null when the save wrote no "patcher" key, and the caller then gets null.
        t_object *entry = nullptr;
        dictionary_getdictionary(d, gensym("patcher"), &entry);
        return reinterpret_cast<t_dictionary *>(entry);
    }
    // The inner dictionaries of an entry array ("boxes" under "box", "lines" under "patchline").
    static std::vector<t_dictionary *> entries(t_dictionary *d, const char *array, const char *key) {
        // An absent array comes back as an empty vector, the same as an empty one. Tests that care
        // about the difference ask dictionary_hasentry instead.
        std::vector<t_dictionary *> out;
        t_object *arr = nullptr;
        if (dictionary_getatomarray(d, gensym(array), &arr) != RUX_ERR_NONE || !arr) return out;
        long n = 0;
        t_atom *av = nullptr;
        // The atoms are read in place and not freed here, unlike the list that
        // object_attr_getvalueof allocates for its caller.
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(arr), &n, &av);
        for (long i = 0; i < n; ++i) {
            // Declared inside the loop so that an element lacking the key adds a null instead of
            // repeating the dictionary before it. The size of the result is thus the number of
            // array elements.
            t_object *inner = nullptr;
            dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym(key), &inner);
            out.push_back(reinterpret_cast<t_dictionary *>(inner));
        }
        return out;
    }
    // A box without an id gives empty text, so comparisons fail with a readable message instead of
    // reading through null.
    static std::string id_of(t_dictionary *box) {
        t_symbol *id = nullptr;
        dictionary_getsym(box, gensym("id"), &id);
        return id ? id->name : "";
    }
    std::vector<void *> made;
    std::vector<t_dictionary *> dicts;
};

// Boxes a to e in that order, with cords from a outlet 0 to b inlet 0 and from b outlet 0 to c
// inlet 1. Boxes d and e have no cords, which the tests on selections and cord entries rely on.
std::string five_boxes() {
    std::string boxes;
    for (const char *id : {"a", "b", "c", "d", "e"})
        boxes += std::string(boxes.empty() ? "" : ",") + newobj_json(id, std::string("lprobe ") + id);
    return patcher_json(boxes, line_json("a", 0, "b", 0) + "," + line_json("b", 0, "c", 1));
}

TEST_F(Saving, BoxesAndLinesAreWrittenUnlessSavingDefaults) {
    t_jpatcher *p = load(five_boxes());
    ASSERT_NE(p, nullptr);
    t_dictionary *all = save(p);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(entries(all, "boxes", "box").size(), 5u);
    EXPECT_EQ(entries(all, "lines", "patchline").size(), 2u);
    EXPECT_TRUE(dictionary_hasentry(all, gensym("gridsize")));
    // The same patcher is saved a second time with just this flag changed, so the keys that drop
    // out do so because of the flag. Settings such as the grid size and the rectangle have to
    // remain.
    p->savingdefault = 1;
    t_dictionary *defaults = save(p);
    EXPECT_FALSE(dictionary_hasentry(defaults, gensym("boxes")));
    EXPECT_FALSE(dictionary_hasentry(defaults, gensym("lines")));
    EXPECT_TRUE(dictionary_hasentry(defaults, gensym("gridsize")));
    EXPECT_TRUE(dictionary_hasentry(defaults, gensym("rect")));
}

TEST_F(Saving, EmptyNamesWriteNoKey) {
    t_jpatcher *p = load(five_boxes());
    ASSERT_NE(p, nullptr);
    for (const char *key : {"title", "defaultfocusbox", "globalpatchername"})
        EXPECT_FALSE(dictionary_hasentry(save(p), gensym(key))) << key;
    // Once the attribute has a value the key must appear. Symbols are interned, so comparing the
    // pointers below compares the text.
    object_attr_setsym(p, gensym("title"), gensym("Mixer"));
    t_symbol *title = nullptr;
    dictionary_getsym(save(p), gensym("title"), &title);
    EXPECT_EQ(title, gensym("Mixer"));
}

TEST_F(Saving, CopyingTwoOfFiveBoxesWritesTwoEntriesAndNoLines) {
    t_jpatcher *p = load(five_boxes());
    ASSERT_NE(p, nullptr);
    t_dictionary *d = fresh();
    // The two boxes are named in both accepted ways, d by its id as a symbol and b by its object
    // pointer, and deliberately not in list order.
    t_atom named[2];
    atom_setsym(named, gensym("d"));
    atom_setobj(named + 1, rux::jpatcher_boxwithid(p, gensym("b")));
    ASSERT_EQ(rux::jpatcher_writeselection(p, d, 2, named), 0);
    const auto boxes = entries(d, "boxes", "box");
    ASSERT_EQ(boxes.size(), 2u);
    // The entries follow the patcher's box list, so b comes before d although d was asked for
    // first.
    EXPECT_EQ(id_of(boxes[0]), "b");
    EXPECT_EQ(id_of(boxes[1]), "d");
    // The cords a to b and b to c each have just one end among the copied boxes, so neither is
    // copied, and the key is left out rather than written as an empty array.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("lines")));
    // The patcher must come out of the write with no temporary mark left on it.
    EXPECT_EQ(p->temporarymark, 0);
}

// Load, save, load, save is a fixed point, cords and boxes in their order (patchers are kept in
// version control): the first save writes the cords as the file gave them, and so do later ones.
TEST_F(Saving, LoadSaveLoadKeepsTheDictionaryAndTheBoxOrder) {
    const std::string text = five_boxes();
    t_jpatcher *p = load(text);
    ASSERT_NE(p, nullptr);
    // The whole file dictionary is kept here, not the inner entry that save() returns, because its
    // text has to be loadable again with the "patcher" key around it.
    t_dictionary *first = fresh();
    ASSERT_EQ(rux::jpatcher_appendtodictionary(p, first), 0);
    t_jpatcher *q = load(json_of(first));
    ASSERT_NE(q, nullptr);
    t_dictionary *second = fresh();
    ASSERT_EQ(rux::jpatcher_appendtodictionary(q, second), 0);
    // Lists the source box id of each cord in file order, with "?" where a cord has no source. For
    // the cords a to b and b to c this gives a, b.
    auto ends_of = [&](t_dictionary *d) {
        t_object *entry = nullptr;
        dictionary_getdictionary(d, gensym("patcher"), &entry);
        std::vector<std::string> ends;
        for (t_dictionary *l : entries(reinterpret_cast<t_dictionary *>(entry), "lines", "patchline")) {
            long ac = 0;
            t_atom *src = nullptr;
            dictionary_getatoms(l, gensym("source"), &ac, &src);
            ends.push_back(src ? atom_getsym(src)->name : "?");
        }
        return ends;
    };
    // The literal list pins the order itself. Comparing the two saves with each other would also
    // pass if both wrote the cords in the same wrong order.
    EXPECT_EQ(ends_of(first), (std::vector<std::string>{"a", "b"})) << "as the file gave them";
    EXPECT_EQ(ends_of(second), ends_of(first));
    EXPECT_EQ(json_of(second), json_of(first));
    std::vector<std::string> order;
    t_object *entry = nullptr;
    dictionary_getdictionary(second, gensym("patcher"), &entry);
    for (t_dictionary *b : entries(reinterpret_cast<t_dictionary *>(entry), "boxes", "box")) order.push_back(id_of(b));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(Saving, DefaultAttributesAreWrittenOnlyWhenImprinting) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    // Makes a new save on each call, so it reflects the flags and attributes as they stand at that
    // moment.
    auto hidden_of = [&] {
        const auto boxes = entries(save(p), "boxes", "box");
        return boxes.empty() ? false : static_cast<bool>(dictionary_hasentry(boxes[0], gensym("hidden")));
    };
    EXPECT_FALSE(hidden_of());
    p->imprint = 1;
    EXPECT_TRUE(hidden_of());
    // Imprinting has to be off again here, or the last check would pass without the changed value
    // of "hidden" being the reason.
    p->imprint = 0;
    object_attr_setlong(rux::jpatcher_boxwithid(p, gensym("a")), gensym("hidden"), 1);
    EXPECT_TRUE(hidden_of());
}

// Colours are written only while the patcher imprints or when they differ from their defaults:
// the patcher's background in a patcher and in its subpatcher, an object box's colours, a cord's.
TEST_F(Saving, ColoursAtTheirDefaultsAreWrittenOnlyWhenImprinting) {
    // The inner entry gives no "bgcolor", so the subpatcher starts with its default background
    // just as the outer patcher does.
    const std::string inner = "{\"fileversion\":1,\"boxes\":[],\"lines\":[]}";
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b", 10, 60) + "," +
                                          patchertest::sub_json("s", inner, 100, 10),
                                      line_json("a", 0, "b", 0)));
    ASSERT_NE(p, nullptr);
    t_jpatcher *sub = patchertest::inner(p, "s");
    ASSERT_NE(sub, nullptr);
    // Which of the colour keys one save writes: the patcher's, the subpatcher's, box a's and the cord's.
    auto written = [&] {
        // Keys are gathered in a fixed order: the patcher's, then the boxes' in list order, then
        // the cords'. Box a precedes box s, so its colours are listed ahead of the subpatcher's,
        // and the expected lists below depend on that.
        std::vector<std::string> keys;
        t_dictionary *pd = save(p);
        if (dictionary_hasentry(pd, gensym("bgcolor"))) keys.push_back("patcher bgcolor");
        for (t_dictionary *b : entries(pd, "boxes", "box")) {
            t_object *inner_entry = nullptr;
            if (dictionary_getdictionary(b, gensym("patcher"), &inner_entry) == RUX_ERR_NONE && inner_entry &&
                dictionary_hasentry(reinterpret_cast<t_dictionary *>(inner_entry), gensym("bgcolor")))
                keys.push_back("subpatcher bgcolor");
            // This comes after the subpatcher check because the subpatcher sits in box s, which
            // would otherwise be skipped. Box b's own colours are not looked at.
            if (id_of(b) != "a") continue;
            for (const char *key : {"color", "textcolor", "bgcolor"})
                if (dictionary_hasentry(b, gensym(key))) keys.push_back(std::string("box ") + key);
        }
        for (t_dictionary *l : entries(pd, "lines", "patchline"))
            if (dictionary_hasentry(l, gensym("color"))) keys.push_back("cord color");
        return keys;
    };
    EXPECT_EQ(written(), std::vector<std::string>{});
    // Imprinting is a flag of the single patcher, so the test sets it on the outer one and on the
    // subpatcher.
    p->imprint = 1;
    sub->imprint = 1;
    EXPECT_EQ(written(), (std::vector<std::string>{"patcher bgcolor", "box color", "box textcolor", "box bgcolor",
                                                   "subpatcher bgcolor", "cord color"}));
    // With both flags cleared, whatever the last save writes is there because its value differs
    // from the default.
    p->imprint = 0;
    sub->imprint = 0;
    // Opaque red, with the components in the order red, green, blue, alpha.
    t_atom red[4];
    atom_setfloat(red, 1.0);
    atom_setfloat(red + 1, 0.0);
    atom_setfloat(red + 2, 0.0);
    atom_setfloat(red + 3, 1.0);
    object_attr_setvalueof(p, gensym("bgcolor"), 4, red);
    object_attr_setvalueof(sub, gensym("bgcolor"), 4, red);
    object_attr_setvalueof(rux::jpatcher_boxwithid(p, gensym("a")), gensym("color"), 4, red);
    object_attr_setvalueof(rux::jpatcher_boxwithid(p, gensym("a")), gensym("bgcolor"), 4, red);
    object_attr_setvalueof(p->lines ? linklist_getindex(p->lines, 0) : nullptr, gensym("color"), 4, red);
    // Box a's "textcolor" was left alone, so it is the one key of the imprinted list that does not
    // return.
    EXPECT_EQ(written(), (std::vector<std::string>{"patcher bgcolor", "box color", "box bgcolor", "subpatcher bgcolor",
                                                   "cord color"}));
}

TEST_F(Saving, APlaceholderWritesBackItsUnknownKeysAndRealClass) {
    t_jpatcher *p = load(patcher_json(
        "{\"box\":{\"ruxclass\":\"juibogus\",\"realclass\":\"fancyslider\",\"id\":\"u\",\"foo\":3,"
        "\"patching_rect\":[10,10,40,20]}}"));
    ASSERT_NE(p, nullptr);
    const auto boxes = entries(save(p), "boxes", "box");
    ASSERT_EQ(boxes.size(), 1u);
    t_symbol *cls = nullptr;
    dictionary_getsym(boxes[0], gensym("ruxclass"), &cls);
    ASSERT_NE(cls, nullptr);
    // The loaded entry had "juibogus" as its class and "fancyslider" under "realclass". The save
    // puts the real class back under "ruxclass", so the file names the box that was asked for and
    // not its placeholder.
    EXPECT_STREQ(cls->name, "fancyslider");
    t_atom_long foo = 0;
    EXPECT_EQ(dictionary_getlong(boxes[0], gensym("foo"), &foo), RUX_ERR_NONE);
    EXPECT_EQ(foo, 3);
}

// A placeholder keeps every kind of value its dictionary held, each written back as it was
// read, through any number of saves and loads.
TEST_F(Saving, APlaceholderWritesBackEveryKindOfValueAsRead) {
    // The text covers integers, floats, escaped strings, arrays, nested dictionaries, arrays of
    // dictionaries and the empty forms. The one-element arrays matter because [5] could easily
    // come back as a bare 5. The blank after \xA9 also ends the hex escape, which would swallow a
    // hex digit placed directly behind it.
    const std::string kinds =
        "\"l\":-3,\"f\":2.5,\"s\":\"a \\\"quoted\\\" caf\xC3\xA9 \\\\ text\",\"one\":[5],\"arr\":[1,2.5,\"x\"],"
        "\"dict\":{\"a\":1,\"b\":{\"c\":[1,2],\"d\":\"deep\"}},\"dicts\":[{\"a\":1},{\"b\":[{\"c\":2}]}],"
        "\"empty\":[],\"emptydict\":{},\"onedict\":[{\"z\":0}]";
    t_jpatcher *p = load(patcher_json("{\"box\":{\"ruxclass\":\"fancything\",\"id\":\"u\",\"patching_rect\":[10,10,80,20]," +
                                      kinds + "}}"));
    ASSERT_NE(p, nullptr);
    // Reference values, parsed straight from the JSON without passing through a patcher.
    t_dictionary *read = fresh();
    {
        t_jsonreader *r = jsonreader_new();
        t_atom out;
        const std::string text = "{" + kinds + "}";
        ASSERT_EQ(jsonreader_parsestring(r, text.c_str(), &out), 0);
        // The reader can go before its result is used, since the parsed dictionary lives on in the
        // atom.
        object_free(r);
        // The empty dictionary from fresh() gives up its slot to the parsed one, so TearDown frees
        // the parsed one exactly once. This depends on no other fresh() call having come in
        // between, as dicts.back() would then be a different dictionary.
        object_free(read);
        dicts.back() = read = reinterpret_cast<t_dictionary *>(atom_getobj(&out));
    }
    // The value of one key as the writer puts it.
    auto value_text = [&](t_dictionary *d, const char *key) {
        t_dictionary *one = dictionary_new();
        // The list of keys to copy ends with a null pointer. Copying one key into a dictionary of
        // its own lets values of differing kinds be compared as text by the same code.
        t_symbol *keys[] = {gensym(key), nullptr};
        dictionary_copyentries(d, one, keys);
        std::string text = json_of(one);
        object_free(one);
        return text;
    };
    t_dictionary *first = fresh();
    ASSERT_EQ(rux::jpatcher_appendtodictionary(p, first), 0);
    const std::string saved = json_of(first);
    t_jpatcher *q = load(saved);
    ASSERT_NE(q, nullptr) << saved;
    t_dictionary *second = fresh();
    ASSERT_EQ(rux::jpatcher_appendtodictionary(q, second), 0);
    // Two equal saves show that the form is stable, but a value altered on the first load would be
    // equally altered in both. The loop at the end therefore compares with the values as first
    // read.
    EXPECT_EQ(json_of(second), saved);
    t_object *entry = nullptr;
    dictionary_getdictionary(second, gensym("patcher"), &entry);
    const auto boxes = entries(reinterpret_cast<t_dictionary *>(entry), "boxes", "box");
    ASSERT_EQ(boxes.size(), 1u);
    for (const char *key : {"l", "f", "s", "one", "arr", "dict", "dicts", "empty", "emptydict", "onedict"})
        EXPECT_EQ(value_text(boxes[0], key), value_text(read, key)) << key;
}

// Load, save, load, save is a fixed point for texts with blanks, quotes, backslashes and
// letters beyond ASCII, in the patcher's title and in every symbol the patcher or a box saves.
TEST_F(Saving, SymbolTextsComeBackUnchangedThroughSaves) {
    // Both strings stand for the same text: this one carries the JSON escapes for building the
    // input, and the next holds the characters expected in memory.
    const std::string odd = "my \\\"t\\\" caf\xC3\xA9 \\\\ x";  // my "t" café \ x, as JSON text
    const std::string plain = "my \"t\" caf\xC3\xA9 \\ x";
    const std::string patcher_keys = "\"title\":\"" + odd + "\",\"globalpatchername\":\"" + odd +
                                     "\",\"defaultfocusbox\":\"" + odd + "\",\"default_fontname\":\"" + odd + "\"";
    // Four symbols of the box get the odd text, while its object text stays plain so that the
    // probe is still made normally.
    const std::string box = "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a\",\"varname\":\"" + odd +
                            "\",\"hint\":\"" + odd + "\",\"annotation\":\"" + odd + "\",\"fontname\":\"" + odd +
                            "\",\"patching_rect\":[10,10,60,20]}}";
    t_jpatcher *p = load(patcher_json(box, "", patcher_keys));
    ASSERT_NE(p, nullptr);
    // Holds the previous round's save. The first round has nothing to compare with, so the
    // comparisons happen in rounds 1 and 2.
    std::string text;
    t_jpatcher *last = p;
    for (int round = 0; round < 3; ++round) {
        t_dictionary *d = fresh();
        ASSERT_EQ(rux::jpatcher_appendtodictionary(last, d), 0);
        const std::string again = json_of(d);
        if (round) {
            EXPECT_EQ(again, text) << "round " << round;
        }
        text = again;
        // As a document closed and opened again: its global name is free once more.
        made.erase(std::find(made.begin(), made.end(), static_cast<void *>(last)));
        // It was taken out of made just above, as TearDown would otherwise free it a second time.
        // The load that follows adds its successor.
        freeobject(reinterpret_cast<t_object *>(last));
        last = load(text);
        ASSERT_NE(last, nullptr) << text;
    }
    // A stable save could still hold text that was escaped once too often, so after three rounds
    // the symbols themselves are compared with the plain text.
    EXPECT_EQ(std::string(object_attr_getsym(last, gensym("title"))->name), plain);
    for (const char *key : {"title", "globalpatchername", "defaultfocusbox", "default_fontname"}) {
        t_dictionary *d = save(last);
        t_symbol *v = nullptr;
        dictionary_getsym(d, gensym(key), &v);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(std::string(v->name), plain) << key;
    }
    t_jbox *b = rux::jpatcher_boxwithid(last, gensym("a"));
    ASSERT_NE(b, nullptr);
    const auto boxes = entries(save(last), "boxes", "box");
    ASSERT_EQ(boxes.size(), 1u);
    for (const char *key : {"varname", "hint", "annotation", "fontname"}) {
        t_symbol *v = nullptr;
        dictionary_getsym(boxes[0], gensym(key), &v);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(std::string(v->name), plain) << key;
    }
}

TEST_F(Saving, TheCordEntriesOfABoxAreTheCordsTouchingIt) {
    t_jpatcher *p = load(five_boxes());
    ASSERT_NE(p, nullptr);
    // The ends of each entry as "source>destination".
    auto ends_of = [&](const char *id) {
        // The result is a plain vector returned from a lambda, where ASSERT macros cannot be used
        // because they return nothing. The null check below therefore follows the EXPECT by hand.
        std::vector<std::string> out;
        // The array belongs to the caller, who frees it after reading. The local name hides the
        // fixture's entries() inside this lambda.
        t_atomarray *entries = rux::jpatcher_cordentries_ofbox(p, rux::jpatcher_boxwithid(p, gensym(id)));
        EXPECT_NE(entries, nullptr);
        if (!entries) return out;
        long n = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(entries, &n, &av);
        for (long i = 0; i < n; ++i) {
            t_object *line = nullptr;
            dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym("patchline"), &line);
            long ac = 0;
            t_atom *src = nullptr, *dst = nullptr;
            dictionary_getatoms(reinterpret_cast<t_dictionary *>(line), gensym("source"), &ac, &src);
            dictionary_getatoms(reinterpret_cast<t_dictionary *>(line), gensym("destination"), &ac, &dst);
            out.push_back(std::string(src ? atom_getsym(src)->name : "?") + ">" + (dst ? atom_getsym(dst)->name : "?"));
        }
        object_free(entries);
        // Sorted so that the test states which cords are listed without fixing their order.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ends_of("a"), (std::vector<std::string>{"a>b"}));
    // Box b is the destination of one cord and the source of the other, so both ends count as
    // touching.
    EXPECT_EQ(ends_of("b"), (std::vector<std::string>{"a>b", "b>c"}));
    EXPECT_TRUE(ends_of("e").empty());
    // No box gives null, whereas box e, which has no cords, gives an array that is empty.
    EXPECT_EQ(rux::jpatcher_cordentries_ofbox(p, nullptr), nullptr);
}

TEST_F(Saving, CordEntriesFromAListKeepOnlyLiveCords) {
    t_jpatcher *p = load(five_boxes());
    ASSERT_NE(p, nullptr);
    t_jbox *a = rux::jpatcher_boxwithid(p, gensym("a")), *b = rux::jpatcher_boxwithid(p, gensym("b"));
    t_jbox *c = rux::jpatcher_boxwithid(p, gensym("c"));
    rux::t_jpatchline *ab = rux::jpatcher_findline(p, a, 0, b, 0), *bc = rux::jpatcher_findline(p, b, 0, c, 1);
    ASSERT_TRUE(ab && bc);
    // The reference is a dictionary that names the cord without pointing at it, so it can still be
    // handed in after the cord has been freed. The test owns it and frees it at the end.
    t_dictionary *ref = rux::jpatcher_makeboxref(&bc->ob);
    ASSERT_NE(ref, nullptr);
    t_atom av[3];
    atom_setobj(av, &ab->ob);
    atom_setobj(av + 1, ref);
    atom_setobj(av + 2, &a->header);  // a box, not a cord
    t_atomarray *entries = rux::jpatcher_cordentries(p, 3, av);
    ASSERT_NE(entries, nullptr);
    // The cord pointer and the reference each yield an entry, and the box is passed over without
    // failing the call.
    EXPECT_EQ(atomarray_getsize(entries), 2);
    object_free(entries);
    // Once the cord is gone its reference names nothing.
    object_method(p, gensym("deleteobj"), c);
    // Deleting c took the cord from b to c with it. The atom holding the cord from a to b is still
    // valid because that cord does not touch c, and the box atom is left out this time.
    entries = rux::jpatcher_cordentries(p, 2, av);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(atomarray_getsize(entries), 1);
    object_free(entries);
    object_free(ref);
}

TEST_F(Saving, TextWrappingOntoThreeLinesSavesItsLineCount) {
    t_jpatcher *p = load(patcher_json(newobj_json("w", "lprobe w") + "," + newobj_json("n", "lprobe n")));
    ASSERT_NE(p, nullptr);
    t_jbox *w = rux::jpatcher_boxwithid(p, gensym("w"));
    // The width of a few letters: the words wrap one to a line.
    object_method(w->textfield, gensym("settext"), "www www www");
    // The width is set after the text, directly in the rectangle, so the save has to work out the
    // wrapping from these values.
    w->patching_rect.width = 60;
    t_atom_long lines = 0;
    for (t_dictionary *b : entries(save(p), "boxes", "box")) {
        if (id_of(b) == "w") {
            EXPECT_EQ(dictionary_getlong(b, gensym("linecount"), &lines), RUX_ERR_NONE);
            EXPECT_EQ(lines, 3);
        } else {
            // Text that fits on one line writes no count at all, not a count of 1.
            EXPECT_FALSE(dictionary_hasentry(b, gensym("linecount")));
        }
    }
}

// A document of many kinds of boxes and cords saves as exactly the text kept beside this test,
// the first time and again (what is read once per class must give what a box-by-box reading
// gives).
TEST_F(Saving, ASampleDocumentSavesToTheKeptTextByteForByte) {
    // Read as binary so that line ends arrive untouched, which a byte comparison needs. A file
    // that cannot be opened gives empty text, caught by the checks below.
    auto read = [](const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string folder = RUX_PATCHER_TEST_DATA;
    const std::string document = read(folder + "/save_sample.ruxpat");
    const std::string expected = read(folder + "/save_sample_saved.json");
    ASSERT_FALSE(document.empty());
    ASSERT_FALSE(expected.empty()) << "the expected text is missing";
    t_jpatcher *p = load(document);
    ASSERT_NE(p, nullptr);
    // The same loaded patcher is saved twice without a reload, so the second round shows whether
    // the first save left anything changed in it.
    for (int round = 0; round < 2; ++round) {
        t_dictionary *d = fresh();
        ASSERT_EQ(rux::jpatcher_appendtodictionary(p, d), 0);
        const std::string text = json_of(d);
        if (text == expected) continue;
        // Finds the first differing byte. When one text is merely the start of the other, this
        // ends at the length of the shorter, for instance 100 for texts of 100 and 120 bytes.
        size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
        // Shows 120 bytes starting 40 before the difference, so a difference at byte 100 shows
        // from byte 60. Near the start it begins at 0, since the unsigned subtraction would wrap.
        // This failure does not end the test, and the second save is still compared.
        ADD_FAILURE() << "save " << round + 1 << " differs at byte " << at << ": \""
                      << text.substr(at > 40 ? at - 40 : 0, 120) << "\"\nexpected \""
                      << expected.substr(at > 40 ? at - 40 : 0, 120) << "\"";
    }
}

}  // namespace
