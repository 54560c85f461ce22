#include "ruxapplication.h"

#include <new>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "app/ouchstring.h"
#include "app/eventwindow.h"
#include "kernel/messages/msgstack.h"
#include "platform/threads/plat_quit.h"
#include "patcher/document/jpatcher.h"
#include "system/preferences/preferences.h"
#include "tools/console/jruxwindow.h"
#include "tools/jed/jed.h"

namespace rux {

namespace {

t_class *g_class = nullptr;
t_ruxapplication *g_app = nullptr;
t_appquitfn g_quitfn = nullptr;
bool g_guard = false;
bool g_quitting = false;
bool g_unasked = false;

// "run": a nested message loop that lasts until "quit" takes its level away.
void *app_run(t_ruxapplication *x) {
    eventtimer_startdeferred();
    const int32_t mine = ++x->runcount;
    while (x->runcount == mine && eventwindow_dispatchone()) {
    }
    return nullptr;
}

void *app_quit(t_ruxapplication *x, long flag) {
    if (x->runcount > 0) {
        --x->runcount;  // ends the innermost "run"
    } else if (flag) {
        if (g_quitfn) g_quitfn();
    }
    return nullptr;
}

void *app_notify(t_ruxapplication *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    static t_symbol *const attr_modified = gensym("attr_modified");
    static t_symbol *const eventinterval = gensym("eventinterval");
    if (msg != attr_modified || !sender || sender != rux_control() || !data) return nullptr;
    if (static_cast<t_symbol *>(object_method(data, gensym("getname"))) == eventinterval) eventtimer_restart(x);
    return nullptr;
}

void *app_new() {
    auto *x = static_cast<t_ruxapplication *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->runcount = 0;
    x->eventwindow = nullptr;
    x->timerid = 0;
    new (&x->pending) std::atomic<int32_t>(0);
    gensym("ruxapplication")->thing = x;
    object_attach_byptr(x, rux_control());
    return x;
}

template <typename F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// Asks fn(contained object, arg, container) of every window, through the window class's
// "iterate" (there is none without the user-interface classes).
void each_window(long (*fn)(t_object *, void *, t_object *), void *arg) {
    if (t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind")))
        if (t_method iterate = class_method(jwind, gensym("iterate"))) iterate(nullptr, reinterpret_cast<void *>(fn), arg);
}

// Asked of each window: the container (not the object it holds) knows whether it carries a bar.
long window_hasmenu(t_object *, void *found, t_object *container) {
    if (!object_attr_getlong(container, gensym("reallyhasmenu"))) return 0;
    *static_cast<bool *>(found) = true;
    return 1;
}

// Asked of each window: text being typed into a box becomes the box.
long window_endediting(t_object *assoc, void *, t_object *) {
    static t_symbol *const endeditbox = gensym("endeditbox");
    if (assoc && object_getmethod(assoc, endeditbox)) object_method(assoc, endeditbox);
    return 0;
}

}  // namespace

void ruxapplication_checkmenuwindow() {
    bool found = false;
    each_window(window_hasmenu, &found);
    if (!found) jruxwindow_show();
}

void ruxapplication_initclass() {
    if (g_class) return;
    t_class *c = class_new("ruxapplication", m(app_new), nullptr, sizeof(t_ruxapplication), nullptr, A_CANT, 0);
    if (!c) return;
    class_addmethod(c, m(app_run), "run", A_CANT, 0);
    class_addmethod(c, m(app_quit), "quit", A_CANT, 0);
    class_addmethod(c, m(app_notify), "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    gensym("rux");
    gensym("eventinterval");
    g_class = c;
}

t_ruxapplication *ruxapplication_get() {
    if (g_app) return g_app;
    ruxapplication_initclass();
    if (g_class) g_app = static_cast<t_ruxapplication *>(app_new());
    return g_app;
}

t_ruxapplication *ruxapplication_find() { return g_app; }

void ruxapplication_setquitfunction(t_appquitfn fn) { g_quitfn = fn; }

bool ruxapplication_quitting() { return g_quitting; }

bool ruxapplication_requestunderway() { return g_guard; }

bool ruxapplication_quittingunasked() { return g_unasked; }

void ruxapplication_dropunsaved() {
    jpatcher_postunsaved();
    jed_postunsaved();
}

void ruxapplication_quitunasked() {
    g_unasked = true;
    // What is being typed counts as a change, named with the rest; what changes from here on
    // while the windows close is named as it is dropped (jwind_close).
    each_window(window_endediting, nullptr);
    ruxapplication_dropunsaved();
    ruxapplication_requestquit();
    // Refused (the debugger holds execution, a window forbids its close): the program runs on
    // and asks again before closing a window with changes.
    if (!g_quitting) {
        g_unasked = false;
        plat::quit_setunderway(false);
    }
}

void ruxapplication_resetquit() {
    g_quitting = false;
    g_unasked = false;
    plat::quit_setunderway(false);
    msgstack_quitrequested.store(0, std::memory_order_relaxed);
}

void ruxapplication_requestquit() {
    if (g_guard) return;
    g_guard = true;
    if (msgstack_flag(msgstack_hold)) {
        alert_show("Quitting is not possible now", "Before you can quit, you need to finish debugging", "OK",
                   nullptr, nullptr);
        g_guard = false;
        return;
    }
    t_object *control = rux_control();
    if (control) object_attr_setlong(control, gensym("quitting"), 1);
    t_class *jwind = class_findbyname(gensym("nobox"), gensym("jwind"));
    t_method closeall = jwind ? class_method(jwind, gensym("closeall")) : nullptr;
    if (closeall && closeall(nullptr)) {
        if (control) object_attr_setlong(control, gensym("quitting"), 0);
        g_guard = false;
        return;
    }
    g_quitting = true;
    msgstack_quitrequested.store(1, std::memory_order_relaxed);
    if (t_ruxapplication *app = ruxapplication_find()) object_method(app, gensym("quit"), 1L);
    g_guard = false;
}

}  // namespace rux
