// The Watchpoints window's list box and its rows: one row per watchpoint with its number (a
// coloured disc with a menu), action, sender, patcher, last value, count and recent history.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_patcherview.h"
#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/messages/msgstack.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "tools/inspector/inspector_internal.h"
#include "tools/watchpoints/tapwindow.h"

namespace rux {

namespace {

// The symbol is looked up once per place of use, which keeps the comparisons in the paint and cell
// callbacks down to pointer tests.
#define TV_SYM(text) ([]() -> t_symbol * { static t_symbol *const s_ = gensym(text); return s_; }())

// Set once registration is complete; tapviewer_new refuses to run while it is null.
t_class *g_viewer_class = nullptr;
t_class *g_row_class = nullptr;
// The viewer made last, and the one that tapviewer_addwatchpoint and tapviewer_redraw act on.
// tapviewer_free clears it when that viewer goes.
t_tapviewer *g_viewer = nullptr;

// ---- rows ----


void tapdisplay_free(t_tapdisplay *x) {
    // The watchpoint may have gone before its row, so it is checked before the detach.
    // tapdisplay_notify clears the field first when the watchpoint itself is being freed.
    if (x->watchpoint && wiretap_alive(x->watchpoint)) object_detach_byptr(x, x->watchpoint);
    x->watchpoint = nullptr;
}

// Makes the row for one watchpoint and attaches it, so that tapdisplay_notify hears about changes
// and the end of that watchpoint. The row is put in the viewer's vector before the data view
// learns of it, because row_of accepts just the rows found there. The row's address serves as its
// row id.
t_tapdisplay *tapdisplay_new(t_tapviewer *viewer, t_wiretap *w) {
    auto *x = static_cast<t_tapdisplay *>(object_alloc(g_row_class));
    if (!x) return nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    x->viewer = viewer;
    x->watchpoint = w;
    object_attach_byptr(x, w);
    // A patcher without a title of its own is known by its name, as its window shows it.
    t_symbol *title = nullptr;
    // The patcher can be gone while the watchpoint remains, so it is checked before its attributes
    // are read. The title is taken when the row is made.
    if (w->patcher && object_isalive_valid(w->patcher)) {
        title = object_attr_getsym(w->patcher, TV_SYM("title"));
        if (!title || !title->name[0]) title = object_attr_getsym(w->patcher, TV_SYM("name"));
    }
    // The title is never left null here, so m_getcelltext can read its name without a test.
    x->patchertitle = title ? title : TV_SYM("");
    viewer->rows->push_back(x);
    if (viewer->dataview) jdataview_addrow(viewer->dataview, x);
    return x;
}

// The row of a row id, when it is one of the list's rows with its watchpoint.
t_tapdisplay *row_of(t_tapviewer *v, void *id) {
    // The id is compared as an address with the known rows before anything is read through it, so
    // an id left over from a removed row gives null. A row whose watchpoint has been cleared also
    // gives null.
    if (!v || !v->rows || !id) return nullptr;
    auto *row = static_cast<t_tapdisplay *>(id);
    if (std::find(v->rows->begin(), v->rows->end(), row) == v->rows->end()) return nullptr;
    return row->watchpoint ? row : nullptr;
}

// Handles two messages from the row's own watchpoint: "free" removes and frees the row, and a
// change of "lastmessage" or "flags" asks for a redraw.
void *tapdisplay_notify(t_tapdisplay *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!x->watchpoint || sender != x->watchpoint) return nullptr;
    if (msg == TV_SYM("free")) {
        // The watchpoint is going: its registration is cleared with it, so the row needs no
        // detaching.
        x->watchpoint = nullptr;
        t_tapviewer *v = x->viewer;
        if (v && v->rows) {
            // The row leaves the data view and then the vector before it is freed, so neither
            // keeps a pointer to it.
            if (v->dataview) jdataview_deleterow(v->dataview, x);
            v->rows->erase(std::remove(v->rows->begin(), v->rows->end(), x), v->rows->end());
        }
        // This runs tapdisplay_free, which finds the watchpoint already null and does not detach.
        // The row must not be touched after this call.
        object_free(x);
    } else if (msg == TV_SYM("attr_modified") && data) {
        // Any thread: only the data view's redraw is asked for.
        auto *name = static_cast<t_symbol *>(object_method(data, TV_SYM("getname")));
        if ((name == TV_SYM("lastmessage") || name == TV_SYM("flags")) && x->viewer && x->viewer->dataview)
            jdataview_redrawrow(x->viewer->dataview, nullptr);
    }
    return nullptr;
}

// ---- the list box ----

struct Column {
    // The name is the column's key in the cell callbacks, which compare it as a symbol; the label
    // is the heading shown to the user.
    const char *name, *label;
    long width, minwidth, maxwidth;
    bool hideable;
};
// Columns are added in this order. The number column has 22 for its width, minimum and maximum, so
// its width is fixed. The number and value columns are the two that are not marked hideable.
constexpr Column kColumns[] = {{"number", "", 22, 22, 22, false},        {"action", "Action", 50, 40, 80, true},
                               {"classname", "Sender", 75, 50, 150, true}, {"patchername", "Patcher", 75, 50, 150, true},
                               {"value", "Value", 75, 50, 250, false},     {"count", "Count", 60, 30, 100, true},
                               {"history", "History", 100, 30, 350, true}};

// Builds the data view from fields that must already be set: row height, font and the three
// colours. tapviewer_new therefore calls it after the attributes have been processed.
void makedataview(t_tapviewer *x) {
    t_object *dv = jdataview_new();
    x->dataview = dv;
    if (!dv) return;
    // The box is the client, so the data view's requests for texts, values, menus and painting
    // arrive at the methods registered in tapviewer_initclass.
    jdataview_setclient(dv, &x->box.header);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(dv, x->box.fontname);
    jdataview_setfontsize(dv, x->box.fontsize);
    jdataview_setrowcolor1(dv, &x->brgba);
    jdataview_setrowcolor2(dv, &x->frgba);
    jdataview_setselectcolor(dv, &x->frgba2);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcolumnheadercluemsg(dv, TV_SYM("columnclue"));
    for (const Column &c : kColumns) {
        t_object *col = jdataview_addcolumn(dv, gensym(c.name), nullptr);
        // A column that could not be added is skipped and the remaining ones are still set up.
        if (!col) continue;
        jcolumn_setlabel(col, gensym(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        if (c.hideable) jcolumn_sethideable(col, 1);
    }
    // The message names given to these two columns must match entries in the method table of
    // tapviewer_initclass, or the column's request finds no method.
    t_object *number = jdataview_getnamedcolumn(dv, TV_SYM("number"));
    jcolumn_setcustompaint(number, TV_SYM("number_paint"));
    jcolumn_setrowcomponentmsg(number, TV_SYM("number_rowcomponent"));
    jcolumn_setvaluemsg(number, TV_SYM("number_setvalue"), nullptr, nullptr);
    t_object *action = jdataview_getnamedcolumn(dv, TV_SYM("action"));
    jcolumn_setrowcomponentmsg(action, TV_SYM("action_rowcomponent"));
    jcolumn_setvaluemsg(action, TV_SYM("action_setvalue"), nullptr, nullptr);
}

// The order matters: defaults first, then the saved attributes over them, then the data view that
// uses both, and last the rows that go into it.
void *tapviewer_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_viewer_class) return nullptr;
    auto *x = static_cast<t_tapviewer *>(object_alloc(g_viewer_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x47, ac, av);
    // The box is its own object: the header and the object it points at are the same.
    x->box.object = &x->box.header;
    // These values match the attribute defaults declared in tapviewer_initclass and hold for
    // whatever the dictionary does not set.
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.95, 0.95, 0.95, 1};
    x->frgba2 = {0.65, 0.67, 0.75, 1};
    x->rowheight = 18;
    // The vector and the two strings are held by pointer and made with new, as the object comes
    // from object_alloc, which runs no C++ constructors. tapviewer_free deletes them.
    x->rows = new std::vector<t_tapdisplay *>;
    x->cluetitle = new std::string;
    x->cluetext = new std::string;
    attr_dictionary_process(x, d);
    makedataview(x);
    // Watchpoints that exist already get their rows here; later ones come through
    // tapviewer_addwatchpoint.
    for (t_wiretap *w : wiretap_list()) tapdisplay_new(x, w);
    jbox_ready(&x->box);
    // Published last, so tapviewer_get does not hand out a viewer whose rows are still being made.
    g_viewer = x;
    return x;
}

// Takes things down in the reverse direction: the rows leave the data view, the rows are freed,
// then the data view, and the box last.
void tapviewer_free(t_tapviewer *x) {
    if (g_viewer == x) g_viewer = nullptr;
    if (x->rows) {
        std::vector<t_tapdisplay *> rows;
        // Emptying the shared vector first means that a cell request arriving during the teardown
        // finds no row through row_of.
        rows.swap(*x->rows);
        // The data view drops its row ids while the rows they point at still exist.
        if (x->dataview) jdataview_clear(x->dataview);
        // Each row detaches from its watchpoint in tapdisplay_free; the watchpoints themselves
        // stay.
        for (t_tapdisplay *row : rows) object_free(row);
        delete x->rows;
        x->rows = nullptr;
    }
    if (x->dataview) object_free(x->dataview);
    x->dataview = nullptr;
    delete x->cluetitle;
    delete x->cluetext;
    x->cluetitle = x->cluetext = nullptr;
    jbox_free(&x->box);
}

// Passes the notification on to the box and widens its result to the pointer that a method
// returns.
void *m_notify(t_tapviewer *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->box, s, msg, sender, data)));
}

// The data view is told of each patcher view that appears, and m_freepatcherview tells it of those
// that go.
void *m_newpatcherview(t_tapviewer *x, t_object *view) {
    if (x->dataview) jdataview_patchervis(x->dataview, view);
    return nullptr;
}

void *m_freepatcherview(t_tapviewer *x, t_object *view) {
    if (x->dataview) jdataview_patcherinvis(x->dataview, view);
    return nullptr;
}

void *m_containersizechange(t_tapviewer *x, double cw, double ch, double *w, double *h, long, long) {
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(jdataview_containersizechange(x->dataview, &x->box.header, cw, ch, w, h, 1, 1)));
}

// Cuts the text to fit and always terminates it: with size 5, "break" becomes "brea". A null text
// gives an empty string. The size must be above zero.
void copy_text(const char *text, char *buffer, long size) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

// Writes a cell's text into the caller's buffer. The buffer is emptied first, so an unknown row,
// an unhandled column or an empty history shows as blank.
void *m_getcelltext(t_tapviewer *x, t_symbol *col, void *id, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    buffer[0] = 0;
    t_tapdisplay *row = row_of(x, id);
    if (!row) return nullptr;
    t_wiretap *w = row->watchpoint;
    if (col == TV_SYM("classname")) {
        copy_text(w->classname ? w->classname->name : "", buffer, size);
    } else if (col == TV_SYM("patchername")) {
        copy_text(row->patchertitle->name, buffer, size);
    } else if (col == TV_SYM("value")) {
        long length = 0;
        char *text = nullptr;
        // The last value is formatted by the inspector's own attribute text; the returned block is
        // freed here after the copy.
        inspector_attrtext(TV_SYM("lastmessage"), &w->ob, 0, &length, &text);
        copy_text(text, buffer, size);
        sysmem_freeptr(text);
    } else if (col == TV_SYM("count")) {
        std::snprintf(buffer, static_cast<size_t>(size), "%ld", wiretap_count(w));
    } else if (col == TV_SYM("history")) {
        // Three recent atoms are asked for, whatever the size of the history.
        const std::vector<t_atom> recent = wiretap_recent(w, 3);
        if (recent.empty()) return nullptr;
        long length = 0;
        char *text = nullptr;
        atom_gettext(static_cast<long>(recent.size()), recent.data(), &length, &text, 1);
        // The history text is held to 256 characters and a terminator, even when the caller's
        // buffer is larger.
        char cut[257];
        copy_text(text, cut, sizeof(cut));
        copy_text(cut, buffer, size);
        sysmem_freeptr(text);
    }
    return nullptr;
}

// On entry count is the room for atoms, on return the number written. Just the action column has a
// value: the watchpoint's flags, which are also the index of the matching entry in its menu.
void *m_getcellvalue(t_tapviewer *x, t_symbol *col, void *id, long *count, t_atom *atoms) {
    if (!count) return nullptr;
    t_tapdisplay *row = row_of(x, id);
    if (col == TV_SYM("action") && row && atoms && *count != 0) {
        atom_setlong(atoms, row->watchpoint->flags);
        *count = 1;
    } else {
        *count = 0;
    }
    return nullptr;
}

// Fills the menu of a number or action cell. The position of an entry is what m_number_setvalue
// and m_action_setvalue receive, so the order here must match their cases.
void *m_getcellmenu(t_tapviewer *x, t_symbol *col, void *id, long *count, t_atom *items, char **enabled) {
    if (enabled) *enabled = nullptr;
    if (!count) return nullptr;
    // The incoming count is the room in items; it is read before being set to 0 for the early
    // returns.
    const long room = *count;
    *count = 0;
    t_tapdisplay *row = row_of(x, id);
    if (!row || !items) return nullptr;
    std::vector<const char *> names;
    std::vector<char> states;
    if (col == TV_SYM("number")) {
        // "Clear History" and "Open History in Text Window" are enabled when there is at least one
        // stored atom.
        const bool some = wiretap_historysize(row->watchpoint) > 0;
        names = {"Remove Watchpoint", "Show in Patcher", "Reset Count", "-",
                 row->watchpoint->historyon ? "Disable History" : "Enable History", "Clear History",
                 "Open History in Text Window"};
        // One state per name, in the same order; the 0 belongs to the separator at index 3, which
        // m_number_setvalue has no case for.
        states = {1, 1, 1, 0, 1, some, some};
    } else if (col == TV_SYM("action")) {
        names = {"none", "watch", "break", "break/watch"};
        states = {1, 1, 1, 1};
    } else {
        return nullptr;
    }
    // A small array cuts the menu short: with room for 4, the number menu ends at the separator.
    const long n = std::min(room, static_cast<long>(names.size()));
    for (long i = 0; i < n; ++i) atom_setsym(items + i, gensym(names[static_cast<size_t>(i)]));
    *count = n;
    // The states go into a block of their own, n bytes long, which is handed to the caller. It
    // stays null if the allocation fails.
    if (enabled && n > 0) {
        *enabled = sysmem_newptr(n);
        if (*enabled) std::memcpy(*enabled, states.data(), static_cast<size_t>(n));
    }
    return nullptr;
}

// The row id already is the tapdisplay object, so it is returned unchanged.
void *m_getrowobject(t_tapviewer *, void *id) { return id; }

// Registered for "selected": choosing a row needs no action.
void *m_nothing(t_tapviewer *) { return nullptr; }

// The watch and break colours, and the disabled one.
constexpr t_jrgba kWatch{235 / 255.0, 161 / 255.0, 88 / 255.0, 1};
constexpr t_jrgba kBreak{221 / 255.0, 70 / 255.0, 82 / 255.0, 1};
constexpr t_jrgba kNone{204 / 255.0, 219 / 255.0, 204 / 255.0, 1};

// Paints a disc of 16 by 16 around the middle of the cell and the watchpoint's number over it,
// using the graphics context of the given view.
void *m_number_paint(t_tapviewer *x, t_object *view, t_symbol *, void *id, double width, double height, long) {
    t_tapdisplay *row = row_of(x, id);
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!row || !g) return nullptr;
    const long flags = row->watchpoint->flags;
    const double cx = width / 2, cy = height / 2;
    // Watch is tested first, so a watchpoint that both watches and breaks gets the watch colour
    // for its disc and the break colour for the smaller spot painted below.
    const t_jrgba &c = (flags & kWiretapWatch) ? kWatch : (flags & kWiretapBreak) ? kBreak : kNone;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, 1);
    jgraphics_set_line_width(g, 3);
    jgraphics_ellipse(g, cx - 8, cy - 8, 16, 16);
    jgraphics_fill(g);
    if (flags == (kWiretapWatch | kWiretapBreak)) {
        // The break spot is opaque while msgstack_on() is true and paler, at 0.68, while it is
        // not.
        jgraphics_set_source_rgba(g, kBreak.red, kBreak.green, kBreak.blue, msgstack_on() ? 1.0 : 0.68);
        jgraphics_ellipse(g, cx - 5, cy - 5, 9, 9);
        jgraphics_fill(g);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(row->watchpoint->id));
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD,
                                 11.5 * jgraphics_getfontscale());
    t_jtextlayout *layout = jtextlayout_create();
    if (font && layout) {
        // White text on the watch and break colours, black on the pale colour used when no flag is
        // set.
        const t_jrgba colour = flags ? t_jrgba{1, 1, 1, 1} : t_jrgba{0, 0, 0, 1};
        jtextlayout_set(layout, text, font, cx - 4, cy - 7, 20, 20, static_cast<t_jgraphics_text_justification>(9),
                        static_cast<t_jgraphics_textlayout_flags>(1));
        jtextlayout_settextcolor(layout, &colour);
        jtextlayout_draw(layout, g);
    }
    // The font and the layout are released separately, since one may have been made without the
    // other.
    if (layout) jtextlayout_destroy(layout);
    if (font) jfont_destroy(font);
    return nullptr;
}

// The answer is the same for each row, and either output pointer may be null.
void *m_number_rowcomponent(t_tapviewer *, t_symbol *, void *, long *kind, long *options) {
    if (kind) *kind = 5;
    if (options) *options = 13;
    return nullptr;
}

void *m_action_rowcomponent(t_tapviewer *, t_symbol *, void *, long *kind, long *options) {
    if (kind) *kind = 5;
    if (options) *options = 9;
    return nullptr;
}

// "Remove Watchpoint" runs later: only a cord still alive that still holds this watchpoint hears it.
void remove_later(void *, t_symbol *, short ac, t_atom *av) {
    if (ac < 2 || !av) return;
    // This address is just compared with the cord's current watchpoint and never read through, so
    // the watchpoint may already be gone.
    auto *w = static_cast<t_object *>(atom_getobj(av));
    auto *cord = static_cast<t_object *>(atom_getobj(av + 1));
    // The class is checked before the "wiretap" attribute is asked for, so another kind of object
    // found at that address is left alone.
    if (!cord || !object_isalive_valid(cord) || object_classname(cord) != TV_SYM("jpatchline")) return;
    if (object_attr_getobj(cord, TV_SYM("wiretap")) != w) return;
    object_method(cord, TV_SYM("removewiretap"));
}

// Carries out the chosen entry of the number menu; the value is the entry's position, so 2 is
// "Reset Count". The cases that break change what the row shows and lead to the redraw at the end,
// the others return at once.
void *m_number_setvalue(t_tapviewer *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_tapdisplay *row = row_of(x, id);
    if (!row || ac < 1 || !av) return nullptr;
    t_wiretap *w = row->watchpoint;
    switch (atom_getlong(av)) {
        case 0: {
            t_atom a[2];
            atom_setobj(a, w);
            atom_setobj(a + 1, w->patchline);
            // Removal is put off because it can end the watchpoint, whose "free" message deletes
            // and frees this very row while the data view is still handling the menu choice.
            defer_sys_low(nullptr, remove_later, nullptr, 2, a);
            return nullptr;
        }
        case 1:
            // The patcher may have been freed since the watchpoint was set, so it is checked
            // first.
            if (w->patcher && object_isalive_valid(w->patcher)) object_method(w->patcher, TV_SYM("vis"));
            return nullptr;
        case 2: wiretap_resetcount(w); break;
        // Toggles the state, in step with the menu label, which reads "Disable History" while it
        // is on.
        case 4: wiretap_sethistoryon(w, !w->historyon); break;
        case 5: wiretap_clearhistory(w); break;
        case 6: wiretap_showhistory(wiretap_historytext(w), w->classname); return nullptr;
        default: return nullptr;
    }
    if (x->dataview) jdataview_redrawrow(x->dataview, nullptr);
    return nullptr;
}

// The menu position is stored as the flags themselves: 0 for "none", 3 for "break/watch".
// Positions outside 0 to 3 change nothing, but the list is still redrawn.
void *m_action_setvalue(t_tapviewer *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_tapdisplay *row = row_of(x, id);
    if (!row || ac < 1 || !av) return nullptr;
    const long index = atom_getlong(av);
    if (index >= 0 && index <= 3) object_attr_setlong(row->watchpoint, TV_SYM("flags"), index);
    if (x->dataview) jdataview_redrawrow(x->dataview, nullptr);
    return nullptr;
}

// Answers with a title and a key, the column's name, for the clue of a column heading. The texts
// are kept in the viewer because the pointers handed out must outlive this call; the next call
// replaces them.
void *m_columnclue(t_tapviewer *x, long column, long, char **first, char **second, char *lookup) {
    t_jcolumn *c = x->dataview ? jdataview_columnbyid(dataview_of(x->dataview), column) : nullptr;
    if (!c || !first || !second) return nullptr;
    *x->cluetitle = "tapwindow";
    *x->cluetext = c->name ? c->name->name : "";
    *first = const_cast<char *>(x->cluetitle->c_str());
    *second = const_cast<char *>(x->cluetext->c_str());
    if (lookup) *lookup = 1;
    return nullptr;
}

// Hands out the data view as the value of the "dv" attribute, for which no setter is given.
t_rux_err get_dv(t_tapviewer *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, x->dataview); }

// Declares a colour as an array of four float64 values at the given offset, the layout of the
// t_jrgba field there. Its default is given as text.
void add_colour(t_class *c, const char *name, size_t offset, const char *def) {
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                           reinterpret_cast<t_method>(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_parse(c, name, "default", "float64", def);
    attr_meta_long(c, name, "paint", 1);
}

}  // namespace

// Registers the row class before the viewer class, since a new viewer makes rows at once. Each
// class has its own guard, so a call after a partial failure registers just what is missing.
void tapviewer_initclass() {
    if (!g_row_class) {
        // No constructor is given: rows are made by tapdisplay_new, which allocates them directly
        // and fills them in.
        t_class *c = class_new("tapdisplay", nullptr,
                               reinterpret_cast<t_method>(tapdisplay_free), sizeof(t_tapdisplay), nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(tapdisplay_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_row_class = c;
    }
    if (g_viewer_class) return;
    t_class *c = class_new("tapviewer", reinterpret_cast<t_method>(tapviewer_new),
                           reinterpret_cast<t_method>(tapviewer_free), sizeof(t_tapviewer), nullptr, A_GIMME, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    class_addattr(c, attr_offset_new("dv", gensym("object"), 0x202, reinterpret_cast<t_method>(get_dv), nullptr,
                                     static_cast<long>(offsetof(t_tapviewer, dataview))));
    add_colour(c, "brgba", offsetof(t_tapviewer, brgba), "1. 1. 1. 1.");
    add_colour(c, "frgba", offsetof(t_tapviewer, frgba), "0.95 0.95 0.95 1.");
    add_colour(c, "frgba2", offsetof(t_tapviewer, frgba2), "0.65 0.67 0.75 1.");
    class_addattr(c, attr_offset_new("rowheight", gensym("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_tapviewer, rowheight))));
    attr_meta_parse(c, "rowheight", "default", "float64", "18");
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    // The names are those that the box, its patcher and the data view send. The ones for single
    // columns must match the messages set in makedataview.
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"notify", reinterpret_cast<t_method>(m_notify)},
                   {"newpatcherview", reinterpret_cast<t_method>(m_newpatcherview)},
                   {"freepatcherview", reinterpret_cast<t_method>(m_freepatcherview)},
                   {"containersizechange", reinterpret_cast<t_method>(m_containersizechange)},
                   {"getcelltext", reinterpret_cast<t_method>(m_getcelltext)},
                   {"getcellvalue", reinterpret_cast<t_method>(m_getcellvalue)},
                   {"getcellmenu", reinterpret_cast<t_method>(m_getcellmenu)},
                   {"getrowobject", reinterpret_cast<t_method>(m_getrowobject)},
                   {"selected", reinterpret_cast<t_method>(m_nothing)},
                   {"number_paint", reinterpret_cast<t_method>(m_number_paint)},
                   {"number_rowcomponent", reinterpret_cast<t_method>(m_number_rowcomponent)},
                   {"number_setvalue", reinterpret_cast<t_method>(m_number_setvalue)},
                   {"action_rowcomponent", reinterpret_cast<t_method>(m_action_rowcomponent)},
                   {"action_setvalue", reinterpret_cast<t_method>(m_action_setvalue)},
                   {"columnclue", reinterpret_cast<t_method>(m_columnclue)}};
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_register(gensym("box"), c);
    // Set after the methods and attributes are in place, so that no viewer is made from a
    // half-built class.
    g_viewer_class = c;
}

// Null while no list box exists.
t_tapviewer *tapviewer_get() { return g_viewer; }

// Without an open list nothing is done; the next viewer picks the watchpoint up from
// wiretap_list().
void tapviewer_addwatchpoint(t_wiretap *w) {
    if (g_viewer && g_viewer->rows && w) tapdisplay_new(g_viewer, w);
}

// Asks for a redraw without naming a row, and does nothing while there is no list.
void tapviewer_redraw() {
    if (g_viewer && g_viewer->dataview) jdataview_redrawrow(g_viewer->dataview, nullptr);
}

}  // namespace rux
