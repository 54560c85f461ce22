// Copying dictionaries: clones, unique copies, chosen entries, and the class prototype with its
// defaults.
#include <mutex>

#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

t_rux_err store_object(t_dictionary *d, t_symbol *key, t_object *o, long flags) {
    t_atom a;
    atom_setobj(&a, o);
    return dictionary_storeatom(d, key, &a, flags);
}

// Stores a clone of an owned object; an object without a clone leaves a null object and a
// line on the debugger output naming the caller.
void store_clone(t_dictionary *dst, t_symbol *key, t_object *o, const char *who) {
    t_object *copy = dictionary_clone_value(o);
    if (!copy)
        cpost("%s: non-clonable entity for key %s; class is %s", who, key->name,
              object_valid(o) ? object_classname(o)->name : "<NULL>");
    if (store_object(dst, key, copy, 0) != RUX_ERR_NONE && copy) object_free(copy);
}

// Stores an entry as a clone of its dictionary would hold it.
void store_as_clone(t_dictionary *dst, const DictSlot &e, const char *who) {
    if (e.value.a_type != A_OBJ)
        dictionary_storeatom(dst, e.key, &e.value, 0);
    else if (!slot_owns(e))
        dictionary_storeatom(dst, e.key, &e.value, e.flags);
    else
        store_clone(dst, e.key, e.value.a_w.w_obj, who);
}

bool lacks(t_dictionary *d, t_symbol *key) { return !dictionary_haskey(d, key); }

void clone_cb(const DictSlot &e, void *arg) {
    auto *dst = static_cast<t_dictionary *>(arg);
    store_as_clone(dst, e, "dictionary_clone_cb");
    return;
}

void copyunique_cb(const DictSlot &e, void *arg) {
    auto *dst = static_cast<t_dictionary *>(arg);
    if (lacks(dst, e.key)) store_as_clone(dst, e, "dictionary_copyunique_cb");
    return;
}

struct ClassDefaults {
    t_class *c;
    t_dictionary *dst;
    bool plain_arrays;  // arrays of numbers and symbols go in as plain lists
};

// Whether an array of these atoms is held as well by a plain list of the same atoms: numbers
// and symbols only, nothing owned.
bool plain_atoms_only(long ac, const t_atom *av) {
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type != A_LONG && av[i].a_type != A_FLOAT && av[i].a_type != A_SYM) return false;
    return true;
}

// Stores an array of numbers and symbols as a plain list, which becomes an array of the same
// atoms when a caller asks for the object: no array is made and freed for every new object that
// only reads the values. False for any other object.
bool store_plain_array(t_dictionary *dst, t_symbol *key, t_object *o) {
    long ac = 0;
    t_atom *av = nullptr;
    t_atom plain;
    if (!is_atomarray(o) || atomarray_atoms(o, &ac, &av) != RUX_ERR_NONE || !plain_atoms_only(ac, av) ||
        !plain_atoms_atom(ac, av, &plain))
        return false;
    if (dictionary_storeatom(dst, key, &plain, 0) != RUX_ERR_NONE) plain_release(plain);
    return true;
}

void classdefaults_cb(const DictSlot &e, void *arg) {
    auto *cd = static_cast<ClassDefaults *>(arg);
    if (!lacks(cd->dst, e.key)) return;
    t_atom value = e.value;
    t_atom user;
    if (defaults_getclassattr(cd->c->name, e.key, &user) == RUX_ERR_NONE) value = user;
    if (value.a_type != A_OBJ)
        dictionary_storeatom(cd->dst, e.key, &value, 0);
    else if (!cd->plain_arrays || !store_plain_array(cd->dst, e.key, value.a_w.w_obj))
        store_clone(cd->dst, e.key, value.a_w.w_obj, "dictionary_copyunique_defaults_cb");
}

t_rux_err copy_classdefaults(t_class *c, t_dictionary *dst, bool plain_arrays) {
    if (!c || !dst) return RUX_ERR_GENERIC;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto) return RUX_ERR_GENERIC;
    ClassDefaults cd{c, dst, plain_arrays};
    dictionary_visit(proto, classdefaults_cb, &cd);
    return RUX_ERR_NONE;
}

struct Chosen {
    t_symbol **keys;
    t_dictionary *dst;
};

void copyentries_cb(const DictSlot &e, void *arg) {
    auto *ch = static_cast<Chosen *>(arg);
    for (t_symbol **k = ch->keys; *k; ++k)
        if (*k == e.key) {
            store_as_clone(ch->dst, e, "dictionary_clone_cb");
            break;
        }
    return;
}

std::mutex g_prototype_mutex;

}  // namespace

t_rux_err class_completedictionary(t_class *c, t_dictionary *dst) { return copy_classdefaults(c, dst, true); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_dictionary *dictionary_clone(t_dictionary *d) {
    if (!d) return nullptr;
    t_dictionary *copy = dictionary_new();
    if (!copy) return nullptr;
    dictionary_visit(d, clone_cb, copy);
    return copy;
}

RUX_API t_rux_err dictionary_copyunique(t_dictionary *dst, t_dictionary *src) {
    if (!dst || !src) return RUX_ERR_GENERIC;
    dictionary_visit(src, copyunique_cb, dst);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_copyentries(t_dictionary *src, t_dictionary *dst, t_symbol **keys) {
    if (!src || !dst || !keys) return RUX_ERR_GENERIC;
    Chosen ch{keys, dst};
    dictionary_visit(src, copyentries_cb, &ch);
    return RUX_ERR_NONE;
}

t_rux_err dictionary_copyclassdefaults(t_class *c, t_dictionary *dst) { return copy_classdefaults(c, dst, false); }

RUX_API t_dictionary *dictionary_prototypefromclass(t_class *c) {
    static t_symbol *const prototype = gensym("prototype");
    if (!c) return nullptr;
    std::lock_guard<std::mutex> guard(g_prototype_mutex);
    if (auto *d = static_cast<t_dictionary *>(class_extra_lookup(c, prototype))) return d;
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_readonly(d, 1);
    if (class_extra_storeflags(c, prototype, reinterpret_cast<t_object *>(d), 0) != RUX_ERR_NONE) {
        object_free(d);
        return nullptr;
    }
    return d;
}

}  // extern "C"
