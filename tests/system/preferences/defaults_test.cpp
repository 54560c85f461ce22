// Object defaults: class attributes with a default become defaults of the store, changes are
// announced to attached boxes, which take the new value while they hold the old one, and
// "defaultdefaults" brings the built-in values back. Patcher defaults are inherited.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "rux.h"
#include "rux_defaults.h"
#include "system/preferences/defaults.h"
#include "system/paths/path_test_util.h"
#include "system/preferences/preferences.h"
#include "kernel/kernel_test_util.h"

namespace {

// Drives the store of object defaults through a small registered box class and a bare patcher
// class, and checks what boxes, lookups and nested patchers see afterwards. A box attaches itself
// to the store when it is made; a write to one of the store's attributes comes back to it as a
// notification, and its handler passes the change on so that the old value can be replaced. The
// store is shared by the tests of the fixture, which therefore registers the class first, then
// resets the values, then clears the change flag.
struct t_testbox {
    t_object ob;
    t_atom_long level;
    double color[4];
};

// Set once the class is registered, and also the mark that box_class() has run. box_new()
// allocates from it, so box_class() must come before the first box.
t_class *g_box = nullptr;

// Starts a box with the numbers its attributes declare as defaults, 5 and four times 0.5. Were
// they to differ, a fresh box would not count as holding the default and would not follow a
// change.
void *box_new() {
    auto *x = static_cast<t_testbox *>(object_alloc(g_box));
    if (!x) return nullptr;
    x->level = 5;
    for (int i = 0; i < 4; ++i) x->color[i] = 0.5;
    // Makes the box a client of the store; without this box_notify() would not hear of a changed
    // default.
    object_attach_byptr(x, rux::defaults_get());
    return x;
}

// Undoes the attachment from box_new(), so that the store does not notify a box whose memory is
// gone.
void box_free(t_testbox *x) { object_detach_byptr(x, rux::defaults_get()); }

// The data is cast only under "defaultvaluechanged", since other messages may carry something
// else. Whether the box takes the new value is decided in defaults_replacevalue(): a box at 5
// follows the default, a box set to 9 does not.
void *box_notify(t_testbox *x, t_symbol *, t_symbol *msg, void *, void *data) {
    if (msg == gensym("defaultvaluechanged")) rux::defaults_replacevalue(&x->ob, static_cast<t_defaults_change *>(data));
    return nullptr;
}

t_class *box_class() {
    if (g_box) return g_box;
    t_class *c = class_new("prefs_test_box", reinterpret_cast<t_method>(box_new), reinterpret_cast<t_method>(box_free),
                           sizeof(t_testbox), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(box_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, offsetof(t_testbox, level)));
    // "defaultname" is what puts the attribute into the store, under class and attribute name
    // joined: "prefs_test_box_level". The parsed text "5" is the built-in value that a reset
    // returns to.
    class_attr_addattr_parse(c, "level", "defaultname", gensym("atom"), 0, "5");
    class_attr_addattr_parse(c, "level", "label", gensym("symbol"), 0, "Level");
    // The attribute is called "bgcolor" though the member is color; the store's name follows the
    // attribute, giving "prefs_test_box_bgcolor".
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(t_testbox, color)));
    class_attr_addattr_parse(c, "bgcolor", "defaultname", gensym("atom"), 0, "0.5 0.5 0.5 0.5");
    class_register(gensym("nobox"), c);
    g_box = c;
    return c;
}

t_object *store() { return rux::defaults_get(); }

// Passing a zero count and a null pointer lets the attribute allocate the atoms, which is why they
// are freed here. Numbers pass through 32-bit floats: 0.5 comes back exactly, 0.2 does not, so
// expected values must be rounded the same way.
std::vector<double> values(t_object *x, const char *attr) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    object_attr_getvalueof(x, gensym(attr), &ac, &av);
    for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

class Defaults : public ::testing::Test {
protected:
    void SetUp() override {
        box_class();
        rux::defaults_defaultdefaults();
        // Comes after the reset, because a reset that really alters a value counts as a change and
        // would raise the flag again.
        rux::defaults_setchanged(false);
    }
    // Runs even when a failed ASSERT ends the test early, so changed values do not reach the next
    // test.
    void TearDown() override { rux::defaults_defaultdefaults(); }
};

TEST_F(Defaults, TheStoreIsBoundAndDescribesItsDefaults) {
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(gensym("defs")->thing, store());
    EXPECT_EQ(object_classname(store()), gensym("defaults"));
    // The store holds a default as an attribute of its own, with attributes in turn. The class
    // name is added to the label, "Level" becoming "Level (prefs_test_box)", so equal labels of
    // different classes stay apart.
    t_object *level = object_attr_get(store(), gensym("prefs_test_box_level"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(object_attr_getsym(level, gensym("label")), gensym("Level (prefs_test_box)"));
    EXPECT_EQ(object_attr_getsym(level, gensym("classname")), gensym("prefs_test_box"));
    EXPECT_EQ(object_attr_getsym(level, gensym("attrname")), gensym("level"));
    EXPECT_EQ(object_attr_getsym(level, gensym("category")), gensym("prefs_test_box"));
    EXPECT_EQ(values(store(), "prefs_test_box_level"), std::vector<double>{5});
    EXPECT_EQ(values(store(), "prefs_test_box_bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    t_symbol *title = nullptr;
    // The title is handed back through the pointer, not as the return value.
    object_method(store(), gensym("inspector_title"), &title);
    EXPECT_EQ(title, gensym("Object Defaults"));
}

// A defaults file whose colour is not four numbers keeps the built-in colour and says so.
TEST_F(Defaults, AFileValueOfAnotherShapeKeepsTheDefault) {
    ruxtest::TempTree tree;
    for (const char *value : {"null", "true", "[ [ [ ] ] ]", "[ 1, 2 ]", "\"red\""}) {
        SCOPED_TRACE(value);
        // The level of 7 shares the file with the bad colour: it must still arrive, and the read
        // must still return 0.
        tree.file("d.ruxdefaults", std::string("{ \"defaults\" : { \"prefs_test_box_bgcolor\" : ") + value +
                                       ", \"prefs_test_box_level\" : 7 } }");
        ruxtest::ConsoleCapture console;
        ASSERT_EQ(rux::object_readattributesfile(tree.id(""), "d.ruxdefaults", store(), gensym("defaults"), nullptr, nullptr),
                  0);
        EXPECT_EQ(values(store(), "prefs_test_box_bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
        EXPECT_EQ(values(store(), "prefs_test_box_level"), std::vector<double>{7});
        // Only the start of the line is compared, file name and quoted key, so the wording of the
        // reason is left open.
        bool told = false;
        for (const std::string &l : console.lines())
            told |= l.rfind("d.ruxdefaults: \"prefs_test_box_bgcolor\" ", 0) == 0;
        EXPECT_TRUE(told);
        // Takes the level from 7 back to 5, so that the 7 of the next round must come from that
        // round's file.
        rux::defaults_defaultdefaults();
    }
}

TEST_F(Defaults, AChangeReachesBoxesThatHoldTheOldValue) {
    auto *plain = static_cast<t_object *>(object_new(gensym("nobox"), gensym("prefs_test_box")));
    auto *own = static_cast<t_object *>(object_new(gensym("nobox"), gensym("prefs_test_box")));
    ASSERT_NE(plain, nullptr);
    // With 9 the box no longer holds the default of 5. When the default goes from 5 to 7, plain is
    // found at 5 and takes 7, while own is found at 9 and stays.
    object_attr_setlong(own, gensym("level"), 9);
    EXPECT_EQ(rux::defaults_isdefault(plain, gensym("level")), 1);
    EXPECT_EQ(rux::defaults_isdefault(own, gensym("level")), 0);
    object_attr_setlong(store(), gensym("prefs_test_box_level"), 7);
    EXPECT_EQ(object_attr_getlong(plain, gensym("level")), 7) << "the box with the old default follows";
    EXPECT_EQ(object_attr_getlong(own, gensym("level")), 9) << "a box with its own value keeps it";
    EXPECT_TRUE(rux::defaults_changed());
    t_atom a;
    // A default of one atom is answered as that atom, with the current value 7 and not the
    // built-in 5.
    ASSERT_EQ(defaults_getclassattr(gensym("prefs_test_box"), gensym("level"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 7);

    const double grey[4] = {0.2, 0.2, 0.2, 1};
    object_attr_setdouble_array(store(), gensym("prefs_test_box_bgcolor"), 4, grey);
    const double f = static_cast<float>(0.2);  // atoms hold 32-bit floats
    EXPECT_EQ(values(plain, "bgcolor"), (std::vector<double>{f, f, f, 1})) << "an object default";
    // A default of several atoms is answered whole, as its object: its first number alone would
    // reach a new box's dictionary as a palette index.
    ASSERT_EQ(defaults_getclassattr(gensym("prefs_test_box"), gensym("bgcolor"), &a), 0);
    // Asserted before atom_getobj(), as the message below must go to a real object.
    ASSERT_EQ(atom_gettype(&a), A_OBJ);
    long n = 0;
    t_atom *items = nullptr;
    object_method(atom_getobj(&a), gensym("getatoms"), &n, &items);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(items + 3), 1);
    // Sent while both boxes are still attached: the reset is announced like any other change, so
    // plain goes from 7 back to 5.
    object_method(store(), gensym("defaultdefaults"));
    EXPECT_EQ(object_attr_getlong(plain, gensym("level")), 5);
    EXPECT_EQ(values(plain, "bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    object_free(plain);
    object_free(own);
}

TEST_F(Defaults, LookupsOfMissingDefaults) {
    t_atom a;
    EXPECT_EQ(defaults_getclassattr(gensym("prefs_test_box"), gensym("nothing"), &a), -1);
    EXPECT_EQ(defaults_getclassattr(gensym("no_such_class"), gensym("level"), &a), -1);
    // Asked before the default exists on purpose: this miss must not be remembered once the
    // default is made below.
    EXPECT_EQ(defaults_getclassattr(gensym("newobj"), gensym("prefs_test_width"), &a), -1) << "not a default yet";
    t_atom def;
    atom_setlong(&def, 3);
    // Makes a default directly in the store, with no class attribute behind it.
    ASSERT_NE(rux::defaults_makeattr(gensym("newobj"), gensym("prefs_test_width"), gensym(""), gensym(""), nullptr, 0,
                                     nullptr, &def),
              nullptr);
    ASSERT_EQ(defaults_getclassattr(gensym("newex"), gensym("prefs_test_width"), &a), 0) << "newex is newobj";
    EXPECT_EQ(atom_getlong(&a), 3);
    // The mirror case: the lookup above found the default, and that hit must not outlive the
    // attribute.
    ASSERT_EQ(object_deleteattr(store(), gensym("newobj_prefs_test_width")), 0);
    EXPECT_EQ(defaults_getclassattr(gensym("newobj"), gensym("prefs_test_width"), &a), -1) << "a default taken away";
    // Defaults of "jpatcher" are filed under "Patcher" instead of the class name.
    t_object *patcher_default = rux::defaults_makeattr(gensym("jpatcher"), gensym("prefs_test_grid"), gensym("Grid"),
                                                       gensym(""), nullptr, 0, nullptr, &def);
    ASSERT_NE(patcher_default, nullptr);
    EXPECT_EQ(object_attr_getsym(patcher_default, gensym("category")), gensym("Patcher"));
    EXPECT_EQ(object_attr_getlong(patcher_default, gensym("category_first")), 1);
}

// A box made on another thread while a default comes and goes must not keep what it found in the
// middle of the change: once the default is back, everybody finds it.
TEST_F(Defaults, ADefaultAddedWhileAnotherThreadLooksIsFoundAfterwards) {
    // After start-up the store's table is read without locks, for a store changed on the main
    // thread alone; here it changes under the reader, so it is read with them.
    t_object *table = nullptr;
    ASSERT_EQ(object_obex_lookup(store(), gensym("attributes"), &table), 0);
    ASSERT_NE(table, nullptr);
    hashtab_readonly(reinterpret_cast<t_hashtab *>(table), 0);
    t_atom def;
    atom_setlong(&def, 4);
    std::atomic<bool> done{false};
    // The reader ignores its result, since found and not found are both right while the default
    // comes and goes. It only keeps lookups running during each change.
    std::thread reader([&] {
        t_atom a;
        while (!done.load()) defaults_getclassattr(gensym("newobj"), gensym("prefs_test_racing"), &a);
    });
    // Taken out without being freed: the reader may still be reading one.
    std::vector<t_object *> taken;
    for (int i = 0; i < 300; ++i) {
        t_object *attr = rux::defaults_makeattr(gensym("newobj"), gensym("prefs_test_racing"), gensym(""), gensym(""),
                                                nullptr, 0, nullptr, &def);
        ASSERT_NE(attr, nullptr);
        taken.push_back(attr);
        t_atom a;
        // Asked straight after the default is back: a miss the reader met in the gap must not be
        // what this lookup gets.
        EXPECT_EQ(defaults_getclassattr(gensym("newobj"), gensym("prefs_test_racing"), &a), 0) << "round " << i;
        ASSERT_EQ(object_chuckattr(store(), gensym("newobj_prefs_test_racing")), 0);
    }
    // Must precede the join, as the reader loops until it sees the flag. The attributes are freed
    // only after the join, when nobody can be reading them.
    done.store(true);
    reader.join();
    for (t_object *attr : taken) object_free(attr);
}

// A lookup tries the patcher itself, then its parents, then the value set for all patchers. Values
// of different length are stored at each level, so the count alone tells which one answered: 1 for
// all patchers, 2 for the parent, 0 for the patcher's own.
TEST(PatcherDefaults, InheritedFromParentsAndAllPatchers) {
    struct t_tp {
        t_object ob;
        t_object *parent;
    };
    static t_class *c = [] {
        // The constructor has to be a plain function pointer, so its lambda can capture nothing
        // and finds the class by name when it runs.
        t_class *k = class_new("prefs_test_patcher", reinterpret_cast<t_method>(+[]() -> void * {
                                   return object_alloc(class_findbyname(gensym("nobox"), gensym("prefs_test_patcher")));
                               }),
                               nullptr, sizeof(t_tp), nullptr, 0);
        // The parent is reached through this attribute, so the struct needs no more than the
        // pointer.
        class_addattr(k, attr_offset_new("parentpatcher", gensym("object"), 0, nullptr, nullptr, offsetof(t_tp, parent)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
    auto *top = static_cast<t_tp *>(object_new(gensym("nobox"), gensym("prefs_test_patcher")));
    auto *sub = static_cast<t_tp *>(object_new(gensym("nobox"), gensym("prefs_test_patcher")));
    sub->parent = &top->ob;
    t_symbol *key = gensym("prefs_test_key");
    t_atom in[2], out[4];
    long n = 0;
    EXPECT_EQ(patcher_getdefault(&sub->ob, key, &n, out), -1);
    atom_setlong(in, 1);
    atom_setlong(in + 1, 2);
    // Not an object but a mark for "all patchers"; it must never be dereferenced.
    auto *all = reinterpret_cast<t_object *>(-1);
    ASSERT_EQ(patcher_setdefault(all, key, 1, in), 0);
    // The count goes both ways: 0 going in sets no limit, a larger number is the room available.
    // It is cleared before each call, or the last answer would cap the next one.
    n = 0;
    ASSERT_EQ(patcher_getdefault(&sub->ob, key, &n, out), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(patcher_setdefault(&top->ob, key, 2, in), 0);
    n = 0;
    ASSERT_EQ(patcher_getdefault(&sub->ob, key, &n, out), 0);
    EXPECT_EQ(n, 2) << "the parent's value";
    n = 1;
    ASSERT_EQ(patcher_getdefault(&sub->ob, key, &n, out), 0);
    EXPECT_EQ(n, 1) << "no more than the room given";
    // A negative count stores an empty value. The lookup then succeeds with no atoms, which hides
    // the parent's two.
    EXPECT_EQ(patcher_setdefault(&sub->ob, key, -4, in), 0);
    n = 0;
    ASSERT_EQ(patcher_getdefault(&sub->ob, key, &n, out), 0);
    EXPECT_EQ(n, 0) << "its own empty value";
    EXPECT_EQ(patcher_removedefault(&sub->ob, key), 0);
    // Removal does not climb: the parent still has the key, yet the second call finds nothing of
    // the patcher's own.
    EXPECT_EQ(patcher_removedefault(&sub->ob, key), -1);
    // Clears the two remaining values while top still exists; the one for all patchers would
    // otherwise answer later lookups of this key.
    patcher_removedefault(&top->ob, key);
    patcher_removedefault(all, key);
    object_free(sub);
    object_free(top);
}

}  // namespace
