// The parameter table of a top-level patcher (long name to parameter object) and the
// registration of a parameter in it: free names, taking over a bogus parameter's place, and the
// table's end with its patcher.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_linklist.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "objects/parameter/param_internal.h"

namespace rux {

namespace {

t_object *toppatcher_of(t_object *owner) {
    t_object *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, psyms().P, &patcher) != RUX_ERR_NONE || !patcher) return nullptr;
    t_object *top = jpatcher_get_toppatcher(patcher);
    return top ? top : patcher;
}

t_param_object *lookup(t_hashtab *table, t_symbol *key) {
    t_object *v = nullptr;
    if (hashtab_lookup(table, key, &v) != RUX_ERR_NONE || !is_param_object(v)) return nullptr;
    return reinterpret_cast<t_param_object *>(v);
}

// The values of a table.
std::vector<t_param_object *> members(t_hashtab *table) {
    std::vector<t_param_object *> out;
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(table, &n, &keys) != RUX_ERR_NONE) return out;
    out.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        if (t_param_object *p = lookup(table, keys[i])) out.push_back(p);
    sysmem_freeptr(keys);
    return out;
}

t_hashtab *table_of(t_param_object *x) {
    if (x->closing_table) return x->closing_table;
    return x->tablename && x->tablename->name[0] ? param_table_find(x->tablename) : nullptr;
}

void take_over(t_param_object *x, t_param_object *holder) {
    x->type = holder->type;
    x->order = holder->order;
    x->longname = holder->longname;
    x->shortname = holder->shortname;
    x->mmin = holder->mmin;
    x->mmax = holder->mmax;
    if (holder->enumcount > 0 && holder->enumeration) {
        size_t bytes = static_cast<size_t>(holder->enumcount) * sizeof(t_atom);
        if (auto *copy = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(bytes)))) {
            std::memcpy(copy, holder->enumeration, bytes);
            sysmem_freeptr(x->enumeration);
            x->enumeration = copy;
            x->enumcount = holder->enumcount;
        }
    }
    x->lmin = holder->lmin;
    x->lmax = holder->lmax;
    x->initial_enable = holder->initial_enable;
    x->initial = holder->initial;
    x->scalemode = holder->scalemode;
    x->scaleval = holder->scaleval;
    x->steps = holder->steps;
    x->speedlim = holder->speedlim;
    x->units = holder->units;
    x->info = holder->info;
    x->bogus = 0;
}

// Where the search for a free numbered name may start, per table and base name: every number
// below it is taken. Stores only take more numbers; any removal from a table forgets its hints,
// so a freed lower number is found again.
std::unordered_map<t_hashtab *, std::unordered_map<std::string, long>> &name_hints() {
    static std::unordered_map<t_hashtab *, std::unordered_map<std::string, long>> hints;
    return hints;
}

void forget_hints(t_hashtab *table) { name_hints().erase(table); }

void remove_key(t_hashtab *table, t_symbol *key) {
    hashtab_chuckkey(table, key);
    forget_hints(table);
}

void free_table(t_hashtab *table) {
    forget_hints(table);
    object_free(table);
}

// The first of base[1], base[2], ... that the table does not hold; base is the name cut at its
// first "[".
t_symbol *free_name(t_hashtab *table, t_symbol *name) {
    const char *bracket = std::strchr(name->name, '[');
    std::string base = bracket ? std::string(name->name, static_cast<size_t>(bracket - name->name)) : name->name;
    long &hint = name_hints()[table][base];
    std::vector<char> buf(base.size() + 24);
    for (long k = hint > 1 ? hint : 1;; ++k) {
        std::snprintf(buf.data(), buf.size(), "%s[%ld]", base.c_str(), k);
        t_symbol *candidate = gensym(buf.data());
        t_object *held = nullptr;
        if (hashtab_lookup(table, candidate, &held) != RUX_ERR_NONE) {
            hint = k + 1;
            return candidate;
        }
    }
}

}  // namespace

t_symbol *param_table_name(t_object *toppatcher) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "__parameter_%" PRIXPTR, reinterpret_cast<uintptr_t>(toppatcher));
    return gensym(buf);
}

t_hashtab *param_table_find(t_symbol *name) {
    return static_cast<t_hashtab *>(object_findregistered(psyms().table_namespace, name));
}

void param_register(t_param_object *x) {
    const ParamSyms &s = psyms();
    // An owner that went before the queued registration ran leaves nothing to register, and a
    // table whose patcher went takes no one.
    if (!x->owner || x->closing_table) return;
    t_object *top = toppatcher_of(x->owner);
    if (!top) return;
    if (!x->tablename || !x->tablename->name[0]) x->tablename = param_table_name(top);
    t_hashtab *table = param_table_find(x->tablename);
    bool made = false;
    if (!table) {
        table = hashtab_new(0);
        if (!table) return;
        // The table only refers to its parameters; its stores are heard by the hub.
        hashtab_flags(table, ITEM_FLAG_REFERENCE);
        object_register(s.table_namespace, x->tablename, table);
        made = true;
    }
    if (t_param_hub *hub = param_hub_of(top)) {
        if (made) param_hub_gather(hub);
    } else if (auto *h = static_cast<t_object *>(object_new(s.nobox, gensym("param_hub"), top))) {
        object_obex_store(top, s.parameter_hub, h);
    } else {
        object_error_obtrusive(x->owner, "parameter: could not create hub object.");
    }
    t_symbol *name = x->longname;
    // A renamed parameter leaves its former key first: it must not hold that key once freed.
    if (x->key && x->key != name) {
        if (lookup(table, x->key) == x) remove_key(table, x->key);
        x->key = nullptr;
    }
    if (t_param_object *holder = lookup(table, name)) {
        if (holder == x) return;
        if (holder->bogus) {
            take_over(x, holder);
            remove_key(table, name);
            holder->tablename = s.empty;
            holder->key = nullptr;
            object_free(holder);
        } else {
            name = free_name(table, name);
        }
    }
    x->longname = name;
    if (!x->shortname || !x->shortname->name[0]) x->shortname = name;
    if (x->order < 0) x->order = static_cast<t_atom_long>(hashtab_getsize(table));
    x->key = name;
    hashtab_store(table, name, &x->ob);
}

void param_unregister(t_param_object *x) {
    t_hashtab *table = table_of(x);
    bool removed = false;
    if (table && x->key && lookup(table, x->key) == x) removed = hashtab_chuckkey(table, x->key) == RUX_ERR_NONE;
    if (removed) forget_hints(table);
    x->key = nullptr;
    x->tablename = psyms().empty;
    x->closing_table = nullptr;
    if (removed && hashtab_getsize(table) == 0) free_table(table);
}

void param_table_close(t_object *toppatcher) {
    t_hashtab *table = param_table_find(param_table_name(toppatcher));
    if (!table) return;
    // No patcher made later at the same address may find the table.
    object_unregister(table);
    for (t_param_object *p : members(table)) {
        if (p->owner) {
            p->closing_table = table;
        } else {
            if (p->key) remove_key(table, p->key);
            p->key = nullptr;
            p->tablename = psyms().empty;
            object_free(p);
        }
    }
    if (hashtab_getsize(table) == 0) free_table(table);
}

void param_owner_gone(t_param_object *x) {
    // Kept only by a table that a later parameter of the same name may take it over from.
    if (x->closing_table || !x->key) object_free(x);
}

}  // namespace rux
