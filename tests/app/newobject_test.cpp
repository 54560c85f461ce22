// Boxes made from attribute text, the box text with a patcher's arguments, and an attribute
// set from the dictionary entry that fits it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/newobject.h"
#include "patcher/boxes/jbox_internal.h"
#include "rux.h"

namespace {

// A patcher as "newobject" sees it: it keeps a copy of the box dictionary it was given and
// answers itself as the new box, or nothing when it refuses.
struct t_boxpatcher {
    // First member, so that the patcher can be passed and answered as a t_object.
    t_object ob;
    // An owned copy, or null until a box was asked for. It is freed when the next one replaces it
    // and when the patcher goes.
    t_dictionary *box;
    long refuse;
};
// Takes one object atom, a dictionary with a "box" entry. The new box is answered through rv, as
// A_GIMMEBACK methods do, and not through the return value.
void *boxpatcher_newobject(t_boxpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    auto *outer = static_cast<t_object *>(ac == 1 ? atom_getobj(av) : nullptr);
    t_object *box = nullptr;
    // With anything else, rv and the copy from an earlier call stay as they were.
    if (!outer || dictionary_getdictionary(reinterpret_cast<t_dictionary *>(outer), gensym("box"), &box) != RUX_ERR_NONE)
        return nullptr;
    if (x->box) object_free(x->box);
    // The clone lets a test read the entries after the call has ended. It is made before the
    // refusal is considered, so a refused request also leaves its trace.
    x->box = dictionary_clone(reinterpret_cast<t_dictionary *>(box));
    if (!x->refuse) atom_setobj(rv, &x->ob);
    return nullptr;
}
void boxpatcher_free(t_boxpatcher *x) {
    if (x->box) object_free(x->box);
}
t_class *boxpatcher_class() {
    // The class is built once and not registered; instances are allocated straight from this
    // pointer.
    static t_class *c = [] {
        t_class *k = class_new("s4test_boxpatcher", nullptr, reinterpret_cast<t_method>(boxpatcher_free),
                               sizeof(t_boxpatcher), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(boxpatcher_newobject), "newobject", A_GIMMEBACK, 0);
        return k;
    }();
    return c;
}

// Owns one patcher for the length of a test.
struct BoxPatcher {
    t_boxpatcher *x = static_cast<t_boxpatcher *>(object_alloc(boxpatcher_class()));
    BoxPatcher() {
        // Must be null before the first request and before destruction, because both free whatever
        // is stored here.
        x->box = nullptr;
        x->refuse = 0;
    }
    ~BoxPatcher() { object_free(x); }
    t_object *object() { return &x->ob; }
    // The entry's atoms as words ("+ 1" stays one word when it was given quoted).
    std::vector<std::string> words(const char *key) const {
        std::vector<std::string> out;
        long ac = 0;
        t_atom *av = nullptr;
        // No request so far and an unknown key both give an empty list, so a comparison with
        // expected words fails instead of crashing.
        if (!x->box || dictionary_getatoms(x->box, gensym(key), &ac, &av) != RUX_ERR_NONE) return out;
        // Longs are written in decimal and floats are cut to whole numbers, so 5 and 5.0 both read
        // as "5". Other types become "?".
        for (long i = 0; i < ac; ++i) {
            if (av[i].a_type == A_SYM) out.emplace_back(av[i].a_w.w_sym->name);
            else if (av[i].a_type == A_LONG) out.push_back(std::to_string(av[i].a_w.w_long));
            else if (av[i].a_type == A_FLOAT) out.push_back(std::to_string(static_cast<long>(av[i].a_w.w_float)));
            else out.emplace_back("?");
        }
        return out;
    }
};

using Words = std::vector<std::string>;

TEST(NewObject, SprintfMakesTheBoxFromItsAttributeText) {
    BoxPatcher p;
    // The quotes in the format keep "+ 1" together as one atom. The rectangle takes two numbers
    // from the arguments and two from the format: 5 5 100 20.
    t_object *box = newobject_sprintf(p.object(), "@ruxclass %s @patching_rect %d %d 100 20 @text \"%s\"", "newobj",
                                      5, 5, "+ 1");
    // The patcher answers itself as the box, so getting it back shows that the answer in rv was
    // passed on.
    EXPECT_EQ(box, p.object());
    EXPECT_EQ(p.words("ruxclass"), Words{"newobj"});
    // Stops the test before the indexed reads if the rectangle is incomplete.
    ASSERT_EQ(p.words("patching_rect").size(), 4u);
    EXPECT_EQ(p.words("patching_rect")[0], "5");
    EXPECT_EQ(p.words("patching_rect")[1], "5");
    EXPECT_EQ(p.words("text"), Words{"+ 1"});
}

TEST(NewObject, ATooLongTextIsCutAndTheBoxStillMade) {
    BoxPatcher p;
    const std::string word(5000, 'a');
    EXPECT_EQ(newobject_sprintf(p.object(), "@ruxclass newobj @text %s", word.c_str()), p.object());
    // The prefix has 23 characters, so the full text would have 5023. It is cut to 4095, which
    // leaves 4072 of the 5000 letters.
    const std::string prefix = "@ruxclass newobj @text ";
    EXPECT_EQ(p.words("text"), Words{std::string(4095 - prefix.size(), 'a')});
}

TEST(NewObject, FromStringTypesTheTextIntoAnObjectBox) {
    // Plain text is expected back whole, as one word under "text" in a box of class newobj,
    // however many words were typed.
    struct Case {
        const char *text;
        Words ruxclass, boxtext;
    } cases[] = {
        {"metro 100", {"newobj"}, {"metro 100"}},
        {"print \"hi there\"", {"newobj"}, {"print \"hi there\""}},  // the quotes arrive unchanged
        {"newobj @text tempo", {"newobj"}, {"tempo"}},             // already attribute text
    };
    for (const Case &c : cases) {
        BoxPatcher p;
        EXPECT_EQ(newobject_fromstring(c.text, p.object()), p.object()) << c.text;
        EXPECT_EQ(p.words("ruxclass"), c.ruxclass) << c.text;
        EXPECT_EQ(p.words("text"), c.boxtext) << c.text;
    }
}

TEST(NewObject, ARefusingPatcherOrNoneGivesNull) {
    BoxPatcher refusing;
    refusing.x->refuse = 1;
    // A refusal leaves rv unset, and this has to come out as null.
    EXPECT_EQ(newobject_fromstring("metro 100", refusing.object()), nullptr);
    EXPECT_NE(refusing.x->box, nullptr) << "the patcher was asked";
    EXPECT_EQ(newobject_sprintf(nullptr, "@ruxclass newobj"), nullptr);
    EXPECT_EQ(newobject_fromdictionary(refusing.object(), nullptr), nullptr);
}

// ---- the text with the patcher's arguments

t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
t_atom num(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// The patcher's arguments as boxes see them: its instance number first, then the arguments.
TEST(BoxTextWithArgs, PlaceholdersTakeThePatchersArguments) {
    // Placeholder #n takes args[n]: with {1001, 5}, #1 becomes 5 and #0 becomes 1001. An index
    // past the end leaves the placeholder alone. The answer is 1 as soon as one atom was replaced,
    // otherwise 0 with no atoms.
    struct Case {
        std::vector<t_atom> stored;
        std::vector<t_atom> args;
        long answer;
        Words result;
    } cases[] = {
        {{sym("+"), sym("#1")}, {num(1001), num(5)}, 1, {"+", "5"}},
        {{sym("+"), sym("1")}, {num(1001), num(5)}, 0, {}},
        {{sym("pack"), sym("#2"), sym("#1")}, {num(1001), sym("x")}, 1, {"pack", "#2", "x"}},  // #2 missing: kept
        {{sym("+"), sym("#3")}, {num(1001), num(5)}, 0, {}},  // nothing replaced
        {{sym("f"), sym("#0")}, {num(1001)}, 1, {"f", "1001"}},  // #0 is the patcher's instance number
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_new();
        dictionary_appendatoms(d, gensym("text"), static_cast<long>(c.stored.size()), c.stored.data());
        long ac = -1;
        // A pointer that is not null to begin with, so the null check below proves that the call
        // itself wrote it.
        t_atom *av = reinterpret_cast<t_atom *>(1);
        // The case is const and the call takes writable atoms, so it gets a copy.
        std::vector<t_atom> args = c.args;
        EXPECT_EQ(jbox_gettextwithargs(d, gensym("text"), static_cast<long>(args.size()), args.data(), &ac, &av), c.answer);
        Words got;
        for (long i = 0; i < ac; ++i)
            got.push_back(av[i].a_type == A_SYM ? av[i].a_w.w_sym->name : std::to_string(atom_getlong(av + i)));
        EXPECT_EQ(got, c.result);
        if (c.answer == 0) {
            EXPECT_EQ(av, nullptr);
        }
        // On success the atoms are a new allocation that belongs to the caller.
        if (av) sysmem_freeptr(av);
        object_free(d);
    }
}

TEST(BoxTextWithArgs, AStringEntryComesBackAsSymbolsAndAMissingKeyAsZero) {
    t_dictionary *d = dictionary_new();
    // Stored as a string and not as an atom list, the other form in which a box can keep its text.
    dictionary_appendstring(d, gensym("text"), "#1");
    t_atom args[2] = {num(1001), sym("osc")};
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(jbox_gettextwithargs(d, gensym("text"), 2, args, &ac, &av), 1);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].a_type, A_SYM);
    EXPECT_STREQ(av[0].a_w.w_sym->name, "osc");
    sysmem_freeptr(av);
    const char *kept = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("text"), &kept), RUX_ERR_NONE);
    EXPECT_STREQ(kept, "#1") << "the dictionary keeps the text as written";
    // With the key missing, null output pointers are accepted.
    EXPECT_EQ(jbox_gettextwithargs(d, gensym("missing"), 2, args, nullptr, nullptr), 0);
    object_free(d);
}

// ---- an attribute from the best-fitting entry

struct t_styled {
    t_object ob;
    double color[4];
    t_atom_long toggle;
    t_atom_long size;
    t_symbol *name;
};
t_class *styled_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_styled", nullptr, nullptr, sizeof(t_styled), nullptr, 0);
        class_addattr(k, attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_styled, color)));
        // The style is an attribute of the attribute. Matching uses it to tell a colour from any
        // other four floats, and below an on/off value from any other long.
        class_attr_addattr_parse(k, "color", "style", gensym("symbol"), 0, "rgba");
        class_addattr(k, attr_offset_new("toggle", gensym("long"), 0, nullptr, nullptr, offsetof(t_styled, toggle)));
        class_attr_addattr_parse(k, "toggle", "style", gensym("symbol"), 0, "onoff");
        class_addattr(k, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(t_styled, size)));
        class_addattr(k, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_styled, name)));
        return k;
    }();
    return c;
}

// The starting values differ from the results that successful matches should bring, so an
// attribute left unset is noticed.
struct Styled {
    t_styled *x = static_cast<t_styled *>(object_alloc(styled_class()));
    Styled() {
        for (double &v : x->color) v = 0;
        x->toggle = 0;
        x->size = 0;
        x->name = gensym("none");
    }
    ~Styled() { object_free(x); }
};

void put(t_dictionary *d, const char *key, std::vector<t_atom> atoms) {
    dictionary_appendatoms(d, gensym(key), static_cast<long>(atoms.size()), atoms.data());
}
t_atom fl(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

TEST(AttrFromDictionary, AnEntryOfTheAttributesNameWins) {
    Styled s;
    t_dictionary *d = dictionary_new();
    // Also a single number and added first, so it would suit a plain long. The entry named like
    // the attribute has to be preferred.
    put(d, "other", {num(3)});
    put(d, "size", {num(9)});
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("size")), RUX_ERR_NONE);
    EXPECT_EQ(s.x->size, 9);
    object_free(d);
}

TEST(AttrFromDictionary, TheFirstEntryThatFitsTheStyleAndValueIsTaken) {
    Styled s;
    t_dictionary *d = dictionary_new();
    put(d, "a_bright", {fl(0.5), fl(2.0), fl(0.5), fl(1.0)});  // a value above 1: no colour
    put(d, "b_ints", {num(0), num(1), num(0), num(1)});       // the first atom is no float
    put(d, "c_switch", {num(5)});
    put(d, "d_word", {sym("hello")});
    put(d, "e_colour", {fl(0.25), fl(0.5), fl(0.75), fl(1.0)});
    put(d, "f_switch", {num(1)});
    // Going through the entries, a_bright fails on 2.0, b_ints on its type, and the single values
    // on their count, which leaves e_colour.
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("color")), RUX_ERR_NONE);
    EXPECT_DOUBLE_EQ(s.x->color[0], 0.25);
    EXPECT_DOUBLE_EQ(s.x->color[2], 0.75);
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("toggle")), RUX_ERR_NONE);
    EXPECT_EQ(s.x->toggle, 1) << "5 is no on/off value";
    // The dictionary's own key order decides which single number comes first.
    long keycount = 0;
    t_symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys(d, &keycount, &keys), RUX_ERR_NONE);
    // Zero means that nothing was found yet and keeps the loop going. The expected size becomes 5
    // or 1, whichever entry the dictionary lists first.
    long first_single = 0;
    for (long k = 0; k < keycount && !first_single; ++k) {
        if (keys[k] == gensym("c_switch")) first_single = 5;
        if (keys[k] == gensym("f_switch")) first_single = 1;
    }
    dictionary_freekeys(d, keycount, keys);
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("size")), RUX_ERR_NONE);
    EXPECT_EQ(s.x->size, first_single) << "a plain long takes the first single number";
    // Only d_word holds a symbol, so here the key order has no influence.
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("name")), RUX_ERR_NONE);
    EXPECT_EQ(s.x->name, gensym("hello"));
    object_free(d);
}

TEST(AttrFromDictionary, NoFittingEntryAnswersMinusOne) {
    Styled s;
    t_dictionary *d = dictionary_new();
    put(d, "pair", {num(1), num(2)});
    // Four floats, but the last one is above 1, so the range check has to cover the fourth value
    // as well.
    put(d, "bright", {fl(0.1), fl(0.1), fl(0.1), fl(1.5)});
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("color")), -1);
    EXPECT_EQ(object_attr_setfromdictionary(d, &s.x->ob, gensym("toggle")), -1);
    // Still the value set by the constructor: the rejected entry's 1.5 was not written.
    EXPECT_DOUBLE_EQ(s.x->color[3], 0.0);
    object_free(d);
}

}  // namespace
