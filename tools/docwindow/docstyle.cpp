// The documentation window's styles and their rectangle preferences.
#include <atomic>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_preferences.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "tools/docwindow/docwindow.h"
#include "tools/window_prefs.h"

namespace rux {

namespace {

// One row per window style, joining the style's name to its preference. After docstyle_init the
// style's prefrect points at rect here, so a stored window position is at once the preference's
// value.
struct StylePref {
    const char *style;
    const char *preference;
    const char *label;
    double rect[4];  // the preference's value
};

// Rectangles are left, top, width, height: the tutorial window starts 300 wide and 500 high. The
// rows match g_styles by index, so a new row needs the array size and the loop in docstyle_init
// raised too.
StylePref g_prefs[] = {
    {"document", "docwindow_docrect", "Document Window Location", {100, 100, 500, 400}},
    {"toc", "docwindow_tocrect", "TOC Window Location", {100, 100, 500, 400}},
    {"tutorial", "docwindow_tutrect", "Tutorials Window Location", {600, 100, 300, 500}},
    {"reference", "docwindow_refrect", "Reference Window Location", {500, 100, 400, 500}},
    {"search", "docwindow_searchrect", "Search Window Location", {100, 100, 500, 400}},
};

t_docstyle g_styles[5];

// All the preferences share one getter and one setter, so the attribute's name tells which row is
// meant; null for an unknown one.
StylePref *pref_of(t_object *attr) {
    t_symbol *name = attr ? static_cast<t_symbol *>(object_method(attr, gensym("getname"))) : nullptr;
    if (!name) return nullptr;
    for (StylePref &p : g_prefs)
        if (!std::strcmp(p.preference, name->name)) return &p;
    return nullptr;
}

t_rux_err pref_get(t_object *, t_object *attr, long *ac, t_atom **av) {
    StylePref *p = pref_of(attr);
    if (!p) return RUX_ERR_GENERIC;
    if (t_rux_err e = attr_room(ac, av, 4)) return e;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, p->rect[i]);
    return RUX_ERR_NONE;
}

// Fewer than four numbers leave the rectangle as it was.
t_rux_err pref_set(t_object *, t_object *attr, long ac, t_atom *av) {
    StylePref *p = pref_of(attr);
    if (!p || !prefs_takerect(ac, av, p->rect)) return RUX_ERR_GENERIC;
    // The style keeps its own copy, from which the next new window takes its place, so both must
    // change together.
    if (t_docstyle *s = docstyle_find(gensym(p->style))) std::memcpy(s->rect, p->rect, sizeof(s->rect));
    return RUX_ERR_NONE;
}

}  // namespace

// The styles are filled before the preferences are defined, so a setter called from then on finds
// its style. A repeated call resets the styles from the rows but defines nothing twice.
void docstyle_init() {
    for (size_t i = 0; i < 5; ++i) {
        t_docstyle &s = g_styles[i];
        s.name = gensym(g_prefs[i].style);
        s.prefrect = g_prefs[i].rect;
        std::memcpy(s.rect, g_prefs[i].rect, sizeof(s.rect));
        for (double &c : s.bgcolor) c = 1.0;
    }
    static std::atomic<bool> defined{false};
    if (defined.exchange(true)) return;
    const long flags = PREFERENCES_FLAG_INVISIBLE;
    for (const StylePref &p : g_prefs)
        preferences_define(p.preference, "atom", p.label, "rect", "", 0, as_method(pref_get), as_method(pref_set), flags);
}

t_docstyle *docstyle_find(t_symbol *name) {
    // Symbols are unique per text, so comparing pointers is enough. The null test keeps a null
    // name from matching a style not yet filled.
    for (t_docstyle &s : g_styles)
        if (s.name && s.name == name) return &s;
    return nullptr;
}

}  // namespace rux
