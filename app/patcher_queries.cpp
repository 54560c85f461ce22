// Questions about objects that read only the class name and ask the objects by message.
#include "app/patcher_queries.h"

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_typedcall.h"
#include "kernel/object_internal.h"

namespace {

// Null and invalid objects answer false before the class name is read. Symbols are interned by
// gensym, so comparing the two pointers compares the names.
bool is_class(t_object *x, const char *name) { return x && rux::object_valid(x) && object_classname(x) == gensym(name); }

}  // namespace

extern "C" {

RUX_API long ispatcher(t_object *x) { return is_class(x, "jpatcher") ? 1 : 0; }
RUX_API long isnewex(t_object *x) { return is_class(x, "newobj") ? 1 : 0; }
RUX_API long isbpatcher(t_object *x) { return is_class(x, "bpatcher") ? 1 : 0; }

RUX_API long newex_knows(t_object *box, t_symbol *selector) {
    if (!isnewex(box) || !selector) return 0;
    t_atom a, rv;
    atom_setsym(&a, selector);
    atom_setlong(&rv, 0);
    // An error from the call counts as "does not understand"; rv starts at 0, so a method that
    // leaves it untouched gives 0 as well.
    if (object_method_typed(box, gensym("understands"), 1, &a, &rv) != RUX_ERR_NONE) return 0;
    return atom_getlong(&rv);
}

RUX_API void *object_subpatcher(t_object *x, long *index, void *arg) {
    if (!x || !index || !rux::object_valid(x)) return nullptr;
    t_messlist *m = class_mess(object_class(x), gensym("subpatcher"));
    // The entry's own selector is checked again, so an entry standing for another message is not
    // called as "subpatcher".
    if (!m || m->sym != gensym("subpatcher") || !m->fun) return nullptr;
    void *result = nullptr;
    // A method declared A_GIMMEBACK takes the index as an atom and answers through rv; any other
    // is called directly with index and arg.
    if (m->types[0] == A_GIMMEBACK) {
        t_atom a, rv;
        atom_setlong(&a, *index);
        atom_setobj(&rv, nullptr);
        object_method_typed(x, gensym("subpatcher"), 1, &a, &rv);
        result = rv.a_type == A_OBJ ? rv.a_w.w_obj : nullptr;
    } else {
        result = m->fun(x, reinterpret_cast<void *>(*index), arg);
    }
    // The index moves on even after a null answer, so a caller starting at 0 asks for 0, 1, 2 and
    // stops at the first null.
    ++*index;
    return result;
}

RUX_API t_rux_err patcher_boxname(t_object *, t_object *box, t_symbol **name) {
    if (!box || !name) return RUX_ERR_GENERIC;
    *name = object_attr_getsym(box, gensym("varname"));
    return RUX_ERR_NONE;
}

}  // extern "C"
