// The Watchpoints window's controller: it builds the window patcher with its list box, shows
// it, keeps the column widths ("tapwindow.ruxpref") and the window's place ("tapwindow_rect").
#include <atomic>
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_json.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "system/info/strings_zero.h"
#include "tools/service_patcher.h"
#include "tools/window_prefs.h"
#include "tools/watchpoints/tapwindow.h"

namespace rux {

namespace {

// The static inside the lambda belongs to one place of use, so repeated calls there do not look
// the symbol up again.
#define TW_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

t_class *g_class = nullptr;
// The one controller shown by tapcontroller_show; tapcontroller_free clears it, and the next show
// then makes a new one.
t_tapcontroller *g_controller = nullptr;
// The window's place, position first and then size: 380 wide and 400 high at 300, 100 until a
// preference or a shown window replaces it.
double g_rect[4] = {300, 100, 380, 400};

// The controller holds its list box as a plain object, so it is matched by address with the
// current tapviewer before the data view is read. A viewer that has been replaced or freed gives
// null.
t_object *dataview_of_viewer(t_tapcontroller *x) {
    t_tapviewer *v = x && x->viewer ? tapviewer_get() : nullptr;
    return v && &v->box.header == x->viewer ? v->dataview : nullptr;
}

t_object *firstview(t_tapcontroller *x) {
    return x && x->patcher ? object_attr_getobj(x->patcher, TW_SYM("firstview")) : nullptr;
}

// Leaves out untouched when it returns false, which lets callers fill it with a fallback
// beforehand or pass g_rect itself.
bool view_rect(t_object *view, double out[4]) {
    double r[4];
    // A view never shown on a screen has no size: its place is not one to keep.
    if (!view || object_attr_getdouble_array(view, TW_SYM("rect"), 4, r) != 4 || r[2] <= 0 || r[3] <= 0) return false;
    std::memcpy(out, r, sizeof(r));
    return true;
}

// The fields are cleared and the attachment undone before the patcher is freed. Otherwise its
// "free" message would match x->patcher in m_notify and free the controller a second time from
// within its own teardown.
void forget_patcher(t_tapcontroller *x) {
    if (t_object *patcher = x->patcher) {
        x->patcher = nullptr;
        x->viewer = nullptr;
        object_detach_byptr(x, patcher);
        object_free(patcher);
    }
}

void tapcontroller_free(t_tapcontroller *x) {
    forget_patcher(x);
    if (x->columnwidths) object_free(x->columnwidths);
    x->columnwidths = nullptr;
    if (g_controller == x) g_controller = nullptr;
}

// Makes the patcher at the stored place, then the list box that fills it. Without a patcher the
// controller's fields stay as they were; without a list box the empty window remains and an error
// is posted.
void make_window(t_tapcontroller *x) {
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title Watchpoints @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@toolbarid \"\"",
                  g_rect[0], g_rect[1], g_rect[2], g_rect[3], 1.0, 1.0, 1.0, 1.0);
    t_object *patcher = service_patcher_new(text);
    if (!patcher) return;
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    x->patcher = patcher;
    short folder = 0;
    // The widths are read from the preference file when the controller holds none; later windows
    // of the same controller reuse them.
    if (!x->columnwidths && preferences_getpath("", true, &folder) == 0) {
        t_dictionary *d = nullptr;
        if (dictionary_read("tapwindow.ruxpref", folder, &d) == RUX_ERR_NONE) x->columnwidths = d;
    }
    // The size from g_rect stands in if the patcher does not report its rectangle.
    double rect[4] = {0, 0, g_rect[2], g_rect[3]};
    object_attr_getdouble_array(patcher, TW_SYM("rect"), 4, rect);
    t_symbol *font = preferences_getsym("system_fontname");
    // The font name is quoted when it has spaces, so that a name such as "Times New Roman" stays
    // one value in the attribute line.
    t_dictionary *box = dictionary_sprintf(
        "@ruxclass tapviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize 14. @rowheight 21. "
        "@frgba .97 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
        0.0, 0.0, rect[2], rect[3], cstr_quoteifspaces(font && font->name[0] ? font->name : "Arial"));
    // The box description has to sit under the key "box" in an outer dictionary. Freeing the outer
    // one takes the inner with it, so the box is freed on its own just when there is no outer one.
    t_dictionary *d = box ? dictionary_new() : nullptr;
    if (d) {
        dictionary_appenddictionary(d, TW_SYM("box"), reinterpret_cast<t_object *>(box));
        x->viewer = newobject_fromdictionary(patcher, d);
        object_free(d);
    } else if (box) {
        object_free(box);
    }
    if (x->viewer)
        object_attach_byptr(x, x->viewer);
    else
        object_error(&x->ob, "could not make tapviewer");
}

// A controller is returned even if its window could not be made; tapcontroller_show tests the
// patcher and tries once more.
t_tapcontroller *tapcontroller_new() {
    auto *x = static_cast<t_tapcontroller *>(object_alloc(g_class));
    if (!x) return nullptr;
    make_window(x);
    return x;
}

// "patcherview_invis" (view): the window was hidden; its column widths are written.
void *m_patcherview_invis(t_tapcontroller *x, t_object *view) {
    // The place is kept first, whether or not there is a list with widths to save.
    view_rect(view, g_rect);
    t_object *dv = dataview_of_viewer(x);
    t_dictionary *d = nullptr;
    if (dv) jdataview_savecolumnwidths(dv, &d);
    // A list never shown has no widths to tell: the kept ones stay.
    if (d && dictionary_getentrycount(d) == 0) {
        object_free(d);
        d = nullptr;
    }
    if (d) {
        // The new dictionary replaces the held one and stays with the controller after being
        // written, for the next window to restore.
        if (x->columnwidths) object_free(x->columnwidths);
        x->columnwidths = d;
        preferences_writedictionary(d, "tapwindow.ruxpref");
    }
    return nullptr;
}

// "notify": the window patcher that goes takes the controller with it; the next show builds
// everything anew.
void *m_notify(t_tapcontroller *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    // The list box is attached as well, but its messages are ignored: just the patcher's end
    // matters here.
    if (msg != TW_SYM("free") || !sender || sender != x->patcher) return nullptr;
    // The view and its rectangle are read while the patcher still exists, so the next window opens
    // in the same place.
    t_object *view = firstview(x);
    view_rect(view, g_rect);
    // The view goes after its patcher told its clients: it must not call on the controller then.
    if (view && object_attr_getobj(view, TW_SYM("owner")) == &x->ob) object_attr_setobj(view, TW_SYM("owner"), nullptr);
    // The patcher is already being freed by someone else. Clearing the field keeps forget_patcher,
    // reached through object_free below, from freeing it again.
    object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->viewer = nullptr;
    // Runs tapcontroller_free, which also clears g_controller; x must not be used afterwards.
    object_free(x);
    return nullptr;
}

// The answer comes from the command's enabler, if one is found for this object; otherwise the
// result is null.
void *m_updatecommand(t_tapcontroller *x, t_symbol *command, long *first, long *) {
    if (first) *first = 1;
    t_method enabler = nullptr;
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

// Prefers the place of the window's current view and falls back to g_rect, copied first because
// view_rect leaves it alone on failure.
t_rux_err pref_rect_get(t_object *, t_object *, long *ac, t_atom **av) {
    double r[4] = {g_rect[0], g_rect[1], g_rect[2], g_rect[3]};
    view_rect(firstview(g_controller), r);
    // Makes room for the four numbers; its error is passed on before any atom is written.
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUX_ERR_NONE;
}

// Fewer than four numbers leave the rectangle as it was.
t_rux_err pref_rect_set(t_object *, t_object *, long ac, t_atom *av) {
    return prefs_takerect(ac, av, g_rect) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

}  // namespace

// The tapviewer class comes first because make_window builds a box of that class.
void tapwindow_initclasses() {
    tapviewer_initclass();
    if (!g_class) {
        t_class *c = class_new("tapcontroller", nullptr, reinterpret_cast<t_method>(tapcontroller_free),
                               sizeof(t_tapcontroller), nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(m_notify), "notify", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(m_patcherview_invis), "patcherview_invis", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(m_updatecommand), "updatecommand", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_class = c;
    }
    static std::atomic<bool> defined{false};
    // The exchange lets one caller alone define the preference, however often this function runs.
    if (!defined.exchange(true))
        preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect", "Windows", 0,
                           reinterpret_cast<t_method>(pref_rect_get), reinterpret_cast<t_method>(pref_rect_set),
                           PREFERENCES_FLAG_INVISIBLE);
    // The show function is stored on the symbol, so code that knows just the name can reach it.
    gensym("tapcontroller_show")->thing = reinterpret_cast<void *>(&tapcontroller_show);
}

// Opens the window, making the classes, the controller and the patcher as needed. A controller
// left without a patcher gets a second attempt before the call gives up.
void tapcontroller_show() {
    if (!g_class) tapwindow_initclasses();
    if (!g_controller) g_controller = tapcontroller_new();
    t_tapcontroller *x = g_controller;
    if (!x) return;
    if (!x->patcher) make_window(x);
    if (!x->patcher) return;
    t_object *dv = dataview_of_viewer(x);
    // Widths are restored while the patcher has no view yet, so showing an open window again does
    // not undo changes made to its columns.
    if (dv && x->columnwidths && !firstview(x)) jdataview_restorecolumnwidths(dv, x->columnwidths);
    object_method(x->patcher, TW_SYM("vis"));
    // The owner can be set once "vis" has made a view. It ties the view to this controller, whose
    // "patcherview_invis" saves the widths; m_notify removes the tie.
    if (t_object *view = firstview(x)) object_attr_setobj(view, TW_SYM("owner"), &x->ob);
}

// Null before the first show and after the window's patcher has been freed.
t_tapcontroller *tapcontroller_get() { return g_controller; }

// Gives the stored place, which may lag behind a window that is open and has been moved.
void tapwindow_getrect(double rect[4]) { std::memcpy(rect, g_rect, sizeof(g_rect)); }

}  // namespace rux
