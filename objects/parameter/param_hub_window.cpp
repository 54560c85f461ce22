// "param_hub_window": the list of a hub's parameters. This build shows no window: the object keeps
// the rows it hears of from its hub (added, removed, enabled while not bogus) and counts the
// requests to come to the front, so the hub's protocol with its window holds.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "objects/parameter/param_internal.h"

namespace rux {

namespace {

struct Row {
    t_param_object *parameter;
    bool enabled;
};

struct t_param_hub_window {
    t_object ob;
    t_object *patcher;  // the window's patcher: none in this build
    t_object *view;
    t_object *listbox;
    t_param_hub *hub;
    std::vector<Row> *rows;
    long fronts;
    void *obex;
};

t_class *g_class = nullptr;

t_param_hub_window *as_window(t_object *w) {
    return g_class && w && object_class(w) == g_class ? reinterpret_cast<t_param_hub_window *>(w) : nullptr;
}

Row *find_row(t_param_hub_window *x, t_param_object *p) {
    for (Row &r : *x->rows)
        if (r.parameter == p) return &r;
    return nullptr;
}

void add_row(t_param_hub_window *x, t_param_object *p) {
    if (p && !find_row(x, p)) x->rows->push_back(Row{p, true});
}

void *window_notify(t_param_hub_window *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    const ParamSyms &s = psyms();
    if (msg == s.param_modify && data) {
        auto *record = static_cast<t_param_modify *>(data);
        if (record->name == s.parameter_bogus)
            if (Row *r = find_row(x, record->parameter)) r->enabled = record->parameter->bogus == 0;
    } else if (msg == s.param_remove) {
        auto *p = static_cast<t_param_object *>(data);
        x->rows->erase(std::remove_if(x->rows->begin(), x->rows->end(), [p](const Row &r) { return r.parameter == p; }),
                       x->rows->end());
    } else if (msg == s.param_add) {
        add_row(x, static_cast<t_param_object *>(data));
    } else if (msg == s.free && sender && sender == &x->hub->ob) {
        object_detach_byptr(x, sender);
        x->hub = nullptr;
    }
    return nullptr;
}

void *window_front(t_param_hub_window *x) {
    ++x->fronts;
    return nullptr;
}

void *window_getviewer(t_param_hub_window *x) { return x->listbox ? x->listbox : &x->ob; }

void *window_new(t_param_hub *hub) {
    auto *x = static_cast<t_param_hub_window *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->rows = new (std::nothrow) std::vector<Row>();
    if (!x->rows) {
        object_free(x);
        return nullptr;
    }
    x->hub = hub;
    if (hub) object_attach_byptr_register(x, hub, psyms().nobox);
    return x;
}

void window_free(t_param_hub_window *x) {
    if (x->hub) object_detach_byptr(x, x->hub);
    x->hub = nullptr;
    delete x->rows;
    x->rows = nullptr;
}

}  // namespace

void param_hub_window_initclass() {
    if (g_class) return;
    t_class *c = class_new("param_hub_window", param_fn(window_new), param_fn(window_free),
                           sizeof(t_param_hub_window), nullptr, A_CANT, 0);
    class_obexoffset_set(c, static_cast<long>(offsetof(t_param_hub_window, obex)));
    class_addmethod(c, param_fn(window_notify), "notify", A_CANT, 0);
    class_addmethod(c, param_fn(window_front), "front", 0);
    class_addmethod(c, param_fn(window_getviewer), "getviewer", A_CANT, 0);
    class_register(psyms().nobox, c);
    g_class = c;
}

t_object *param_hub_window_new(t_param_hub *hub) {
    return static_cast<t_object *>(object_new(psyms().nobox, gensym("param_hub_window"), hub));
}

void param_hub_window_addrows(t_object *window, long count, t_param_object **rows) {
    t_param_hub_window *x = as_window(window);
    if (!x || !rows) return;
    for (long i = 0; i < count; ++i) add_row(x, rows[i]);
}

long param_hub_window_rowcount(t_object *window) {
    t_param_hub_window *x = as_window(window);
    return x ? static_cast<long>(x->rows->size()) : 0;
}

bool param_hub_window_hasrow(t_object *window, t_param_object *p) {
    t_param_hub_window *x = as_window(window);
    return x && find_row(x, p);
}

bool param_hub_window_rowenabled(t_object *window, t_param_object *p) {
    t_param_hub_window *x = as_window(window);
    Row *r = x ? find_row(x, p) : nullptr;
    return r && r->enabled;
}

long param_hub_window_frontcount(t_object *window) {
    t_param_hub_window *x = as_window(window);
    return x ? x->fronts : 0;
}

}  // namespace rux
