// send, receive and value: one binding object per name, shared values, refusals and renaming.
#include "objects_test_util.h"

#include "objects/classic/named/named.h"
#include "patcher/patcher_test_util.h"

namespace objtest {
namespace {

class Named : public ObjectsTest {
protected:
    // Frees one object made with make() before the test ends.
    void drop(t_object *x) { freeobject(x); }
};

// Makes an object as if its box were in the patcher.
t_object *make_in(rux::t_jpatcher *p, const char *name, std::vector<t_atom> args) {
    void *saved = gensym("#P")->thing;
    gensym("#P")->thing = p;
    t_object *x = objtest::make(name, std::move(args));
    gensym("#P")->thing = saved;
    return x;
}

TEST_F(Named, SendReachesEveryReceiveAndTheNameIsClearedAfterwards) {
    rux::t_jpatcher *one = patchertest::new_patcher();
    rux::t_jpatcher *two = patchertest::new_patcher();
    t_symbol *name = gensym("named_x");
    t_object *s = make_in(one, "s", {sym("named_x")});
    t_object *r1 = make_in(two, "r", {sym("named_x")});
    t_object *r2 = make_in(two, "receive", {sym("named_x")});
    ASSERT_TRUE(s && r1 && r2);
    EXPECT_STREQ(object_classname(name->thing)->name, "through");
    probe(r1, 0, "r1");
    probe(r2, 0, "r2");
    send_int(s, 0, 5);
    send(s, 0, "foo", {num(1), sym("bar")});
    // The newest connection of the binding object's outlet is served first.
    EXPECT_EQ(heard(), (std::vector<std::string>{"r2:int 5", "r1:int 5", "r2:foo 1 bar", "r1:foo 1 bar"}));
    // Anything sent to the name's thing reaches the receives as well.
    heard().clear();
    typedmess(static_cast<t_object *>(name->thing), gensym("bang"), 0, nullptr);
    EXPECT_EQ(heard().size(), 2u);
    freeobject(r2);
    freeobject(s);
    EXPECT_NE(name->thing, nullptr);
    freeobject(r1);
    EXPECT_EQ(name->thing, nullptr);
    freeobject(two);
    freeobject(one);
}

TEST_F(Named, ANameHeldByAnotherKindOfObjectIsRefused) {
    t_object *other = make("int");
    t_symbol *name = gensym("named_taken");
    name->thing = other;
    EXPECT_EQ(objtest::make("s", {sym("named_taken")}), nullptr);
    EXPECT_TRUE(posted("named_taken: already exists"));
    EXPECT_EQ(objtest::make("r", {sym("named_taken")}), nullptr);
    EXPECT_EQ(objtest::make("v", {sym("named_taken")}), nullptr);
    EXPECT_TRUE(posted("value: named_taken: already exists"));
    EXPECT_EQ(name->thing, other);
    name->thing = nullptr;
}

TEST_F(Named, ValuesOfOneNameShareTheirValue) {
    t_object *a = make("v", {sym("named_a"), num(1), num(2)});
    probe(a, 0, "a");
    send(a, 0, "bang");
    t_object *b = make("v", {sym("named_a")});
    probe(b, 0, "b");
    send(b, 0, "bang");
    make("v", {sym("named_a"), num(3)});
    send(a, 0, "bang");
    send(b, 0, "symbol", {sym("foo")});
    send(a, 0, "bang");
    send(a, 0, "baz", {num(4)});
    send(b, 0, "bang");
    send_float(a, 0, 2.5);
    send(b, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:list 1 2", "b:list 1 2", "a:int 3", "a:symbol foo", "b:baz 4",
                                                 "b:float 2.5"}));
}

// An object below a value that sets the value while the old one travels.
struct t_setter {
    t_object ob;
    t_object *value;
};

TEST_F(Named, AValueSetWhileItIsPutOutDoesNotChangeWhatTravels) {
    static t_class *c = [] {
        t_class *k = class_new("named_setter", nullptr, nullptr, sizeof(t_setter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_setter *x, t_symbol *, long, t_atom *) -> void * {
                            t_atom a[3] = {num(7), num(8), num(9)};
                            typedmess(x->value, gensym("list"), 3, a);
                            return nullptr;
                        }),
                        "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *v = make("v", {sym("named_travel"), num(1), num(2)});
    probe(v, 0, "later");
    auto *setter = static_cast<t_setter *>(object_alloc(c));
    setter->value = v;
    own(&setter->ob);
    outlet_add(outlet_nth(v, 0), setter);
    send(v, 0, "bang");
    outlet_rm(outlet_nth(v, 0), setter);
    send(v, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"later:list 1 2", "later:list 7 8 9"}));
}

TEST_F(Named, AnUnnamedReceiveHasAnInletAndIsBoundBySet) {
    t_object *r = make("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(inlet_count(r), 1);
    probe(r, 0, "r");
    send(r, 0, "set", {sym("named_later")});
    t_object *s = make("s", {sym("named_later")});
    send_int(s, 0, 7);
    // Renamed to a name held by another kind of object: refused, still bound.
    t_object *other = make("int");
    gensym("named_busy")->thing = other;
    send(r, 0, "set", {sym("named_busy")});
    EXPECT_TRUE(posted("named_busy: already exists"));
    send_int(s, 0, 8);
    gensym("named_busy")->thing = nullptr;
    // The empty name unbinds it.
    send(r, 0, "set", {sym("")});
    send_int(s, 0, 9);
    EXPECT_EQ(heard(), (std::vector<std::string>{"r:int 7", "r:int 8"}));
    t_object *named = make("r", {sym("named_later")});
    EXPECT_EQ(inlet_count(named), 0);
}

// What a "preset" store collects below a receive joins the current buffer as messages to the
// send, which passes them on at recall.
struct t_presetter {
    t_object ob;
};

TEST_F(Named, SendCollectsPresetAnswersAsItsOwnMessages) {
    static t_class *c = [] {
        t_class *k = class_new("named_presetter", nullptr, nullptr, sizeof(t_presetter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_presetter *x) -> void * {
                            auto *buffer = static_cast<t_binbuf *>(gensym("_preset")->thing);
                            if (buffer) binbuf_vinsert(buffer, "osl", x, gensym("named_presetter"), 42L);
                            return nullptr;
                        }),
                        "preset", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *s = make("s", {sym("named_preset")});
    t_object *r = make("r", {sym("named_preset")});
    auto *p = static_cast<t_presetter *>(object_alloc(c));
    own(&p->ob);
    outlet_add(outlet_nth(r, 0), p);
    t_binbuf *store = binbuf_new();
    gensym("_preset")->thing = store;
    send(s, 0, "preset");
    EXPECT_EQ(gensym("_preset")->thing, store);
    gensym("_preset")->thing = nullptr;
    std::vector<t_atom> atoms;
    long ti = 0, vo = 0;
    t_atom a;
    while (binbuf_getatom(store, &ti, &vo, &a) == 0) atoms.push_back(a);
    ASSERT_EQ(atoms.size(), 4u);
    EXPECT_EQ(atoms[0].a_type, A_OBJ);
    EXPECT_EQ(atoms[0].a_w.w_obj, s);
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("send"));
    EXPECT_EQ(atom_getlong(&atoms[2]), 42);
    EXPECT_EQ(atoms[3].a_type, A_SEMI);
    freeobject(store);
    // Without a current buffer the answers are dropped.
    send(s, 0, "preset");
    EXPECT_EQ(gensym("_preset")->thing, nullptr);
}

TEST_F(Named, TheNameMenuListsTheObjectsOfTheBindingInPatchers) {
    t_object *patcher = make("int");  // stands for the patcher the object box would note
    t_object *s = make("s", {sym("named_menu")});
    t_object *r = make("r", {sym("named_menu")});
    make("r", {sym("named_menu_other")});
    object_obex_storeflags(s, gensym("#P"), patcher, ITEM_FLAG_REFERENCE);
    object_obex_storeflags(r, gensym("#P"), patcher, ITEM_FLAG_REFERENCE);
    auto *binding = static_cast<rux::t_through *>(gensym("named_menu")->thing);
    std::vector<rux::NameMenuItem> items = rux::namemenu_items(binding);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].object, s);
    EXPECT_EQ(items[0].text, "send named_menu ()");
    EXPECT_EQ(items[1].text, "receive named_menu ()");
    // Without a display the menu shows nothing and nothing is chosen.
    rux::namemenu_show(binding);
}

}  // namespace
}  // namespace objtest
