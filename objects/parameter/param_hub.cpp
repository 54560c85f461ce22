// "param_hub": the parameters of one top-level patcher in the order of their "parameter_order",
// the news of their arrival, change and departure for its clients, and its window.
#include <cstddef>
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jpatcher.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "objects/parameter/param_internal.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

// The table is looked up by name on each call rather than kept, so callers must expect null once
// the patcher is gone or no table is found.
t_hashtab *table_of(t_param_hub *x) { return x->patcher ? param_table_find(param_table_name(x->patcher)) : nullptr; }

t_param_object **new_array(long n) {
    return reinterpret_cast<t_param_object **>(sysmem_newptrclear(static_cast<t_ptr_size>(n) * sizeof(t_param_object *)));
}

// Takes in one newly stored parameter without a full gather, then tells the hub's clients with
// "param_add".
void hub_add(t_param_hub *x, t_symbol *key) {
    t_hashtab *table = table_of(x);
    t_object *v = nullptr;
    if (!table || hashtab_lookup(table, key, &v) != RUX_ERR_NONE || !is_param_object(v)) return;
    auto *p = reinterpret_cast<t_param_object *>(v);
    long order = p->order;
    // The order sets the array size below, so it is bounded first; the unset order -1 is refused
    // here too.
    if (order < 0 || order > kParamMaxOrder) {
        object_error(&x->ob, "parameter: bad order in gather");
        return;
    }
    // The array never shrinks here: with count 3, order 5 makes it 6 long, while order 1 leaves it
    // at 3.
    long n = order >= x->count ? order + 1 : x->count;
    t_param_object **arr = new_array(n);
    // The old array is still in place at this point, so a failed allocation leaves the hub as it
    // was.
    if (!arr) return;
    for (long i = 0; i < x->count; ++i) {
        t_param_object *q = x->parameters[i];
        // Entries go in by their present order, not their old index, so an order changed in the
        // meantime is taken up.
        if (q && q->order >= 0 && q->order < n) arr[q->order] = q;
    }
    arr[order] = p;
    sysmem_freeptr(x->parameters);
    x->parameters = arr;
    x->count = static_cast<t_atom_long>(n);
    object_attach_byptr(x, p);
    object_notify(x, psyms().param_add, p);
}

// The slot is emptied but count stays, so the remaining parameters keep index equal to order;
// readers of the array must skip nulls.
void hub_drop(t_param_hub *x, t_param_object *p) {
    for (long i = 0; i < x->count; ++i)
        if (x->parameters[i] == p) x->parameters[i] = nullptr;
}

void *hub_notify(t_param_hub *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    const ParamSyms &s = psyms();
    if (msg == s.attr_modified) {
        if (!is_param_object(sender) || !data) return nullptr;
        auto *name = static_cast<t_symbol *>(object_method(data, s.getname));
        // One new order can shift other parameters too (see param_order_set), so the whole array
        // is rebuilt, and before clients hear of the change.
        if (name == s.parameter_order) param_hub_gather(x);
        // The record lives on the stack: a client that needs it after the notification must copy
        // it.
        t_param_modify record{static_cast<t_param_object *>(sender), name, static_cast<t_object *>(data)};
        object_notify(x, s.param_modify, &record);
    } else if (msg == s.hashtab_entry_new) {
        hub_add(x, static_cast<t_symbol *>(data));
    } else if (msg == s.free) {
        if (sender && sender == x->patcher) {
            t_object *patcher = x->patcher;
            // The table is found through x->patcher and is closed below, so this detach has to
            // come before both the close and the clearing of patcher.
            if (t_hashtab *table = table_of(x)) object_detach_byptr(x, table);
            object_detach_byptr(x, patcher);
            // The key is taken out before the hub frees itself, so the patcher's obex does not
            // keep a pointer to a freed hub.
            if (t_hashtab *obex = object_obex_get(patcher)) hashtab_chuckkey(obex, s.parameter_hub);
            param_table_close(patcher);
            x->patcher = nullptr;
            object_free(x);
        } else if (sender && sender == x->window) {
            object_detach_byptr(x, x->window);
            x->window = nullptr;
        } else if (is_param_object(sender)) {
            object_detach_byptr(x, sender);
            // The slot is cleared before "param_remove" goes out, so a client that reads the array
            // then no longer finds the parameter.
            hub_drop(x, static_cast<t_param_object *>(sender));
            object_notify(x, s.param_remove, sender);
        }
    }
    return nullptr;
}

void *hub_show_window(t_param_hub *x) {
    param_hub_show_window(x);
    return nullptr;
}

void *hub_new(t_object *patcher) {
    auto *x = static_cast<t_param_hub *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Must be set before the gather, which finds its table through this field.
    x->patcher = patcher;
    if (patcher) object_attach_byptr_register(x, patcher, psyms().nobox);
    param_hub_gather(x);
    return x;
}

void hub_free(t_param_hub *x) {
    if (x->window) {
        t_object *w = x->window;
        // The pointer is cleared and the attachment dropped before the window is freed, so its
        // "free" notice does not come back to a hub being torn down.
        x->window = nullptr;
        object_detach_byptr(x, w);
        object_free(w);
    }
    sysmem_freeptr(x->parameters);
    x->parameters = nullptr;
    x->count = 0;
}

}  // namespace

t_class *param_hub_class() { return g_class; }

t_param_hub *param_hub_of(t_object *toppatcher) {
    t_object *h = nullptr;
    if (!toppatcher || object_obex_lookup(toppatcher, psyms().parameter_hub, &h) != RUX_ERR_NONE || !h) return nullptr;
    // An object of another class stored under the key is not taken for a hub.
    return object_class(h) == g_class ? reinterpret_cast<t_param_hub *>(h) : nullptr;
}

void param_hub_gather(t_param_hub *x) {
    t_hashtab *table = table_of(x);
    if (!table) return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(table, &n, &keys) == RUX_ERR_NONE && n > 0) {
        sysmem_freeptr(x->parameters);
        x->parameters = new_array(n);
        x->count = x->parameters ? static_cast<t_atom_long>(n) : 0;
        for (long i = 0; i < n && x->parameters; ++i) {
            t_object *v = nullptr;
            if (hashtab_lookup(table, keys[i], &v) != RUX_ERR_NONE || !is_param_object(v)) continue;
            auto *p = reinterpret_cast<t_param_object *>(v);
            // With n keys the orders should run from 0 to n - 1: among 4 parameters, an order of 4
            // gets the error and no slot.
            if (p->order < 0 || p->order >= n) {
                object_error(&x->ob, "parameter: bad order in gather");
            } else {
                x->parameters[p->order] = p;
            }
            // Done for a bad order as well, so that a later change of it still reaches hub_notify.
            object_attach_byptr(x, p);
        }
    }
    sysmem_freeptr(keys);
    // Needed even when the table is empty: its "hashtab_entry_new" notices are what lead to
    // hub_add.
    object_attach_byptr(x, table);
}

void param_hub_show_window(t_param_hub *x) {
    if (x->window) {
        object_method(x->window, psyms().front);
        return;
    }
    t_object *w = param_hub_window_new(x);
    if (!w) return;
    x->window = w;
    object_attach_byptr_register(x, w, psyms().nobox);
    if (x->count) param_hub_window_addrows(w, x->count, x->parameters);
}

t_param_hub *param_hub_find(t_object *owner) {
    t_object *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, psyms().P, &patcher) != RUX_ERR_NONE || !patcher) return nullptr;
    t_object *top = jpatcher_get_toppatcher(patcher);
    // Without a separate top patcher the owner's own patcher is tried. The error is posted only
    // when a patcher was found, so an owner outside a patcher gets a silent null.
    t_param_hub *hub = param_hub_of(top ? top : patcher);
    if (!hub) object_error_obtrusive(nullptr, "parameter: missing parameter hub.");
    return hub;
}

void param_order_set(t_param_object *x, long a) {
    t_hashtab *table =
        x->tablename && x->tablename->name[0] ? param_table_find(x->tablename) : nullptr;
    if (!table) {
        // Not registered: kept as given, but an order no table could reach counts as unset.
        x->order = static_cast<t_atom_long>(a > kParamMaxOrder ? -1 : a);
        return;
    }
    long b = x->order;
    if (a == b) return;
    long n = hashtab_getsize(table);
    // In a table of 4, a request for 9 becomes 3 and one for -2 becomes 0.
    if (a > n - 1) a = n - 1;
    if (a < 1) a = 0;
    long keycount = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(table, &keycount, &keys) != RUX_ERR_NONE) keycount = 0;
    std::vector<t_param_object *> others;
    bool taken = false;
    for (long i = 0; i < keycount; ++i) {
        t_object *v = nullptr;
        if (hashtab_lookup(table, keys[i], &v) != RUX_ERR_NONE || !is_param_object(v) || v == &x->ob) continue;
        auto *p = reinterpret_cast<t_param_object *>(v);
        others.push_back(p);
        if (p->order == a) taken = true;
    }
    sysmem_freeptr(keys);
    if (taken) {
        // Only the parameters between the old and new place move, by one towards the gap. Going
        // from 3 to 1 turns orders 1 and 2 into 2 and 3; going from 1 to 3 turns 2 and 3 into 1
        // and 2. If nobody held the new place, nobody moves.
        for (t_param_object *p : others) {
            long c = p->order;
            if (b > a && a <= c && c < b) p->order = static_cast<t_atom_long>(c + 1);
            else if (b < a && b < c && c <= a) p->order = static_cast<t_atom_long>(c - 1);
        }
    }
    x->order = static_cast<t_atom_long>(a);
}

void param_hub_initclass() {
    if (g_class) return;
    t_class *c = class_new("param_hub", param_fn(hub_new), param_fn(hub_free), sizeof(t_param_hub), nullptr,
                           A_CANT, 0);
    class_obexoffset_set(c, static_cast<long>(offsetof(t_param_hub, obex)));
    class_addmethod(c, param_fn(hub_notify), "notify", A_CANT, 0);
    class_addmethod(c, param_fn(hub_show_window), "show_window", 0);
    class_addattr(c, attr_offset_new("count", gensym("long"), 514, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_param_hub, count))));
    class_register(psyms().nobox, c);
    g_class = c;
    param_hub_window_initclass();
}

}  // namespace rux
