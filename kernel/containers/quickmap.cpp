// Quickmaps: two hash tables kept in step, first key to second and second key to first. The
// values are keys, never objects to free.
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_oldclass.h"
#include "rux_quickmap.h"
#include "rux_symbol.h"

// Pairs two pointers so that either one finds the other. An add stores the pair in both tables
// with the roles swapped, a drop removes one key from each, and the two lookups differ only in the
// table they ask. Both tables carry the data flag, so the pointers are never freed here.
struct t_quickmap {
    t_object ob;
    t_hashtab *forward;   // first key to second key
    t_hashtab *backward;  // second key to first key
};

namespace rux {

namespace {

t_class *g_class = nullptr;
bool g_registered = false;

// The tables compare keys as plain pointer values, so the cast lets any pointer serve as a key.
t_symbol *key(void *p) { return static_cast<t_symbol *>(p); }

// The data flag covers the whole table: replacing or removing a value then just forgets it.
// Without it the table would free a value that is an object.
t_hashtab *data_table() {
    t_hashtab *h = hashtab_new(0);
    if (h) object_method(h, gensym("flags"), static_cast<long>(ITEM_FLAG_DATA));
    return h;
}

// Also runs for a half-made quickmap from quickmap_new, where either table may be null.
void *quickmap_free(t_quickmap *x) {
    if (x->forward) freeobject(x->forward);
    if (x->backward) freeobject(x->backward);
    x->forward = x->backward = nullptr;
    return nullptr;
}

// A null table, which stands for a null quickmap, fails like a missing key, with *out cleared.
t_rux_err lookup(t_hashtab *table, void *k, void **out) {
    if (!out) return RUX_ERR_GENERIC;
    *out = nullptr;
    t_object *value = nullptr;
    if (!table || hashtab_lookup(table, key(k), &value) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    *out = value;
    return RUX_ERR_NONE;
}

template <typename F> t_method m(F f) { return reinterpret_cast<t_method>(f); }

void make_class() {
    if (g_class) return;
    t_class *c = class_new("quickmap", m(quickmap_new), m(quickmap_free), sizeof(t_quickmap), nullptr, 0);
    if (!c) return;
    class_addmethod(c, m(quickmap_add), "add", A_CANT, 0);
    class_addmethod(c, m(quickmap_drop), "drop", A_CANT, 0);
    class_addmethod(c, m(quickmap_lookup_key1), "lookup_key1", A_CANT, 0);
    class_addmethod(c, m(quickmap_lookup_key2), "lookup_key2", A_CANT, 0);
    g_class = c;
}

}  // namespace

void quickmap_initclass() {
    make_class();
    // quickmap_new may have made the class earlier without registering it, so registration has its
    // own flag.
    if (g_class && !g_registered) {
        g_registered = true;
        class_register(gensym("nobox"), g_class);
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_quickmap *quickmap_new(void) {
    make_class();
    auto *x = g_class ? static_cast<t_quickmap *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->forward = data_table();
    x->backward = data_table();
    // Both fields are set before this test, so the free method finds a table or null in each.
    if (!x->forward || !x->backward) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

RUX_API void quickmap_add(t_quickmap *x, void *p1, void *p2) {
    if (!x) return;
    hashtab_store(x->forward, key(p1), static_cast<t_object *>(p2));
    hashtab_store(x->backward, key(p2), static_cast<t_object *>(p1));
}

// Pass both halves of a stored pair: they are removed independently, with no check that they
// belong together.
RUX_API void quickmap_drop(t_quickmap *x, void *p1, void *p2) {
    if (!x) return;
    hashtab_chuckkey(x->forward, key(p1));
    hashtab_chuckkey(x->backward, key(p2));
}

RUX_API t_rux_err quickmap_lookup_key1(t_quickmap *x, void *p1, void **p2) {
    return lookup(x ? x->forward : nullptr, p1, p2);
}

RUX_API t_rux_err quickmap_lookup_key2(t_quickmap *x, void *p1, void **p2) {
    return lookup(x ? x->backward : nullptr, p1, p2);
}

RUX_API void quickmap_readonly(t_quickmap *x, long way) {
    if (!x) return;
    hashtab_readonly(x->forward, way);
    hashtab_readonly(x->backward, way);
}

}  // extern "C"
