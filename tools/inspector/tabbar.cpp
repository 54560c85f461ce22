// "tab": a row of named tabs, one chosen at a time. The inspector windows show one above their
// inspector box to choose a category; it is made from box text ("@tabs All Color Font ...") and
// answers the tab count, colours one tab on request and selects a tab by number or name. A
// click on a tab chooses it: "activetab" changes, and "activetabname" then names the tab.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_obex.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// The bar's fixed capacity: both arrays in the object have this length, set_tabs drops names past
// it, and the "tabs" attribute is declared with the same limit.
constexpr long kMostTabs = 64;

// The box comes first, so a pointer to the object is also a pointer to its t_jbox. An index names
// the same tab in tabs and tabbg, and only entries below tabcount count.
struct t_tabbar {
    t_jbox box;
    long tabcount;
    t_atom tabs[kMostTabs];
    t_jrgba tabbg[kMostTabs];  // a tab's own colour (alpha 0: the bar's tab colour)
    // Counted from 0. With no tabs it rests at 0 without naming a tab, so readers check it against
    // tabcount first.
    t_atom_long activetab;
    t_atom_long mode;
    t_atom_long valign;
    t_atom_long inspectormode;
    double round;
    t_symbol *annotation_name;
    t_jrgba textcolor, tabcolor, htextcolor, htabcolor, clicktabcolor, hovertextcolor, hovertabcolor;
};

t_class *g_class = nullptr;

// Falls back to the empty name for an index outside the row or an atom that is no symbol, so
// callers can use the result's name without a test of their own.
t_symbol *tab_name(t_tabbar *x, long i) {
    return i >= 0 && i < x->tabcount && atom_gettype(x->tabs + i) == A_SYM ? atom_getsym(x->tabs + i) : INSP_SYM("");
}

// Needs a dictionary among the arguments and a registered class, else answers null and no box is
// made.
void *tabbar_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_tabbar *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.object = &x->box.header;
    x->tabcolor = {0.8, 0.8, 0.8, 1};
    x->textcolor = {0.45, 0.45, 0.45, 1};
    x->htabcolor = {0.6, 0.6, 0.6, 1};
    x->htextcolor = {0, 0, 0, 1};
    // Applied after the default colours, so a colour the dictionary sets wins over them, and
    // before jbox_ready, so the box is complete when it is declared ready.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void tabbar_free(t_tabbar *x) { jbox_free(&x->box); }

t_rux_err set_tabs(t_tabbar *x, t_object *, long ac, t_atom *av) {
    // Given 70 names, the first 64 stay; a null list counts as empty and leaves no tabs.
    x->tabcount = std::min<long>(av ? ac : 0, kMostTabs);
    for (long i = 0; i < x->tabcount; ++i) {
        x->tabs[i] = av[i];
        // A tab's name is a word: numbers become their text.
        if (atom_gettype(av + i) != A_SYM) {
            // Starting from a null text and size 0 leaves the allocation to atom_gettext. The
            // buffer then belongs to this code and is freed once gensym has made a symbol of it;
            // the number 12 becomes the tab "12".
            long n = 0;
            char *text = nullptr;
            atom_gettext(1, av + i, &n, &text, 0);
            atom_setsym(x->tabs + i, gensym(text ? text : ""));
            if (text) sysmem_freeptr(text);
        }
        // New names drop every colour given by "tab_bgcolor", since those go by position and not
        // by name.
        x->tabbg[i] = {0, 0, 0, 0};
    }
    // With tab 4 of five chosen, a new list of three names puts the choice back to 0, while a list
    // of five keeps 4, whatever name now stands there.
    if (x->activetab >= x->tabcount) x->activetab = 0;
    jbox_redraw(&x->box);
    return RUX_ERR_NONE;
}

t_rux_err get_tabs(t_tabbar *x, t_object *, long *ac, t_atom **av) {
    // An error from attr_room goes straight back to the caller; past this point *av must have room
    // for tabcount atoms.
    if (t_rux_err e = attr_room(ac, av, x->tabcount)) return e;
    std::memcpy(*av, x->tabs, sizeof(t_atom) * static_cast<size_t>(x->tabcount));
    return RUX_ERR_NONE;
}

t_rux_err get_numtabs(t_tabbar *x, t_object *, long *ac, t_atom **av) { return attr_give_long(ac, av, x->tabcount); }

t_rux_err set_activetab(t_tabbar *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    const t_atom_long n = atom_getlong(av);
    // A refused number leaves the old choice in place. With three tabs 0 to 2 pass; with none,
    // every number is refused.
    if (n < 0 || n >= x->tabcount) return RUX_ERR_GENERIC;
    x->activetab = n;
    jbox_redraw(&x->box);
    return RUX_ERR_NONE;
}

t_rux_err get_activetabname(t_tabbar *x, t_object *, long *ac, t_atom **av) {
    // No chosen tab is not an error: the answer succeeds with a count of 0.
    if (x->activetab < 0 || x->activetab >= x->tabcount) {
        if (ac) *ac = 0;
        return RUX_ERR_NONE;
    }
    return attr_give_sym(ac, av, tab_name(x, x->activetab));
}

// Numbers, names and clicks all choose through here. Numbers outside the row, such as the -1 of
// tab_at, are dropped silently; the others reach set_activetab, which stores the choice and
// redraws.
void select_tab(t_tabbar *x, long n) {
    if (n < 0 || n >= x->tabcount) return;
    // Set as an attribute, so that the clients hear "attr_modified" for "activetab".
    object_attr_setlong(x, INSP_SYM("activetab"), n);
}

void *m_int(t_tabbar *x, long n) {
    select_tab(x, n);
    return nullptr;
}

// Compares symbols by pointer, which works because equal names share one symbol. Of two tabs with
// the same name the first is chosen, and an unknown name changes nothing.
void *m_symbol(t_tabbar *x, t_symbol *s) {
    for (long i = 0; i < x->tabcount; ++i)
        if (tab_name(x, i) == s) {
            select_tab(x, i);
            break;
        }
    return nullptr;
}

// "tab_bgcolor" (index, red, green, blue, alpha).
void *m_tab_bgcolor(t_tabbar *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 4 || !av) return nullptr;
    const long i = static_cast<long>(atom_getlong(av));
    if (i < 0 || i >= x->tabcount) return nullptr;
    // Without a fifth atom the colour is opaque. An alpha of 0 gives the tab back to the bar's
    // tabcolor, because m_paint takes only colours with alpha above 0.
    x->tabbg[i] = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), ac > 4 ? atom_getfloat(av + 4) : 1};
    jbox_redraw(&x->box);
    return nullptr;
}

t_rect box_rect(t_tabbar *x) {
    // Starts as zeros, so if the attribute leaves it untouched the width is 0, which tab_at
    // answers with -1.
    t_rect r{0, 0, 0, 0};
    object_attr_get_rect(x, INSP_SYM("patching_rect"), &r);
    return r;
}

// The tab under a point: the tabs share the width equally.
long tab_at(t_tabbar *x, double px) {
    const t_rect r = box_rect(x);
    if (x->tabcount <= 0 || r.width <= 0) return -1;
    // In a bar 300 wide with four tabs each takes 75: x 160 gives 2.13, so tab 2, while x 300
    // gives 4, which is past the row and answers -1.
    const long i = static_cast<long>(px / (r.width / static_cast<double>(x->tabcount)));
    return i >= 0 && i < x->tabcount ? i : -1;
}

void *m_paint(t_tabbar *x, t_object *view) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g || x->tabcount <= 0) return nullptr;
    const t_rect r = box_rect(x);
    const double w = r.width / static_cast<double>(x->tabcount);
    // The box's own font is used where it is set, else Arial at size 11. Bit 0 of fontface makes
    // it bold.
    t_jfont *font = jfont_create(x->box.fontname ? x->box.fontname->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                 x->box.fontface & 1 ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                                 x->box.fontsize > 0 ? x->box.fontsize : 11);
    t_jtextlayout *layout = jtextlayout_create();
    for (long i = 0; i < x->tabcount; ++i) {
        const bool active = i == x->activetab;
        t_jrgba c = x->tabbg[i].alpha > 0 ? x->tabbg[i] : x->tabcolor;
        // The chosen tab takes htabcolor even when it has a colour of its own, so the choice stays
        // visible.
        if (active) c = x->htabcolor;
        jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
        // One unit is left free on each side, so neighbours stand two apart: at 75 per tab, tab 2
        // fills from 151 to 224.
        jgraphics_rectangle(g, i * w + 1, 1, w - 2, r.height - 2);
        jgraphics_fill(g);
        const t_jrgba t = active ? x->htextcolor : x->textcolor;
        // Without a font or layout the tabs are still filled, only their names are left out.
        if (layout && font) {
            jtextlayout_set(layout, tab_name(x, i)->name, font, i * w + 2, 0, w - 4, r.height,
                            JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
            jtextlayout_settextcolor(layout, &t);
            jtextlayout_draw(layout, g);
        }
    }
    // Both are made anew for each paint, so they must be released here or every redraw would leak
    // them.
    if (layout) jtextlayout_destroy(layout);
    if (font) jfont_destroy(font);
    return nullptr;
}

void *m_mousedown(t_tabbar *x, t_object *, t_pt pt, long) {
    // The point is used as measured from the box's left edge: tab_at takes no account of where the
    // box lies.
    select_tab(x, tab_at(x, pt.x));
    return nullptr;
}

// Bound to the mouse messages other than "mousedown", so they are answered but change nothing.
void *m_nothing(t_tabbar *) { return nullptr; }

void *m_notify(t_tabbar *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->box, s, msg, sender, data)));
}

void add_long(t_class *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, static_cast<long>(offset)));
}

void add_colour(t_class *c, const char *name, size_t offset) {
    // The attribute sees a t_jrgba as four float64 values in a row, beginning at the field's
    // offset.
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_long(c, name, "paint", 1);
    attr_describe(c, name, nullptr, "Color", "rgba");
}

}  // namespace

void tabbar_initclass() {
    // A second call does nothing, and a "tab" class that is already registered is left in place.
    if (g_class || class_findbyname(gensym("box"), gensym("tab"))) return;
    t_class *c = class_new("tab", as_method(tabbar_new), as_method(tabbar_free), sizeof(t_tabbar), nullptr, A_GIMME, 0);
    if (!c) return;
    // Goes with tabbar_new, which takes its settings from a dictionary.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    // The first offset is where the count lives, the second where the atoms begin; reading and
    // writing go through get_tabs and set_tabs.
    class_addattr(c, attr_offset_array_new("tabs", gensym("atom"), kMostTabs, 0, as_method(get_tabs), as_method(set_tabs),
                                           static_cast<long>(offsetof(t_tabbar, tabcount)),
                                           static_cast<long>(offsetof(t_tabbar, tabs))));
    attr_describe(c, "tabs", "Tabs", "Behavior");
    class_addattr(c, attr_offset_new("numtabs", gensym("long"), 0x202, as_method(get_numtabs), nullptr, 0));
    class_addattr(c, attr_offset_new("activetab", gensym("long"), 0, nullptr, as_method(set_activetab),
                                     static_cast<long>(offsetof(t_tabbar, activetab))));
    attr_describe(c, "activetab", "Chosen Tab", "Behavior");
    class_addattr(c, attr_offset_new("activetabname", gensym("symbol"), 0x202, as_method(get_activetabname), nullptr, 0));
    add_long(c, "mode", offsetof(t_tabbar, mode));
    add_long(c, "valign", offsetof(t_tabbar, valign));
    add_long(c, "inspectormode", offsetof(t_tabbar, inspectormode));
    class_addattr(c, attr_offset_new("round", gensym("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_tabbar, round))));
    add_colour(c, "textcolor", offsetof(t_tabbar, textcolor));
    add_colour(c, "tabcolor", offsetof(t_tabbar, tabcolor));
    add_colour(c, "htextcolor", offsetof(t_tabbar, htextcolor));
    add_colour(c, "htabcolor", offsetof(t_tabbar, htabcolor));
    add_colour(c, "clicktabcolor", offsetof(t_tabbar, clicktabcolor));
    add_colour(c, "hovertextcolor", offsetof(t_tabbar, hovertextcolor));
    add_colour(c, "hovertabcolor", offsetof(t_tabbar, hovertabcolor));
    class_addattr(c, attr_offset_new("annotation_name", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_tabbar, annotation_name))));
    attr_meta_long(c, "annotation_name", "invisible", 1);
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 300. 22.");
    class_addmethod(c, as_method(m_int), "int", A_LONG, 0);
    class_addmethod(c, as_method(m_symbol), "symbol", A_SYM, 0);
    class_addmethod(c, as_method(m_tab_bgcolor), "tab_bgcolor", A_GIMME, 0);
    class_addmethod(c, as_method(m_paint), "paint", A_CANT, 0);
    class_addmethod(c, as_method(m_mousedown), "mousedown", A_CANT, 0);
    for (const char *name : {"mouseup", "mousedrag", "mousemove", "mouseleave", "mouseenter"})
        class_addmethod(c, as_method(m_nothing), name, A_CANT, 0);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_register(gensym("box"), c);
    // Set last, because tabbar_new refuses to make a box until it is there.
    g_class = c;
}

}  // namespace rux
