// Global symbols: one entry object per name, holding the class its bound object must have, a
// count of referrers and the bound object. Entries are registered under unique names so that
// referrers can attach to them and hear bindings.
#include "rux_class.h"
#include "rux_globalsymbol.h"
#include "rux_hashtab.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// Lets objects refer to a named object before it exists and hear when it comes or goes. The first
// reference or binding of a name makes its entry in g_table and fixes the class; later calls with
// another class are turned away. An entry lives while it has references or a bound object, and
// whichever of dereference and unbind removes the last of these frees it. globalsymbol_init must
// have run, or no entry can be made.
struct t_globalsymbol {
    t_object ob;
    t_symbol *name;
    t_symbol *classname;  // the class a bound object must have
    int32_t refcount;
    int32_t word;         // always 0
    t_object *object;     // the bound object, or null
};

t_class *g_class = nullptr;
t_hashtab *g_table = nullptr;

t_symbol *getname(t_globalsymbol *x) { return x->name; }

void globalsymbol_free(t_globalsymbol *x) {
    t_object *found = nullptr;
    // The key is removed only if it still leads to this entry, so freeing one entry cannot drop
    // another filed under the same name.
    if (g_table && hashtab_lookup(g_table, x->name, &found) == RUX_ERR_NONE &&
        found == reinterpret_cast<t_object *>(x))
        hashtab_chuckkey(g_table, x->name);
}

t_globalsymbol *lookup(t_symbol *name) {
    t_object *found = nullptr;
    if (!g_table || hashtab_lookup(g_table, name, &found) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_globalsymbol *>(found);
}

t_globalsymbol *make(t_symbol *name, t_symbol *classname) {
    if (!g_class || !g_table) return nullptr;
    auto *x = static_cast<t_globalsymbol *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->name = name;
    x->classname = classname;
    x->refcount = 0;
    x->word = 0;
    x->object = nullptr;
    // The unique name gives each entry its own registration, apart from the user's name, which is
    // only the key in g_table.
    object_register(gensym("nobox"), symbol_unique(), x);
    hashtab_store(g_table, name, reinterpret_cast<t_object *>(x));
    return x;
}

// The class name of an object to bind: the empty symbol for null or a nameless class.
t_symbol *classname_of(t_object *x) {
    if (!object_isalive_valid(x)) return gensym("");
    t_symbol *s = object_classname(x);
    return s ? s : gensym("");
}

// Null and empty names end here as null, and the exported calls that take a name then do nothing.
t_symbol *name_or_null(const char *name) {
    if (!name || !*name) return nullptr;
    return gensym(name);
}

void report_conflict(t_object *x, t_globalsymbol *entry) {
    object_error(x, "%s: already bound to a %s", entry->name->name, entry->classname->name);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void globalsymbol_init(void) {
    if (g_class) return;
    t_class *c = class_new("globalsymbol", nullptr, reinterpret_cast<t_method>(globalsymbol_free),
                           static_cast<long>(sizeof(t_globalsymbol)), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(getname), "getname", A_CANT, 0);
    g_table = hashtab_new(0);
    if (!g_table) return;
    hashtab_flags(g_table, ITEM_FLAG_REFERENCE);
    // Set last, because make needs both the class and the table and refuses to work while either
    // is null.
    g_class = c;
}

// Null is answered for an entry not yet bound as well as for a class conflict; only the conflict
// posts an error and leaves the count alone.
RUX_API void *globalsymbol_reference(t_object *x, const char *name, const char *classname) {
    t_symbol *n = name_or_null(name);
    if (!n) return nullptr;
    t_symbol *cn = gensym(classname ? classname : "");
    t_globalsymbol *entry = lookup(n);
    if (entry) {
        if (entry->classname != cn) {
            report_conflict(x, entry);
            return nullptr;
        }
        ++entry->refcount;
        if (x) object_attach_byptr(x, entry);
        return entry->object;
    }
    entry = make(n, cn);
    if (!entry) return nullptr;
    entry->refcount = 1;
    if (x) object_attach_byptr(x, entry);
    return nullptr;
}

RUX_API void globalsymbol_dereference(t_object *x, const char *name, const char *classname) {
    t_symbol *n = name_or_null(name);
    if (!n) return;
    t_globalsymbol *entry = lookup(n);
    if (!entry || entry->classname != gensym(classname ? classname : "")) return;
    if (x) object_detach_byptr(x, entry);
    if (entry->refcount > 0) --entry->refcount;
    // A bound entry stays even without references. Reference, bind, dereference, unbind: the count
    // goes 1, 1, 0, 0, and the entry is freed only in the unbind.
    if (entry->refcount == 0 && !entry->object) freeobject(entry);
}

RUX_API t_rux_err globalsymbol_bind(t_object *x, const char *name, long) {
    t_symbol *n = name_or_null(name);
    if (!n) return RUX_ERR_GENERIC;
    t_symbol *cn = classname_of(x);
    t_globalsymbol *entry = lookup(n);
    if (!entry) {
        entry = make(n, cn);
        if (!entry) return RUX_ERR_GENERIC;
        // No notification is sent, since nothing can be attached to an entry made just now.
        entry->object = x;
        return RUX_ERR_NONE;
    }
    if (entry->classname != cn) {
        report_conflict(x, entry);
        return RUX_ERR_GENERIC;
    }
    // Stored before the notification, so a listener that looks up the name already gets the new
    // object.
    entry->object = x;
    object_notify(entry, gensym("globalsymbol_binding"), x);
    return RUX_ERR_NONE;
}

RUX_API void globalsymbol_unbind(t_object *x, const char *name) {
    t_symbol *n = name_or_null(name);
    if (!n) return;
    t_globalsymbol *entry = lookup(n);
    if (!entry || entry->classname != classname_of(x)) return;
    // The object stays bound during the notification. A listener may drop the last reference in
    // it, and globalsymbol_dereference then keeps the entry because its object is still set;
    // clearing the object first would let the entry be freed while it is still used below.
    object_notify(entry, gensym("globalsymbol_unbinding"), x);
    entry->object = nullptr;
    if (entry->refcount == 0) freeobject(entry);
}

RUX_API void globalsymbol_notify(t_object *, const char *name, t_symbol *message, void *data) {
    t_symbol *n = name_or_null(name);
    if (!n || !message) return;
    if (t_globalsymbol *entry = lookup(n)) object_notify(entry, message, data);
}

}  // extern "C"
