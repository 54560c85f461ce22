// The box header: what jbox_new reads from the box dictionary and the patcher, the colour and
// rectangle attributes, box ids, and a dictionary class without a patcher.
#include "patcher_test_util.h"

#include "rux_post.h"
#include "rux_string.h"
#include "patcher/boxes/jbox_internal.h"
#include "kernel/kernel_test_util.h"

namespace {

using patchertest::heard;
using patchertest::heard_line;
using patchertest::new_patcher;
using patchertest::new_recorder;
using rux::t_jpatcher;

// A text box that resizes freely: its rectangles are what these tests set (a text box that does
// not grow both ways is as high as its text).
const long kFlags = JBOX_COLOR | JBOX_TEXTFIELD | JBOX_BINBUF | JBOX_GROWBOTH;

// A box class of the usual kind: (patcher, dictionary) or only the patcher.
void *testbox_new(t_symbol *, long argc, t_atom *argv);
void testbox_free(t_jbox *b) { jbox_free(b); }

// Registers the class on the first call and returns the cached pointer on later ones. testbox_new
// calls this for each box, so without the static the class would be built and registered again
// every time.
t_class *testbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jboxtest", reinterpret_cast<t_method>(testbox_new), reinterpret_cast<t_method>(testbox_free),
                  sizeof(t_jbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, kFlags);
    // This default is what a box gets when it is made with no dictionary.
    // OnlyAPatcherTakesThePrototype expects exactly 5, 6, 70, 80, so both must change together.
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "5. 6. 70. 80.");
    class_register(gensym("box"), c);
    return c;
}

// Builds a box in a fixed order: allocate, let jbox_new read the arguments, set the object
// pointer, then declare the box ready. The flags given to jbox_new are the same ones the class was
// initialised with.
void *testbox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(testbox_class()));
    if (!b) return nullptr;
    jbox_new(b, kFlags, argc, argv);
    // The box is its own object: no separate object sits inside it, so the pointer leads back to
    // its own header.
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

// A class that takes its box dictionary as its only argument.
void *dictbox_new(t_dictionary *d);
t_class *dictbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("jboxdicttest", reinterpret_cast<t_method>(dictbox_new), reinterpret_cast<t_method>(testbox_free),
                  sizeof(t_jbox), nullptr, A_GIMME, 0);
    // Marks the class as one built from a dictionary, which is why dictbox_new has a dictionary
    // pointer as its parameter instead of a symbol and atoms.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR);
    class_register(gensym("box"), c);
    return c;
}
// Wraps the dictionary in a single atom, so jbox_new gets one argument that is a dictionary.
// testbox_new instead passes the patcher first. Here the patcher can come only from the dictionary
// itself.
void *dictbox_new(t_dictionary *d) {
    auto *b = static_cast<t_jbox *>(object_alloc(dictbox_class()));
    if (!b) return nullptr;
    t_atom a;
    atom_setobj(&a, d);
    jbox_new(b, JBOX_COLOR, 1, &a);
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

class Box : public ::testing::Test {
protected:
    void SetUp() override {
        p = new_patcher();
        ASSERT_NE(p, nullptr);
        // Cleared after the patcher is made, so that lines recorded while it was built, or by an
        // earlier test, cannot satisfy a later heard_line.
        heard().clear();
    }
    void TearDown() override { freeobject(p); }
    // With a null dictionary the argument count is 1, so the second atom is filled in but not
    // passed on. With a dictionary the count is 2: patcher, then dictionary.
    t_jbox *make(t_dictionary *d) {
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        return static_cast<t_jbox *>(testbox_new(nullptr, d ? 2 : 1, av));
    }
    // Parses the text into a dictionary, makes the box and frees the dictionary at once, so
    // whatever the tests check afterwards must already have been taken over by the box. Passing
    // the text through "%s" keeps a percent sign in it from being read as a format.
    t_jbox *make(const char *text) {
        t_dictionary *d = dictionary_sprintf("%s", text);
        t_jbox *b = make(d);
        freeobject(d);
        return b;
    }
    t_jpatcher *p = nullptr;
};

void expect_rect(const t_rect &r, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, w);
    EXPECT_DOUBLE_EQ(r.height, h);
}

TEST_F(Box, OnlyAPatcherTakesThePrototype) {
    // The cast picks the dictionary overload; a bare nullptr would fit both versions of make and
    // not compile.
    t_jbox *b = make(static_cast<t_dictionary *>(nullptr));
    ASSERT_NE(b, nullptr);
    expect_rect(b->patching_rect, 5, 6, 70, 80);
    EXPECT_EQ(b->patcher, reinterpret_cast<t_object *>(p));
    EXPECT_EQ(linklist_getindex(p->boxes, 0), b);
    EXPECT_EQ(b->fontname, p->default_fontname);
}

TEST_F(Box, RectangleEntries) {
    t_jbox *a = make("@rect 1 2 30 40");
    expect_rect(a->patching_rect, 1, 2, 30, 40);
    // A zero-width presentation rectangle is ignored.
    t_jbox *b = make("@patching_rect 10 10 50 20 @presentation_rect 3 4 0 20");
    expect_rect(b->presentation_rect, 0, 0, 0, 0);
    t_jbox *c = make("@patching_rect 10 10 50 20 @presentation_rect 3 4 60 20");
    expect_rect(c->presentation_rect, 3, 4, 60, 20);
    // "rect" sets both; "patching_rect" only its own.
    const double r[4] = {7, 8, 90, 30};
    object_attr_setdouble_array(c, gensym("rect"), 4, r);
    expect_rect(c->presentation_rect, 7, 8, 90, 30);
    expect_rect(c->patching_rect, 7, 8, 90, 30);
    // Only the patching rectangle moves to 1, 1, 40, 40. The presentation rectangle must still
    // hold the 7, 8, 90, 30 that "rect" gave it.
    const double s[4] = {1, 1, 40, 40};
    object_attr_setdouble_array(c, gensym("patching_rect"), 4, s);
    expect_rect(c->presentation_rect, 7, 8, 90, 30);
    // The class's smallest size bounds the patching size.
    const double tiny[2] = {2, 3};
    // Both sides lie below the minimum, so 2 by 3 becomes 10 by 10, while the position 1, 1 from
    // the step before stays.
    object_attr_setdouble_array(c, gensym("patching_size"), 2, tiny);
    expect_rect(c->patching_rect, 1, 1, 10, 10);
}

TEST_F(Box, ColourFromOneNumberThreeOrFour) {
    t_jbox *b = make("@patching_rect 0 0 50 20");
    // The rows run in order on one box. The last row expects the colour that the row before it
    // set, so moving or inserting a row between them changes what it must expect.
    const struct { std::vector<double> in; t_jrgba out; t_rux_err err; } cases[] = {
        {{5}, {1, 0.890196, 0.0901961, 1}, 0},
        {{20}, {1, 1, 1, 1}, 0},
        {{-4}, {1, 1, 1, 1}, 0},  // before the table: entry 0 too
        {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}, 0},
        {{0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}, 0},
        {{0.5, 0.5}, {0.1, 0.2, 0.3, 0.4}, -1},  // refused: the colour stays
    };
    for (const auto &c : cases) {
        std::vector<t_atom> av(c.in.size());
        for (size_t i = 0; i < c.in.size(); ++i) {
            // A single number is sent as an integer atom, because it is an index into the colour
            // table. Three or four numbers are colour components and go as floats.
            if (c.in.size() == 1) atom_setlong(&av[i], static_cast<t_atom_long>(c.in[i]));
            else atom_setfloat(&av[i], c.in[i]);
        }
        EXPECT_EQ(object_attr_setvalueof(b, gensym("color"), static_cast<long>(av.size()), av.data()), c.err);
        // The expected table colours are written with six significant digits, so an exact
        // comparison would fail where the stored value has more.
        EXPECT_NEAR(b->color.red, c.out.red, 1e-6);
        EXPECT_NEAR(b->color.green, c.out.green, 1e-6);
        EXPECT_NEAR(b->color.blue, c.out.blue, 1e-6);
        EXPECT_NEAR(b->color.alpha, c.out.alpha, 1e-6);
    }
}

TEST_F(Box, PoundArgumentsAreReplacedAndTheWrittenTextKept) {
    // A load's arguments: its instance number, then what it was given, padded to ten.
    t_atom args[10];
    atom_setlong(args, 1001);
    atom_setlong(args + 1, 7);
    for (int i = 2; i < 10; ++i) atom_setlong(args + i, 0);
    // The attribute is added to this one patcher object, not to its class, so other patchers do
    // not get it.
    object_addattr(p, attribute_new("arguments", gensym("atom"), 0, nullptr, nullptr));
    object_attr_setvalueof(p, gensym("arguments"), 10, args);
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("text"), "#1 foo");
    t_jbox *b = make(d);
    freeobject(d);
    ASSERT_NE(b->textatoms, nullptr);
    const long ac = b->textatoms->a_argc;
    const t_atom *av = b->textatoms->a_argv;
    ASSERT_EQ(ac, 2);
    // "#1" takes args[1], which is 7. Slot 0 holds the instance number 1001, so an index off by
    // one would show up here as 1001.
    EXPECT_EQ(atom_getlong(av), 7);
    EXPECT_EQ(atom_getsym(av + 1), gensym("foo"));
    // The text as it stood before the replacement is kept beside the replaced atoms, so "#1" is
    // still there although textatoms already holds 7.
    auto *frozen = reinterpret_cast<t_string *>(object_attr_getobj(b, gensym("frozen_text")));
    ASSERT_NE(frozen, nullptr);
    EXPECT_STREQ(string_getptr(frozen), "#1 foo");
    object_deleteattr(p, gensym("arguments"));
}

TEST_F(Box, ATakenIdGetsAFreshOne) {
    t_jbox *a = make("@id obj-7 @patching_rect 0 0 50 20");
    t_jbox *b = make("@id obj-7 @patching_rect 0 0 50 20");
    EXPECT_EQ(a->id, gensym("obj-7"));
    EXPECT_NE(b->id, gensym("obj-7"));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the new id begins with "obj-".
    EXPECT_EQ(std::string(b->id->name).rfind("obj-", 0), 0u);
}

TEST_F(Box, ScriptingNamesStayUnique) {
    t_jbox *a = make("@varname n");
    t_jbox *b = make("@varname n");
    // The number is raised until the name is free: "n" and "n[1]" are taken by now, so the third
    // box becomes "n[2]".
    t_jbox *c = make("@varname n");
    EXPECT_EQ(a->varname, gensym("n"));
    EXPECT_EQ(b->varname, gensym("n[1]"));
    EXPECT_EQ(c->varname, gensym("n[2]"));
}

TEST_F(Box, ViewsHearTheBoxesChanges) {
    t_object *view = new_recorder();
    // The recorder joins the views before the box is made, because "newobject" is sent while the
    // box is being built.
    linklist_append(p->views, view);
    t_jbox *b = make("@patching_rect 0 0 50 20");
    EXPECT_TRUE(heard_line("boxnotify newobject"));
    object_attr_setlong(b, gensym("hidden"), 1);
    EXPECT_TRUE(heard_line("boxnotify hidden"));
    freeobject(b);
    EXPECT_TRUE(heard_line("boxnotify free"));
    EXPECT_EQ(linklist_getsize(p->boxes), 0);
    // Takes the recorder out of the list without freeing it, so that the next line frees it
    // exactly once and the patcher, freed later in TearDown, holds no pointer to it.
    linklist_chuckobject(p->views, view);
    freeobject(view);
}

TEST_F(Box, ADictionaryClassWithoutPatcherIsBuiltAlone) {
    ruxtest::ConsoleCapture console;
    // The dictionary has no "#P" entry, and that is the only difference from the test after this
    // one.
    t_dictionary *d = dictionary_sprintf("@patching_rect 1 2 30 40");
    auto *b = static_cast<t_jbox *>(dictbox_new(d));
    ASSERT_NE(b, nullptr);
    bool posted = false;
    for (const std::string &line : console.lines())
        posted = posted || line.find("no patcher in box dictionary constructor") != std::string::npos;
    EXPECT_TRUE(posted);
    EXPECT_EQ(b->patcher, nullptr);
    EXPECT_EQ(b->id, gensym(""));
    expect_rect(b->patching_rect, 1, 2, 30, 40);
    // The fixture's patcher exists all the while, yet the box must not fall back on it.
    EXPECT_EQ(linklist_getsize(p->boxes), 0);
    // No patcher holds this box, so the test has to free it itself.
    freeobject(b);
    freeobject(d);
}

TEST_F(Box, ADictionaryClassFindsItsPatcherInTheDictionary) {
    t_dictionary *d = dictionary_sprintf("@patching_rect 1 2 30 40");
    // The entry "#P" is where the constructor looks for the patcher. The flag 1 stores it as a
    // reference: d is freed at the end of the test, and p must live on until TearDown frees it.
    dictionary_appendobject_flags(d, gensym("#P"), reinterpret_cast<t_object *>(p), 1);
    auto *b = static_cast<t_jbox *>(dictbox_new(d));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->patcher, reinterpret_cast<t_object *>(p));
    EXPECT_EQ(linklist_getindex(p->boxes, 0), b);
    freeobject(d);
}

}  // namespace
