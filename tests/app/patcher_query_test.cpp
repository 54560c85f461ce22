// Patcher queries: kinds of objects by class name, subpatchers of an object, and the walk over
// every distinct patcher of every open window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/window_test_util.h"
#include "patcher/patcher_test_util.h"
#include "system/scheduling/sched_testutil.h"
#include "rux.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;
using ruxtest::TestWindow;

// An object that holds a patcher, as a subpatcher object does: its "subpatcher" answers the
// patcher at index 0. The typed kind answers through a result atom.
struct t_holder {
    t_object ob;
    // Not owned: the class has no free method, so the tests free the inner patcher themselves.
    t_object *inner;
};
void *holder_subpatcher(t_holder *x, long index, void *) { return index == 0 ? x->inner : nullptr; }
void *holder_subpatcher_typed(t_holder *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // For another index or argument count the result atom is left just as the caller set it.
    if (ac == 1 && atom_getlong(av) == 0) atom_setobj(rv, x->inner);
    return nullptr;
}
t_class *holder_class(bool typed) {
    static t_class *plain = nullptr, *gimmeback = nullptr;
    // A reference to one of the two statics, so the assignment below fills the right cache and
    // each kind of class is created once, on first use.
    t_class *&c = typed ? gimmeback : plain;
    if (!c) {
        c = class_new(typed ? "s4test_holder_typed" : "s4test_holder", nullptr, nullptr, sizeof(t_holder), nullptr, 0);
        if (typed)
            class_addmethod(c, reinterpret_cast<t_method>(holder_subpatcher_typed), "subpatcher", A_GIMMEBACK, 0);
        else
            class_addmethod(c, reinterpret_cast<t_method>(holder_subpatcher), "subpatcher", A_CANT, 0);
    }
    return c;
}
t_holder *holder_new(t_object *inner, bool typed = false) {
    auto *x = static_cast<t_holder *>(object_alloc(holder_class(typed)));
    x->inner = inner;
    return x;
}

// A box of a patcher whose object is a holder.
void holderbox_free(t_jbox *b) {
    // The box owns its holder, but b->object may also be the box itself. Freeing it in that case
    // would free the box from within its own free method.
    if (b->object && b->object != &b->header) object_free(b->object);
    jbox_free(b);
}
t_class *holderbox_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_holderbox", nullptr, reinterpret_cast<t_method>(holderbox_free), sizeof(t_jbox),
                               nullptr, A_GIMME, 0);
        jbox_initclass(k, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}
t_jbox *holderbox_new(t_jpatcher *patcher, t_object *inner) {
    auto *b = static_cast<t_jbox *>(object_alloc(holderbox_class()));
    t_atom a;
    // The owning patcher is handed to jbox_new as its one argument.
    atom_setobj(&a, patcher);
    jbox_new(b, 0, 1, &a);
    // Attached before jbox_ready, so the box already has its object when it is declared ready.
    b->object = &holder_new(inner)->ob;
    jbox_ready(b);
    return b;
}

TEST(PatcherQuery, KindsComeFromTheClassName) {
    t_jpatcher *p = new_patcher();
    // The inner patcher is null because this test asks only about kinds and names, not about
    // subpatchers.
    t_jbox *box = holderbox_new(p, nullptr);
    EXPECT_EQ(ispatcher(&p->ob), 1);
    EXPECT_EQ(ispatcher(&box->header), 0);
    EXPECT_EQ(ispatcher(nullptr), 0);
    EXPECT_EQ(isnewex(&p->ob), 0);
    EXPECT_EQ(isbpatcher(&p->ob), 0);
    EXPECT_EQ(newex_knows(&p->ob, gensym("bang")), 0) << "only object boxes are asked";
    t_symbol *name = nullptr;
    object_attr_setsym(box, gensym("varname"), gensym("knob"));
    EXPECT_EQ(patcher_boxname(&p->ob, &box->header, &name), 0);
    EXPECT_EQ(name, gensym("knob"));
    // A missing box and a missing place for the name each give -1, against 0 for success.
    EXPECT_EQ(patcher_boxname(&p->ob, nullptr, &name), -1);
    EXPECT_EQ(patcher_boxname(&p->ob, &box->header, nullptr), -1);
    freeobject(&p->ob);
}

TEST(PatcherQuery, SubpatchersAreAskedByIndex) {
    t_jpatcher *inner = new_patcher();
    // Runs the same checks against both calling forms, the plain return value and the result atom,
    // since object_subpatcher has to handle either.
    for (bool typed : {false, true}) {
        t_holder *h = holder_new(&inner->ob, typed);
        long index = 0;
        // The index is read and then moved on by the call: 0 finds the patcher and becomes 1. The
        // next call asks for 1, gets null and still leaves 2, so the null answer, not the index,
        // ends a walk.
        EXPECT_EQ(object_subpatcher(&h->ob, &index, nullptr), &inner->ob) << typed;
        EXPECT_EQ(index, 1);
        EXPECT_EQ(object_subpatcher(&h->ob, &index, nullptr), nullptr) << typed;
        EXPECT_EQ(index, 2);
        object_free(h);
    }
    t_object *plain = ruxtest::new_owner();
    long index = 0;
    EXPECT_EQ(object_subpatcher(plain, &index, nullptr), nullptr);
    EXPECT_EQ(index, 0) << "no method: the index stays";
    freeobject(plain);
    freeobject(&inner->ob);
}

// Shared by the callback and the test, and kept between calls, so it must be cleared before each
// walk.
std::map<t_object *, int> &visits() {
    static std::map<t_object *, int> v;
    return v;
}
long count_visit(t_object *patcher, void *) {
    // Counts visits where a set would only mark them, so a patcher reached twice shows up as 2.
    ++visits()[patcher];
    return 0;
}

TEST(PatcherQuery, EachDoVisitsEveryDistinctPatcherOnce) {
    t_jpatcher *top = new_patcher(), *other = new_patcher(), *shared = new_patcher();
    // The shared patcher can be reached three ways, through a box in top, a box in other and a
    // window of its own, while top has two windows. Each must still be counted once.
    holderbox_new(top, &shared->ob);
    t_jbox *holder = holderbox_new(other, &shared->ob);
    object_method(shared, gensym("imbed"), holder);  // it lives in a box: reached from the top
    visits().clear();
    {
        // The windows live only in this inner block. They are gone by the second walk, which
        // therefore finds nothing.
        TestWindow w1("top", 1, 1, &top->ob), w2("top again", 1, 1, &top->ob), w3("other", 1, 1, &other->ob);
        TestWindow w4("shared", 1, 1, &shared->ob);
        patcher_eachdo(reinterpret_cast<t_method>(count_visit), nullptr);
    }
    EXPECT_EQ(visits(), (std::map<t_object *, int>{{&top->ob, 1}, {&other->ob, 1}, {&shared->ob, 1}}));
    visits().clear();
    patcher_eachdo(reinterpret_cast<t_method>(count_visit), nullptr);
    EXPECT_TRUE(visits().empty()) << "no windows, no patchers";
    // Clears the link to the holder box, which belongs to other, so that shared does not point at
    // it once other is freed.
    shared->box = nullptr;
    freeobject(&top->ob);
    freeobject(&other->ob);
    freeobject(&shared->ob);
}

}  // namespace
