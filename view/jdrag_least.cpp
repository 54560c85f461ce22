/*
 * Makes drag objects, fills them with items and turns them into text and back. Each appended
 * object is wrapped in a dragitem on the drag object's item list, which jdrag_items later reads
 * back in order. The text is only an address, so it has meaning in this process and while the drag
 * object lives. The first jdrag_new makes both classes, so it has to come before appending or
 * recovering.
 */
#include "view/jdrag_least.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"

namespace {

struct t_jdrag {
    t_object ob;
    t_linklist *items;
    t_linklist *actions;
};

struct t_dragitem {
    t_object ob;
    t_object *object;
    void *reserved;
};

t_class *g_jdrag = nullptr;
t_class *g_dragitem = nullptr;

void jdrag_free(t_jdrag *x) {
    freeobject(x->items);
    freeobject(x->actions);
}

void initclasses() {
    // g_jdrag is set last, so once it is non-null the dragitem class has been made too.
    if (g_jdrag) return;
    g_dragitem = class_new("dragitem", nullptr, nullptr, sizeof(t_dragitem), nullptr, 0);
    t_class *c = class_new("jdrag", nullptr, reinterpret_cast<t_method>(jdrag_free), sizeof(t_jdrag), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_jdrag = c;
}

}  // namespace

extern "C" t_object *jdrag_new(void) {
    initclasses();
    auto *x = static_cast<t_jdrag *>(object_alloc(g_jdrag));
    if (!x) return nullptr;
    x->items = linklist_new();
    x->actions = linklist_new();
    return &x->ob;
}

extern "C" void jdrag_appenditem(t_object *jdrag, t_object *object) {
    if (!jdrag) return;
    auto *item = static_cast<t_dragitem *>(object_alloc(g_dragitem));
    if (!item) return;
    item->object = object;
    linklist_append(reinterpret_cast<t_jdrag *>(jdrag)->items, item);
}

extern "C" const char *jdrag_tostring(t_object *jdrag) {
    static char text[32];
    std::snprintf(text, sizeof(text), "%" PRIxPTR, reinterpret_cast<uintptr_t>(jdrag));
    return text;
}

extern "C" t_object *jdrag_fromstring(const char *text) {
    if (!text || !text[0] || !g_jdrag) return nullptr;
    char *end = nullptr;
    const uintptr_t address = std::strtoull(text, &end, 16);
    if (!end || *end) return nullptr;
    auto *x = reinterpret_cast<t_object *>(address);
    // The address may be stale, so liveness is asked first and the class is read only from a live
    // object. For example "7f10" parses to 0x7f10, while "7f10z" was already turned down because
    // parsing stopped at the z.
    if (!rux_object_isalive(x) || object_class(x) != g_jdrag) return nullptr;
    return x;
}

namespace rux {
std::vector<t_object *> jdrag_items(t_object *jdrag) {
    std::vector<t_object *> out;
    if (!jdrag) return out;
    t_linklist *items = reinterpret_cast<t_jdrag *>(jdrag)->items;
    for (long i = 0, n = linklist_getsize(items); i < n; ++i)
        out.push_back(static_cast<t_dragitem *>(linklist_getindex(items, i))->object);
    return out;
}
}  // namespace rux
