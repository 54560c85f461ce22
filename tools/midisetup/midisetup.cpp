// The MIDI setup window's object: it builds the window patcher and its list box, keeps the
// window's place when the window closes, and then goes, so that the next showing lists the
// ports as they are then.
#include "tools/midisetup/midisetup.h"

#include <cstdio>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "system/info/strings_zero.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

#define MS_SYM(text) PATCHER_SYM(text)

t_class *g_class = nullptr;
t_midisetup *g_setup = nullptr;
// The place for the next window, replaced in m_notify when a window closes. The last two numbers
// serve as width and height.
double g_rect[4] = {300, 100, 400, 400};

void make_viewer(t_midisetup *x) {
    // The remembered size is the fallback if the patcher's own rectangle cannot be read. The box
    // then covers the window from its top left corner.
    double r[4] = {0, 0, g_rect[2], g_rect[3]};
    object_attr_getdouble_array(x->patcher, MS_SYM("rect"), 4, r);
    t_dictionary *box = dictionary_sprintf(
        "@ruxclass deviceviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize 14. @rowheight 21. "
        "@frgba .87 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
        0.0, 0.0, r[2], r[3], cstr_quoteifspaces(service_fontname()->name));
    // The box description is wrapped in an outer dictionary under "box". Once inside, it is
    // released along with the outer one, so it is freed separately only when the outer one could
    // not be made.
    t_dictionary *d = box ? dictionary_new() : nullptr;
    if (d) {
        dictionary_appenddictionary(d, MS_SYM("box"), reinterpret_cast<t_object *>(box));
        x->viewer = newobject_fromdictionary(x->patcher, d);
        object_free(d);
    } else if (box) {
        object_free(box);
    }
    // Attaching lets m_notify hear when the list box is freed, so the pointer can be cleared.
    if (x->viewer)
        object_attach_byptr(x, x->viewer);
    else
        object_error(&x->ob, "could not make deviceviewer");
}

void *midisetup_new() {
    auto *x = static_cast<t_midisetup *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Cleared before the steps that can fail, so that the other methods can test them on a
    // half-built object.
    x->viewer = x->patcher = nullptr;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title \"MIDI Setup\" @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@toolbarid \"\"",
                  g_rect[0], g_rect[1], g_rect[2], g_rect[3], 1.0, 1.0, 1.0, 1.0);
    t_object *patcher = service_patcher_new(text);
    // Without a patcher the object is still returned; "front" and "set" then do nothing.
    if (!patcher) return x;
    object_attach_byptr_register(x, patcher, MS_SYM("nobox"));
    // Set before make_viewer, which reads the window's size from it and puts the list box into it.
    x->patcher = patcher;
    make_viewer(x);
    return x;
}

void forget_patcher(t_midisetup *x) {
    if (x->viewer) object_detach_byptr(x, x->viewer);
    if (x->patcher) object_detach_byptr(x, x->patcher);
    x->viewer = x->patcher = nullptr;
}

// The patcher's pointer is copied first because forget_patcher clears it. Detaching before the
// free keeps the patcher's "free" notice from coming back to an object that is itself being freed.
void midisetup_free(t_midisetup *x) {
    t_object *patcher = x->patcher;
    forget_patcher(x);
    if (patcher) object_free(patcher);
    if (g_setup == x) g_setup = nullptr;
}

void *m_notify(t_midisetup *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    // If only the list box goes, the window and this object stay.
    if (msg == MS_SYM("free") && sender && sender == x->viewer) {
        object_detach_byptr(x, x->viewer);
        x->viewer = nullptr;
        return nullptr;
    }
    if (msg != MS_SYM("free") || !sender || sender != x->patcher) return nullptr;
    // The window closes: its place is kept for the next window.
    if (t_object *view = object_attr_getobj(x->patcher, MS_SYM("firstview"))) {
        double r[4];
        // A rectangle is kept only when all four numbers were read; otherwise the earlier place
        // stands.
        if (object_attr_getdouble_array(view, MS_SYM("rect"), 4, r) == 4) std::memcpy(g_rect, r, sizeof(r));
    }
    // The patcher is already being freed, so it is forgotten first: midisetup_free then finds null
    // and does not free it a second time. It also clears g_setup, so the next showing builds a new
    // object.
    forget_patcher(x);
    object_free(x);
    return nullptr;
}

void *m_front(t_midisetup *x) {
    if (x->patcher) object_method(x->patcher, MS_SYM("front"));
    return nullptr;
}

// "set": the ports' settings changed behind the list; it draws them again.
void *m_set(t_midisetup *x) {
    if (t_deviceviewer *v = midisetup_viewer(&x->ob))
        if (v->dataview) jdataview_redrawrow(v->dataview, nullptr);
    return nullptr;
}

}  // namespace

void midisetup_initclass() {
    // Called ahead of the guard, as it has guards of its own and make_viewer needs its class.
    deviceviewer_initclass();
    if (g_class) return;
    t_class *c = class_new("midisetup", as_method(midisetup_new), as_method(midisetup_free), sizeof(t_midisetup),
                           nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_front), "front", 0);
    class_addmethod(c, as_method(m_set), "set", 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_object *midisetup_get(bool make) {
    if (!g_setup && make) {
        midisetup_initclass();
        // On failure the pointer stays null, so the next call with make set tries again.
        if (g_class) g_setup = static_cast<t_midisetup *>(object_new(gensym("nobox"), gensym("midisetup")));
    }
    return g_setup ? &g_setup->ob : nullptr;
}

void midisetup_show() {
    if (t_object *x = midisetup_get(true)) object_method(x, MS_SYM("front"));
}

void midisetup_getrect(double rect[4]) { std::memcpy(rect, g_rect, sizeof(g_rect)); }

t_deviceviewer *midisetup_viewer(t_object *setup) {
    // The class is checked before the cast. The answer is also null when the window object has no
    // list box.
    if (!setup || !g_class || object_class(setup) != g_class) return nullptr;
    return reinterpret_cast<t_deviceviewer *>(reinterpret_cast<t_midisetup *>(setup)->viewer);
}

}  // namespace rux
