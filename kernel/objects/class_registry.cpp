// The class registry: a table from namespace symbol to that namespace's table of classes by
// name, and finding classes by name.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

#include "rux_class.h"
#include "rux_commonsyms.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/startup/main.h"
#include "app/objmaker.h"
#include "class_internal.h"
#include "class_method_records.h"
#include "object_internal.h"
#include "oldclass_context.h"

namespace rux {

namespace {

t_hashtab *g_registry = nullptr;

t_symbol *sym_nobox() { return common_symbols_gettable()->s_nobox; }

t_symbol *sym_box() { return common_symbols_gettable()->s_box; }

// Registrations left for the first look-up. The list has a lock of its own, held briefly; the
// registrations run one at a time under a second, recursive lock (a registration may look
// other classes up), so that a thread that misses a name while its registration runs elsewhere
// waits for the class rather than missing it. `g_pending` counts the entries waiting and the
// registrations running.
struct Deferred {
    t_symbol *name_space;
    t_symbol *name;
    void (*make)();
};
std::mutex g_deferred_lock;
std::vector<Deferred> g_deferred;  // under g_deferred_lock
size_t g_running = 0;              // under g_deferred_lock
std::atomic<size_t> g_pending{0};
std::recursive_mutex g_making;

void count_pending() { g_pending.store(g_deferred.size() + g_running, std::memory_order_release); }

bool deferred_pending() { return g_pending.load(std::memory_order_acquire) != 0; }

// Runs the registrations of the entries `match` picks, each once: every entry filed for the
// same registration is taken off first (it files them all).
template <class Match>
void run_deferred(Match match) {
    std::lock_guard<std::recursive_mutex> making(g_making);
    for (;;) {
        void (*make)() = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_deferred_lock);
            for (const Deferred &d : g_deferred)
                if (match(d)) {
                    make = d.make;
                    break;
                }
            if (!make) return;
            g_deferred.erase(std::remove_if(g_deferred.begin(), g_deferred.end(),
                                            [make](const Deferred &d) { return d.make == make; }),
                             g_deferred.end());
            ++g_running;
            count_pending();
        }
        make();
        std::lock_guard<std::mutex> guard(g_deferred_lock);
        --g_running;
        count_pending();
    }
}

// A class filed under a deferred name takes it: that name's deferred entry goes. This is also
// how a family registered by its own callers before any look-up leaves the list.
void drop_deferred(t_symbol *name_space, t_symbol *name) {
    if (!deferred_pending()) return;
    std::lock_guard<std::mutex> guard(g_deferred_lock);
    g_deferred.erase(std::remove_if(g_deferred.begin(), g_deferred.end(),
                                    [&](const Deferred &d) { return d.name_space == name_space && d.name == name; }),
                     g_deferred.end());
    count_pending();
}

t_class *lookup_filed(t_symbol *name_space, t_symbol *name) {
    t_hashtab *table = class_namespace_table(name_space, false);
    t_object *c = nullptr;
    if (table) hashtab_lookup(table, name, &c);
    return reinterpret_cast<t_class *>(c);
}

t_class *lookup_exact(t_symbol *name_space, t_symbol *name) {
    if (!name_space) name_space = sym_nobox();
    // Read first: none pending means every deferred registration had filed its classes.
    const bool pending = deferred_pending();
    if (t_class *c = lookup_filed(name_space, name)) return c;
    if (!pending) return nullptr;
    run_deferred([&](const Deferred &d) { return d.name_space == name_space && d.name == name; });
    return lookup_filed(name_space, name);
}

struct CaseMatch {
    const char *name;
    t_class *found;
};

void *match_ignoring_case(t_hashtab_entry *e, CaseMatch *m) {
    if (!m->found && e->key && strcasecmp(e->key->name, m->name) == 0) m->found = reinterpret_cast<t_class *>(e->value);
    return nullptr;
}

t_class *lookup_ignoring_case(t_symbol *name_space, const char *name) {
    if (!name_space) name_space = sym_nobox();
    if (deferred_pending())
        run_deferred([&](const Deferred &d) { return d.name_space == name_space && strcasecmp(d.name->name, name) == 0; });
    t_hashtab *table = class_namespace_table(name_space, false);
    if (!table) return nullptr;
    CaseMatch m{name, nullptr};
    hashtab_funall(table, reinterpret_cast<t_method>(match_ignoring_case), &m);
    return m.found;
}

t_class *find_or_load(t_symbol *name_space, t_symbol *name, t_class *(*lookup)(t_symbol *, t_symbol *)) {
    if (!name) return nullptr;
    if (t_class *c = lookup(name_space, name)) return c;
    if (!name_space || name_space == sym_box()) {
        if (name == gensym("patcher") || name == gensym("p")) return nullptr;
        if (objmaker_constructor(name)) return nullptr;
    }
    if (class_loadexternal(name) != RUX_ERR_NONE) return nullptr;
    return lookup(name_space, name);
}

}  // namespace

void class_defer(t_symbol *name_space, t_symbol *name, void (*make)()) {
    if (!name || !make) return;
    if (!name_space) name_space = sym_nobox();
    if (lookup_filed(name_space, name)) return;  // registered already
    std::lock_guard<std::mutex> guard(g_deferred_lock);
    g_deferred.push_back(Deferred{name_space, name, make});
    count_pending();
}

void class_defer(void (*make)(), std::initializer_list<DeferredName> names) {
    for (const DeferredName &n : names) class_defer(gensym(n.name_space), gensym(n.name), make);
}

void class_registry_settle() {
    if (deferred_pending()) run_deferred([](const Deferred &) { return true; });
}

std::vector<t_symbol *> class_namespaces() {
    std::vector<t_symbol *> names;
    if (!g_registry) return names;
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(g_registry, &n, &keys) == RUX_ERR_NONE && keys) {
        names.assign(keys, keys + n);
        sysmem_freeptr(keys);
    }
    return names;
}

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
    method_records_share(c);
    hashtab_store(table, c->name, reinterpret_cast<t_object *>(c));
    drop_deferred(name_space, c->name);
    if (c->flags & CLASS_FLAG_ALIAS) return RUX_ERR_NONE;
    static t_symbol *const key = gensym("namespace");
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

RUX_API t_class *class_findorload(t_symbol *name_space, t_symbol *classname) {
    return find_or_load(name_space, classname, class_lookupmatch);
}

}  // extern "C"
