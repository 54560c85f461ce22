// The defaults store: the one object of the class "defaults", bound to "defs", whose attributes
// are the user's defaults of class attributes; the inspector's questions and the store's
// messages.
#include "defaults.h"

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

// The store holds nothing of its own: its defaults are its attributes.
struct t_defaults {
    t_object ob;
};

t_class *g_class = nullptr;
// Made once by defaults_get and kept from then on. The same pointer is bound to the symbol "defs",
// which defaults_write tests.
t_object *g_store = nullptr;

void *defaults_new() { return object_alloc(g_class); }

// Like the other questions below, answers through pointers that are tested first, so an asker may
// pass null for a part it does not want.
void *m_title(t_object *, t_symbol **s) {
    if (s) *s = gensym("Object Defaults");
    return nullptr;
}
void *m_color(t_object *, double *r, double *g, double *b, double *a) {
    if (r) *r = 0.9;
    if (g) *g = 0.9;
    if (b) *b = 0.9;
    if (a) *a = 1.0;
    return nullptr;
}
// Gives a size only: the position arguments are left as the asker set them.
void *m_rect(t_object *, double *, double *, double *w, double *h) {
    if (w) *w = 500;
    if (h) *h = 400;
    return nullptr;
}
void *m_clueclass(t_object *, t_symbol **s) {
    if (s) *s = gensym("defaults");
    return nullptr;
}
void *m_tabheight(t_object *, double *h) {
    if (h) *h = 30;
    return nullptr;
}
void *m_tabextras(t_object *, const char **text) {
    if (text) *text = "@scrollmode 1 @tabcolor 0.9 0.9 0.9 1.";
    return nullptr;
}
void *m_toolbarid(t_object *, t_symbol **s) {
    if (s) *s = gensym("defaultswindow");
    return nullptr;
}
void *m_customize(t_object *, t_object *inspector) {
    if (inspector) object_attr_setfloat(inspector, gensym("name_width"), 240);
    return nullptr;
}
// The answer is the returned pointer itself: non-null means enabled, whatever command is asked
// about.
void *m_command_enable(t_object *) { return reinterpret_cast<void *>(1); }
void *m_notify(t_object *, t_symbol *, t_symbol *, t_object *, void *) { return nullptr; }
void *m_defaultdefaults(t_object *) {
    rux::defaults_defaultdefaults();
    return nullptr;
}

template <typename F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

}  // namespace

namespace rux {

// A step that fails returns null and leaves its global unset, so a later call tries again. If only
// the object failed, the class is kept and not registered twice.
t_object *defaults_get() {
    if (g_store) return g_store;
    if (!g_class) {
        t_class *c = class_new("defaults", m(defaults_new), nullptr, sizeof(t_defaults), nullptr, 0);
        if (!c) return nullptr;
        class_addmethod(c, m(m_title), "inspector_title", A_CANT, 0);
        class_addmethod(c, m(m_color), "inspector_color", A_CANT, 0);
        class_addmethod(c, m(m_rect), "inspector_rect", A_CANT, 0);
        class_addmethod(c, m(m_clueclass), "inspector_clueclass", A_CANT, 0);
        class_addmethod(c, m(m_tabheight), "inspector_tabheight", A_CANT, 0);
        class_addmethod(c, m(m_tabextras), "inspector_tabextras", A_CANT, 0);
        class_addmethod(c, m(m_toolbarid), "inspector_toolbarid", A_CANT, 0);
        class_addmethod(c, m(m_customize), "inspector_customize", A_CANT, 0);
        class_addmethod(c, m(m_command_enable), "command_enable", A_CANT, 0);
        class_addmethod(c, m(m_notify), "notify", A_CANT, 0);
        // The one message added here without A_CANT: it takes no arguments and can be sent like an
        // ordinary message.
        class_addmethod(c, m(m_defaultdefaults), "defaultdefaults", 0);
        defaults_addfilemethods(c);
        class_register(gensym("nobox"), c);
        // Must be set before defaults_new runs, which allocates from g_class.
        g_class = c;
    }
    g_store = static_cast<t_object *>(defaults_new());
    if (!g_store) return nullptr;
    object_register(gensym("nobox"), symbol_unique(), g_store);
    // The store is attached to itself, after its registration, so its own notifications also reach
    // m_notify, which ignores them.
    object_attach_byptr(g_store, g_store);
    gensym("defs")->thing = g_store;
    return g_store;
}

}  // namespace rux
