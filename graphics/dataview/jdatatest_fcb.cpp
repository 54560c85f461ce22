// "fcb": an editable grid of numbers in a data view, one column per grid column, with one marked
// cell. Rows are numbered from 1 and columns are named "c 0", "c 1", ...; messages name cells
// from 0. Rows and cells outside the grid are passed over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jdataview.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "graphics/dataview/jdatatest.h"
#include "graphics/dataview/jdataview.h"

namespace rux {

namespace {

// The numbers and the marks, row by row.
struct Grid {
    // Both arrays hold rows * columns elements, row by row, and only reshape changes their size,
    // so one offset from at() serves for the value and for its mark.
    long rows = 0, columns = 0;
    std::vector<double> values;
    std::vector<unsigned char> marks;

    // Has to be asked before at(), which checks nothing. Negative numbers fail here too, so a
    // column name that could not be read is turned away.
    bool holds(long row, long column) const { return row >= 0 && row < rows && column >= 0 && column < columns; }
    // In a grid of 10 columns, row 2, column 3 is element 23.
    size_t at(long row, long column) const { return static_cast<size_t>(row * columns + column); }
    // A new shape: what fits is kept, the rest is 0.
    void reshape(long newrows, long newcolumns) {
        // New arrays are needed because a change of columns moves the cells: going from 10 to 11
        // columns takes row 1, column 0 from element 10 to element 11.
        std::vector<double> v(static_cast<size_t>(newrows * newcolumns), 0.0);
        std::vector<unsigned char> m(v.size(), 0);
        for (long r = 0; r < rows && r < newrows; ++r)
            for (long c = 0; c < columns && c < newcolumns; ++c) {
                v[static_cast<size_t>(r * newcolumns + c)] = values[at(r, c)];
                m[static_cast<size_t>(r * newcolumns + c)] = marks[at(r, c)];
            }
        values.swap(v);
        marks.swap(m);
        // The shape changes only after the copy, since at() works out the old offsets from the old
        // column count.
        rows = newrows;
        columns = newcolumns;
    }
    // Wipes the whole grid first, so at most one cell is marked. The caller must have checked the
    // cell with holds().
    void mark_only(long row, long column) {
        std::fill(marks.begin(), marks.end(), 0);
        marks[at(row, column)] = 1;
    }
};

struct t_fcb {
    t_jbox box;
    t_object *dataview;
    t_outlet *outlet;
    // Held by pointer because object_alloc runs no constructors, which the vectors inside need.
    // fcb_new makes it and fcb_free deletes it.
    Grid *grid;
};

t_class *g_class = nullptr;

template <typename F>
t_method as_method(F *f) {
    return reinterpret_cast<t_method>(f);
}

// The grid row of a row id (rows are numbered from 1) and the grid column of a column name.
long row_of(void *rowid) { return static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1; }
// Skips the first character and lets strtol pass over the space, so "c 7" gives 7. Without digits,
// end stays where parsing began and the answer is -1, which Grid::holds refuses.
long column_of_name(t_symbol *name) {
    if (!name || !name->name[0]) return -1;
    char *end = nullptr;
    const long column = std::strtol(name->name + 1, &end, 10);
    return end == name->name + 1 ? -1 : column;
}

void redraw(t_fcb *x) { jdataview_redrawcell(x->dataview, nullptr); }

// The grid index is carried in the column's name and read back by column_of_name, so the format
// here and the parsing there have to change together.
void add_column(t_fcb *x, long index) {
    char name[32];
    std::snprintf(name, sizeof name, "c %ld", index);
    t_object *c = jdataview_addcolumn(x->dataview, gensym(name), nullptr);
    jcolumn_setsortable(c, 0);
    jcolumn_sethideable(c, 0);
    jcolumn_setdraggable(c, 0);
    // Names the method that receives edits; it must match the "setcellvalue" registered in
    // fcb_initclass.
    jcolumn_setvaluemsg(c, gensym("setcellvalue"), nullptr, nullptr);
}

void *fcb_newpatcherview(t_fcb *x, t_object *view) {
    jdataview_patchervis(x->dataview, view);
    return nullptr;
}

void *fcb_freepatcherview(t_fcb *x, t_object *view) {
    jdataview_patcherinvis(x->dataview, view);
    return nullptr;
}

void *fcb_getcelltext(t_fcb *x, t_symbol *colname, void *rowid, char *buffer, long size) {
    if (!buffer || size <= 0) return nullptr;
    // A cell outside the grid gives empty text instead of whatever the buffer held.
    buffer[0] = 0;
    const long row = row_of(rowid), column = column_of_name(colname);
    if (x->grid->holds(row, column))
        std::snprintf(buffer, static_cast<size_t>(size), "%.2f", x->grid->values[x->grid->at(row, column)]);
    return nullptr;
}

// Answers the integer 0 for every cell; the grid's number reaches the view as text through
// fcb_getcelltext.
void *fcb_getcellvalue(t_fcb *, t_symbol *, void *, long *count, t_atom *atoms) {
    *count = 1;
    atom_setlong(atoms, 0);
    return nullptr;
}

void *fcb_getcellcolor(t_fcb *x, t_symbol *colname, void *rowid, long, t_jrgba *colour) {
    const long row = row_of(rowid), column = column_of_name(colname);
    // The mark is tested first, so its grey replaces the stripes below.
    if (x->grid->holds(row, column) && x->grid->marks[x->grid->at(row, column)]) {
        *colour = {0.67, 0.67, 0.67, 1};
        return nullptr;
    }
    // row + 1 is the row id: odd ids get 1.0 and even ones 0.8. Odd columns then lose 0.1 of red,
    // so grid row 1, column 3 becomes 0.7, 0.8, 0.8.
    const double base = (row + 1) % 2 ? 1.0 : 0.8;
    *colour = {column % 2 ? base - 0.1 : base, base, base, 1};
    return nullptr;
}

void *fcb_setcellvalue(t_fcb *x, t_symbol *colname, void *rowid, long count, t_atom *atoms) {
    const long row = row_of(rowid), column = column_of_name(colname);
    // Only a float atom is stored; an integer or a symbol leaves the cell as it was.
    if (count > 0 && atoms && atom_gettype(atoms) == A_FLOAT && x->grid->holds(row, column))
        x->grid->values[x->grid->at(row, column)] = atom_getfloat(atoms);
    return nullptr;
}

void *fcb_selected(t_fcb *x, t_symbol *colname, void *rowid) {
    Grid &g = *x->grid;
    const long row = row_of(rowid), column = column_of_name(colname);
    // A cell that already has the mark needs no work, so selecting it again causes no redraw.
    if (!g.holds(row, column) || g.marks[g.at(row, column)]) return nullptr;
    // Has to be found before mark_only, which wipes the old mark.
    bool rowhadmark = false;
    for (long c = 0; c < g.columns; ++c) rowhadmark |= g.marks[g.at(row, c)] != 0;
    g.mark_only(row, column);
    if (rowhadmark) jdataview_redrawrow(x->dataview, nullptr);
    return nullptr;
}

// The grid grows first, so hooks that ask about the new row already find its cells, filled with 0.
// The new id equals the new row count: after 10 rows it is 11, which row_of turns into grid row
// 10.
void *fcb_addrow(t_fcb *x) {
    x->grid->reshape(x->grid->rows + 1, x->grid->columns);
    jdataview_addrow(x->dataview, reinterpret_cast<void *>(static_cast<intptr_t>(x->grid->rows)));
    return nullptr;
}

void *fcb_addcolumn(t_fcb *x) {
    // The old count is the index of the new column, so a grid of 10 columns gains "c 10".
    const long index = x->grid->columns;
    x->grid->reshape(x->grid->rows, index + 1);
    add_column(x, index);
    return nullptr;
}

bool is_number(const t_atom *a) { return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT; }

// Row and column must be integers counted from 0, while the value may be an integer or a float.
// Anything else is dropped without a message.
void *fcb_setcell(t_fcb *x, t_symbol *, long ac, t_atom *av) {
    if (ac < 3 || atom_gettype(&av[0]) != A_LONG || atom_gettype(&av[1]) != A_LONG || !is_number(&av[2]))
        return nullptr;
    const long row = atom_getlong(&av[0]), column = atom_getlong(&av[1]);
    if (!x->grid->holds(row, column)) return nullptr;
    x->grid->values[x->grid->at(row, column)] = atom_getfloat(&av[2]);
    redraw(x);
    return nullptr;
}

// Three items set a cell, and two mark it and send it out: with the starting values, 2 3 outputs 2
// 3 26. Items past a third are ignored, and such a list reads the cell.
void *fcb_list(t_fcb *x, t_symbol *s, long ac, t_atom *av) {
    if (ac == 3) return fcb_setcell(x, s, ac, av);
    if (ac < 2 || atom_gettype(&av[0]) != A_LONG || atom_gettype(&av[1]) != A_LONG) return nullptr;
    const long row = atom_getlong(&av[0]), column = atom_getlong(&av[1]);
    if (!x->grid->holds(row, column)) return nullptr;
    t_atom out[3];
    atom_setlong(&out[0], row);
    atom_setlong(&out[1], column);
    atom_setfloat(&out[2], x->grid->values[x->grid->at(row, column)]);
    // Mark and redraw come before the output, so a message that the output sends back into this
    // box finds its state settled.
    x->grid->mark_only(row, column);
    redraw(x);
    outlet_list(x->outlet, nullptr, 3, out);
    return nullptr;
}

void *fcb_setscroll(t_fcb *x, long vertical, long horizontal) {
    // A nonzero result means the call failed.
    if (jdataview_setscrollvisible(x->dataview, vertical, horizontal)) post("scroller call problematic");
    else post("scroller call succeeded");
    return nullptr;
}

void *fcb_nothing(t_fcb *) { return nullptr; }

void *fcb_new(t_symbol *, long argc, t_atom *argv) {
    // Checked before anything is allocated, so a call without a dictionary has nothing to release.
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(argc, argv));
    if (!d) return nullptr;
    auto *x = static_cast<t_fcb *>(object_alloc(g_class));
    if (!x) return nullptr;
    jbox_new(&x->box, 0x47, argc, argv);
    x->box.object = &x->box.header;
    // Made before the data view gets its client and rows, because the hooks use the grid without
    // testing for null.
    x->grid = new Grid;
    x->grid->reshape(10, 10);
    // Each cell starts as 20 plus row times column, so the corners run from 20 at 0, 0 to 101 at
    // 9, 9.
    for (long i = 0; i < 10; ++i)
        for (long j = 0; j < 10; ++j) x->grid->values[x->grid->at(i, j)] = 20.0 + static_cast<double>(i * j);
    attr_dictionary_process(x, d);
    x->dataview = jdataview_new();
    jdataview_setclient(x->dataview, &x->box.header);
    jdataview_setcustomselectcolor(x->dataview, 1);
    jdataview_setborderthickness(x->dataview, 1);
    for (long j = 0; j < 10; ++j) add_column(x, j);
    // Ids run from 1 to 10, one above the grid row, as row_of expects.
    for (intptr_t i = 1; i <= 10; ++i) jdataview_addrow(x->dataview, reinterpret_cast<void *>(i));
    x->outlet = static_cast<t_outlet *>(outlet_new(x, nullptr));
    jbox_ready(&x->box);
    return x;
}

void fcb_free(t_fcb *x) {
    jbox_free(&x->box);
    if (x->dataview) object_free(x->dataview);
    // The grid goes last, since the data view's hooks read it for as long as the view exists.
    delete x->grid;
}

}  // namespace

void fcb_initclass() {
    if (g_class) return;
    t_class *c = class_new("fcb", as_method(fcb_new), as_method(fcb_free), sizeof(t_fcb), nullptr, A_GIMME, 0);
    if (!c) return;
    // Asks for the dictionary argument that fcb_new cannot do without.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x102000);
    const struct {
        const char *name;
        t_method fn;
    } cant[] = {{"newpatcherview", as_method(fcb_newpatcherview)},
                {"freepatcherview", as_method(fcb_freepatcherview)},
                {"getcelltext", as_method(fcb_getcelltext)},
                {"getcellvalue", as_method(fcb_getcellvalue)},
                {"getcellcolor", as_method(fcb_getcellcolor)},
                {"setcellvalue", as_method(fcb_setcellvalue)},
                {"selected", as_method(fcb_selected)}};
    for (const auto &m : cant) class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_addmethod(c, as_method(fcb_addrow), "addrow", 0);
    class_addmethod(c, as_method(fcb_addcolumn), "addcolumn", 0);
    class_addmethod(c, as_method(fcb_setcell), "setcell", A_GIMME, 0);
    class_addmethod(c, as_method(fcb_list), "list", A_GIMME, 0);
    class_addmethod(c, as_method(fcb_setscroll), "setscroll", A_LONG, A_LONG, 0);
    // A_GIMME lets these messages arrive with any arguments; all three do nothing.
    for (const char *name : {"deleterow", "deletecolumn", "bang"}) class_addmethod(c, as_method(fcb_nothing), name, A_GIMME, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    // Stored only once the class is registered, so the guard at the top never takes a half-made
    // class for a finished one.
    g_class = c;
}

}  // namespace rux
