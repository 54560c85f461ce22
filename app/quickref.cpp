// The documentable methods of a class. Methods that are not callable by message, and the
// internal methods that answer the mouse and drag-and-drop, stay out.
#include "app/quickref.h"

#include <cstring>

namespace rux {

namespace {

bool internal_selector(const char *name) {
    static const char *const prefixes[] = {"mouse", "drag", "acceptsdrag"};
    for (const char *p : prefixes)
        if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
    return false;
}

}  // namespace

void quickref_collectmethods(t_messlist *block, t_class *c, t_object *, void *, t_linklist **out, long) {
    if (!out) return;
    *out = linklist_new();
    if (!*out) return;
    linklist_flags(*out, ITEM_FLAG_DATA);
    if (!block || !c) return;
    // Slot 0 is the header; entries follow until the end slot.
    for (long i = 1; i < c->messcount && block[i].sym; ++i) {
        t_messlist *m = block + i;
        if (static_cast<unsigned char>(m->types[0]) == A_CANT) continue;
        if (!m->sym->name || internal_selector(m->sym->name)) continue;
        linklist_append(*out, m);
    }
}

}  // namespace rux
