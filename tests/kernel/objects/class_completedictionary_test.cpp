// Completing a new object's dictionary from its class gives what copying the class defaults
// gives: the same keys in the same order, the same values and the same saved text, arrays of
// their own; arrays of numbers and symbols held plain until asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_value_util.h"
#include "kernel/text/atom_internal.h"
#include "kernel/attributes/attr.h"
#include "kernel/containers/dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

// Fills two dictionaries from one class prototype, one through dictionary_copyclassdefaults and
// one through class_completedictionary, and uses the first as the reference for the second. The
// helpers flatten keys and atoms into strings, so that plain equality compares them and a failure
// prints readable text. The comparison has to come before the last steps, which write into an
// array of the completed dictionary.
t_symbol *S(const char *s) { return gensym(s); }

// Names stay in the order dictionary_getkeys reports, so comparing two results checks order as
// well as content. They are copied into strings before the key array is freed. A failed call gives
// an empty list, the same as a dictionary without keys.
std::vector<std::string> keys_of(t_dictionary *d) {
    long n = 0;
    t_symbol **keys = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys(d, &n, &keys) != RUX_ERR_NONE) return out;
    for (long i = 0; i < n; ++i) out.emplace_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// Each atom adds a leading space, so an empty array gives "" while a failed read gives "(none)".
// The array 1, 2.5, word becomes " 1.000000 2.500000 word". An object shows only its class name;
// what it holds is left to the comparison of saved text.
std::string atoms_of(t_dictionary *d, const char *key) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != RUX_ERR_NONE) return "(none)";
    std::string out;
    for (long i = 0; i < ac; ++i) {
        if (av[i].a_type == A_OBJ) out += std::string(" <") + object_classname(av[i].a_w.w_obj)->name + ">";
        else if (av[i].a_type == A_SYM) out += std::string(" ") + av[i].a_w.w_sym->name;
        else out += " " + std::to_string(atom_getfloat(av + i));
    }
    return out;
}

t_atomarray *array_of(std::vector<t_atom> atoms) {
    return atomarray_new(static_cast<long>(atoms.size()), atoms.empty() ? nullptr : atoms.data());
}

TEST(ClassCompleteDictionary, GivesWhatCopyingTheClassDefaultsGives) {
    t_class *c = class_new("completetest_class", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(S("nobox"), c);
    t_dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    t_atom a[3];
    atom_setlong(a, 1);
    atom_setfloat(a + 1, 2.5);
    atom_setsym(a + 2, S("word"));
    dictionary_appendlong(proto, S("n"), 1);
    // This key is also set on each new dictionary, to 20, before the defaults arrive. Both ways
    // must settle the clash alike.
    dictionary_appendlong(proto, S("given"), 2);
    dictionary_appendatomarray(proto, S("numbers"), reinterpret_cast<t_object *>(array_of({a[0], a[1], a[2]})));
    dictionary_appendatomarray(proto, S("none"), reinterpret_cast<t_object *>(array_of({})));
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("x"), 3);
    t_atom holding;
    atom_setobj(&holding, inner);
    t_atomarray *with_object = array_of({holding});
    rux::atomarray_setowns(with_object, true);
    dictionary_appendatomarray(proto, S("objects"), reinterpret_cast<t_object *>(with_object));
    t_dictionary *sub = dictionary_new();
    dictionary_appendsym(sub, S("y"), S("z"));
    dictionary_appenddictionary(proto, S("sub"), reinterpret_cast<t_object *>(sub));

    std::vector<t_dictionary *> made;
    for (int way = 0; way < 2; ++way) {
        t_dictionary *d = dictionary_new();
        dictionary_appendlong(d, S("given"), 20);
        if (way == 0) EXPECT_EQ(dictionary_copyclassdefaults(c, d), RUX_ERR_NONE);
        else EXPECT_EQ(rux::class_completedictionary(c, d), RUX_ERR_NONE);
        made.push_back(d);
    }
    t_dictionary *copied = made[0], *completed = made[1];
    EXPECT_EQ(keys_of(completed), keys_of(copied));
    // Walking the reference's keys is enough, since the check above has already shown that both
    // key lists are equal.
    for (const std::string &key : keys_of(copied)) {
        EXPECT_EQ(atoms_of(completed, key.c_str()), atoms_of(copied, key.c_str())) << key;
        EXPECT_EQ(dictionary_entryisatomarray(completed, S(key.c_str())), dictionary_entryisatomarray(copied, S(key.c_str())))
            << key;
    }
    EXPECT_EQ(ruxtest::json_text(completed), ruxtest::json_text(copied));

    // Each holds arrays of its own: changing them leaves the prototype as it was.
    for (const char *key : {"numbers", "objects", "none"}) {
        t_object *mine = nullptr, *theirs = nullptr;
        ASSERT_EQ(dictionary_getatomarray(completed, S(key), &mine), RUX_ERR_NONE) << key;
        ASSERT_EQ(dictionary_getatomarray(proto, S(key), &theirs), RUX_ERR_NONE) << key;
        EXPECT_NE(mine, theirs) << key;
    }
    t_object *numbers = nullptr;
    dictionary_getatomarray(completed, S("numbers"), &numbers);
    // Shrinks the completed array to its first atom, 1. The prototype must still read as three
    // atoms, which the untouched copy supplies as the expected text.
    atomarray_setatoms(reinterpret_cast<t_atomarray *>(numbers), 1, a);
    EXPECT_EQ(atoms_of(proto, "numbers"), atoms_of(copied, "numbers"));
    EXPECT_EQ(atoms_of(completed, "numbers"), " 1.000000");
    t_object *sub_completed = nullptr;
    dictionary_getdictionary(completed, S("sub"), &sub_completed);
    EXPECT_NE(sub_completed, reinterpret_cast<t_object *>(sub));
    for (t_dictionary *d : made) object_free(d);
}

}  // namespace
