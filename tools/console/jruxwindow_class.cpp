// The console object: its class, making and freeing it, showing it, and the lines posted before
// it existed.
#include <mutex>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jdataview.h"
#include "rux_oldclass.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_notify.h"
#include "rux_preferences.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/object_internal.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sysqelem.h"
#include "tools/console.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"
#include "tools/fontpanel/fontpanel.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

#define JW_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

void drain_from_sysqelem(void *x) { jruxwindow_drainrun(static_cast<t_jruxwindow *>(x)); }

void jruxwindow_free(t_jruxwindow *x) {
    // The process's console that goes leaves the posts to the pending list again.
    if (console_get() == x) console_detach();
    if (x->clock) freeobject(reinterpret_cast<t_object *>(x->clock));
    if (x->drainqelem) qelem_free(x->drainqelem);
    if (x->sysqelem) object_free(x->sysqelem);
    if (t_object *patcher = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, patcher);
        object_free(patcher);
    }
    x->viewer = nullptr;
    x->openrow = nullptr;
    sysmem_freeptr(x->linebuffer);
    if (x->columnwidths) object_free(x->columnwidths);
    jruxwindow_freering(x);
    sysmem_freeptr(x->entries);
    delete x->lock;
}

t_jruxwindow *jruxwindow_new() {
    if (!g_class) jruxwindow_initclass();
    auto *x = static_cast<t_jruxwindow *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->lock = new std::mutex;
    x->entries = reinterpret_cast<t_postentry *>(sysmem_newptrclear(sizeof(t_postentry) * kRingCapacity));
    x->capacity = kRingCapacity;
    x->linebuffer = reinterpret_cast<char *>(sysmem_newptrclear(kLineChars + 1));
    x->currentpostname = JW_SYM("");
    x->drainqelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(jruxwindow_drainrun));
    x->sysqelem = sysqelem_new(x, drain_from_sysqelem);
    jruxwindow_makewindow(x);
    x->clock = clock_new(x, reinterpret_cast<t_clock_fun>(jruxwindow_clocktick));
    short folder = 0;
    if (preferences_getpath("", true, &folder) == 0) {
        t_dictionary *d = nullptr;
        if (dictionary_read("ruxwindow.ruxpref", folder, &d) == RUX_ERR_NONE) x->columnwidths = d;
    }
    if (!x->entries || !x->linebuffer || !x->drainqelem || !x->clock) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The constructor of "jruxwindow": the process has one console, which a plug-in may make by
// name (with or without a display) before anything shows it. The lines posted so far move into
// it; an existing console is answered as it is.
void *jruxwindow_make() {
    if (t_jruxwindow *x = console_get()) return x;
    t_jruxwindow *x = jruxwindow_new();
    if (x && console_attach(x) > 0) qelem_set(x->drainqelem);
    return x;
}

// "notify": a window patcher that goes leaves the console without a window; the next show
// builds a new one.
void *m_notify(t_jruxwindow *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (msg == JW_SYM("free") && sender && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->viewer = nullptr;
        x->imbedsent = 0;
    }
    return nullptr;
}

// "fontinfochanged": the font panel changed the console's font attributes.
void *m_fontinfochanged(t_jruxwindow *x) {
    t_symbol *name = object_attr_getsym(x, JW_SYM("fontname"));
    const double size = object_attr_getfloat(x, JW_SYM("fontsize"));
    jruxwindow_setfont(size, name && name->name[0] ? name : nullptr, x);
    return nullptr;
}

void *m_caninspect(t_jruxwindow *) { return reinterpret_cast<void *>(1); }

void show_window(t_jruxwindow *x) {
    if (!x->patcher) jruxwindow_makewindow(x);
    t_object *patcher = x->patcher;
    if (!patcher) return;
    t_object *dv = jruxwindow_dataview(x);
    if (dv && x->columnwidths && !object_attr_getobj(patcher, JW_SYM("firstview")))
        jdataview_restorecolumnwidths(dv, x->columnwidths);
    object_method(patcher, JW_SYM("vis"));
    t_object *view = object_attr_getobj(patcher, JW_SYM("firstview"));
    if (!x->imbedsent) {
        // The window keeps the patcher when it closes: it only hides.
        defer_low(x, [](void *o, t_symbol *, short, t_atom *) {
            auto *c = static_cast<t_jruxwindow *>(o);
            if (c->patcher) object_method(c->patcher, JW_SYM("patchernotify"), JW_SYM("imbed"), nullptr);
        }, nullptr, 0, nullptr);
        x->imbedsent = 1;
    }
    if (view) {
        object_attr_setobj(view, JW_SYM("owner"), &x->ob);
        object_attr_setchar(view, JW_SYM("listwindow"), 0);
    }
}

}  // namespace

void jruxwindow_drain() {
    if (t_jruxwindow *x = console_get()) jruxwindow_drainrun(x);
}

t_object *jruxwindow_get() { return reinterpret_cast<t_object *>(console_get()); }

t_dictionary *jruxwindow_getcolumnwidths() {
    t_jruxwindow *x = console_get();
    return x ? x->columnwidths : nullptr;
}

t_object *jruxwindow_viewer() {
    t_jruxwindow *x = console_get();
    return x ? x->viewer : nullptr;
}

t_object *jruxwindow_patcher() {
    t_jruxwindow *x = console_get();
    return x ? x->patcher : nullptr;
}

t_object *jruxwindow_dataview(t_jruxwindow *x) {
    t_ruxviewer *viewer = x && x->viewer ? ruxviewer_get() : nullptr;
    return viewer && &viewer->box.header == x->viewer ? viewer->dataview : nullptr;
}

void jruxwindow_release() {
    t_jruxwindow *x = console_get();
    if (!x) return;
    console_detach();
    object_free(x);
}

void jruxwindow_quit() {
    t_jruxwindow *x = console_get();
    if (!x) return;
    // The widths the window gave when it was last hidden: quitting closes (hides) it first.
    if (x->columnwidths) preferences_writedictionary(x->columnwidths, "ruxwindow.ruxpref");
    jruxwindow_release();
}

}  // namespace rux

using namespace rux;

extern "C" void jruxwindow_deferclass(void) {
    jruxwindow_definepreferences();
    class_defer(jruxwindow_initclass, {{"nobox", "postrow"}, {"box", "ruxviewer"}, {"nobox", "jruxwindow"}});
}

extern "C" void jruxwindow_initclass(void) {
    if (g_class) return;
    ruxviewer_initclass();
    t_class *c = class_new("jruxwindow", as_method(jruxwindow_make), as_method(jruxwindow_free), sizeof(t_jruxwindow),
                           nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_caninspect), "caninspect", A_CANT, 0);
    class_addmethod(c, as_method(m_fontinfochanged), "fontinfochanged", A_CANT, 0);
    jruxwindow_addwindowmethods(c);
    jruxwindow_addcommands(c);
    fontpanel_addtargetattributes(c);
    class_register(gensym("nobox"), c);
    g_class = c;
    jruxwindow_definepreferences();
}

extern "C" void jruxwindow_show(void) {
    t_jruxwindow *x = console_get();
    const bool made = !x;
    if (made) {
        x = jruxwindow_new();
        if (!x) return;
    }
    show_window(x);
    // The lines posted so far move into the ring, with the names their posters have now.
    if (console_attach(x) > 0) qelem_set(x->drainqelem);
    preferences_setchar("ruxatstartup", 1);
}
