// "jdatatest": a five-column table that exercises every kind of data view client hook (custom
// paint and sort, check boxes, per-row controls, colours, scroll values) from inside a patcher.
// What its rows show lives in a few process-wide values, as a test box keeps it.
#include "graphics/dataview/jdatatest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jdataview.h"
#include "rux_jgraphics.h"
#include "rux_linklist.h"
#include "rux_outlet.h"
#include "rux_patcherview.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "graphics/dataview/jdataview.h"
#include "patcher/document/jpatcher_boxlisteners.h"

namespace rux {

namespace {

// A patcher box that owns a data view and answers as its client. dt_new makes the view, names the
// box as client, adds the columns with the names of their hooks, and adds rows 1 to 4; those hook
// names are methods registered in jdatatest_initclass. The hooks get a column name or a row id and
// work out their answer from the row number and g_state, which all boxes share, so a check box
// changed in one box changes the answer of the others. Messages such as addcolumn and setscroll go
// the other way, from the patcher into the data view.
struct t_jdatatest {
    t_jbox box;
    t_object *dataview;
    t_outlet *outlet;
    t_linklist *list;  // made and never filled
    long rowcount;
};

// Set as the last step of jdatatest_initclass, so a non-null value means the class is complete.
// dt_new allocates from it.
t_class *g_class = nullptr;

// Shared by every box: the last sort record, the check boxes of column "four" (rows 1 to 4), the
// numbers of column "five" (rows 1 and 3) and the alternating answer of row 2's editability.
struct TestState {
    // Borrowed from the last sortdata message, not copied, so the record has to outlive the
    // comparisons that read it.
    t_jdataview_sortrec *sortrec = nullptr;
    // Entry 0 belongs to row 1, so rows 1 and 3 start checked.
    unsigned char checked[4] = {1, 0, 1, 0};
    long five[2] = {1, 0};
    // Flipped before it is answered, so the first query about row 2 gives 1.
    bool editable = false;
} g_state;

// The cast hides each function's real signature from the compiler, so the argument types listed at
// registration have to be kept in step with the function by hand.
template <typename F>
t_method as_method(F *f) {
    return reinterpret_cast<t_method>(f);
}

// Undoes the casts in dt_new and dt_addrow: the pointer's value is the row number itself, so it
// must not be dereferenced.
long row_of(void *rowid) { return static_cast<long>(reinterpret_cast<intptr_t>(rowid)); }

// The check box of a row, or null for a row outside 1 to 4.
unsigned char *checked_of(long row) { return row >= 1 && row <= 4 ? &g_state.checked[row - 1] : nullptr; }

// Callers test the result for null, which makes a message about an unknown column do nothing.
t_object *named(t_jdatatest *x, t_symbol *name) { return jdataview_getnamedcolumn(x->dataview, name); }

// The data view learns of patcher views only through this method and dt_freepatcherview, so the
// two calls have to stay paired.
void *dt_newpatcherview(t_jdatatest *x, t_object *view) {
    jdataview_patchervis(x->dataview, view);
    return nullptr;
}

void *dt_freepatcherview(t_jdatatest *x, t_object *view) {
    jdataview_patcherinvis(x->dataview, view);
    return nullptr;
}

// snprintf cuts the text to the caller's size, terminating zero included. Columns other than one,
// two and three take the last branch, so row 3 of column four reads 0--3.
void *dt_getcelltext(t_jdatatest *, t_symbol *colname, void *rowid, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    long row = row_of(rowid);
    // Rows past 4, such as those from dt_addrow, are written as row 0: row 5 of column one reads
    // 1--0.
    if (row < 1 || row > 4) row = 0;
    const size_t room = static_cast<size_t>(size);
    if (colname == gensym("one")) std::snprintf(buffer, room, "%d--%ld", 1, row);
    else if (colname == gensym("two")) std::snprintf(buffer, room, "%ld", row * 2);
    else if (colname == gensym("three")) std::snprintf(buffer, room, "%d--%ld", 3, row);
    else std::snprintf(buffer, room, "%d--%ld", 0, row);
    return nullptr;
}

// For a column that is not two, four or five, count and atoms are left untouched, so whatever the
// caller put there stands.
void *dt_getcellvalue(t_jdatatest *, t_symbol *colname, void *rowid, long *count, t_atom *atoms) {
    const long row = row_of(rowid);
    if (colname == gensym("two")) {
        *count = 1;
        atom_setlong(atoms, row * 2);
    } else if (colname == gensym("four")) {
        // Null for a row past 4, which then answers 0, an empty check box.
        const unsigned char *state = checked_of(row);
        *count = 1;
        atom_setlong(atoms, state ? *state : 0);
    } else if (colname == gensym("five")) {
        *count = 1;
        // Only rows 1 and 3 have a stored number, the one dt_value5 last wrote; the other rows
        // answer 0.
        atom_setlong(atoms, row == 1 ? g_state.five[0] : row == 3 ? g_state.five[1] : 0);
    }
    return nullptr;
}

void *dt_getcellcolor(t_jdatatest *, t_symbol *colname, void *rowid, long, t_jrgba *colour) {
    // Components are written on a scale of 0 to 255 and divided down at the end. These first
    // values serve the columns that no branch below names.
    double r = 239, g = 211, b = 225;
    if (colname == gensym("one")) r = g = b = 198;
    else if (colname == gensym("two")) r = 215, g = 232, b = 137;
    else if (colname == gensym("three")) r = 185, g = 206, b = 226;
    // Odd rows are darkened by a tenth to give stripes: in column one, 198 becomes about 0.78 on
    // even rows and 0.70 on odd ones. Alpha stays 1.
    const double odd = row_of(rowid) % 2 ? 0.9 : 1.0;
    *colour = {r / 255 * odd, g / 255 * odd, b / 255 * odd, 1};
    return nullptr;
}

// Asking has a side effect for row 2: each query flips the shared flag and returns the new state,
// so repeated queries answer 1, 0, 1 and so on, across all boxes. The other rows answer 1.
void *dt_getcelleditable(t_jdatatest *, t_symbol *, void *rowid) {
    if (row_of(rowid) != 2) return reinterpret_cast<void *>(1);
    g_state.editable = !g_state.editable;
    return reinterpret_cast<void *>(static_cast<intptr_t>(g_state.editable));
}

// Fills a light rectangle inset by 5 on each side, then draws a black cross over it. A cell of 100
// by 20 gets a rectangle of 90 by 10.
void *dt_paint3(t_jdatatest *, t_object *view, t_symbol *, void *, double width, double height, long) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return nullptr;
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1);
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    // Both diagonals go into one path, each begun by its own move, and a single stroke draws them.
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, width - 1, height - 1);
    jgraphics_move_to(g, width - 1, 1);
    jgraphics_line_to(g, 1, height - 1);
    jgraphics_stroke(g);
    return nullptr;
}

// dt_sort3 gets two row ids and nothing else, so the direction has to be left here before the sort
// starts.
void *dt_sortdata(t_jdatatest *, t_symbol *, t_jdataview_sortrec *rec) {
    g_state.sortrec = rec;
    return nullptr;
}

// Called by the sort without a receiver: the direction comes from the last sort record.
long dt_sort3(void *a, void *b) {
    // Until a sortdata message has arrived, the order is forwards.
    const bool forwards = !g_state.sortrec || g_state.sortrec->forwards;
    // Compares the row ids, not the cell texts: forwards gives 1, 2, 3, 4 and backwards 4, 3, 2,
    // 1. Equal ids answer 0 either way.
    return forwards ? row_of(a) < row_of(b) : row_of(a) > row_of(b);
}

// Writes the state that dt_getcellvalue reads back for column four.
void *dt_check4(t_jdatatest *, t_symbol *, void *rowid, long count, t_atom *atoms) {
    unsigned char *state = checked_of(row_of(rowid));
    // The number is narrowed to one byte, so 256 would be kept as 0. Rows outside 1 to 4 and
    // messages without a value change nothing.
    if (state && count > 0 && atoms) *state = static_cast<unsigned char>(atom_getlong(atoms));
    return nullptr;
}

// Rows 1 to 4 each ask for a different kind of control, the kind being the row number itself;
// later rows ask for kind 0. Either output pointer may be null.
void *dt_rowcomp5(t_jdatatest *, t_symbol *, void *rowid, long *kind, long *options) {
    const long row = row_of(rowid);
    if (options) *options = 0;
    if (kind) *kind = row >= 1 && row <= 4 ? row : 0;
    return nullptr;
}

void *dt_value5(t_jdatatest *, t_symbol *, void *rowid, long count, t_atom *atoms) {
    const long row = row_of(rowid);
    // A message without a value counts as 0, which rows 1 and 3 then store.
    const long value = count > 0 && atoms ? atom_getlong(atoms) : 0;
    if (row == 1) {
        post("row one value5");
        g_state.five[0] = value;
    } else if (row == 3) {
        post("row three value5");
        g_state.five[1] = value;
    } else {
        // The id is printed in hexadecimal, so row 10 shows as a.
        post("some other value row %lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(rowid)));
    }
    return nullptr;
}

void *dt_getdrawparams(t_jdatatest *, t_object *, t_jboxdrawparams *params) {
    params->inlet_height = params->outlet_height = 3;
    params->inlet_voffset = params->outlet_voffset = 0;
    params->corner_radius = params->border_thickness = 0;
    // Alpha 0 makes the border, and below it the fill, fully transparent, whatever their colour
    // components hold.
    params->border_color.alpha = 0;
    params->fill_color.alpha = 0;
    return nullptr;
}

// Keeps two cases apart: a missing argument takes the fallback, while one that is present but not
// a symbol does not.
t_symbol *symbol_or_empty(long ac, t_atom *av, long i, t_symbol *missing) {
    if (i >= ac) return missing;
    return atom_gettype(&av[i]) == A_SYM ? atom_getsym(&av[i]) : gensym("");
}

// The arguments are, in order, name, label, width, minimum width, maximum width and the name of
// the column to insert before. All may be left out.
void *dt_addcolumn(t_jdatatest *x, t_symbol *, long ac, t_atom *av) {
    char fallback[32];
    // Numbered one past the present count, so a table of five columns gets "col 6". It serves as
    // both name and label.
    std::snprintf(fallback, sizeof fallback, "col %d", jdataview_getnumcolumns(x->dataview) + 1);
    t_symbol *name = symbol_or_empty(ac, av, 0, gensym(fallback));
    t_symbol *label = symbol_or_empty(ac, av, 1, gensym(fallback));
    // Tests only that the argument is there, not its type.
    auto number = [&](long i, long missing) { return i < ac ? static_cast<long>(atom_getlong(&av[i])) : missing; };
    t_symbol *before = ac > 5 && atom_gettype(&av[5]) == A_SYM ? atom_getsym(&av[5]) : nullptr;
    t_object *c = jdataview_addcolumn_hidden(x->dataview, name, before);
    if (!c) return nullptr;
    jcolumn_setlabel(c, label);
    jcolumn_setwidth(c, number(2, 100));
    jcolumn_setminwidth(c, number(3, 50));
    jcolumn_setmaxwidth(c, number(4, 200));
    // Comes last, so the label and the widths are already in place when the column is made
    // visible.
    jcolumn_setvisible(c, 1);
    return nullptr;
}

// The count is raised before it is used as the id, so the first added row is 5, after the four
// from dt_new. The count never goes down, so an id is not given twice.
void *dt_addrow(t_jdatatest *x) {
    jdataview_addrow(x->dataview, reinterpret_cast<void *>(static_cast<intptr_t>(++x->rowcount)));
    return nullptr;
}

void *dt_bang(t_jdatatest *) {
    post("test");
    return nullptr;
}

// The symbol argument is ignored; column three is always the one renamed. The update sends its
// notice even when the label is already "oof!" and the setter stays silent.
void *dt_colname(t_jdatatest *x, t_symbol *) {
    if (t_object *c = named(x, gensym("three"))) {
        jcolumn_setlabel(c, gensym("oof!"));
        jcolumn_update(c, gensym("three"));
    }
    return nullptr;
}

void *dt_deletecolumn(t_jdatatest *x, t_symbol *name) {
    if (t_object *c = named(x, name)) jdataview_deletecolumn(x->dataview, c);
    return nullptr;
}

// The column setters reached by message: a column name and a number.
template <void (*Set)(t_object *, long)>
void *dt_setcolumn(t_jdatatest *x, t_symbol *name, long value) {
    if (t_object *c = named(x, name)) Set(c, value);
    return nullptr;
}

// Lets setcolumnresizable be an accepted message that has no effect.
void *dt_nothing(t_jdatatest *) { return nullptr; }

// The number is a row id, not a display position, so 3 means the same row however the table is
// sorted.
void *dt_editcell(t_jdatatest *x, t_symbol *name, long row) {
    jdataview_editcell(x->dataview, name, reinterpret_cast<void *>(static_cast<intptr_t>(row)));
    return nullptr;
}

// A getter returns 0 when it has filled in the four values; a direction that fails is not posted.
void *dt_scrollstuff(t_jdatatest *x) {
    double min = 0, max = 0, start = 0, size = 0;
    if (jdataview_gethorizscrollvalues(x->dataview, &min, &max, &start, &size) == 0)
        post("horiz %.2f %.2f %.2f %.2f", min, max, start, size);
    if (jdataview_getvertscrollvalues(x->dataview, &min, &max, &start, &size) == 0)
        post("vert %.2f %.2f %.2f %.2f", min, max, start, size);
    return nullptr;
}

// The getters are called for the current size, which is handed back unchanged so that only the
// start moves. A direction whose values cannot be read is left alone.
void *dt_setscroll(t_jdatatest *x, double horizontal, double vertical) {
    double min = 0, max = 0, start = 0, size = 0;
    if (jdataview_gethorizscrollvalues(x->dataview, &min, &max, &start, &size) == 0)
        jdataview_sethorizscrollvalues(x->dataview, horizontal, size);
    if (jdataview_getvertscrollvalues(x->dataview, &min, &max, &start, &size) == 0)
        jdataview_setvertscrollvalues(x->dataview, vertical, size);
    return nullptr;
}

void *dt_key(t_jdatatest *) {
    post("key!");
    return nullptr;
}

void post_box(const char *what, t_object *box) {
    post("%s %lx", what, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(box)));
}
// The comma expression posts first and then yields the null result.
void *dt_boxmouseenter(t_jdatatest *, t_object *box) { return post_box("boxmouseenter", box), nullptr; }
void *dt_boxmousemove(t_jdatatest *, t_object *box) { return post_box("boxmousemove", box), nullptr; }
void *dt_boxmouseleave(t_jdatatest *, t_object *box) { return post_box("boxmouseleave", box), nullptr; }

// The hook names given here must match those registered in jdatatest_initclass. Names and labels
// are separate: column four is labelled "checked?" but its hooks still receive "four".
void make_columns(t_jdatatest *x) {
    t_object *dv = x->dataview;
    jcolumn_setlabel(jdataview_addcolumn(dv, gensym("one"), nullptr), gensym("one"));
    t_object *two = jdataview_addcolumn(dv, gensym("two"), nullptr);
    jcolumn_setlabel(two, gensym("two"));
    jcolumn_setnumeric(two, 1);
    jcolumn_setinitiallysorted(two, 1);
    t_object *three = jdataview_addcolumn(dv, gensym("three"), nullptr);
    jcolumn_setlabel(three, gensym("three"));
    jcolumn_setcustompaint(three, gensym("paint3"));
    jcolumn_setcustomsort(three, gensym("sort3"));
    // The custom sort is set up although sorting starts switched off; the message
    // setcolumnsortable three 1 turns it on.
    jcolumn_setsortable(three, 0);
    jcolumn_sethideable(three, 1);
    t_object *four = jdataview_addcolumn(dv, gensym("four"), nullptr);
    jcolumn_setlabel(four, gensym("checked?"));
    jcolumn_setcheckbox(four, gensym("check4"));
    t_object *five = jdataview_addcolumn(dv, gensym("five"), nullptr);
    jcolumn_setlabel(five, gensym("five"));
    jcolumn_setrowcomponentmsg(five, gensym("rowcomp5"));
    jcolumn_setvaluemsg(five, gensym("value5"), nullptr, nullptr);
    jcolumn_setdraggable(five, 0);
}

void *dt_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_jdatatest *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->dataview = jdataview_new();
    jdataview_setclient(x->dataview, &x->box.header);
    jdataview_setcolumnheaderheight(x->dataview, 40);
    dataview_of(x->dataview)->focusonview = 1;
    make_columns(x);
    void *rows[4];
    // Ids start at 1, so none of them is the null that indexmap_getid uses for no row.
    for (intptr_t i = 0; i < 4; ++i) rows[i] = reinterpret_cast<void *>(i + 1);
    jdataview_addrows(x->dataview, 4, rows);
    // Has to equal the highest id in use, because dt_addrow counts on from it.
    x->rowcount = 4;
    x->list = linklist_new();
    // The result decides only whether jbox_ready is called; the box is returned either way.
    const t_rux_err made = jbox_new(&x->box, 0x147, argc, argv);
    x->box.object = &x->box.header;
    x->outlet = static_cast<t_outlet *>(outlet_new(x, nullptr));
    // dt_free undoes this with the same patcher and header.
    jpatcher_addboxlistener(reinterpret_cast<t_jpatcher *>(x->box.patcher), &x->box.header);
    if (made == RUX_ERR_NONE) jbox_ready(&x->box);
    return x;
}

void dt_free(t_jdatatest *x) {
    // Goes first, while the box still holds its patcher, so that the patcher does not keep a
    // listener that is about to be freed.
    jpatcher_removeboxlistener(reinterpret_cast<t_jpatcher *>(x->box.patcher), &x->box.header);
    jbox_free(&x->box);
    // The data view and the list are the box's own too.
    if (x->dataview) object_free(x->dataview);
    if (x->list) object_free(x->list);
}

}  // namespace

void jdatatest_initclass() {
    // Stands before the guard because fcb has a guard of its own, so repeated calls do nothing
    // there either.
    fcb_initclass();
    if (g_class) return;
    t_class *c = class_new("jdatatest", as_method(dt_new), as_method(dt_free), sizeof(t_jdatatest), nullptr, A_GIMME, 0);
    if (!c) return;
    jbox_initclass(c, 0x2000);
    const struct {
        const char *name;
        t_method fn;
    } cant[] = {{"newpatcherview", as_method(dt_newpatcherview)}, {"freepatcherview", as_method(dt_freepatcherview)},
                {"getcelltext", as_method(dt_getcelltext)},       {"getcellvalue", as_method(dt_getcellvalue)},
                {"getcellcolor", as_method(dt_getcellcolor)},     {"getcelleditable", as_method(dt_getcelleditable)},
                {"paint3", as_method(dt_paint3)},                 {"sortdata", as_method(dt_sortdata)},
                {"sort3", as_method(dt_sort3)},                   {"check4", as_method(dt_check4)},
                {"rowcomp5", as_method(dt_rowcomp5)},             {"value5", as_method(dt_value5)},
                {"getdrawparams", as_method(dt_getdrawparams)},   {"key", as_method(dt_key)},
                {"boxmouseenter", as_method(dt_boxmouseenter)},   {"boxmousemove", as_method(dt_boxmousemove)},
                {"boxmouseleave", as_method(dt_boxmouseleave)}};
    // A_CANT keeps these from being sent as patcher messages; their arguments are raw pointers
    // that only C callers can supply.
    for (const auto &m : cant) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_addmethod(c, as_method(dt_addcolumn), "addcolumn", A_GIMME, 0);
    class_addmethod(c, as_method(dt_addrow), "addrow", 0);
    class_addmethod(c, as_method(dt_bang), "bang", 0);
    // A_DEFSYM makes the symbol optional, so a bare colname works.
    class_addmethod(c, as_method(dt_colname), "colname", A_DEFSYM, 0);
    class_addmethod(c, as_method(dt_deletecolumn), "deletecolumn", A_SYM, 0);
    // Each template instance is a function of its own, so the setter is fixed at registration and
    // no name is looked up when the message arrives.
    const struct {
        const char *name;
        t_method fn;
    } setters[] = {{"setcolumnvisible", as_method(dt_setcolumn<jcolumn_setvisible>)},
                   {"setcolumndraggable", as_method(dt_setcolumn<jcolumn_setdraggable>)},
                   {"setcolumnsortable", as_method(dt_setcolumn<jcolumn_setsortable>)},
                   {"setcolumnhideable", as_method(dt_setcolumn<jcolumn_sethideable>)},
                   {"setcolumnwidth", as_method(dt_setcolumn<jcolumn_setwidth>)}};
    for (const auto &m : setters) class_addmethod(c, m.fn, m.name, A_SYM, A_LONG, 0);
    class_addmethod(c, as_method(dt_nothing), "setcolumnresizable", A_SYM, A_LONG, 0);
    class_addmethod(c, as_method(dt_editcell), "editcell", A_SYM, A_LONG, 0);
    class_addmethod(c, as_method(dt_scrollstuff), "scrollstuff", 0);
    class_addmethod(c, as_method(dt_setscroll), "setscroll", A_FLOAT, A_FLOAT, 0);
    class_attr_addattr_parse(c, "rect", "default", gensym("float64"), 0, "0. 0. 320. 240.");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace rux
