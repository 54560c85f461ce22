// Dictionaries and attributes: an attribute's value for storing, attribute arguments stored in
// a box dictionary, and a dictionary's entries applied to an object's attributes.
#include <cstdint>
#include <vector>

#include "kernel/attributes/attr.h"
#include "kernel/attributes/attr_meta.h"
#include "rux_attr.h"
#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

// Attributes carrying this flag are not set from box dictionaries.
constexpr intptr_t kAttrNotFromDict = 0x10000000;

bool is_attribute_word(const t_atom &a) { return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '@'; }

// Whether the attribute object says its value is kept as one atom-array object.
bool wants_atomarray(t_object *attr) {
    static t_symbol *const atomarray = gensym("atomarray");
    long ac = 0;
    t_atom *av = nullptr;
    if (!object_attr_get(attr, atomarray) || object_attr_getvalueof(attr, atomarray, &ac, &av) != RUX_ERR_NONE)
        return false;
    bool on = ac > 0 && av && atom_getlong(av) != 0;
    if (av) sysmem_freeptr(av);
    return on;
}

struct Apply {
    t_object *x;
    t_dictionary *d;
};

void apply_entry(const DictSlot &e, void *arg) {
    auto *ap = static_cast<Apply *>(arg);
    t_object *x = ap->x;
    t_object *attr = object_attr_get(x, e.key);
    if (!attr) return;
    if (attr_flags(attr) & kAttrNotFromDict) return;
    t_atom a = e.value;
    const bool plain_list = a.a_type == kPlainAtoms;
    if (plain_list || (a.a_type == A_OBJ && is_atomarray(a.a_w.w_obj))) {
        if (wants_atomarray(attr)) {
            t_object *array = nullptr;
            if (plain_list && dictionary_getatomarray(ap->d, e.key, &array) != RUX_ERR_NONE) return;
            if (plain_list) atom_setobj(&a, array);
            object_attr_setvalueof(x, e.key, 1, &a);
            return;
        }
        long ac = 0;
        t_atom *av = nullptr;
        if (plain_list) {
            ac = plain_count(a);
            av = plain_atoms(a);
        } else {
            atomarray_atoms(a.a_w.w_obj, &ac, &av);
        }
        dictionary_convert_strings(ap->d, e.key, ac, av);
        object_attr_setvalueof(x, e.key, ac, av);
        return;
    }
    if (a.a_type == kPlainText) {
        atom_setsym(&a, gensym(plain_text(a)));
    } else if (atomisstring(&a)) {
        const char *text = string_text(a.a_w.w_obj);
        atom_setsym(&a, gensym(text ? text : ""));
    } else if (a.a_type == A_SYM && !a.a_w.w_sym) {
        atom_setsym(&a, gensym(""));
    }
    object_attr_setvalueof(x, e.key, 1, &a);
    return;
}

}  // namespace

t_rux_err dictionary_attr_value(t_object *obj, t_symbol *attrname, long frozen, long *ac, t_atom **av) {
    *ac = 0;
    *av = nullptr;
    // A frozen attribute keeps the value of the moment it was frozen.
    if (frozen && object_attr_getfrozenvalue(obj, attrname, 1, ac, av) == RUX_ERR_NONE) return RUX_ERR_NONE;
    return object_attr_getvalueof(obj, attrname, ac, av);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err attr_args_dictionary(t_dictionary *x, short ac, t_atom *av) {
    if (!x || !av || ac <= 0) return RUX_ERR_GENERIC;
    long i = 0;
    while (i < ac && !is_attribute_word(av[i])) ++i;
    while (i < ac) {
        t_symbol *name = gensym(av[i].a_w.w_sym->name + 1);
        long start = ++i;
        while (i < ac && !is_attribute_word(av[i])) ++i;
        long n = i - start;
        // An attribute word that ends the list is not stored; one directly followed by another
        // stores nothing either.
        if (n == 1) {
            dictionary_storeatom(x, name, av + start, 0);
        } else if (n > 1) {
            t_object *aa = atomarray_make(n, av + start);
            t_atom a;
            atom_setobj(&a, aa);
            if (aa && dictionary_storeatom(x, name, &a, 0) != RUX_ERR_NONE) object_free(aa);
        }
    }
    return RUX_ERR_NONE;
}

RUX_API t_rux_err attr_dictionary_process(void *x, t_dictionary *d) {
    if (!x || !d) return RUX_ERR_GENERIC;
    Apply ap{static_cast<t_object *>(x), d};
    dictionary_visit_plain(d, apply_entry, &ap);
    return RUX_ERR_NONE;
}

}  // extern "C"
