// The clue window "jclue": a small floating, locked patcher with a bold title line and a text,
// and its five preferences in the category "Clue".
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_typedcall.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jrgba.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_preferences.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "system/info/strings_zero.h"
#include "tools/clue/jclue.h"
#include "tools/clue/jclue_internal.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

// A clue ends with its patcher: m_notify frees it when the patcher goes. The two boxes live in
// that patcher, so their pointers are dropped together with it and never freed here.
struct t_jclue {
    // Must stay first, since a t_jclue pointer and a t_object pointer are cast into each other.
    t_object ob;
    t_object *patcher;
    t_object *textbox;
    t_object *titlebox;
    t_object *view;  // the watched view, or null
    char highlight;
};

t_class *g_class = nullptr;
t_jclue *g_current = nullptr;
double g_rect[4] = {200, 200, 140, 300};
t_jrgba g_bgcolor = {250.0 / 255.0, 1.0, 206.0 / 255.0, 1.0};
t_jrgba g_anncolor = {1.0, 227.0 / 255.0, 167.0 / 255.0, 1.0};
t_jrgba g_textcolor = {0, 0, 0, 1};
char g_startup = 0;

#define CL_SYM(text) PATCHER_SYM(text)

void colour_atoms(const t_jrgba &c, t_atom av[4]) {
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
}

void set_colour_attr(t_object *x, const char *name, const t_jrgba &c) {
    if (!x) return;
    t_atom av[4];
    colour_atoms(c, av);
    object_attr_setvalueof(x, gensym(name), 4, av);
}

bool view_rect(t_object *view, double r[4]) {
    return view && object_attr_getdouble_array(view, CL_SYM("rect"), 4, r) == 4;
}

// The title line across the top of the view, the text below it.
void layout(t_jclue *x) {
    double view[4];
    if (!view_rect(x->view, view) || !x->titlebox || !x->textbox) return;
    // The boxes are moved in the rectangle the view shows at this moment, presentation or
    // patching.
    t_symbol *attr = object_attr_getlong(x->view, CL_SYM("presentation")) ? CL_SYM("presentation_rect")
                                                                            : CL_SYM("patching_rect");
    const double title[4] = {0, 0, view[2], 18};
    object_attr_setdouble_array(x->titlebox, attr, 4, title);
    // The title's rectangle is read back in case the box did not keep the one just set; the values
    // here serve if the read fails. With a title at 0 and 18 high, the text starts at 0 + 18 + 2 =
    // 20.
    double t[4] = {0, 0, view[2], 18};
    object_attr_getdouble_array(x->titlebox, attr, 4, t);
    const double text[4] = {t[0], t[1] + t[3] + 2, t[2], view[3]};
    object_attr_setdouble_array(x->textbox, attr, 4, text);
}

void settext(t_object *box, const char *text) {
    if (!box) return;
    t_jbox *b = reinterpret_cast<t_jbox *>(box);
    if (b->textfield) object_method(b->textfield, CL_SYM("settext"), text);
    if (!b->hidden) jbox_redraw(b);
}

// Makes a comment box whose background has alpha 0, so the patcher's colour shows through and a
// highlight needs only the patcher recoloured.
t_object *make_box(t_object *patcher, const double r[4], bool bold) {
    // A font name with spaces must be quoted, or the attribute text would be split inside it.
    const char *face = cstr_quoteifspaces(service_fontname()->name);
    t_object *box = bold ? newobject_sprintf(patcher,
                                             "@ruxclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname %s\t\t"
                                             "@fontsize 12.76 @fontface 1 @bgcolor 1. 1. 1. 0.",
                                             r[0], r[1], r[2], r[3], face)
                         : newobject_sprintf(patcher,
                                             "@ruxclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname %s\t\t"
                                             "@fontsize 12.76 @bgcolor 1. 1. 1. 0.",
                                             r[0], r[1], r[2], r[3], face);
    set_colour_attr(box, "textcolor", g_textcolor);
    return box;
}

void *jclue_new() {
    auto *x = static_cast<t_jclue *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->highlight = 0;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title Clue @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarid \"\"",
                  g_rect[0], g_rect[1], g_rect[2], g_rect[3], g_bgcolor.red, g_bgcolor.green, g_bgcolor.blue,
                  g_bgcolor.alpha);
    t_object *patcher = service_patcher_new(text);
    if (!patcher) return x;
    // Registers for the patcher's notifications, without which its closing would not free the clue
    // in m_notify.
    object_attach_byptr_register(x, patcher, CL_SYM("nobox"));
    t_atom w[2];
    atom_setsym(w, CL_SYM("flags"));
    atom_setsym(w + 1, CL_SYM("float"));
    object_method_typed(patcher, CL_SYM("window"), 2, w, nullptr);
    atom_setsym(w, CL_SYM("exec"));
    object_method_typed(patcher, CL_SYM("window"), 1, w, nullptr);
    object_method(patcher, CL_SYM("noedit"));
    x->patcher = patcher;
    x->view = nullptr;
    // The stored size stands in when the patcher gives no rectangle. Only width and height are
    // used: 140 by 300 gives a title of 140 by 18 and a text of 140 by 282 that starts at 20.
    double r[4] = {0, 0, g_rect[2], g_rect[3]};
    object_attr_getdouble_array(patcher, CL_SYM("rect"), 4, r);
    const double title[4] = {0, 0, r[2], 18};
    const double body[4] = {0, 20, r[2], r[3] - 18};
    x->titlebox = make_box(patcher, title, true);
    x->textbox = make_box(patcher, body, false);
    return x;
}

// Stops listening to the patcher and the view and drops all pointers. A second call finds them
// null and does nothing, which the closing of the window needs: m_notify calls this, then
// object_free reaches it again through jclue_free.
void detach_all(t_jclue *x) {
    if (x->patcher) object_detach_byptr(x, x->patcher);
    if (x->view) object_detach_byptr(x, x->view);
    x->patcher = x->view = x->titlebox = x->textbox = nullptr;
}

void jclue_free(t_jclue *x) {
    detach_all(x);
    if (g_current == x) g_current = nullptr;
}

void *m_notify(t_jclue *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (msg == CL_SYM("free") && sender && sender == x->patcher) {
        // The window closes: its place is kept when a view shows it.
        t_object *view = object_attr_getobj(x->patcher, CL_SYM("firstview"));
        double r[4];
        if (view_rect(view, r)) std::memcpy(g_rect, r, sizeof(r));
        // Only after the rectangle is read, since this clears the patcher pointer the view is
        // found through.
        detach_all(x);
        // x is gone after this line; what follows touches only globals.
        object_free(x);
        t_object *control = rux_control();
        // A window closed while the program runs clears the startup option; one that closes
        // because the program quits leaves it as it was. With no control object the program counts
        // as not quitting.
        if (!control || !object_attr_getlong(control, CL_SYM("quitting"))) g_startup = 0;
        return nullptr;
    }
    if (msg == CL_SYM("attr_modified") && sender && sender == x->view) {
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), CL_SYM("getname")))
                              : nullptr;
        // Only a changed rectangle matters. layout sets the rectangles of the boxes, not that of
        // the watched view.
        if (name == CL_SYM("rect")) layout(x);
    }
    return nullptr;
}

void *m_updatelookandfeel(t_jclue *x) {
    t_symbol *name = service_fontname();
    if (x->titlebox) object_attr_setsym(x->titlebox, CL_SYM("fontname"), name);
    if (x->textbox) object_attr_setsym(x->textbox, CL_SYM("fontname"), name);
    return nullptr;
}

// ---- preferences ----

t_rux_err give_colour(const t_jrgba &c, long *ac, t_atom **av) {
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    colour_atoms(c, *av);
    return RUX_ERR_NONE;
}

// Checks the types before it writes, so a refused list leaves the output untouched; atoms past the
// count are ignored.
bool take_numbers(long ac, t_atom *av, double *out, long count) {
    if (ac < count || !av) return false;
    for (long i = 0; i < count; ++i)
        if (av[i].a_type != A_LONG && av[i].a_type != A_FLOAT) return false;
    for (long i = 0; i < count; ++i) out[i] = atom_getfloat(av + i);
    return true;
}

bool take_colour(long ac, t_atom *av, t_jrgba &c) {
    double v[4] = {0, 0, 0, 1};
    if (!take_numbers(ac, av, v, ac >= 4 ? 4 : 3)) return false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

// An open current window answers with the rectangle of its first view, which may have moved since
// g_rect was stored; g_rect itself is not changed.
t_rux_err pref_rect_get(t_object *, t_object *, long *ac, t_atom **av) {
    double r[4] = {g_rect[0], g_rect[1], g_rect[2], g_rect[3]};
    if (g_current && g_current->patcher) view_rect(object_attr_getobj(g_current->patcher, CL_SYM("firstview")), r);
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUX_ERR_NONE;
}

// Fewer than four numbers leave the rectangle as it was.
t_rux_err pref_rect_set(t_object *, t_object *, long ac, t_atom *av) {
    double r[4];
    if (!take_numbers(ac, av, r, 4)) return RUX_ERR_GENERIC;
    // Rounded to single precision: 200.1 is kept as about 200.100006. An open window is not moved.
    for (int i = 0; i < 4; ++i) g_rect[i] = static_cast<float>(r[i]);
    return RUX_ERR_NONE;
}

t_rux_err pref_bgcolor_get(t_object *, t_object *, long *ac, t_atom **av) { return give_colour(g_bgcolor, ac, av); }
t_rux_err pref_bgcolor_set(t_object *, t_object *, long ac, t_atom *av) {
    if (!take_colour(ac, av, g_bgcolor)) return RUX_ERR_GENERIC;
    // While a highlighted clue shows, the new colour is only stored; jclue_window_show applies it
    // with the next ordinary clue.
    if (g_current && !g_current->highlight) set_colour_attr(g_current->patcher, "bgcolor", g_bgcolor);
    return RUX_ERR_NONE;
}

t_rux_err pref_anncolor_get(t_object *, t_object *, long *ac, t_atom **av) { return give_colour(g_anncolor, ac, av); }
t_rux_err pref_anncolor_set(t_object *, t_object *, long ac, t_atom *av) {
    if (!take_colour(ac, av, g_anncolor)) return RUX_ERR_GENERIC;
    if (g_current && g_current->highlight) set_colour_attr(g_current->patcher, "bgcolor", g_anncolor);
    return RUX_ERR_NONE;
}

t_rux_err pref_textcolor_get(t_object *, t_object *, long *ac, t_atom **av) { return give_colour(g_textcolor, ac, av); }
t_rux_err pref_textcolor_set(t_object *, t_object *, long ac, t_atom *av) {
    if (!take_colour(ac, av, g_textcolor)) return RUX_ERR_GENERIC;
    if (g_current) {
        set_colour_attr(g_current->titlebox, "textcolor", g_textcolor);
        set_colour_attr(g_current->textbox, "textcolor", g_textcolor);
    }
    return RUX_ERR_NONE;
}

void define_preferences() {
    const long hidden = PREFERENCES_FLAG_INVISIBLE;
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0, as_method(pref_rect_get),
                       as_method(pref_rect_set), hidden);
    preferences_defineoption("cluewindow_startup", "Clue Window at Startup", "Clue", &g_startup, nullptr, hidden);
    preferences_define("cluewindow_bgcolor", "atom", "Clue Window Background Color", "rgba", "Clue", 0,
                       as_method(pref_bgcolor_get), as_method(pref_bgcolor_set), 0);
    preferences_define("cluewindow_textcolor", "atom", "Clue Window Text Color", "rgba", "Clue", 0,
                       as_method(pref_textcolor_get), as_method(pref_textcolor_set), 0);
    preferences_define("cluewindow_anncolor", "atom", "Clue Window Annotation Color", "rgba", "Clue", 0,
                       as_method(pref_anncolor_get), as_method(pref_anncolor_set), 0);
}

}  // namespace

// Takes the highlight state that jclue_show keeps, not the value it was given: after a highlight
// of 1, empty texts with -1 arrive here with 1 and the highlight colour stays.
void jclue_window_show(const char *title, long highlight, const char *text) {
    t_jclue *x = g_current;
    if (!x) return;
    // Compared before the cast, since 256 cut to a char would be 0 and the colour preferences
    // would then treat the clue as ordinary.
    x->highlight = static_cast<char>(highlight != 0);
    set_colour_attr(x->patcher, "bgcolor", highlight ? g_anncolor : g_bgcolor);
    settext(x->titlebox, title);
    settext(x->textbox, text);
    if (x->view) layout(x);
}

void jclue_setcurrent(t_object *clue, t_object *view) {
    t_jclue *x = clue && object_class(clue) == g_class ? reinterpret_cast<t_jclue *>(clue) : nullptr;
    // The window that stops being current gives up its view, so only the current clue watches one.
    if (g_current && g_current != x && g_current->view) {
        object_detach_byptr(g_current, g_current->view);
        g_current->view = nullptr;
    }
    g_current = x;
    // The same view again returns here, before a second registration.
    if (!x || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    x->view = view;
    if (view) {
        object_attach_byptr_register(x, view, CL_SYM("nobox"));
        layout(x);
    }
}

void jclue_parts(t_object *clue, t_object **patcher, t_object **title, t_object **text) {
    t_jclue *x = clue && object_class(clue) == g_class ? reinterpret_cast<t_jclue *>(clue) : nullptr;
    if (patcher) *patcher = x ? x->patcher : nullptr;
    if (title) *title = x ? x->titlebox : nullptr;
    if (text) *text = x ? x->textbox : nullptr;
}

t_object *jclue_current() { return g_current ? &g_current->ob : nullptr; }

// The stored rectangle, not that of an open window as pref_rect_get gives. The size is taken from
// g_rect because rect is a pointer here and its size would be that of a pointer.
void jclue_getrect(double rect[4]) { std::memcpy(rect, g_rect, sizeof(g_rect)); }

void jclue_getcolours(t_jrgba *background, t_jrgba *text) {
    if (background) *background = g_bgcolor;
    if (text) *text = g_textcolor;
}

}  // namespace rux

using namespace rux;

extern "C" void jclue_initclass(void) {
    // A second call does nothing. When class_new fails, g_class stays null, so a later call tries
    // again.
    if (g_class) return;
    t_class *c = class_new("jclue", as_method(jclue_new), as_method(jclue_free), sizeof(t_jclue), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_updatelookandfeel), "updatelookandfeel", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
    short interfaces = 0;
    // Without the folder no file waits to be read, and the preferences are still defined.
    if (path_sysnameinpath("interfaces", &interfaces) == 0) jclue_deferfile(interfaces);
    define_preferences();
}
