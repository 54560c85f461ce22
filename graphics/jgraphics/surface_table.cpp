// The named-surface table over a kernel hash table whose values are plain data.
#include "graphics/jgraphics/surface_table.h"

#include "rux_hashtab.h"
#include "rux_linklist.h"

namespace rux::graphics {

namespace {

// Created on the first call and kept for the life of the process. It stays null if the hash table
// could not be made, which is why the functions below test it.
t_hashtab *table() {
    static t_hashtab *t = [] {
        t_hashtab *h = hashtab_new(0);
        if (h) hashtab_flags(h, ITEM_FLAG_DATA);
        return h;
    }();
    return t;
}

}  // namespace

t_jsurface *surface_table_lookup(t_symbol *name) {
    t_object *value = nullptr;
    if (!table() || hashtab_lookup(table(), name, &value) != 0) return nullptr;
    return reinterpret_cast<t_jsurface *>(value);
}

void surface_table_store(t_symbol *name, t_jsurface *s) {
    if (table()) hashtab_store(table(), name, reinterpret_cast<t_object *>(s));
}

void surface_table_remove(t_symbol *name, t_jsurface *s) {
    // A later store may have filed another surface under the same name; the comparison keeps that
    // newer entry in place.
    if (surface_table_lookup(name) == s) hashtab_chuckkey(table(), name);
}

}  // namespace rux::graphics
