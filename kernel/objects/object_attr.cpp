// Attribute access through objects: instance attributes and methods kept in the object's obex,
// the class's attributes, and the per-class "attr_get", "attr_gettarget" and "attr_getnames"
// methods, cached in the class.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr.h"
#include "class_internal.h"
#include "object_internal.h"

namespace rux {

namespace {

// Finds attributes on an object and reads, writes, adds, removes and lists them. Lookups go
// through object_attr_get, which asks the object's own table, then the class's, then a method the
// class may supply. Getting and setting a value share one path: attr_search finds the attribute
// and its owner, attr_target turns the owner into the pointer the accessor takes, and the accessor
// does the work. Instance attributes and methods live in hash tables in the obex, made on the
// first add. Adding an attribute, or removing an attribute or method, advances a generation
// counter that other code can read.
t_messlist g_attr_getdump{};
t_messlist g_attr_setvalueof{};

t_symbol *sym_attributes() {
    static t_symbol *s = gensym("attributes");
    return s;
}

std::atomic<uint64_t> g_attr_generation{1};

// The lookup's error code is dropped and `table` starts null, so callers test only the pointer.
t_hashtab *instance_table(void *x, t_symbol *key) {
    t_object *table = nullptr;
    object_obex_lookup(x, key, &table);
    return reinterpret_cast<t_hashtab *>(table);
}

// The class's cached method for a selector: looked up once, -1 remembered when absent.
t_method cached_method(t_class *c, t_method *cache, const char *selector) {
    // One pointer holds three states: null is not asked yet, -1 is asked and absent, anything else
    // is the method. Without the -1, a class lacking the method would be searched again on each
    // call.
    if (*cache == reinterpret_cast<t_method>(-1)) return nullptr;
    if (!*cache) {
        t_messlist *m = class_findmethod(c, gensym(selector));
        *cache = m ? m->fun : reinterpret_cast<t_method>(-1);
        if (!m) return nullptr;
    }
    return *cache;
}

t_object *instance_attr(void *x, t_symbol *name) {
    t_hashtab *table = instance_table(x, sym_attributes());
    t_object *attr = nullptr;
    if (table) hashtab_lookup(table, name, &attr);
    return attr;
}

// `free_it` chooses between deleting the entry together with its object and only taking the entry
// out, which leaves the object to the caller.
t_rux_err remove_from_table(void *x, t_symbol *key, t_symbol *name, bool free_it) {
    if (!x || !name) return RUX_ERR_INVALID_PTR;
    // The counter moves before and after the change. A reader that caches a result between the two
    // steps holds a number that the second step makes stale.
    attr_changed();
    if (!object_obex_get(x)) return RUX_ERR_GENERIC;
    t_hashtab *table = instance_table(x, key);
    if (!table) return RUX_ERR_GENERIC;
    const t_rux_err err = free_it ? hashtab_delete(table, name) : hashtab_chuckkey(table, name);
    attr_changed();
    return err;
}

// The attribute named `name` of x, looking into an object box's inner object when x has none.
t_object *attr_search(void *x, t_symbol *name, void **target) {
    *target = x;
    t_object *attr = object_attr_get(x, name);
    static t_symbol *const newobj = gensym("newobj");
    if (!attr && object_classname(x) == newobj) {
        // The box's own "object" attribute names the inner object (asked by its getter: a
        // message "getobject" would call that getter without its arguments).
        void *inner = object_attr_get(x, gensym("object")) ? object_attr_getobj(x, gensym("object")) : nullptr;
        *target = inner ? inner : x;
        // With no inner object this repeats the lookup on x and finds nothing again. `*target` is
        // set either way, so callers must test the returned attribute before using it.
        attr = object_attr_get(*target, name);
    }
    return attr;
}

// The object an attribute's accessors take: the class's "attr_gettarget" answer, or the object
// itself. The method is asked with the attribute's name (null when none is known), since an
// object may hold some attributes itself and leave others to an object it carries.
void *attr_target(void *x, t_symbol *name) {
    t_class *c = object_class(x);
    if (!c) return x;
    // The method's answer is passed on as it is, null included; the value getter and setter turn a
    // null target into an error.
    if (t_method m = cached_method(c, &c->attrgettarget_cache, "attr_gettarget")) return m(x, name);
    return x;
}

// Answers a "get" message by sending the value out of the object's "dumpout": "getcolor" reads the
// attribute "color" and sends "color" followed by its atoms.
t_rux_err attr_getdump(void *x, t_symbol *s, long, t_atom *) {
    // A selector shorter than three characters is refused because `name + 3` below would point
    // past its terminating null.
    if (!s || std::strlen(s->name) < 3) return RUX_ERR_GENERIC;
    if (!zgetfn(static_cast<t_object *>(x), gensym("dumpout"))) return RUX_ERR_GENERIC;
    t_symbol *name = gensym(s->name + 3);
    // Zero and null tell the getter that no buffer is supplied; the one that comes back is freed
    // after the send.
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    object_method(x, gensym("dumpout"), name, ac, av);
    sysmem_freeptr(av);
    return RUX_ERR_NONE;
}

t_rux_err attr_setvalueof(void *x, t_symbol *s, long ac, t_atom *av) { return object_attr_setvalueof(x, s, ac, av); }

}  // namespace

uint64_t attr_generation() { return g_attr_generation.load(std::memory_order_acquire); }
void attr_changed() { g_attr_generation.fetch_add(1, std::memory_order_acq_rel); }

// `sym` doubles as the mark that the entry is filled, so it is set last. A_GIMME makes typed
// dispatch pass the selector along, which attr_getdump needs to work out the attribute's name.
t_messlist *mess_attr_getdump() {
    if (!g_attr_getdump.sym) {
        g_attr_getdump.fun = reinterpret_cast<t_method>(attr_getdump);
        g_attr_getdump.types[0] = A_GIMME;
        g_attr_getdump.sym = gensym("g_mess_attr_getdump");
    }
    return &g_attr_getdump;
}

t_messlist *mess_attr_setvalueof() {
    if (!g_attr_setvalueof.sym) {
        g_attr_setvalueof.fun = reinterpret_cast<t_method>(attr_setvalueof);
        g_attr_setvalueof.types[0] = A_GIMME;
        g_attr_setvalueof.sym = gensym("g_mess_attr_setvalueof");
    }
    return &g_attr_setvalueof;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err object_addattr(void *x, t_object *attr) {
    if (!x || !attr) return RUX_ERR_INVALID_PTR;
    t_symbol *name = attr_name(attr);
    if (!name) return RUX_ERR_INVALID_PTR;
    attr_changed();
    t_hashtab *table = instance_table(x, sym_attributes());
    if (!table) {
        table = hashtab_new(13);
        // A table the obex did not accept has no other owner and is freed here. The attribute
        // itself is not freed on failure and stays with the caller.
        if (!table || object_obex_store(x, sym_attributes(), reinterpret_cast<t_object *>(table)) != RUX_ERR_NONE) {
            if (table) freeobject(table);
            return RUX_ERR_GENERIC;
        }
    }
    const t_rux_err err = hashtab_store(table, name, attr);
    attr_changed();
    return err;
}

RUX_API t_rux_err object_deleteattr(void *x, t_symbol *attrname) {
    return remove_from_table(x, sym_attributes(), attrname, true);
}

RUX_API t_rux_err object_chuckattr(void *x, t_symbol *attrname) {
    return remove_from_table(x, sym_attributes(), attrname, false);
}

RUX_API t_rux_err object_addmethod(void *x, t_method fun, const char *selector, ...) {
    if (!x) return RUX_ERR_INVALID_PTR;
    // A temporary entry gathers selector, function and argument types; what the table keeps is the
    // method object built from it.
    t_messlist entry{};
    entry.sym = gensym(selector);
    entry.fun = fun;
    va_list ap;
    va_start(ap, selector);
    long first = va_arg(ap, int);
    read_types(entry.types, first, ap, 7);
    va_end(ap);
    t_object *mo = method_object_from(entry);
    if (!mo) return RUX_ERR_NONE;
    t_symbol *key = gensym("methods");
    t_hashtab *table = instance_table(x, key);
    if (!table) {
        table = hashtab_new(0);
        if (!table) return RUX_ERR_NONE;
        object_obex_store(x, key, reinterpret_cast<t_object *>(table));
    }
    hashtab_store(table, entry.sym, mo);
    return RUX_ERR_NONE;
}

// An instance method hides a class method with the same selector, as the class is asked only when
// the object's table has no usable entry.
RUX_API t_object *object_getmethod_object(void *x, t_symbol *s) {
    t_hashtab *table = instance_table(x, gensym("methods"));
    t_object *mo = nullptr;
    if (table && hashtab_lookup(table, s, &mo) == RUX_ERR_NONE && mo) return mo;
    return class_getmethod_object(object_class(x), s);
}

RUX_API t_rux_err object_deletemethod(void *x, t_symbol *s) { return remove_from_table(x, gensym("methods"), s, true); }

RUX_API t_rux_err object_chuckmethod(void *x, t_symbol *s) { return remove_from_table(x, gensym("methods"), s, false); }

RUX_API t_object *object_attr_get(void *x, t_symbol *attrname) {
    t_class *c = object_class(x);
    if (!c) return nullptr;
    if (t_object *a = instance_attr(x, attrname)) return a;
    if (t_object *a = class_attr_get(c, attrname)) return a;
    // The class's own method comes last, so it is asked only for names that neither table holds.
    if (t_method get = cached_method(c, &c->attrget_cache, "attr_get"))
        return static_cast<t_object *>(get(x, attrname));
    return nullptr;
}

RUX_API void *object_attr_gettarget(void *x) { return attr_target(x, nullptr); }

// Resolves a selector to an accessor, with the attribute in `*attr` and the direction in `*get`.
// In the instance table "getcolor" looks up "color" with `*get` 1, and "color" looks up itself
// with `*get` 0. The class is asked before the instance here, the reverse of object_attr_get.
RUX_API t_method object_attr_method(void *x, t_symbol *methodname, void **attr, long *get) {
    // Both results are cleared before the checks, so an early return leaves no stale attribute
    // behind.
    if (attr) *attr = nullptr;
    if (get) *get = 0;
    t_class *c = object_class(x);
    if (!c || !methodname || !attr || !get || (c->flags & CLASS_FLAG_NOATTRIBUTES)) return nullptr;
    if (t_method m = class_attr_method(c, methodname, attr, get)) return m;
    t_hashtab *table = instance_table(x, sym_attributes());
    if (!table) return nullptr;
    long want_get = std::strncmp(methodname->name, "get", 3) == 0;
    t_symbol *name = want_get ? gensym(methodname->name + 3) : methodname;
    t_object *a = nullptr;
    if (hashtab_lookup(table, name, &a) != RUX_ERR_NONE || !a) return nullptr;
    *attr = a;
    *get = want_get;
    return reinterpret_cast<t_method>(object_method(a, gensym("getmethod"), gensym(want_get ? "get" : "set")));
}

// On success with names, the array comes from sysmem_newptr and the caller frees it; the symbols
// in it are shared and must not be freed.
RUX_API t_rux_err object_attr_getnames(void *x, long *argc, t_symbol ***argv) {
    t_class *c = object_class(x);
    if (!c || !argc || !argv) return RUX_ERR_INVALID_PTR;
    // Succeeds without touching `*argc` or `*argv`, so a caller should set them to 0 and null
    // beforehand.
    if (c->flags & CLASS_FLAG_NOATTRIBUTES) return RUX_ERR_NONE;
    if (t_method m = cached_method(c, &c->attrgetnames_cache, "attr_getnames"))
        return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(m(x, argc, argv)));
    std::vector<t_symbol *> names;
    // `skip_class` keeps a name held by both tables from being listed twice: class names a, b and
    // instance names b, c give three names, not four.
    auto collect = [&](t_hashtab *table, bool skip_class) {
        long n = 0;
        t_symbol **keys = nullptr;
        if (!table || hashtab_getkeys(table, &n, &keys) != RUX_ERR_NONE) return;
        for (long i = 0; i < n; ++i)
            if (!skip_class || !class_attr_get(c, keys[i])) names.push_back(keys[i]);
        sysmem_freeptr(keys);
    };
    collect(c->attributes, false);
    collect(instance_table(x, sym_attributes()), true);
    *argc = static_cast<long>(names.size());
    *argv = nullptr;
    if (names.empty()) return RUX_ERR_NONE;
    *argv = reinterpret_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *) * names.size()));
    // The count was already stored, so it goes back to 0 to match the null array.
    if (!*argv) {
        *argc = 0;
        return RUX_ERR_OUT_OF_MEMORY;
    }
    std::memcpy(*argv, names.data(), sizeof(t_symbol *) * names.size());
    return RUX_ERR_NONE;
}

// An unknown attribute answers 0, the same as one the user may not set.
RUX_API long object_attr_usercanset(void *x, t_symbol *s) {
    t_object *attr = object_attr_get(x, s);
    return attr ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, gensym("usercanset"), x))) : 0;
}

RUX_API long object_attr_usercanget(void *x, t_symbol *s) {
    t_object *attr = object_attr_get(x, s);
    return attr ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, gensym("usercanget"), x))) : 0;
}

RUX_API t_rux_err object_attr_getvalueof(void *x, t_symbol *s, long *argc, t_atom **argv) {
    if (!x) return RUX_ERR_GENERIC;
    void *owner = nullptr;
    t_object *attr = attr_search(x, s, &owner);
    if (!attr) return RUX_ERR_GENERIC;
    // The target comes from `owner`, not x: when a box passed the lookup to its inner object, the
    // accessor has to run on that inner object.
    void *target = attr_target(owner, s);
    t_method getter = attr_accessor(attr, true);
    if (!getter || !target) return RUX_ERR_GENERIC;
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(getter(target, attr, argc, argv)));
}

RUX_API t_rux_err object_attr_setvalueof(void *x, t_symbol *s, long argc, t_atom *argv) {
    if (!x) return RUX_ERR_GENERIC;
    void *owner = nullptr;
    t_object *attr = attr_search(x, s, &owner);
    if (!attr) return RUX_ERR_GENERIC;
    void *target = attr_target(owner, s);
    t_method setter = attr_accessor(attr, false);
    if (!setter || !target) return RUX_ERR_GENERIC;
    auto result = static_cast<t_rux_err>(reinterpret_cast<intptr_t>(setter(target, attr, argc, argv)));
    static t_symbol *const attr_modified = gensym("attr_modified");
    // The notice goes out from x, the object the caller named, even when the attribute was found
    // on an inner object. It follows the setter, so listeners that read the attribute see the
    // state after the call.
    object_notify(x, attr_modified, attr);
    return result;
}

RUX_API t_rux_err object_attr_getdump(void *x, t_symbol *s, long argc, t_atom *argv) {
    return attr_getdump(x, s, argc, argv);
}

}  // extern "C"
