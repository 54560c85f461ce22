// The class registry: a table from namespace symbol to that namespace's table of classes by
// name, and finding classes by name.
#include <cstring>
#include <strings.h>

#include "rux_class.h"
#include "rux_commonsyms.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/main.h"
#include "app/objmaker.h"
#include "kernel/class_internal.h"
#include "kernel/class_method_records.h"
#include "kernel/object_internal.h"
#include "kernel/oldclass_context.h"

namespace rux {

namespace {

// Classes are held in two levels: a namespace symbol leads to a table, and that table leads from
// class name to class. Filing opens the namespace table with `make` on, lookups with it off, so
// asking about an unknown namespace creates nothing. The exported lookups widen from the exact
// name to the basename to a match ignoring case, and the two finders pass one of these lookups to
// find_or_load, which repeats it after loading an external. class_registry_init has to run first:
// before it, table lookups find nothing and filing answers an error.
t_hashtab *g_registry = nullptr;

t_symbol *sym_nobox() { return common_symbols_gettable()->s_nobox; }

t_symbol *sym_box() { return common_symbols_gettable()->s_box; }

t_class *lookup_exact(t_symbol *name_space, t_symbol *name) {
    t_hashtab *table = class_namespace_table(name_space, false);
    t_object *c = nullptr;
    if (table) hashtab_lookup(table, name, &c);
    return reinterpret_cast<t_class *>(c);
}

struct CaseMatch {
    const char *name;
    t_class *found;
};

// The first match is kept and later entries are passed over. Where two names differ only in case,
// the table's walk order decides which one wins.
void *match_ignoring_case(t_hashtab_entry *e, CaseMatch *m) {
    if (!m->found && e->key && strcasecmp(e->key->name, m->name) == 0) m->found = reinterpret_cast<t_class *>(e->value);
    return nullptr;
}

t_class *lookup_ignoring_case(t_symbol *name_space, const char *name) {
    t_hashtab *table = class_namespace_table(name_space, false);
    if (!table) return nullptr;
    CaseMatch m{name, nullptr};
    hashtab_funall(table, reinterpret_cast<t_method>(match_ignoring_case), &m);
    return m.found;
}

// `lookup` sets how loosely a name may match, and the same function serves before and after the
// load.
t_class *find_or_load(t_symbol *name_space, t_symbol *name, t_class *(*lookup)(t_symbol *, t_symbol *)) {
    if (!name) return nullptr;
    if (t_class *c = lookup(name_space, name)) return c;
    // A null namespace counts as box here, whereas class_namespace_table reads null as nobox.
    if (!name_space || name_space == sym_box()) {
        if (name == gensym("patcher") || name == gensym("p")) return nullptr;
        if (objmaker_constructor(name)) return nullptr;
    }
    // A successful load is not enough: the class must also be filed in this namespace under a
    // matching name, so the second lookup gives the answer and may still be null.
    if (class_loadexternal(name) != RUX_ERR_NONE) return nullptr;
    return lookup(name_space, name);
}

}  // namespace

t_rux_err class_registry_init() {
    if (g_registry) return RUX_ERR_NONE;
    g_registry = hashtab_new(0);
    if (!g_registry) {
        error("couldn't make class namespace");
        return RUX_ERR_GENERIC;
    }
    hashtab_flags(g_registry, ITEM_FLAG_DATA);
    return RUX_ERR_NONE;
}

// Null stands for nobox. With `make` off, null means the namespace has no table yet; with it on,
// null means the registry is not set up or memory ran out.
t_hashtab *class_namespace_table(t_symbol *name_space, bool make) {
    if (!g_registry) return nullptr;
    if (!name_space) name_space = sym_nobox();
    t_object *table = nullptr;
    if (hashtab_lookup(g_registry, name_space, &table) == RUX_ERR_NONE) return reinterpret_cast<t_hashtab *>(table);
    if (!make) return nullptr;
    t_hashtab *fresh = hashtab_new(0);
    if (!fresh) return nullptr;
    hashtab_flags(fresh, ITEM_FLAG_DATA);
    hashtab_store(g_registry, name_space, reinterpret_cast<t_object *>(fresh));
    return fresh;
}

t_rux_err class_file(t_symbol *name_space, t_class *c) {
    if (main_debugswitch) post("registering class %s in %s", c->name->name, name_space->name);
    t_hashtab *table = class_namespace_table(name_space, true);
    if (!table) return RUX_ERR_GENERIC;
    t_object *existing = nullptr;
    if (hashtab_lookup(table, c->name, &existing) == RUX_ERR_NONE) return RUX_ERR_DUPLICATE;
    // This comes after the duplicate test, so a class that is refused keeps its method records as
    // they were.
    method_records_share(c);
    hashtab_store(table, c->name, reinterpret_cast<t_object *>(c));
    // An alias is only filed by name; its namespace record, its path and the context's list are
    // left alone.
    if (c->flags & CLASS_FLAG_ALIAS) return RUX_ERR_NONE;
    static t_symbol *const key = gensym("namespace");
    // A class already filed elsewhere is still accepted. Only its "namespace" record moves to the
    // new namespace; the entry in the earlier table stays, so both namespaces find the class.
    if (auto *old = static_cast<t_symbol *>(class_extra_lookup(c, key))) {
        post("warning duplicate class registration for %s (was %s, registering %s)", c->name->name, old->name,
             name_space->name);
        hashtab_delete(c->extra, key);
    }
    class_extra_storeflags(c, key, reinterpret_cast<t_object *>(name_space), ITEM_FLAG_DATA);
    if (OldclassContext *ctx = oldclass_context_current()) {
        if (ctx->pathid) class_setpath(c, ctx->pathid);
        if (name_space == sym_box()) ctx->registered.push_back(c);
    }
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_class *class_namespace_lookup(t_symbol *name_space, t_symbol *classname) {
    if (!classname) return nullptr;
    // The full name is tried first. If external_basename hands back the same symbol, a second
    // search would only repeat this one, hence the pointer comparison below.
    if (t_class *c = lookup_exact(name_space, classname)) return c;
    t_symbol *base = external_basename(classname);
    return base != classname ? lookup_exact(name_space, base) : nullptr;
}

RUX_API t_class *class_lookupmatch(t_symbol *name_space, t_symbol *classname) {
    if (t_class *c = class_namespace_lookup(name_space, classname)) return c;
    if (!classname) return nullptr;
    if (t_class *c = lookup_ignoring_case(name_space, classname->name)) return c;
    return lookup_ignoring_case(name_space, external_basename(classname)->name);
}

RUX_API t_class *class_findbyname(t_symbol *name_space, t_symbol *classname) {
    return find_or_load(name_space, classname, class_namespace_lookup);
}

// Case is ignored before a load is tried, so a registered class whose name differs only in case is
// returned without loading anything.
RUX_API t_class *class_findorload(t_symbol *name_space, t_symbol *classname) {
    return find_or_load(name_space, classname, class_lookupmatch);
}

}  // extern "C"
