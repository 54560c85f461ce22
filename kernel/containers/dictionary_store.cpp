// Storing into dictionaries: one atom, strings and objects, atom lists, binbufs and attribute
// values.
#include <vector>

#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

// Routes each kind of value into dictionary_storeatom, which does the actual storing. Single
// values are wrapped in a local atom, while strings and atom lists first become new objects.
// Objects created here are freed again when the store reports an error; objects passed in by the
// caller are left alone. Binbufs and attributes are read into atoms first and then take the same
// paths.
t_rux_err store_object(t_dictionary *d, t_symbol *key, t_object *o, long flags) {
    t_atom a;
    atom_setobj(&a, o);
    return dictionary_storeatom(d, key, &a, flags);
}

// Stores a new atom array of the atoms; the array is freed again when the store fails.
t_rux_err store_new_array(t_dictionary *d, t_symbol *key, long ac, const t_atom *av) {
    // Tested before the array is built, so bad arguments cost no allocation.
    if (!d || !key) return RUX_ERR_GENERIC;
    t_object *aa = atomarray_make(ac, av);
    if (!aa) return RUX_ERR_GENERIC;
    t_rux_err err = store_object(d, key, aa, 0);
    if (err != RUX_ERR_NONE) object_free(aa);
    return err;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err dictionary_appendlong(t_dictionary *d, t_symbol *key, t_atom_long value) {
    t_atom a;
    atom_setlong(&a, value);
    return dictionary_storeatom(d, key, &a, 0);
}

RUX_API t_rux_err dictionary_appendfloat(t_dictionary *d, t_symbol *key, double value) {
    t_atom a;
    atom_setfloat(&a, value);
    return dictionary_storeatom(d, key, &a, 0);
}

RUX_API t_rux_err dictionary_appendsym(t_dictionary *d, t_symbol *key, t_symbol *value) {
    t_atom a;
    atom_setsym(&a, value);
    return dictionary_storeatom(d, key, &a, 0);
}

RUX_API t_rux_err dictionary_appendatom(t_dictionary *d, t_symbol *key, const t_atom *value) {
    return dictionary_storeatom(d, key, value, 0);
}

RUX_API t_rux_err dictionary_appendstring(t_dictionary *d, t_symbol *key, const char *value) {
    if (!d || !key) return RUX_ERR_GENERIC;
    t_object *s = string_make(value);
    if (!s) return RUX_ERR_GENERIC;
    t_rux_err err = store_object(d, key, s, 0);
    // A failed store has not taken the string, so it is freed here instead of leaking.
    if (err != RUX_ERR_NONE) object_free(s);
    return err;
}

RUX_API t_rux_err dictionary_appendobject(t_dictionary *d, t_symbol *key, t_object *value) {
    // On an error the object stays with the caller, since this function frees nothing itself.
    return store_object(d, key, value, 0);
}

RUX_API t_rux_err dictionary_appendobject_flags(t_dictionary *d, t_symbol *key, t_object *value, long flags) {
    return store_object(d, key, value, flags);
}

RUX_API t_rux_err dictionary_appenddictionary(t_dictionary *d, t_symbol *key, t_object *value) {
    // Objects of another class are refused before anything is stored.
    if (!is_dictionary(value)) return RUX_ERR_GENERIC;
    return store_object(d, key, value, 0);
}

RUX_API t_rux_err dictionary_appendatomarray(t_dictionary *d, t_symbol *key, t_object *value) {
    if (!is_atomarray(value)) return RUX_ERR_GENERIC;
    return store_object(d, key, value, 0);
}

RUX_API t_rux_err dictionary_appendatoms(t_dictionary *d, t_symbol *key, long argc, const t_atom *argv) {
    return store_new_array(d, key, argc, argv);
}

RUX_API t_rux_err dictionary_appendbinbuf(t_dictionary *d, t_symbol *key, t_binbuf *value) {
    std::vector<t_atom> atoms;
    long typeindex = 0, valueoffset = 0;
    t_atom a;
    while (value && binbuf_getatom(value, &typeindex, &valueoffset, &a) == 0) atoms.push_back(a);
    // A null binbuf skips the loop, so it fails here just like an empty one.
    if (atoms.empty()) return RUX_ERR_GENERIC;
    return store_new_array(d, key, static_cast<long>(atoms.size()), atoms.data());
}

RUX_API t_rux_err dictionary_appendattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj) {
    return dictionary_appendattribute_frozen(d, key, attrname, obj, 0);
}

t_rux_err dictionary_appendattribute_frozen(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj,
                                            long frozen) {
    static t_symbol *const offset_array = gensym("attr_offset_array");
    if (!d || !key || !obj) return RUX_ERR_GENERIC;
    t_object *attr = object_attr_get(obj, attrname);
    if (!attr) return RUX_ERR_GENERIC;
    // A value that is not frozen is read into a block on the stack when it fits: saving asks
    // this of every saved attribute of every box.
    t_atom room[8];
    // Goes in as the room available and comes back as the number of atoms read.
    long ac = 8;
    t_atom *av = room;
    t_rux_err err = frozen ? dictionary_attr_value(obj, attrname, frozen, &ac, &av)
                           : object_attr_getvalueof(obj, attrname, &ac, &av);
    if (err == RUX_ERR_NONE) {
        // One atom is stored bare and any other count becomes an array, so 4 values give an array
        // of 4. An attribute of class attr_offset_array is the exception: even its single value is
        // stored as an array of 1.
        if (ac == 1 && av && object_classname(attr) != offset_array)
            err = dictionary_storeatom(d, key, av, 0);
        else
            err = store_new_array(d, key, ac, av);
    }
    // The getter may have replaced av with a block of its own; only that one is freed, never the
    // stack room.
    if (av && av != room) sysmem_freeptr(av);
    return err;
}

}  // extern "C"
