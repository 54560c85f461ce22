// The console's window: a locked patcher holding the list box, its hiding, saving and dropped
// files, the console font and the three preferences.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_typedcall.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_sysmem.h"
#include "app/loading/loader.h"
#include "graphics/dataview/jdataview.h"
#include "graphics/text/jfont.h"
#include "kernel/text/utf8_cut.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "platform/plat_text.h"
#include "system/preferences/preferences.h"
#include "system/info/strings_zero.h"
#include "tools/console/jruxwindow.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/service_patcher.h"
#include "tools/window_prefs.h"

namespace rux {

namespace {

// The console font and the remembered window rectangle.
t_symbol *g_fontname = nullptr;
// The size before scaling; fontheight multiplies in the global font scale when it measures.
double g_fontsize = 12;
// Left, top, width and height: jruxwindow_makewindow takes the last two as the size of the list
// box. Hiding the window or setting the preference replaces them.
double g_rect[4] = {730, 100, 475, 480};

constexpr t_fourcc kTextType = 0x54455854;  // 'TEXT'

// The variable is null until a name is set or this runs for the first time, so readers should call
// this function and not use g_fontname directly.
t_symbol *fontname() { return g_fontname ? g_fontname : (g_fontname = gensym("Arial")); }

double fontheight() {
    const double size = g_fontsize * jgraphics_getfontscale();
    return static_cast<double>(graphics::make_font(plat::juce_text(fontname()->name), false, false, size).getHeight());
}

// Both casts truncate: a font height of 14.6 becomes 14, 14 * 1.33 is 18.62, and the row is 18
// high.
long rowheight() { return static_cast<long>(static_cast<long>(fontheight()) * 1.33); }

// ---- preferences ----

t_rux_err pref_rect_get(t_object *, t_object *, long *ac, t_atom **av) {
    // The remembered rectangle is only the fallback; a window that exists answers with where it is
    // now.
    double r[4] = {g_rect[0], g_rect[1], g_rect[2], g_rect[3]};
    if (t_object *patcher = jruxwindow_patcher())
        if (t_object *view = object_attr_getobj(patcher, gensym("firstview"))) {
            double v[4];
            // Read into a separate array, so that an incomplete answer cannot leave r half
            // replaced.
            if (object_attr_getdouble_array(view, gensym("rect"), 4, v) == 4) std::memcpy(r, v, sizeof(r));
        }
    // Room for four atoms must be there before any is written; a failure goes back to the caller
    // unchanged.
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUX_ERR_NONE;
}

// Fewer than four numbers leave the rectangle as it was.
t_rux_err pref_rect_set(t_object *, t_object *, long ac, t_atom *av) {
    return prefs_takerect(ac, av, g_rect) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

t_rux_err pref_fontname_get(t_object *, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, fontname()); }

// Only the variable is handed over here. A list that already exists takes a new font through
// jruxwindow_setfont.
t_rux_err pref_fontname_set(t_object *, t_object *, long ac, t_atom *av) { return prefs_setfontname(&g_fontname, ac, av); }

// The size truncated to a long (the font panel sets any float).
t_rux_err pref_fontsize_get(t_object *, t_object *, long *ac, t_atom **av) { return prefs_givefontsize(g_fontsize, ac, av); }

t_rux_err pref_fontsize_set(t_object *, t_object *, long ac, t_atom *av) { return prefs_setfontsize(&g_fontsize, ac, av); }

// ---- methods ----

// "patcherview_invis" (view): the window was hidden. Its place and the list's column widths are
// kept; hidden by hand (not at quit), the console stays closed at the next start.
void *m_patcherview_invis(t_jruxwindow *x, t_object *view) {
    // Cleared so that the next show_window sends "imbed" to the patcher again.
    x->imbedsent = 0;
    double r[4];
    if (view && object_attr_getdouble_array(view, gensym("rect"), 4, r) == 4) {
        std::memcpy(g_rect, r, sizeof(r));
        // The patcher outlives the hiding, so its default rectangle is kept in step with g_rect,
        // which serves only a window built later.
        if (x->patcher) object_attr_setdouble_array(x->patcher, gensym("defrect"), 4, r);
    }
    // Taken at hiding because jruxwindow_quit writes the held dictionary and does not ask the list
    // again.
    jruxwindow_keepwidths(x);
    t_object *control = rux_control();
    // Without a control object the hiding counts as done by hand. A console hidden by quitting
    // keeps the 1 that jruxwindow_show stored.
    if (!control || !object_attr_getlong(control, gensym("quitting"))) preferences_setchar("ruxatstartup", 0);
    return nullptr;
}

void *m_gettypelist(t_jruxwindow *, long *count, t_fourcc **types) {
    if (count) *count = 1;
    if (types) {
        *types = reinterpret_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
        // A failed allocation takes the count back to 0, so it does not promise an entry that is
        // not there. The array is not freed here: it passes to the caller.
        if (*types) **types = kTextType;
        else if (count) *count = 0;
    }
    return nullptr;
}

void *m_getdefext(t_jruxwindow *, char *ext) {
    // The caller's buffer needs at least five bytes: four characters and the terminating zero.
    if (ext) std::strcpy(ext, ".txt");
    return nullptr;
}

void *m_getdeftype(t_jruxwindow *, t_fourcc *type) {
    if (type) *type = kTextType;
    return nullptr;
}

// "saveto" (file name, path): the text of every row, as "copy" gives it, written whole beside
// the file and renamed over it. 0, or non-zero when nothing was written.
void *m_saveto(t_jruxwindow *x, const char *name, long path) {
    // Without a list the text stays empty, and the empty text is still passed on to be written.
    t_object *dv = jruxwindow_dataview(x);
    std::string text;
    if (dv) {
        void **rows = jdataview_getallrows(dv);
        char *joined = nullptr;
        if (rows) jdataview_getrowstext(dv, rows, &joined);
        // Copied into the string so that the data view's buffer can be freed before the file is
        // written.
        if (joined) text = joined;
        sysmem_freeptr(joined);
        sysmem_freeptr(rows);
    }
    // The path arrives as a long because it comes through a message; the file function takes a
    // short.
    const int err = preferences_replacefile(static_cast<short>(path), name, text);
    if (err) object_error(&x->ob, "could not save %s", name ? name : "");
    return reinterpret_cast<void *>(static_cast<intptr_t>(err ? -1 : 0));
}

// "dropfiles" (count, atoms): every named file is opened as a document.
void *m_dropfiles(t_jruxwindow *, long ac, t_atom *av) {
    for (long i = 0; av && i < ac; ++i) {
        // An atom that is not a symbol, or an empty name, is skipped and the remaining files are
        // still opened.
        if (av[i].a_type != A_SYM || !av[i].a_w.w_sym->name[0]) continue;
        char full[2048];
        // The name is cut to 2047 bytes, which leaves room for the zero. Left to snprintf alone, a
        // cut could split a multi-byte character.
        std::snprintf(full, sizeof(full), "%s", utf8_cut(av[i].a_w.w_sym->name, sizeof(full) - 1).c_str());
        char leaf[MAX_FILENAME_CHARS] = "";
        short path = 0;
        // A name that does not resolve to a folder and a file name is passed over without a
        // message.
        if (path_frompathname(full, &path, leaf) == 0) loader_openfile(path, leaf);
    }
    return nullptr;
}

t_rux_err get_selectedboxes(t_jruxwindow *x, t_object *, long *ac, t_atom **av) {
    t_object *dv = jruxwindow_dataview(x);
    void **rows = dv ? jdataview_getselectedrows(dv) : nullptr;
    // Only the first selected row counts, even when several are selected.
    t_postrow *row = rows ? postrow_cast(rows[0]) : nullptr;
    sysmem_freeptr(rows);
    t_object *box = nullptr;
    // The box stays null when the poster is gone or has none under this key, and the getter then
    // answers an error.
    if (postrow_objectalive(row)) object_obex_lookup(row->object, gensym("#B"), &box);
    if (!box) return RUX_ERR_GENERIC;
    return attr_give_obj(ac, av, box);
}

}  // namespace

void jruxwindow_makewindow(t_jruxwindow *x) {
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@toolbarid ruxwindow @defaultfocusbox theruxviewer",
                  g_rect[0], g_rect[1], g_rect[2], g_rect[3], "Rux Runtime", 0.999, 0.999, 0.999, 1.0);
    t_object *patcher = service_patcher_new(text);
    // x->patcher stays null after a failure, so the next show_window tries to build the window
    // again.
    if (!patcher) return;
    // The attachment is what brings the patcher's "free" to m_notify, which then clears the
    // patcher and viewer pointers.
    object_attach_byptr_register(x, patcher, gensym("nobox"));
    x->patcher = patcher;
    // Preset with the remembered size, which stands if the patcher gives no rectangle of its own.
    double rect[4] = {0, 0, g_rect[2], g_rect[3]};
    object_attr_getdouble_array(patcher, gensym("rect"), 4, rect);
    // The varname must match the @defaultfocusbox given to the patcher above. The font name is
    // quoted when it has spaces, since the text is split into words at them.
    x->viewer = newobject_sprintf(patcher,
                                  "@ruxclass ruxviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize "
                                  "%.2f @rowheight %ld @varname theruxviewer",
                                  0.0, 0.0, rect[2], rect[3], cstr_quoteifspaces(fontname()->name), g_fontsize,
                                  rowheight());
    // Makes the console the font panel's target, starting from the current font; m_fontinfochanged
    // picks up the changes.
    fontpanel_settargetfont(fontname(), 0, g_fontsize, &x->ob);
    if (x->viewer)
        object_attach_byptr(x, x->viewer);
    else
        object_error(&x->ob, "could not make ruxviewer");
}

void jruxwindow_keepwidths(t_jruxwindow *x) {
    t_object *dv = jruxwindow_dataview(x);
    t_dictionary *d = nullptr;
    if (dv) jdataview_savecolumnwidths(dv, &d);
    // With no list, or no widths from it, the dictionary held so far stays.
    if (!d) return;
    // The console owns this dictionary, so a pointer taken earlier from jruxwindow_getcolumnwidths
    // is dead after this.
    if (x->columnwidths) object_free(x->columnwidths);
    x->columnwidths = d;
}

void jruxwindow_setfont(double size, t_symbol *name, t_jruxwindow *x) {
    if (name) g_fontname = name;
    if (size > 0) g_fontsize = size;
    // Without a console only the remembered font changes, and the next window is built with it.
    if (!x) return;
    if (t_object *dv = jruxwindow_dataview(x)) {
        jdataview_setfontname(dv, fontname());
        jdataview_setfontsize(dv, g_fontsize);
        // rowheight measures the remembered font, so the name and size have to be stored before
        // this call.
        jdataview_setheight(dv, rowheight());
    }
}

void jruxwindow_addwindowmethods(t_class *c) {
    class_addmethod(c, as_method(m_patcherview_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, as_method(m_gettypelist), "gettypelist", A_CANT, 0);
    class_addmethod(c, as_method(m_getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, as_method(m_getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, as_method(m_saveto), "saveto", A_CANT, 0);
    class_addmethod(c, as_method(m_dropfiles), "dropfiles", A_CANT, 0);
    // The value is worked out by get_selectedboxes at each read; there is no setter and no field
    // behind it.
    class_addattr(c, attr_offset_new("selectedboxes", gensym("object"), 0x202, as_method(get_selectedboxes), nullptr, 0));
}

void jruxwindow_definepreferences() {
    // Start-up defines them before the class exists; the class's registration comes here again.
    static std::atomic<bool> defined{false};
    // The exchange returns the old value in one step, so only the first caller goes on to define
    // the preferences, even if two threads arrive together.
    if (defined.exchange(true)) return;
    const long flags = PREFERENCES_FLAG_INVISIBLE;
    preferences_define("ruxwindow_rect", "atom", "Rux Window Location", "rect", "Windows", 0, as_method(pref_rect_get),
                       as_method(pref_rect_set), flags);
    preferences_define("ruxwindow_fontname", "symbol", "Rux Window Font Name", "font", "Windows", 0,
                       as_method(pref_fontname_get), as_method(pref_fontname_set), flags);
    preferences_define("ruxwindow_fontsize", "long", "Rux Window Font Size", nullptr, "Windows", 0,
                       as_method(pref_fontsize_get), as_method(pref_fontsize_set), flags);
}

// Gives the remembered rectangle, which for a window that is open may differ from the live one
// pref_rect_get reports.
void jruxwindow_getrect(double rect[4]) { std::memcpy(rect, g_rect, sizeof(g_rect)); }
t_symbol *jruxwindow_fontname() { return fontname(); }
double jruxwindow_fontsize() { return g_fontsize; }

}  // namespace rux
