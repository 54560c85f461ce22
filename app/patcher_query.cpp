// Patcher queries: the kind of an object from its class name (no message is sent), an object
// box's answer to "understands", an object's subpatchers, and the walk over every patcher of
// every open window.
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_patcher.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace {

using namespace rux;

// The name of the object's class, the empty symbol for a class without one.
t_symbol *class_name(t_object *x) {
    if (!x || !object_valid(x)) return nullptr;
    t_class *c = object_class_of(x);
    return c && c->name ? c->name : gensym("");
}

bool is_class(t_object *x, const char *name) { return class_name(x) == gensym(name); }

// Most subpatchers asked of one object; guards against an object that never answers null.
constexpr long kMostSubpatchers = 4096;

struct Walk {
    t_method fn;
    void *arg;
    t_hashtab *visited;
};

// Whether a patcher lives inside a box or below a parent: it is reached from its top patcher.
bool is_inner(t_object *patcher) {
    t_object *box = nullptr;
    object_method(patcher, gensym("getvnewobj"), &box);
    if (box) return true;
    long parent = 0;
    void *answer = object_method(patcher, gensym("getparent"), &parent);
    return parent != 0 || answer != nullptr;
}

long visit_window(t_object *window, Walk *w) {
    std::vector<t_object *> patchers;
    long index = 0;
    while (index < kMostSubpatchers) {
        auto *p = static_cast<t_object *>(object_subpatcher(window, &index, w->arg));
        if (!p) break;
        patchers.push_back(p);
    }
    t_object *own = object_attr_getobj(window, gensym("patcher"));
    if (own) patchers.push_back(own);
    std::vector<t_object *> done;
    for (t_object *p : patchers) {
        bool seen = false;
        for (t_object *d : done) seen = seen || d == p;
        if (seen) continue;
        done.push_back(p);
        if ((p == window || p == own) && is_inner(p)) continue;
        long out = 0;
        object_method(p, gensym("traverseunique"), w->fn, w->arg, w->visited, &out);
        if (out) break;
    }
    return 0;
}

}  // namespace

extern "C" {

RUX_API long ispatcher(t_object *x) { return is_class(x, "jpatcher"); }
RUX_API long isnewex(t_object *x) { return is_class(x, "newobj"); }
RUX_API long isbpatcher(t_object *x) { return is_class(x, "bpatcher"); }

RUX_API long object_box_isclass(t_object *x, t_symbol *classname) {
    if (!x || !classname || !object_attr_get(x, gensym("box"))) return 0;
    t_object *box = object_attr_getobj(x, gensym("box"));
    return box && class_name(box) == classname ? 1 : 0;
}

RUX_API long newex_knows(t_object *box, t_symbol *selector) {
    if (!isnewex(box)) return 0;
    t_atom a, rv;
    atom_setsym(&a, selector);
    atom_setlong(&rv, 0);
    if (object_method_typed(box, gensym("understands"), 1, &a, &rv) != RUX_ERR_NONE) return 0;
    return atom_getlong(&rv);
}

RUX_API void *object_subpatcher(t_object *x, long *index, void *arg) {
    if (!x || !index || !object_valid(x)) return nullptr;
    static t_symbol *const subpatcher = gensym("subpatcher");
    t_messlist *m = class_findmethod(object_class_of(x), subpatcher);
    if (!m || !m->fun) return nullptr;
    void *found = nullptr;
    if (m->types[0] == A_GIMMEBACK) {
        t_atom a, rv;
        atom_setlong(&a, static_cast<t_atom_long>(*index));
        atom_setobj(&rv, nullptr);
        if (object_method_typed(x, subpatcher, 1, &a, &rv) == RUX_ERR_NONE && rv.a_type == A_OBJ) found = rv.a_w.w_obj;
    } else {
        found = m->fun(x, *index, arg);
    }
    ++*index;
    return found;
}

RUX_API void patcher_eachdo(t_method fn, void *arg) {
    t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind"));
    t_method iterate = jwind ? class_method(jwind, gensym("iterate")) : nullptr;
    if (!fn || !iterate || iterate == nothing_method()) return;
    Walk w{fn, arg, hashtab_new(0)};
    if (!w.visited) return;
    hashtab_flags(w.visited, ITEM_FLAG_DATA | ITEM_FLAG_SILENT);
    iterate(nullptr, reinterpret_cast<void *>(visit_window), &w);
    object_free(w.visited);
}

RUX_API long patcher_boxname(t_object *, t_object *box, t_symbol **name) {
    if (!box || !name) return -1;
    *name = object_attr_getsym(box, gensym("varname"));
    return 0;
}

}  // extern "C"
