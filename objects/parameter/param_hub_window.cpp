// "param_hub_window": the "Parameter Objects" window of a hub. A locked patcher made from a line
// of attributes holds one list box ("param_hub_windata") whose rows are the hub's parameters;
// the window remembers where it was for the next one.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jdataview.h"
#include "rux_jmonitor.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "kernel/objects/object_internal.h"
#include "objects/parameter/param_internal.h"
#include "objects/parameter/param_windata.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

struct t_param_hub_window {
    t_object ob;
    t_object *patcher;
    t_object *view;
    t_object *listbox;
    t_param_hub *hub;
    long fronts;
    void *obex;
};

t_class *g_class = nullptr;

// Where the next window opens: the last window's place when it closed.
double g_rect[4] = {100, 100, 700, 300};

t_param_hub_window *as_window(t_object *w) {
    return g_class && w && object_class(w) == g_class ? reinterpret_cast<t_param_hub_window *>(w) : nullptr;
}

// A window closed off every display, or smaller than 100 x 50, would reopen where nobody can
// use it: the rectangle is kept at least that large, with its top-left corner on a display.
}  // namespace

void param_hub_window_remember(const double r[4]) {
    double w = std::max(r[2], 100.0), h = std::max(r[3], 50.0);
    double x = r[0], y = r[1];
    bool onscreen = jmonitor_getnumdisplays() <= 0;
    for (long i = 0; i < jmonitor_getnumdisplays() && !onscreen; ++i) {
        t_rect d{};
        jmonitor_getdisplayrect(1, i, &d);
        onscreen = x >= d.x && y >= d.y && x < d.x + d.width && y < d.y + d.height;
    }
    if (!onscreen) {
        t_rect d{};
        jmonitor_getdisplayrect(1, 0, &d);
        x = d.x + 100;
        y = d.y + 100;
    }
    g_rect[0] = x;
    g_rect[1] = y;
    g_rect[2] = w;
    g_rect[3] = h;
}

namespace {

void detach_all(t_param_hub_window *x) {
    if (x->listbox && x->hub) object_detach_byptr(x->listbox, x->hub);
    if (x->listbox) object_detach_byptr(x, x->listbox);
    if (x->patcher) object_detach_byptr(x, x->patcher);
}

void *window_notify(t_param_hub_window *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (msg != psyms().free) return nullptr;
    if (sender && sender == x->patcher) {
        // The window closed: its place is kept, and the window object goes with it.
        double r[4];
        if (x->view && object_isalive_valid(x->view)) {
            if (object_attr_getdouble_array(x->view, gensym("rect"), 4, r) == 4) param_hub_window_remember(r);
            // The view outlives this object for a moment: it must not ask a freed owner.
            object_attr_setobj(x->view, gensym("owner"), nullptr);
        }
        detach_all(x);
        x->patcher = nullptr;
        x->listbox = nullptr;
        x->view = nullptr;
        object_free(x);
    } else if (sender && sender == x->listbox) {
        object_detach_byptr(x, x->listbox);
        x->listbox = nullptr;
    } else if (sender && x->hub && sender == &x->hub->ob) {
        object_detach_byptr(x, sender);
        x->hub = nullptr;
    }
    return nullptr;
}

void *window_front(t_param_hub_window *x) {
    ++x->fronts;
    if (x->patcher) object_method(x->patcher, psyms().front);
    return nullptr;
}

void *window_getviewer(t_param_hub_window *x) { return x->listbox; }

void *window_updatecommand(t_param_hub_window *, t_symbol *, long *handled) {
    if (handled) *handled = 0;
    return nullptr;
}

void build(t_param_hub_window *x) {
    char text[512];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarid \"\"",
                  g_rect[0], g_rect[1], g_rect[2], g_rect[3], "\"Parameter Objects\"", 1.0, 1.0, 1.0, 1.0);
    x->patcher = service_patcher_new(text);
    if (!x->patcher) return;
    object_attach_byptr_register(x, x->patcher, psyms().nobox);
    x->listbox = newobject_sprintf(
        x->patcher,
        "@ruxclass param_hub_windata @patching_rect %.6f %.6f %.6f %.6f @fontname Arial\t\t\t\t\t\t\t\t\t  "
        "@fontsize 12. @rowheight 18.",
        0.0, 0.0, g_rect[2], g_rect[3]);
    if (x->listbox) {
        // The box's object is the box itself.
        object_attach_byptr_register(x, x->listbox, psyms().box);
    }
    object_method(x->patcher, gensym("vis"));
    x->view = object_attr_getobj(x->patcher, gensym("firstview"));
    if (x->view) object_attr_setobj(x->view, gensym("owner"), &x->ob);
}

void *window_new(t_param_hub *hub) {
    auto *x = static_cast<t_param_hub_window *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->hub = hub;
    build(x);
    if (hub && x->listbox) object_attach_byptr_register(x->listbox, hub, psyms().nobox);
    return x;
}

void window_free(t_param_hub_window *x) {
    detach_all(x);
    t_object *patcher = x->patcher;
    x->patcher = nullptr;
    x->listbox = nullptr;
    x->view = nullptr;
    // The hub goes first: its window's patcher goes with it, and the window closes.
    if (patcher && object_isalive_valid(patcher)) object_free(patcher);
}

}  // namespace

void param_hub_window_initclass() {
    if (g_class) return;
    param_windata_initclass();
    t_class *c = class_new("param_hub_window", param_fn(window_new), param_fn(window_free),
                           sizeof(t_param_hub_window), nullptr, A_CANT, 0);
    class_obexoffset_set(c, static_cast<long>(offsetof(t_param_hub_window, obex)));
    class_addmethod(c, param_fn(window_notify), "notify", A_CANT, 0);
    class_addmethod(c, param_fn(window_front), "front", 0);
    class_addmethod(c, param_fn(window_getviewer), "getviewer", A_CANT, 0);
    class_addmethod(c, param_fn(window_updatecommand), "updatecommand", A_CANT, 0);
    class_register(psyms().nobox, c);
    g_class = c;
}

t_object *param_hub_window_new(t_param_hub *hub) {
    return static_cast<t_object *>(object_new(psyms().nobox, gensym("param_hub_window"), hub));
}

void param_hub_window_addrows(t_object *window, long count, t_param_object **rows) {
    t_param_hub_window *x = as_window(window);
    t_object *dv = x ? param_windata_dataview(x->listbox) : nullptr;
    if (!dv || !rows || count <= 0) return;
    // Orders with no parameter leave holes in the hub's array: those are no rows.
    std::vector<t_rowid> ids;
    ids.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i)
        if (rows[i]) ids.push_back(rows[i]);
    jdataview_addrows(dv, static_cast<long>(ids.size()), ids.data());
}

long param_hub_window_rowcount(t_object *window) {
    t_param_hub_window *x = as_window(window);
    t_object *dv = x ? param_windata_dataview(x->listbox) : nullptr;
    return dv ? jdataview_getnumrows(dv) : 0;
}

bool param_hub_window_hasrow(t_object *window, t_param_object *p) {
    t_param_hub_window *x = as_window(window);
    t_object *dv = x ? param_windata_dataview(x->listbox) : nullptr;
    return dv && jdataview_row2id(dv, p) >= 0;
}

bool param_hub_window_rowenabled(t_object *window, t_param_object *p) {
    t_param_hub_window *x = as_window(window);
    return x && param_windata_rowenabled(x->listbox, p);
}

long param_hub_window_frontcount(t_object *window) {
    t_param_hub_window *x = as_window(window);
    return x ? x->fronts : 0;
}

t_object *param_hub_window_patcher(t_object *window) {
    t_param_hub_window *x = as_window(window);
    return x ? x->patcher : nullptr;
}

t_object *param_hub_window_listbox(t_object *window) {
    t_param_hub_window *x = as_window(window);
    return x ? x->listbox : nullptr;
}

const double *param_hub_window_rememberedrect() { return g_rect; }

}  // namespace rux
