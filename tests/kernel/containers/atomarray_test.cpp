// Atom arrays: the owned list, copies under the callee convention, growing and shrinking, and
// clones that clone the objects they hold.
#include <gtest/gtest.h>

#include <vector>

#include "rux.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/object_internal.h"
#include "kernel/attributes/attr_test_util.h"

using namespace attrtest;

namespace {

// Exercises atom arrays through their C functions and, in places, through messages such as
// "getvalueof" and "object_clone". Two helpers keep the cases short: one builds an array from
// text, the other reads its atoms back as symbols. The pointer from atomarray_getatoms refers to
// the array's own list and is not freed, whereas copies the callee allocates are freed by the
// test. Objects inside an array are not owned by it, so tests free them separately.
std::vector<t_symbol *> names(t_atomarray *x) {
    std::vector<t_symbol *> out;
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    for (long i = 0; i < ac; ++i) out.push_back(atom_getsym(av + i));
    return out;
}

// The parser allocates the atoms and the new array takes its own copy, so the parsed list is freed
// here at once.
t_atomarray *letters(const char *text) {
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    t_atomarray *x = atomarray_new(ac, av);
    sysmem_freeptr(av);
    return x;
}

TEST(Atomarray, ChuckIndexMovesLaterAtomsDown) {
    t_atomarray *x = letters("a b c d e");
    atomarray_chuckindex(x, 1);
    EXPECT_EQ(names(x), (std::vector<t_symbol *>{gensym("a"), gensym("c"), gensym("d"), gensym("e")}));
    atomarray_chuckindex(x, 4);  // at the count: nothing
    EXPECT_EQ(atomarray_getsize(x), 4);
    // Removing index 0 four times empties the array, since the next atom moves into the first
    // place each time.
    for (int i = 0; i < 4; ++i) atomarray_chuckindex(x, 0);
    EXPECT_EQ(atomarray_getsize(x), 0);
    freeobject(x);
}

// Valid indices run from 0 to the count minus one, so with two atoms both -1 and 2 fail. A null
// array fails in the same way.
TEST(Atomarray, IndexOutOfRange) {
    t_atomarray *x = letters("a b");
    t_atom a;
    EXPECT_EQ(atomarray_getindex(x, -1, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 2, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 1, &a), 0);
    EXPECT_EQ(a.a_w.w_sym, gensym("b"));
    EXPECT_EQ(atomarray_getindex(nullptr, 0, &a), -1);
    freeobject(x);
}

TEST(Atomarray, SetAppendAndCopy) {
    t_atomarray *x = atomarray_new(0, nullptr);
    EXPECT_EQ(atomarray_getsize(x), 0);
    t_atom one = along(1);
    atomarray_appendatom(x, &one);
    t_atom more[2] = {along(2), along(3)};
    atomarray_appendatoms(x, 2, more);
    EXPECT_EQ(atomarray_getsize(x), 3);
    // Appending the array's own atoms.
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    // The source is the array's own storage, which may move when the list grows. The atoms 1 2 3
    // must still arrive intact, giving 1 2 3 1 2 3, so index 5 holds 3.
    atomarray_appendatoms(x, ac, av);
    EXPECT_EQ(atomarray_getsize(x), 6);
    EXPECT_EQ(x->av[5].a_w.w_long, 3);

    t_atom room[2];
    ac = 2;
    av = room;
    // Six atoms are available but ac offers room for two, so the first two are copied and nothing
    // is allocated.
    EXPECT_EQ(atomarray_copyatoms(x, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    ac = 0;
    av = nullptr;
    // The message returns its error code as a pointer, so null means success.
    EXPECT_EQ(object_method(x, gensym("getvalueof"), &ac, &av), nullptr);
    EXPECT_EQ(ac, 6);
    sysmem_freeptr(av);

    // Setting replaces the whole list, unlike appending: six atoms become one, and a count of 0
    // drops the list and leaves av null.
    EXPECT_EQ(atomarray_setatoms(x, 1, more), 0);
    EXPECT_EQ(atomarray_getsize(x), 1);
    EXPECT_EQ(atomarray_setatoms(x, 0, nullptr), 0);
    EXPECT_EQ(x->av, nullptr);
    EXPECT_EQ(atomarray_setatoms(nullptr, 1, more), -1);
    freeobject(x);
}

// The visitor gets the atom first and the caller's argument second.
void add_longs(t_atom *a, long *sum) { *sum += atom_getlong(a); }

TEST(Atomarray, FunallVisitsInOrder) {
    t_atom av[3] = {along(1), along(2), along(3)};
    t_atomarray *x = atomarray_new(3, av);
    long sum = 0;
    atomarray_funall(x, reinterpret_cast<t_method>(add_longs), &sum);
    EXPECT_EQ(sum, 6);
    freeobject(x);
}

// A duplicate copies the atoms as they are, so both arrays point to the same inner object. A clone
// also clones that object, which gives a different address with equal contents.
TEST(Atomarray, DuplicateSharesCloneCopiesObjects) {
    t_atomarray *inner = letters("x y");
    t_atom av[2] = {along(1), {}};
    atom_setobj(av + 1, inner);
    t_atomarray *x = atomarray_new(2, av);
    t_atomarray *dup = atomarray_duplicate(x);
    EXPECT_EQ(dup->av[1].a_w.w_obj, &inner->ob);
    t_atomarray *clone = atomarray_clone(x);
    ASSERT_NE(clone, nullptr);
    t_object *copied = clone->av[1].a_w.w_obj;
    EXPECT_NE(copied, &inner->ob);
    EXPECT_EQ(names(reinterpret_cast<t_atomarray *>(copied)), names(inner));
    EXPECT_EQ(x->av[1].a_w.w_obj, &inner->ob) << "the first array is unchanged";

    // An object without a clone leaves null behind.
    t_thing *t = thing();
    atom_setobj(av + 1, t);
    atomarray_setatoms(x, 2, av);
    // t_thing defines no "object_clone" method. The clone keeps the atom's object type but holds
    // null, so code walking a clone must expect null objects.
    t_atomarray *clone2 = static_cast<t_atomarray *>(object_method(x, gensym("object_clone")));
    ASSERT_NE(clone2, nullptr);
    EXPECT_EQ(clone2->av[1].a_type, A_OBJ);
    EXPECT_EQ(clone2->av[1].a_w.w_obj, nullptr);
    EXPECT_EQ(atomarray_duplicate(nullptr), nullptr);

    freeobject(clone2);
    freeobject(t);
    // The inner copy made by the clone is freed by hand, because freeing the clone does not free
    // the objects in it.
    freeobject(copied);
    freeobject(clone);
    freeobject(dup);
    freeobject(x);
    freeobject(inner);
}

TEST(Atomarray, IsAnAtomArrayByClass) {
    t_atomarray *x = atomarray_new(0, nullptr);
    t_atom a;
    atom_setobj(&a, x);
    EXPECT_NE(atomisatomarray(&a), 0);
    EXPECT_EQ(object_classname(x), gensym("atomarray"));
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("atomarray")), nullptr);
    freeobject(x);
}

}  // namespace
