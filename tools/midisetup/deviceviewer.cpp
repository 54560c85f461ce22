// The MIDI setup window's list box: a data view of one row per port, inputs first, whose
// cells show and edit the port records. A driver may free a port while the window is open, so
// each row asks the MIDI system whether its port is still there before it reads or writes it; a
// gone port shows empty cells and takes no edits.
#include <cstdio>
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "graphics/dataview/jdataview.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "system/midi/sysmidi.h"
#include "tools/midisetup/midisetup.h"

namespace rux {

// The address of each row object doubles as its row id in the data view, so a row must stay
// allocated for as long as the data view can name it.
struct DeviceRows {
    std::vector<t_devdisplay *> list;
};

namespace {

#define DV_SYMBOL(text) PATCHER_SYM(text)

t_class *g_class = nullptr;
t_class *g_rowclass = nullptr;
t_deviceviewer *g_viewer = nullptr;

// The menus' ranges: no letter and "a" to "z"; offsets 0 to 304 by 16.
constexpr long kAbbrevItems = 27;
// Both counts also limit the edits: the highest index a setter takes is 26 (letter z) or 19
// (offset 19 * 16 = 304).
constexpr long kOffsetItems = 20;

// Turns a row id from the data view back into a row. The class is compared before the cast, so a
// null id or an object of another class gives null; the id must still point to an object, because
// its class is read from it.
t_devdisplay *row_of(void *id) {
    auto *o = static_cast<t_object *>(id);
    return o && g_rowclass && object_class(o) == g_rowclass ? reinterpret_cast<t_devdisplay *>(o) : nullptr;
}

// The row's port when it is still there.
t_sysmidi_port *live_port(void *id) {
    // The port pointer is handed out only after the MIDI system has confirmed it. The answer holds
    // just for the current call, so callers ask again each time instead of keeping the pointer.
    t_devdisplay *row = row_of(id);
    return row && devdisplay_alive(row) ? row->port : nullptr;
}

void *devdisplay_notify(t_devdisplay *) { return nullptr; }

t_devdisplay *devdisplay_new(t_deviceviewer *viewer, t_sysmidi_port *port, bool isinput) {
    auto *x = static_cast<t_devdisplay *>(object_alloc(g_rowclass));
    if (!x) return nullptr;
    x->port = port;
    x->viewer = &viewer->box.header;
    x->isinput = isinput ? 1 : 0;
    x->emphasis = 0;
    return x;
}

// Appends one row per port, in list order. A null list counts as empty, and null entries or rows
// that could not be made are left out, so a row's index need not equal its port's index. With two
// inputs and three outputs the rows 0 and 1 are inputs and 2 to 4 are outputs.
void add_rows(t_deviceviewer *x, t_linklist *ports, bool isinput) {
    const long n = ports ? linklist_getsize(ports) : 0;
    for (long i = 0; i < n; ++i)
        if (auto *p = static_cast<t_sysmidi_port *>(linklist_getindex(ports, i)))
            if (t_devdisplay *row = devdisplay_new(x, p, isinput)) x->rows->list.push_back(row);
}

// Builds the data view and its columns from the viewer's font, row height and colours, so the
// attributes must have been processed before this runs. Without a data view the box still exists,
// and most later calls test for that null.
void makedataview(t_deviceviewer *x) {
    t_object *dv = jdataview_new();
    x->dataview = dv;
    if (!dv) return;
    jdataview_setclient(dv, &x->box.header);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    // The height is cut to a whole number: 21.0 gives 21 and 18.9 gives 18.
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(dv, x->box.fontname);
    jdataview_setfontsize(dv, x->box.fontsize);
    jdataview_setrowcolor1(dv, &x->instripe1);
    jdataview_setrowcolor2(dv, &x->instripe2);
    jdataview_setselectcolor(dv, &x->frgba2);
    jdataview_setdragenabled(dv, 0);
    struct Column {
        const char *name, *label;
        long width, minwidth, maxwidth;
        bool hideable;
        const char *rowcomponent, *setvalue;
    };
    // The last two fields are message names sent back to the viewer, so they must match the names
    // registered in deviceviewer_initclass. Columns with null there, the type and the name, show
    // text and cannot be edited.
    const Column columns[] = {{"kind", "Type", 50, 40, 80, false, nullptr, nullptr},
                              {"enable", "On", 29, 21, 50, false, "enable_rowcomponent", "enable_setvalue"},
                              {"name", "Name", 180, 50, 280, true, nullptr, nullptr},
                              {"abbrev", "Abbrev", 60, 30, 140, true, "abbrev_rowcomponent", "abbrev_setvalue"},
                              {"offset", "Offset", 60, 30, 100, false, "offset_rowcomponent", "offset_setvalue"}};
    for (const Column &c : columns) {
        t_object *col = jdataview_addcolumn(dv, gensym(c.name), nullptr);
        // A column that could not be made is left out and the others are still added.
        if (!col) continue;
        jcolumn_setlabel(col, gensym(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        if (c.hideable) jcolumn_sethideable(col, 1);
        if (c.rowcomponent) jcolumn_setrowcomponentmsg(col, gensym(c.rowcomponent));
        if (c.setvalue) jcolumn_setvaluemsg(col, gensym(c.setvalue), nullptr, nullptr);
        // The enable column gets no text style because m_getcelltext writes no text for it; its
        // state goes out through m_getcellvalue.
        if (std::strcmp(c.name, "enable") != 0) jcolumn_setcelltextstylemsg(col, DV_SYMBOL("textstyle"));
    }
}

// Builds the box in a fixed order: box, attributes, data view, rows, then the hand-over of the
// rows. It needs the box dictionary among its arguments and answers null without one.
void *deviceviewer_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_deviceviewer *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x47, ac, av);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    // The MIDI system object is found through the symbol it is bound to. While nothing is bound
    // there, no port lists are fetched.
    x->sysmidi = static_cast<t_object *>(gensym("#SM")->thing);
    x->rows = new DeviceRows;
    makedataview(x);
    if (x->sysmidi) {
        x->inports = static_cast<t_linklist *>(object_method(x->sysmidi, DV_SYMBOL("getinports")));
        x->outports = static_cast<t_linklist *>(object_method(x->sysmidi, DV_SYMBOL("getoutports")));
    }
    add_rows(x, x->inports, true);
    add_rows(x, x->outports, false);
    // The vector's array of row pointers is passed as an array of row ids, which is why row_of can
    // cast an id straight back to a row. An empty list is not handed over.
    if (x->dataview && !x->rows->list.empty())
        jdataview_addrows(x->dataview, static_cast<long>(x->rows->list.size()),
                          reinterpret_cast<t_rowid *>(x->rows->list.data()));
    jbox_ready(&x->box);
    g_viewer = x;
    return x;
}

void deviceviewer_free(t_deviceviewer *x) {
    if (g_viewer == x) g_viewer = nullptr;
    // The data view goes before the rows it names.
    if (x->dataview) object_free(x->dataview);
    x->dataview = nullptr;
    if (x->rows) {
        // The vector holds plain pointers, so each row is freed by hand before the vector goes.
        // The ports belong to the MIDI system and are left alone.
        for (t_devdisplay *row : x->rows->list) object_free(row);
        delete x->rows;
        x->rows = nullptr;
    }
    jbox_free(&x->box);
}

// ---- the data view's client ----

void *m_notify(t_deviceviewer *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->box, s, msg, sender, data)));
}

// Tells the data view that a patcher view now shows the box; m_freepatcherview is the counterpart
// when that view goes.
void *m_newpatcherview(t_deviceviewer *x, t_object *view) {
    if (x->dataview) jdataview_patchervis(x->dataview, view);
    return nullptr;
}

void *m_freepatcherview(t_deviceviewer *x, t_object *view) {
    if (x->dataview) jdataview_patcherinvis(x->dataview, view);
    return nullptr;
}

// Lets the data view work out the box's new size through w and h. The last two arguments received
// are ignored, and 1 is passed in both places.
void *m_containersizechange(t_deviceviewer *x, double cw, double ch, double *w, double *h, long, long) {
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(jdataview_containersizechange(x->dataview, &x->box.header, cw, ch, w, h, 1, 1)));
}

// Writes the text of one cell, cut to the buffer's size with its terminator. The letter is stored
// as a number: 1 gives "a", 26 gives "z", and a value outside 1 to 26, such as 0, gives "-".
void *m_getcelltext(t_deviceviewer *, t_symbol *col, void *id, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    // Written before the port is checked, so a gone port or an unlisted column leaves an empty
    // string and not the buffer's old content.
    buffer[0] = 0;
    t_sysmidi_port *p = live_port(id);
    if (!p) return nullptr;
    const auto n = static_cast<size_t>(size);
    // A live port implies a valid row, so the result of row_of needs no second null check here.
    if (col == DV_SYMBOL("kind"))
        std::snprintf(buffer, n, "%s", row_of(id)->isinput ? "input" : "output");
    else if (col == DV_SYMBOL("name"))
        std::snprintf(buffer, n, "%s", p->name ? p->name->name : "");
    else if (col == DV_SYMBOL("abbrev"))
        std::snprintf(buffer, n, "%c", p->abbrev >= 1 && p->abbrev <= 26 ? static_cast<char>('a' + p->abbrev - 1) : '-');
    else if (col == DV_SYMBOL("offset"))
        std::snprintf(buffer, n, "%d", static_cast<int>(p->offset));
    return nullptr;
}

// What the list shows when the MIDI system has no port at all.
void *m_getemptytext(t_deviceviewer *, t_symbol **text) {
    if (text) *text = gensym("No MIDI ports");
    return nullptr;
}

// Gives the value a cell's control shows. For the two menus this is an item index: the letter's
// number is already one, while an offset of 32 becomes 32 / 16 = 2, the inverse of
// m_offset_setvalue. The count stays 0 on each early return, which reports no value.
void *m_getcellvalue(t_deviceviewer *, t_symbol *col, void *id, long *count, t_atom *atoms) {
    if (!count) return nullptr;
    *count = 0;
    t_sysmidi_port *p = live_port(id);
    if (!p || !atoms) return nullptr;
    long value = 0;
    if (col == DV_SYMBOL("enable"))
        value = p->enabled;
    else if (col == DV_SYMBOL("abbrev"))
        value = p->abbrev;
    else if (col == DV_SYMBOL("offset"))
        value = p->offset / 16;
    else
        return nullptr;
    atom_setlong(atoms, value);
    *count = 1;
    return nullptr;
}

// "getcellmenu" (column, row, in/out count, items, out states): the count comes in as the room.
void *m_getcellmenu(t_deviceviewer *, t_symbol *col, void *id, long *count, t_atom *items, char **states) {
    if (!count) return nullptr;
    // The incoming count is read before it is overwritten with 0. It caps the items written, so
    // the caller's array is not overrun: with room for 10, the offset menu ends at 144 and the
    // count returned is 10.
    const long room = *count > 0 ? *count : 0;
    *count = 0;
    if (states) *states = nullptr;
    // Only a valid row is needed, not a live port, since the items are the same for each port.
    if (!row_of(id) || !items) return nullptr;
    if (col == DV_SYMBOL("abbrev")) {
        const long n = room < kAbbrevItems ? room : kAbbrevItems;
        for (long i = 0; i < n; ++i) {
            // Item 0 stands for no letter, so the index equals the number stored in the port: item
            // 1 is "a" and item 26 is "z".
            const char letter[2] = {i == 0 ? '_' : static_cast<char>('a' + i - 1), 0};
            atom_setsym(items + i, gensym(letter));
        }
        *count = n;
    } else if (col == DV_SYMBOL("offset")) {
        const long n = room < kOffsetItems ? room : kOffsetItems;
        for (long i = 0; i < n; ++i) atom_setlong(items + i, i * 16);
        *count = n;
    }
    return nullptr;
}

// The direction is kept in the row itself, so a row whose port is gone still gets its input or
// output stripe.
void *m_getrowcolor(t_deviceviewer *x, void *id, long odd, t_jrgba *c) {
    t_devdisplay *row = row_of(id);
    if (!row || !c) return nullptr;
    if (row->isinput)
        *c = odd ? x->instripe1 : x->instripe2;
    else
        *c = odd ? x->outstripe1 : x->outstripe2;
    return nullptr;
}

void *m_enable_rowcomponent(t_deviceviewer *, t_symbol *, void *, long *kind, long *options) {
    if (kind) *kind = 1;
    if (options) *options = 0;
    return nullptr;
}

// Registered under two names, for the letter and the offset columns, so a change here affects
// both.
void *m_menu_rowcomponent(t_deviceviewer *, t_symbol *, void *, long *kind, long *options) {
    if (kind) *kind = 5;
    if (options) *options = 9;
    return nullptr;
}

// An edit takes one number within the range its control offers; anything else changes nothing.
bool take_value(void *id, long ac, t_atom *av, long most, t_sysmidi_port **port, long *value) {
    *port = live_port(id);
    // The type is checked before the atom is read as a number. The outputs may already be written
    // when this answers false, so callers use them only after true.
    if (!*port || ac < 1 || !av || (av->a_type != A_LONG && av->a_type != A_FLOAT)) return false;
    *value = static_cast<long>(atom_getlong(av));
    // Both ends are included: with a limit of 19, the values 0 and 19 pass while -1 and 20 are
    // refused.
    return *value >= 0 && *value <= most;
}

// Called after the port record is written, so that the cells are asked for their new contents.
void redraw(t_deviceviewer *x) {
    if (x->dataview) jdataview_redrawrow(x->dataview, nullptr);
}

void *m_enable_setvalue(t_deviceviewer *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_sysmidi_port *p = nullptr;
    long v = 0;
    if (!take_value(id, ac, av, 1, &p, &v)) return nullptr;
    // take_value has limited v to 0 or 1, so the narrowing cast loses nothing.
    p->enabled = static_cast<int8_t>(v);
    redraw(x);
    return nullptr;
}

void *m_abbrev_setvalue(t_deviceviewer *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_sysmidi_port *p = nullptr;
    long v = 0;
    if (!take_value(id, ac, av, kAbbrevItems - 1, &p, &v)) return nullptr;
    p->abbrev = static_cast<int16_t>(v);
    redraw(x);
    return nullptr;
}

void *m_offset_setvalue(t_deviceviewer *x, t_symbol *, void *id, long ac, t_atom *av) {
    t_sysmidi_port *p = nullptr;
    long v = 0;
    if (!take_value(id, ac, av, kOffsetItems - 1, &p, &v)) return nullptr;
    // The menu sends an item index, while the port keeps the offset itself: index 3 is stored as
    // 48 and index 19 as 304.
    p->offset = static_cast<int16_t>(v * 16);
    redraw(x);
    return nullptr;
}

// "textstyle": bold only for an emphasised row, which no row is.
void *m_textstyle(t_deviceviewer *, t_symbol *, void *id, long *style, long *) {
    t_devdisplay *row = row_of(id);
    if (style) *style = row && row->emphasis ? 2 : 0;
    return nullptr;
}

t_rux_err get_dv(t_deviceviewer *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, x->dataview); }

// Adds one colour attribute kept directly in the viewer at the given byte offset, so the field
// there must be four consecutive doubles. The default is text parsed into those four numbers. The
// calls after the first refer to the attribute by name and so must follow it.
void add_colour(t_class *c, const char *name, size_t offset, const char *def, const char *label) {
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_parse(c, name, "default", "float64", def);
    attr_meta_long(c, name, "paint", 1);
    attr_describe(c, name, label, "Color", "rgba");
}

}  // namespace

// The direction goes along with the pointer because inputs and outputs are separate lists. A null
// row counts as gone.
bool devdisplay_alive(const t_devdisplay *row) { return row && sysmidi_portalive(row->port, row->isinput); }

// Registers the row class before the viewer class, because a viewer makes rows as soon as it is
// built. If the row class fails, the viewer class is not registered either. Each global is set
// last, so a repeated call skips what is done and tries again what failed.
void deviceviewer_initclass() {
    if (!g_rowclass) {
        t_class *r = class_new("devdisplay", nullptr, nullptr, sizeof(t_devdisplay), nullptr, 0);
        if (!r) return;
        class_addmethod(r, as_method(devdisplay_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), r);
        g_rowclass = r;
    }
    if (g_class) return;
    t_class *c = class_new("deviceviewer", as_method(deviceviewer_new), as_method(deviceviewer_free),
                           sizeof(t_deviceviewer), nullptr, A_GIMME, 0);
    if (!c) return;
    // Goes with deviceviewer_new, which takes its settings from a dictionary argument.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    // The attribute is read through get_dv, which hands the data view out as an object value.
    class_addattr(c, attr_offset_new("dv", gensym("object"), 0x202, as_method(get_dv), nullptr,
                                     static_cast<long>(offsetof(t_deviceviewer, dataview))));
    add_colour(c, "instripe1", offsetof(t_deviceviewer, instripe1), ".96 .97 .835 1.", "Input Stripe 1");
    add_colour(c, "instripe2", offsetof(t_deviceviewer, instripe2), "0.99 0.99 0.878 1.", "Input Stripe 2");
    add_colour(c, "outstripe1", offsetof(t_deviceviewer, outstripe1), ".90 .95 .937 1.", "Output Stripe 1");
    add_colour(c, "outstripe2", offsetof(t_deviceviewer, outstripe2), ".933 1. 1. 1.", "Output Stripe 2");
    add_colour(c, "frgba2", offsetof(t_deviceviewer, frgba2), "0.65 0.67 0.75 1.", "Selection Color");
    class_addattr(c, attr_offset_new("rowheight", gensym("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_deviceviewer, rowheight))));
    // Used when the box dictionary gives no row height; the MIDI setup window passes 21 instead.
    attr_meta_parse(c, "rowheight", "default", "float64", "18");
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    // The functions have different signatures, which as_method casts away. The compiler therefore
    // cannot check them, and each parameter list must match what the sender of that message
    // passes.
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"notify", as_method(m_notify)},
                   {"newpatcherview", as_method(m_newpatcherview)},
                   {"freepatcherview", as_method(m_freepatcherview)},
                   {"containersizechange", as_method(m_containersizechange)},
                   {"getcelltext", as_method(m_getcelltext)},
                   {"getcellvalue", as_method(m_getcellvalue)},
                   {"getcellmenu", as_method(m_getcellmenu)},
                   {"getrowcolor", as_method(m_getrowcolor)},
                   {"getemptytext", as_method(m_getemptytext)},
                   {"enable_rowcomponent", as_method(m_enable_rowcomponent)},
                   {"enable_setvalue", as_method(m_enable_setvalue)},
                   {"abbrev_rowcomponent", as_method(m_menu_rowcomponent)},
                   {"offset_rowcomponent", as_method(m_menu_rowcomponent)},
                   {"abbrev_setvalue", as_method(m_abbrev_setvalue)},
                   {"offset_setvalue", as_method(m_offset_setvalue)},
                   {"textstyle", as_method(m_textstyle)}};
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

long deviceviewer_rowcount(t_deviceviewer *x) { return x && x->rows ? static_cast<long>(x->rows->list.size()) : 0; }

// Valid indexes run from 0 to the row count minus 1; others give null. The row still belongs to
// the viewer and is freed with it.
t_devdisplay *deviceviewer_row(t_deviceviewer *x, long index) {
    if (!x || !x->rows || index < 0 || index >= deviceviewer_rowcount(x)) return nullptr;
    return x->rows->list[static_cast<size_t>(index)];
}

}  // namespace rux
