// The values dictionaries hold besides plain atoms: atom arrays and strings, and the clone of
// an owned value.
#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_string.h"
#include "rux_symbol.h"

namespace rux {

// Lets dictionary code handle atom arrays, strings and nested dictionaries as plain object
// pointers, casting to the typed calls underneath. The class tests check validity and then compare
// the interned class name. String atoms can be turned into symbol atoms in two ways, which differ
// in who frees the string.
t_object *atomarray_make(long ac, const t_atom *av) { return reinterpret_cast<t_object *>(atomarray_new(ac, av)); }

t_rux_err atomarray_atoms(t_object *aa, long *ac, t_atom **av) {
    *ac = 0;
    *av = nullptr;
    // Both outputs are cleared by now, so a caller that fails here sees no atoms.
    if (!is_atomarray(aa)) return RUX_ERR_GENERIC;
    return atomarray_getatoms(reinterpret_cast<t_atomarray *>(aa), ac, av);
}

bool is_atomarray(const t_object *o) {
    static t_symbol *const name = gensym("atomarray");
    return object_valid(o) && object_class_of(o)->name == name;
}

bool is_dictionary(const t_object *o) {
    static t_symbol *const name = gensym("dictionary");
    return object_valid(o) && object_class_of(o)->name == name;
}

t_object *string_make(const char *text) { return reinterpret_cast<t_object *>(string_new(text)); }

const char *string_text(t_object *s) { return string_getptr(reinterpret_cast<t_string *>(s)); }

t_object *dictionary_clone_value(t_object *o) {
    static t_symbol *const clone = gensym("object_clone");
    if (!object_valid(o)) return nullptr;
    return static_cast<t_object *>(object_method(o, clone));
}

// Frees nothing itself: when the string is owned, the caller gets the object back to free,
// otherwise null.
t_object *dictionary_convert_string(t_atom *a, bool owned) {
    if (!atomisstring(a)) return nullptr;
    t_object *s = a->a_w.w_obj;
    const char *text = string_text(s);
    atom_setsym(a, gensym(text ? text : ""));
    return owned ? s : nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" void atom_stringtosym(t_atom *a) {
    if (!a || !atomisstring(a)) return;
    t_object *s = a->a_w.w_obj;
    const char *text = string_text(s);
    // The symbol is made before the string is freed, because the text comes from it.
    t_symbol *sym = gensym(text ? text : "");
    object_free(s);
    atom_setsym(a, sym);
}
