// Method and attribute look-up on classes.
#include <cstring>
#include <string>

#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "class_internal.h"
#include "class_method_records.h"
#include "kernel/containers/dictionary.h"
#include "object_internal.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

// Both entries are filled on first use and handed out by address, so callers share one entry for
// the whole program. A null `sym` means not filled yet.
t_messlist g_free_entry{};
t_messlist g_nonmethod_entry{};

t_messlist *free_entry() {
    if (!g_free_entry.sym) {
        g_free_entry.fun = reinterpret_cast<t_method>(object_free);
        g_free_entry.sym = gensym("free");
    }
    return &g_free_entry;
}

t_symbol *sym_free() {
    static t_symbol *const s = gensym("free");
    return s;
}

t_messlist *nonmethod_entry() {
    if (!g_nonmethod_entry.sym) {
        g_nonmethod_entry.fun = nothing_method();
        g_nonmethod_entry.sym = gensym("nonmethod");
    }
    return &g_nonmethod_entry;
}

// Splits an attribute message: "getfoo" asks for the getter of foo, anything else for the setter.
t_symbol *attr_name_of(t_symbol *sel, long *get) {
    const char *n = sel->name;
    // Only the prefix is tested: "getfoo" gives foo with `*get` 1, "foo" gives itself with 0, and
    // a selector like "getter" is read as the getter of "ter".
    if (std::strncmp(n, "get", 3) == 0) {
        *get = 1;
        return gensym(n + 3);
    }
    *get = 0;
    return sel;
}

// One function answers every wrapped getter, because it recovers the attribute's name from the
// selector it was called with: "getfoo" reads foo and sends its value to the object's "dumpout"
// method. It answers -1 when nothing follows "get" or the value can't be read.
void *dumpout_getter(t_object *x, t_symbol *s, long, t_atom *) {
    if (!s || std::strlen(s->name) <= 3 || std::strncmp(s->name, "get", 3) != 0) return reinterpret_cast<void *>(-1);
    t_symbol *name = gensym(s->name + 3);
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) != RUX_ERR_NONE) return reinterpret_cast<void *>(-1);
    object_method(x, gensym("dumpout"), name, ac, av);
    // The atoms were allocated by the value call for this caller, so they are released only once
    // "dumpout" has used them.
    sysmem_freeptr(av);
    return nullptr;
}

struct DumpoutWrap {
    t_class *c;
};

// Runs for each entry of the class's attribute table and skips attributes that answer 0 to
// "usercanget". A_GIMME matches the selector, count and atoms that dumpout_getter takes.
void *wrap_one(t_hashtab_entry *e, DumpoutWrap *w) {
    if (!e->value || !object_method(e->value, gensym("usercanget"))) return nullptr;
    std::string sel = std::string("get") + e->key->name;
    class_addmethod(w->c, reinterpret_cast<t_method>(dumpout_getter), sel.c_str(), A_GIMME, 0);
    return nullptr;
}

// Adds an attribute's default to the class prototype, under the attribute's name: the value of
// its own attribute "default", else of "defaultname", which the object defaults also learn of.
void *prototype_add(t_hashtab_entry *e, t_class *c) {
    static t_symbol *const sym_default = gensym("default");
    static t_symbol *const sym_defaultname = gensym("defaultname");
    t_object *attr = e->value;
    if (!attr) return nullptr;
    t_symbol *key = attr_meta_has(attr, sym_default) ? sym_default
                    : attr_meta_has(attr, sym_defaultname) ? sym_defaultname
                                                            : nullptr;
    if (!key) return nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (proto && attr_meta_pending(attr)) {
        // Read from the attribute's records: the prototype does not make its attributes.
        long ac = 0;
        t_atom *av = nullptr;
        if (attr_meta_value(attr, key, &ac, &av) == RUX_ERR_NONE) {
            // A single value is stored as a plain atom; any other count, such as the four numbers
            // of a colour, goes in as a list.
            if (ac == 1 && av) dictionary_storeatom(proto, e->key, av, 0);
            else dictionary_appendatoms(proto, e->key, ac, av);
        }
        sysmem_freeptr(av);
    } else if (proto) {
        dictionary_appendattribute(proto, e->key, key, attr);
    }
    // Reached even when there is no prototype dictionary. An attribute that has both keys was
    // matched on "default" above, so it is not passed on here.
    if (key == sym_defaultname) defaults_classaddattr(c, attr);
    return nullptr;
}

struct AttrApply {
    t_object *x;
};

void *apply_one(t_hashtab_entry *e, AttrApply *a) {
    if (!e->value) return nullptr;
    auto *copy = static_cast<t_object *>(object_method(e->value, gensym("object_clone")));
    // The object gets a clone, so the table keeps its own attribute and can be applied to further
    // objects.
    if (copy) object_addattr(a->x, copy);
    return nullptr;
}

}  // namespace

// Searches the class's `methods` table, not the method records. `c` must not be null, and a name
// stored with a null object counts as not found.
t_messlist *class_findmethod_filed(t_class *c, t_symbol *s) {
    t_object *mo = nullptr;
    if (hashtab_lookup(c->methods, s, &mo) != RUX_ERR_NONE || !mo) return nullptr;
    return method_object_entry(mo);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_method class_method(t_class *c, t_symbol *methodname) {
    // "free" is answered before the class is looked at, so it gives object_free even for a null
    // class or one that entered its own "free".
    if (methodname == sym_free()) return reinterpret_cast<t_method>(object_free);
    t_messlist *m = class_findmethod(c, methodname);
    return m ? m->fun : nothing_method();
}

RUX_API t_messlist *class_mess(t_class *c, t_symbol *methodname) {
    if (methodname == sym_free()) return free_entry();
    // The nonmethod entry stands in only for a null class or one without a method list. For a
    // selector missing from an existing list, the answer is whatever class_findmethod gives, which
    // can be null.
    if (!c || !c->messlist) return nonmethod_entry();
    return class_findmethod(c, methodname);
}

RUX_API t_object *class_getmethod_object(t_class *c, t_symbol *methodname) {
    if (!c) return nullptr;
    // The records come first because they make the method object on first request and file it in
    // the "methods" table; they answer null for a selector the class never entered.
    if (t_object *mo = method_records_object(c, methodname)) return mo;
    // A method object filed in the table by hand.
    t_object *mo = nullptr;
    if (auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, gensym("methods")))) hashtab_lookup(table, methodname, &mo);
    return mo;
}

RUX_API t_object *class_attr_get(t_class *c, t_symbol *attrname) {
    if (!c || !c->attributes || !attrname) return nullptr;
    t_object *attr = nullptr;
    hashtab_lookup(c->attributes, attrname, &attr);
    return attr;
}

RUX_API t_method class_attr_method(t_class *c, t_symbol *methodname, void **attr, long *get) {
    // The outputs are cleared before any check, so a failed look-up leaves no stale values in
    // those the caller supplied.
    if (attr) *attr = nullptr;
    if (get) *get = 0;
    if (!c || !methodname || !attr || !get) return nullptr;
    long want_get = 0;
    t_symbol *name = attr_name_of(methodname, &want_get);
    t_object *a = class_attr_get(c, name);
    if (!a) return nullptr;
    *attr = a;
    *get = want_get;
    // For "getfoo" the attribute foo is asked for its "get" method, for "foo" its "set" method. By
    // now `attr` and `get` are already set, whatever this answers.
    return reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym(want_get ? "get" : "set")));
}

RUX_API t_rux_err class_buildprototype(t_class *c) {
    if (!c) return RUX_ERR_INVALID_PTR;
    if (c->attributes) hashtab_funall(c->attributes, reinterpret_cast<t_method>(prototype_add), c);
    return RUX_ERR_NONE;
}

RUX_API t_object *class_cloneprototype(t_class *c) {
    auto *proto = c ? static_cast<t_dictionary *>(class_extra_lookup(c, gensym("prototype"))) : nullptr;
    // A null class or one without a prototype yields a new empty dictionary, so callers need no
    // separate case for it.
    t_dictionary *d = proto ? dictionary_clone(proto) : dictionary_new();
    if (d) dictionary_readonly(d, 1);
    return reinterpret_cast<t_object *>(d);
}

RUX_API t_rux_err class_dumpout_wrap(t_class *c) {
    if (!c) return RUX_ERR_INVALID_PTR;
    if (!c->attributes) return RUX_ERR_NONE;
    DumpoutWrap w{c};
    hashtab_funall(c->attributes, reinterpret_cast<t_method>(wrap_one), &w);
    return RUX_ERR_NONE;
}

RUX_API long object_classname_compare(void *x, t_symbol *name) {
    if (!name) return 0;
    // Comparing pointers is enough, since gensym gives one symbol per name.
    return object_classname(x) == name ? 1 : 0;
}

RUX_API t_rux_err object_attrhash_apply(t_object *x, t_hashtab *attrhash) {
    if (!x || !attrhash) return RUX_ERR_INVALID_PTR;
    AttrApply a{x};
    hashtab_funall(attrhash, reinterpret_cast<t_method>(apply_one), &a);
    return RUX_ERR_NONE;
}

}  // extern "C"
