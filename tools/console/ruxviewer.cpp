// The console's list box: a user-interface box whose body is a data view of the console's rows.
#include "tools/console/ruxviewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_reveal.h"
#include "rux_sysmem.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "graphics/text/jfont.h"
#include "platform/plat_text.h"
#include "graphics/input/jview_services.h"
#include "kernel/text/utf8_cut.h"
#include "patcher/interface/classattr.h"
#include "tools/console/console_text.h"
#include "tools/console/jruxwindow_internal.h"

namespace rux {

// The row list and what the box keeps beside its record.
struct RuxViewerRows {
    // This list owns the rows. The batch and the data view hold the same pointers without owning
    // them, so a row must leave both before it is freed. It is a deque because the trim without a
    // display takes rows off the front.
    std::deque<t_postrow *> list;
    // With a display every row is kept; without one only the newest kHeadlessRows.
    bool keepall = true;
    // The texts a clue answer points to until the next clue.
    std::string cluetitle;
    std::string cluetext;
    // The sizes of the last batches handed to the data view (a test aid; a few are kept).
    std::vector<long> batches;
    // The object column's width as the names last fitted it (-1: not fitted yet); another width
    // means the user chose one, and the names no longer change it.
    long fittedwidth = -1;
};

namespace {

t_class *g_class = nullptr;
// Set as the last step of ruxviewer_new and cleared first in ruxviewer_free, so the functions that
// go through it do not meet a half-built or half-freed box.
t_ruxviewer *g_viewer = nullptr;

#define RV_SYM(text) PATCHER_SYM(text)

void free_rows(std::deque<t_postrow *> &rows) {
    for (t_postrow *row : rows) object_free(row);
    rows.clear();
}

// Deletes the rows from the data view in one call, then frees them: the data view never holds
// a freed row id.
void delete_then_free(t_ruxviewer *x, std::vector<void *> &ids) {
    // The rows must already be out of the list and the batch when this runs, since nothing here
    // removes them from either. Without a data view they are still freed.
    if (ids.empty()) return;
    if (x->dataview) jdataview_deleterows(x->dataview, static_cast<long>(ids.size()), ids.data());
    for (void *id : ids) object_free(id);
}

// The object column widens, up to kObjectColumnFit, so that the names of the batch's rows show
// whole, for as long as its width is the one the names gave it.
constexpr long kObjectColumnFit = 160;

// Works on the first n rows of the batch before they are handed on. It only ever widens: the
// search starts at the present width, so short names leave the column alone. A name 92.3 pixels
// wide needs 93 + 8 = 101, which widens a column of 50 to 101, while one needing 300 is held to
// 160.
void fit_object_column(t_ruxviewer *x, long n) {
    t_jcolumn *col = column_of(jdataview_getnamedcolumn(x->dataview, RV_SYM("object")));
    if (!col) return;
    long &fitted = x->rows->fittedwidth;
    if (fitted >= 0 && col->width != fitted) return;
    // Measuring with the font of a view that is already open matches what is drawn. Before a view
    // exists, a font is made from the box's own name and size.
    const DataViewComponent *view = jdataview_firstview(dataview_of(x->dataview));
    const juce::Font font = view ? view->getFont()
                                 : graphics::make_font(x->box.fontname ? x->box.fontname->name : "Arial", false, false,
                                                       x->box.fontsize);
    // The list draws a cell's text 4 pixels in from either side.
    long widest = col->width;
    for (long i = 0; i < n; ++i) {
        const t_postrow *row = reinterpret_cast<const t_postrow *>(x->batch[i]);
        if (!row->postname || !row->postname->name[0]) continue;
        const long needed = static_cast<long>(std::ceil(font.getStringWidthFloat(plat::juce_text(row->postname->name)))) + 8;
        widest = std::max(widest, std::min(needed, kObjectColumnFit));
    }
    if (widest != col->width) jcolumn_setwidth(&col->ob, widest);
    // Read back from the column instead of copied from the local value, so the next batch compares
    // against the width the column really holds.
    fitted = col->width;
}

// Needs the box's font, row height and colours to be set, so it runs after jbox_new and the
// attribute pass. If no data view can be made, the pointer stays null and the code that hands on
// or deletes rows skips that step.
void makedataview(t_ruxviewer *x) {
    t_object *dv = jdataview_new();
    x->dataview = dv;
    if (!dv) return;
    jdataview_setusecharheightfont(dv, 1);
    // The box is the client, so the cell, colour and click methods registered in
    // ruxviewer_initclass are the ones that answer for the rows.
    jdataview_setclient(dv, &x->box.header);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setfontname(dv, x->box.fontname);
    jdataview_setfontsize(dv, x->box.fontsize);
    // The fraction is dropped: a row height of 14.7 gives rows of 14.
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    jdataview_setselectcolor(dv, &x->frgba2);
    jdataview_setdragenabled(dv, 0);
    t_jdataview *model = dataview_of(dv);
    model->canselectmultiple = 1;
    jdataview_notify(model, RV_SYM("canselectchanged"), nullptr);
    // This name and "cellclue" below must match the method names in ruxviewer_initclass, or the
    // clues find no method.
    jdataview_setcolumnheadercluemsg(dv, RV_SYM("columnclue"));
    model->deletekeydeletes = 1;
    jdataview_setusesystemfont(dv, 0);
    jdataview_setscrollvisible(dv, 1, 0);
    struct Column {
        const char *name, *label;
        long width, minwidth, maxwidth;
        bool hideable, numeric;
    };
    // The column names are what the cell methods compare against, so a renamed column would come
    // up empty. The message column cannot be hidden.
    const Column columns[] = {{"order", "#", 35, 20, 100, true, true},
                              {"object", "Object", 50, 35, 500, true, false},
                              {"message", "Message", 250, 35, 2000, false, false}};
    for (const Column &c : columns) {
        t_object *col = jdataview_addcolumn(dv, gensym(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, gensym(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        if (c.hideable) jcolumn_sethideable(col, 1);
        if (c.numeric) jcolumn_setnumeric(col, 1);
        jcolumn_setcellcluemsg(col, RV_SYM("cellclue"));
    }
    jdataview_setautosizerightcolumn(dv, 1);
}

void *ruxviewer_new(t_symbol *, long ac, t_atom *av) {
    auto *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    // Refuses to build without a dictionary, or before ruxviewer_initclass has registered the
    // class.
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_ruxviewer *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x142, ac, av);
    x->box.object = &x->box.header;
    x->darken = 0.07;
    x->rows = new RuxViewerRows;
    x->rows->keepall = graphics::have_display();
    // The saved attributes are read before makedataview, which copies the row height into the data
    // view.
    attr_dictionary_process(x, d);
    x->batchcount = 0;
    makedataview(x);
    jbox_ready(&x->box);
    g_viewer = x;
    return x;
}

void ruxviewer_free(t_ruxviewer *x) {
    // Tested first, so freeing some other box would leave the current viewer in place.
    if (g_viewer == x) g_viewer = nullptr;
    // The data view goes before the rows it names.
    if (x->dataview) object_free(x->dataview);
    x->dataview = nullptr;
    if (x->rows) {
        free_rows(x->rows->list);
        delete x->rows;
        x->rows = nullptr;
    }
    x->batchcount = 0;
    jbox_free(&x->box);
}

// ---- methods ----

void *m_notify(t_ruxviewer *x, t_symbol *s, t_symbol *msg, void *sender, void *data) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->box, s, msg, sender, data)));
}

void *m_newpatcherview(t_ruxviewer *x, t_object *view) {
    if (x->dataview) jdataview_patchervis(x->dataview, view);
    return nullptr;
}

void *m_freepatcherview(t_ruxviewer *x, t_object *view) {
    if (x->dataview) jdataview_patcherinvis(x->dataview, view);
    return nullptr;
}

void *m_containersizechange(t_ruxviewer *x, double cw, double ch, double *w, double *h, long right, long bottom) {
    (void)right;
    (void)bottom;
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(jdataview_containersizechange(x->dataview, &x->box.header, cw, ch, w, h, 1, 1)));
}

void *m_getcelltext(t_ruxviewer *, t_symbol *colname, void *rowid, char *buffer, long size) {
    t_postrow *row = postrow_cast(rowid);
    if (!buffer || size <= 0) return nullptr;
    // The buffer is made an empty string before anything else is checked, so a dead row or an
    // unknown column shows as blank.
    buffer[0] = 0;
    if (!row) return nullptr;
    if (colname == RV_SYM("object")) {
        const char *name = row->postname ? row->postname->name : "";
        utf8_showable(name, std::strlen(name), buffer, static_cast<size_t>(size));
    } else if (colname == RV_SYM("message") && row->text) {
        // A text as long as the cell's buffer is cut in place (on a whole character), so that a
        // later copy of the row reads what the list shows.
        size_t length = std::strlen(row->text);
        if (length >= static_cast<size_t>(size)) {
            length = utf8_cutlength(row->text, length, static_cast<size_t>(size - 1));
            row->text[length] = 0;
        }
        utf8_showable(row->text, length, buffer, static_cast<size_t>(size));
    }
    return nullptr;
}

void *m_getcellvalue(t_ruxviewer *, t_symbol *colname, void *rowid, long *count, t_atom *atoms) {
    t_postrow *row = postrow_cast(rowid);
    if (!count) return nullptr;
    // Only the order column has a value; for the others a count of 0 says there is none.
    if (colname == RV_SYM("order") && row && atoms) {
        atom_setlong(atoms, row->order);
        *count = 1;
    } else {
        *count = 0;
    }
    return nullptr;
}

void *m_nothing(t_ruxviewer *) { return nullptr; }

void *m_getrowobject(t_ruxviewer *, void *rowid) { return rowid; }

// Rows of kind 1 to 3 take the error, warning or bug-report colour, and any other kind takes the
// plain pair. The range test also keeps the null first entry of the table from being read.
void *m_getrowcolor(t_ruxviewer *x, void *rowid, long odd, t_jrgba *c) {
    t_postrow *row = postrow_cast(rowid);
    if (!row || !c) return nullptr;
    const t_jrgba *kinds[] = {nullptr, &x->frgba3, &x->frgba4, &x->frgba5};
    if (row->kind >= 1 && row->kind <= 3) {
        *c = *kinds[row->kind];
        // Odd rows of a coloured kind are darkened by a factor. With darken at 0.07 it is 1 /
        // 1.07, about 0.935, so the default error colour 1, 0.75, 0.74 becomes about 0.935, 0.701,
        // 0.692. Alpha stays as it was.
        if (odd) {
            const double f = 1.0 / (1.0 + x->darken);
            c->red *= f;
            c->green *= f;
            c->blue *= f;
        }
    } else {
        *c = odd ? x->frgba : x->brgba;
    }
    return nullptr;
}

void *m_doubleclick(t_ruxviewer *, t_symbol *, void *rowid) {
    t_postrow *row = postrow_cast(rowid);
    // This test also covers a null row. The poster may have been freed long after it posted, so it
    // is checked at the moment of the click.
    if (!postrow_objectalive(row)) return nullptr;
    t_object *object = row->object;
    // If the object cannot be revealed there is no view to tinge it in, and the click does nothing
    // more.
    if (t_object *view = object_reveal(object, 1)) patcherview_tingeobjects(1, &object, view);
    return nullptr;
}

void *m_columnclue(t_ruxviewer *x, long column, long, char **first, char **second, char *element) {
    t_jcolumn *c = x->dataview ? jdataview_columnbyid(dataview_of(x->dataview), column) : nullptr;
    if (!c || !first || !second) return nullptr;
    // The answers are pointers into strings kept with the rows, because a local string would be
    // gone when the caller reads them. The next clue, for a column or a cell, overwrites both.
    x->rows->cluetitle = "ruxwindow";
    x->rows->cluetext = c->name ? c->name->name : "";
    *first = const_cast<char *>(x->rows->cluetitle.c_str());
    *second = const_cast<char *>(x->rows->cluetext.c_str());
    if (element) *element = 1;
    return nullptr;
}

void *m_cellclue(t_ruxviewer *x, t_symbol *colname, void *rowid, char **title, char **text, char *lookup,
                 char *highlight) {
    // Cleared before any early return, so the caller does not read stale flags when there is no
    // clue.
    if (lookup) *lookup = 0;
    if (highlight) *highlight = 0;
    t_postrow *row = postrow_cast(rowid);
    if (!row || !title || !text) return nullptr;
    std::string &t = x->rows->cluetitle;
    std::string &body = x->rows->cluetext;
    auto showable = [](const char *s) {
        // Allows three output bytes for each input byte and one for the end, so a text of 10 bytes
        // gets 31, and is then shrunk to the length really written.
        std::string out(std::strlen(s) * 3 + 1, '\0');
        out.resize(utf8_showable(s, std::strlen(s), &out[0], out.size()));
        return out;
    };
    if (colname == RV_SYM("object")) {
        t = "Name of Object Posting Message";
        // The name is given only while the poster lives. Once it is gone the clue keeps its title
        // with an empty body, although the cell itself still shows the name.
        body = postrow_objectalive(row) && row->postname ? showable(row->postname->name) : std::string();
    } else if (colname == RV_SYM("message")) {
        t = "Message";
        body = showable(row->text ? row->text : "");
    } else if (colname == RV_SYM("order")) {
        t = "ruxwindow";
        body = "ordercell";
        // The order cell is the one case that sets this flag; its two strings are fixed words and
        // not text from the row.
        if (lookup) *lookup = 1;
    } else {
        return nullptr;
    }
    *title = const_cast<char *>(t.c_str());
    *text = const_cast<char *>(body.c_str());
    return nullptr;
}

t_rux_err get_dv(t_ruxviewer *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, x->dataview); }

// The attribute is an array of four float64 values at the given offset, so t_jrgba has to stay
// four doubles in a row. The default is parsed from text, in the order red, green, blue, alpha.
void add_colour(t_class *c, const char *name, size_t offset, const char *def, const char *label) {
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, as_method(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    attr_meta_parse(c, name, "default", "float64", def);
    attr_meta_long(c, name, "paint", 1);
    attr_describe(c, name, label, "Color", "rgba");
}

}  // namespace

void ruxviewer_initclass() {
    // Rows need their class before the first post, so it is registered ahead of the box class. Its
    // own guard makes a repeated call harmless.
    postrow_initclass();
    if (g_class) return;
    t_class *c = class_new("ruxviewer", as_method(ruxviewer_new), as_method(ruxviewer_free), sizeof(t_ruxviewer),
                           nullptr, A_GIMME, 0);
    // On failure g_class stays null, which makes ruxviewer_new answer null and lets a later call
    // try again.
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x142000);
    class_addattr(c, attr_offset_new("dv", gensym("object"), 0x202, as_method(get_dv), nullptr,
                                     static_cast<long>(offsetof(t_ruxviewer, dataview))));
    add_colour(c, "brgba", offsetof(t_ruxviewer, brgba), "1. 1. 1. 1.", "Background Color");
    add_colour(c, "frgba", offsetof(t_ruxviewer, frgba), "0.96 0.96 0.96 1.", "Alternate Row Color");
    add_colour(c, "frgba2", offsetof(t_ruxviewer, frgba2), "0.65 0.67 0.75 1.", "Selection Color");
    add_colour(c, "frgba3", offsetof(t_ruxviewer, frgba3), "1. 0.75 0.74 1.", "Error Color");
    add_colour(c, "frgba4", offsetof(t_ruxviewer, frgba4), "1. 0.87 0.70 1.", "Warning Color");
    add_colour(c, "frgba5", offsetof(t_ruxviewer, frgba5), "0.76 0.87 1. 1.", "Bug Report Color");
    class_addattr(c, attr_offset_new("rowheight", gensym("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_ruxviewer, rowheight))));
    attr_meta_parse(c, "rowheight", "default", "float64", "14");
    attr_meta_parse(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"notify", as_method(m_notify)},
                   {"newpatcherview", as_method(m_newpatcherview)},
                   {"freepatcherview", as_method(m_freepatcherview)},
                   {"containersizechange", as_method(m_containersizechange)},
                   {"getcelltext", as_method(m_getcelltext)},
                   {"getcellvalue", as_method(m_getcellvalue)},
                   {"getcellmenu", as_method(m_nothing)},
                   {"selected", as_method(m_nothing)},
                   {"getrowobject", as_method(m_getrowobject)},
                   {"getrowcolor", as_method(m_getrowcolor)},
                   {"doubleclick", as_method(m_doubleclick)},
                   {"columnclue", as_method(m_columnclue)},
                   {"cellclue", as_method(m_cellclue)}};
    // A_CANT leaves the arguments untyped, so each function's parameters must match what its
    // caller passes; nothing checks them at run time.
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

t_ruxviewer *ruxviewer_get() { return g_viewer; }

t_postrow *ruxviewer_addrow(long kind, t_symbol *postname, const char *text, t_object *object) {
    t_ruxviewer *x = g_viewer;
    if (!x || !x->rows) return nullptr;
    t_postrow *row = postrow_new(&x->box.header, object, postname, text, kind);
    if (!row) return nullptr;
    // Taken before the row is pushed, so the first row gets 0. It is a count and not a unique id:
    // when ten rows lose three, the next row gets 7 even if an older row still has that number.
    row->order = static_cast<int32_t>(x->rows->list.size());
    x->rows->list.push_back(row);
    x->batch[x->batchcount++] = &row->ob;
    // The 128th row empties the batch at once, so there is always a free slot when the next row is
    // stored. The new row survives this flush, because the trim takes only the oldest ones.
    if (x->batchcount == kRowBatch) ruxviewer_flushrows();
    return row;
}

void ruxviewer_appendtorow(t_postrow *row, const char *text) {
    // The flush comes first so that the row is already in the data view when the redraw is asked
    // for.
    ruxviewer_flushrows();
    postrow_appendtext(row, text);
    if (g_viewer && g_viewer->dataview) jdataview_redrawrow(g_viewer->dataview, nullptr);
}

void ruxviewer_flushrows() {
    t_ruxviewer *x = g_viewer;
    if (!x || !x->rows) return;
    if (x->batchcount > 0) {
        const long n = x->batchcount;
        // Reset before the data view is called, so a flush entered again from within those calls
        // finds nothing to hand over. The count lives on in n.
        x->batchcount = 0;
        if (x->dataview) {
            // Fitted before the rows are added, while the batch still holds them.
            fit_object_column(x, n);
            jdataview_addrows(x->dataview, n, reinterpret_cast<t_rowid *>(x->batch));
            jdataview_showrow(x->dataview, x->batch[n - 1]);
        }
        std::vector<long> &b = x->rows->batches;
        // When 64 sizes are kept, the older 32 are dropped, so the record stays small if nobody
        // takes it.
        if (b.size() >= 64) b.erase(b.begin(), b.begin() + 32);
        b.push_back(n);
    }
    std::deque<t_postrow *> &list = x->rows->list;
    // This is reached even when the batch was empty. With 10,100 rows and no display the oldest
    // 100 go, and none of them can still be in the batch, which has just been emptied.
    if (x->rows->keepall || static_cast<long>(list.size()) <= kHeadlessRows) return;
    std::vector<void *> oldest;
    oldest.reserve(list.size() - static_cast<size_t>(kHeadlessRows));
    while (static_cast<long>(list.size()) > kHeadlessRows) {
        oldest.push_back(list.front());
        list.pop_front();
    }
    delete_then_free(x, oldest);
}

long ruxviewer_rowcount(t_ruxviewer *x) { return x && x->rows ? static_cast<long>(x->rows->list.size()) : 0; }

// Answers null for an index out of range. An index holds only until rows are removed or trimmed,
// since the later ones then move down.
t_postrow *ruxviewer_row(t_ruxviewer *x, long index) {
    if (!x || !x->rows || index < 0 || index >= static_cast<long>(x->rows->list.size())) return nullptr;
    return x->rows->list[static_cast<size_t>(index)];
}

void ruxviewer_removerows(t_ruxviewer *x, void **rows, long count) {
    if (!x || !x->rows || !rows || count <= 0) return;
    // A set, so a row named twice is freed once. What gets freed is gathered from the list itself,
    // so a pointer that is not one of its rows is ignored.
    std::unordered_set<void *> chosen(rows, rows + count);
    std::vector<void *> removed;
    std::deque<t_postrow *> &list = x->rows->list;
    std::deque<t_postrow *> kept;
    for (t_postrow *row : list) (chosen.count(row) ? removed.push_back(row) : kept.push_back(row));
    list.swap(kept);
    // A batched row leaves the batch too.
    int32_t n = 0;
    // Closes the gaps in place: a batch of A, B, C that loses B becomes A, C with a count of 2.
    // The write position never passes the read position, so no entry is lost.
    for (int32_t i = 0; i < x->batchcount; ++i)
        if (!chosen.count(x->batch[i])) x->batch[n++] = x->batch[i];
    x->batchcount = n;
    delete_then_free(x, removed);
}

void ruxviewer_clearrows(t_ruxviewer *x) {
    if (!x || !x->rows) return;
    // The pointers are copied out first, because the list is emptied and the data view cleared
    // before the first row is freed. Dropping the batch count keeps freed rows from being handed
    // on later.
    std::vector<void *> all(x->rows->list.begin(), x->rows->list.end());
    x->rows->list.clear();
    x->batchcount = 0;
    if (x->dataview) jdataview_clear(x->dataview);
    for (void *row : all) object_free(row);
}

std::vector<long> ruxviewer_takebatchsizes() {
    std::vector<long> out;
    // The swap leaves the viewer's record empty, so each size is reported once.
    if (g_viewer && g_viewer->rows) out.swap(g_viewer->rows->batches);
    return out;
}

}  // namespace rux
