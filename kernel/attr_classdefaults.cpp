// A new object's box dictionary completed from its class: the prototype's entries that the
// dictionary lacks, the user's stored default before the prototype's value.
#include "kernel/attr.h"
#include "kernel/dictionary.h"
#include "kernel/object_internal.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/defaults.h"

namespace rux {

namespace {

struct Completion {
    t_class *c;
    t_dictionary *dst;
};

// Whether an array of these atoms is held as well by a plain list of the same atoms: numbers
// and symbols only, nothing owned.
bool plain_atoms_only(long ac, const t_atom *av) {
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type != A_LONG && av[i].a_type != A_FLOAT && av[i].a_type != A_SYM) return false;
    return true;
}

// An array of numbers and symbols goes in as a plain list, which becomes an array of the same
// atoms when a caller asks for the object: no array is made and freed for every box that only
// reads the values. Any other object goes in as its clone.
void store_default_object(t_dictionary *dst, t_symbol *key, t_object *o) {
    long ac = 0;
    t_atom *av = nullptr;
    t_atom plain;
    if (is_atomarray(o) && atomarray_atoms(o, &ac, &av) == RUX_ERR_NONE && plain_atoms_only(ac, av) &&
        plain_atoms_atom(ac, av, &plain)) {
        if (dictionary_storeatom(dst, key, &plain, 0) != RUX_ERR_NONE) plain_release(plain);
        return;
    }
    t_object *copy = dictionary_clone_value(o);
    if (!copy)
        cpost("%s: non-clonable entity for key %s; class is %s", "dictionary_copyunique_defaults_cb", key->name,
              object_valid(o) ? object_classname(o)->name : "<NULL>");
    t_atom a;
    atom_setobj(&a, copy);
    if (dictionary_storeatom(dst, key, &a, 0) != RUX_ERR_NONE && copy) object_free(copy);
}

void complete_cb(const DictSlot &e, void *arg) {
    auto *cd = static_cast<Completion *>(arg);
    if (dictionary_haskey(cd->dst, e.key)) return;
    t_atom value = e.value;
    t_atom user;
    if (defaults_getclassattr(cd->c->name, e.key, &user) == RUX_ERR_NONE) value = user;
    if (value.a_type == A_OBJ)
        store_default_object(cd->dst, e.key, value.a_w.w_obj);
    else
        dictionary_storeatom(cd->dst, e.key, &value, 0);
}

}  // namespace

t_rux_err class_completedictionary(t_class *c, t_dictionary *dst) {
    if (!c || !dst) return RUX_ERR_GENERIC;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto) return RUX_ERR_GENERIC;
    Completion cd{c, dst};
    dictionary_visit(proto, complete_cb, &cd);
    return RUX_ERR_NONE;
}

}  // namespace rux
