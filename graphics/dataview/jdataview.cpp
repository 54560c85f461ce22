// The data view object: its classes, creation and freeing, columns, rows and the notifications
// that carry every change to the views.
#include "graphics/dataview/jdataview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_oldclass.h"
#include "rux_preferences.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/dataview/dataview_component.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// Null until jdataview_initclass has finished; it doubles as the mark that both classes are
// registered.
t_class *g_dataview_class = nullptr;
t_class *g_column_class = nullptr;
// Shared by every data view, so a column id is unique across them. Ids start at 1, which leaves 0
// and -1 free to mean no column.
int32_t g_next_column_id = 1;

// The hash table takes symbol pointers as keys, so the number itself is passed off as one. Such a
// key must never be read as a symbol: it points at nothing.
inline t_symbol *id_key(long id) { return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(id)); }

// Builds an empty data view with its default look. Ownership is set up here: the views list and
// both column tables only refer to their items, while the columns and retired lists own theirs.
// dataview_free relies on that split.
t_jdataview *dataview_construct() {
    auto *x = static_cast<t_jdataview *>(object_alloc(g_dataview_class));
    if (!x) return nullptr;
    x->views = linklist_new();
    linklist_flags(x->views, ITEM_FLAG_DATA);
    x->columns_byname = hashtab_new(0);
    hashtab_flags(x->columns_byname, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
    x->columns_byid = hashtab_new(0);
    hashtab_flags(x->columns_byid, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
    x->columns = linklist_new();
    x->retired = linklist_new();
    x->rows = indexmap_new();
    x->rowheight = 18;
    x->reserved1[0] = 1;
    x->rowcolor1 = {1, 1, 1, 1};
    x->rowcolor2 = {0.95, 0.95, 0.95, 1};
    x->selectcolor = {0, 0, 0, 0};
    x->bordercolor = {0, 0, 0, 0};
    x->inset = 1;
    x->fontname = preferences_getsym("system_fontname");
    if (!x->fontname) x->fontname = gensym("Arial");
    x->fontsize = 14;
    // Redraw requests for cells and rows all set this one queue element. The message carries no
    // cell, so the views learn only that some cells changed.
    x->redrawqelem = qelem_new(x, [](void *arg) {
        jdataview_notify(static_cast<t_jdataview *>(arg), DV_SYM("cellschanged"), nullptr);
    });
    x->headerheight = 22;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->hscroll = 1;
    x->vscroll = 1;
    x->usesystemfont = 1;
    return x;
}

// Returns a copy of the list, because a view may take itself or another view off x->views while it
// answers a notification. Walking the list itself would then skip entries or run past its end.
std::vector<DataViewComponent *> views_of(t_jdataview *x) {
    std::vector<DataViewComponent *> out;
    for (long i = 0, n = linklist_getsize(x->views); i < n; ++i)
        out.push_back(static_cast<DataViewComponent *>(linklist_getindex(x->views, i)));
    return out;
}

// Works from the outside in: the views are told while the lists and columns still exist, and only
// then are the containers released. Telling them later would let a view reach for freed columns.
void dataview_free(t_jdataview *x) {
    // Sent before dataViewFreed, while the views are still attached and can act on a value change
    // that has not been closed.
    if (x->valuechangeopen) jdataview_notify(x, DV_SYM("wantfree"), nullptr);
    // Views that outlive the data view show nothing and send nothing from now on.
    for (DataViewComponent *view : views_of(x)) view->dataViewFreed();
    // Chucking releases a container and leaves its items alone, which suits the tables and the
    // views list. The columns themselves go with the two owning lists below, so a column must
    // stand on exactly one of those; otherwise it would be freed twice or not at all.
    hashtab_chuck(x->columns_byname);
    linklist_chuck(x->views);
    hashtab_chuck(x->columns_byid);
    freeobject(x->columns);
    freeobject(x->retired);
    freeobject(x->rows);
    if (x->redrawqelem) {
        // A redraw that is still queued would run with a pointer to this freed data view, so it is
        // cancelled before the element goes.
        qelem_unset(x->redrawqelem);
        qelem_free(x->redrawqelem);
    }
    jdataview_freesearchcache(x);
    delete x->unshownselection;
    x->unshownselection = nullptr;
}

// "showhidden": every view shows every column.
void dataview_showhidden(t_jdataview *x) { jdataview_notify(x, DV_SYM("showallcolumns"), nullptr); }

// "notifycomponents": an owner's notification to every view.
void dataview_notifycomponents(t_jdataview *x, t_symbol *s, void *arg) { jdataview_notify(x, s, arg); }

// Each construction uses up an id. The column starts without an owner and with empty symbols for
// its name and label; add_column fills in the owner and name.
void *column_construct() {
    auto *c = static_cast<t_jcolumn *>(object_alloc(g_column_class));
    if (!c) return nullptr;
    t_symbol *empty = gensym("");
    c->name = empty;
    c->id = g_next_column_id++;
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->reserved1 = 1;
    c->reserved2 = empty;
    c->reserved3 = 10;
    c->label = empty;
    c->reserved5 = empty;
    c->sortable = 1;
    c->reserved7 = 256;
    c->sortdirection = 1;
    c->draggable = 1;
    return c;
}

// Creates a column, links it into the list and both tables, then tells the views. The new column
// goes in front of the one called before; if that name is null or unknown, it goes at the end.
t_jcolumn *add_column(t_jdataview *x, t_symbol *name, t_symbol *before, bool hidden) {
    if (!x) return nullptr;
    t_jcolumn *c = jcolumn_new();
    if (!c) return nullptr;
    c->owner = x;
    c->name = name ? name : gensym("");
    c->insertbefore = before;
    t_object *next = nullptr;
    if (before && hashtab_lookup(x->columns_byname, before, &next) == RUX_ERR_NONE && next)
        linklist_insertbeforeobjptr(x->columns, c, next);
    else
        linklist_append(x->columns, c);
    hashtab_store(x->columns_byname, c->name, reinterpret_cast<t_object *>(c));
    hashtab_store(x->columns_byid, id_key(c->id), reinterpret_cast<t_object *>(c));
    // Set before the notification, so a view that reads the column while answering already finds
    // it hidden.
    if (hidden) c->hidden = 1;
    jdataview_notify(x, hidden ? DV_SYM("columnadded_hidden") : DV_SYM("columnadded"), c);
    // The count follows the notification: a view that asks for the number of columns while
    // answering still gets the old one, though the list and tables already hold the new column.
    ++x->numcolumns;
    return c;
}

void rows_changed(t_jdataview *x) { jdataview_notify(x, DV_SYM("numrowschanged"), nullptr); }

// The deferred half of jdataview_editcell. Position and column id are looked up now rather than at
// the request, so rows added, removed or sorted in between are accounted for.
void editcell_run(t_jdataview *x, t_symbol *colname, short ac, t_atom *av) {
    // Both fields start as absent; without a row argument the position stays -1.
    t_jdataview_cell cell{-1, -1};
    cell.column = jdataview_columnid(x, colname);
    if (ac > 0 && av) cell.position = jdataview_position(x, av[0].a_w.w_obj);
    jdataview_notify(x, DV_SYM("editcell"), &cell);
}

}  // namespace

// The index map class comes first because dataview_construct makes an index map. The data view
// class pointer is stored last, so the test at the top passes only once everything is registered.
void jdataview_initclass() {
    if (g_dataview_class) return;
    indexmap_initclass();
    g_column_class = class_new("jcolumn", reinterpret_cast<t_method>(column_construct), nullptr, sizeof(t_jcolumn),
                               nullptr, 0);
    class_register(gensym("nobox"), g_column_class);
    t_class *c = class_new("jdataview", reinterpret_cast<t_method>(dataview_construct),
                           reinterpret_cast<t_method>(dataview_free), sizeof(t_jdataview), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(dataview_showhidden), "showhidden", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(dataview_notifycomponents), "notifycomponents", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_dataview_class = c;
}

// Makes sure the classes exist, since a column may be wanted before any data view has been
// created.
t_jcolumn *jcolumn_new() {
    jdataview_initclass();
    return static_cast<t_jcolumn *>(column_construct());
}

// Goes through a copy of the list and checks each view against the live list just before calling
// it. Views added during the round are not in the copy and hear only later notifications.
void jdataview_notify(t_jdataview *x, t_symbol *s, void *arg) {
    if (!x) return;
    for (DataViewComponent *view : views_of(x))
        // A view that an earlier one's answer took off the list hears nothing more.
        if (jdataview_hasview(x, view)) view->handleNotification(x, s, arg);
}

DataViewComponent *jdataview_firstview(t_jdataview *x) {
    if (!x) return nullptr;
    return static_cast<DataViewComponent *>(linklist_getindex(x->views, 0));
}

bool jdataview_hasview(t_jdataview *x, DataViewComponent *view) {
    return x && view && linklist_objptr2index(x->views, view) >= 0;
}

// Only unlinks the view; it is not destroyed, so its own destructor can call this.
void jdataview_forgetview(t_jdataview *x, DataViewComponent *view) {
    if (x && view) linklist_chuckobject(x->views, view);
}

// The tables hold plain object pointers. The cast back works because the object header is the
// first member of t_jcolumn.
t_jcolumn *jdataview_columnbyid(t_jdataview *x, long id) {
    t_object *c = nullptr;
    if (!x || hashtab_lookup(x->columns_byid, id_key(id), &c) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jcolumn *>(c);
}

long jdataview_columnid(t_jdataview *x, t_symbol *name) {
    t_object *c = nullptr;
    if (!x || !name || hashtab_lookup(x->columns_byname, name, &c) != RUX_ERR_NONE || !c) return -1;
    return reinterpret_cast<t_jcolumn *>(c)->id;
}

// A message the client does not answer yields the placeholder method rather than null, so that is
// what the comparison looks for.
bool jdataview_clienthas(t_jdataview *x, t_symbol *s) {
    return x && x->client && object_getmethod(x->client, s) != nothing_method();
}

long jdataview_getcelltext(t_jdataview *x, t_symbol *colname, void *rowid, char *buffer, long size) {
    if (!buffer || size <= 0) return -1;
    // Emptied before the other checks, so the caller can read the buffer as an empty string even
    // when nothing is sent.
    buffer[0] = 0;
    if (!x || !x->client || !colname || !rowid) return -1;
    object_method(x->client, DV_SYM("getcelltext"), colname, rowid, buffer, size);
    // A client that fills the whole buffer leaves no end: the last byte is the end.
    buffer[size - 1] = 0;
    return 0;
}

long jdataview_getcellvalue(t_jdataview *x, t_symbol *colname, void *rowid, long preset, long *count,
                            t_atom *atoms) {
    constexpr long kRoom = 16;
    *count = 0;
    if (!x || !x->client || !colname || !rowid) return -1;
    // Carries the count both ways: the client sees the preset and may overwrite it. The value read
    // back is held to 0 through 16, so 20 becomes 16 and -3 becomes 0. The atoms array needs room
    // for 16.
    long n = preset;
    object_method(x->client, DV_SYM("getcellvalue"), colname, rowid, &n, atoms);
    *count = n < 0 ? 0 : (n > kRoom ? kRoom : n);
    return 0;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_object *jdataview_new(void) {
    jdataview_initclass();
    return reinterpret_cast<t_object *>(dataview_construct());
}

// Stores the pointer only. The views are not told, and dataview_free does not free the client,
// which stays with its owner.
RUX_API void jdataview_setclient(t_object *dv, t_object *client) {
    if (dv) dataview_of(dv)->client = client;
}

RUX_API t_object *jdataview_addcolumn(t_object *dv, t_symbol *name, t_symbol *before) {
    return reinterpret_cast<t_object *>(add_column(dataview_of(dv), name, before, false));
}

RUX_API t_object *jdataview_addcolumn_hidden(t_object *dv, t_symbol *name, t_symbol *before) {
    return reinterpret_cast<t_object *>(add_column(dataview_of(dv), name, before, true));
}

// Takes a column out of the data view without freeing it. A column that is not in the list is
// ignored, so deleting the same one twice does nothing the second time.
RUX_API void jdataview_deletecolumn(t_object *dv, t_object *column) {
    t_jdataview *x = dataview_of(dv);
    t_jcolumn *c = column_of(column);
    if (!x || !c || linklist_objptr2index(x->columns, c) < 0) return;
    // Sent first, while the column can still be found by name, by id and in the list.
    jdataview_notify(x, DV_SYM("columndeleted"), c);
    linklist_chuckobject(x->columns, c);
    t_object *named = nullptr;
    // Columns may share a name, and the table has one entry for it. The entry goes only if it
    // leads to this column, so deleting one does not cut off its namesake.
    if (hashtab_lookup(x->columns_byname, c->name, &named) == RUX_ERR_NONE && named == &c->ob)
        hashtab_chuckkey(x->columns_byname, c->name);
    hashtab_chuckkey(x->columns_byid, id_key(c->id));
    --x->numcolumns;
    // The column stays alive for whoever still holds it, until the data view goes.
    linklist_append(x->retired, c);
}

RUX_API t_object *jdataview_getnamedcolumn(t_object *dv, t_symbol *name) {
    t_object *c = nullptr;
    if (!dv || !name || hashtab_lookup(dataview_of(dv)->columns_byname, name, &c) != RUX_ERR_NONE) return nullptr;
    return c;
}

// Counts in the order the first view shows, hidden columns included, since the user may have moved
// columns there. Without a view or its table, or when the header has no column at that index, the
// model order decides.
RUX_API t_object *jdataview_getnthcolumn(t_object *dv, long index) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return nullptr;
    DataViewComponent *view = jdataview_firstview(x);
    if (view && view->getTable()) {
        const int id = view->getTable()->getHeader().getColumnIdOfIndex(static_cast<int>(index), false);
        if (id > 0) return reinterpret_cast<t_object *>(jdataview_columnbyid(x, id));
    }
    return static_cast<t_object *>(linklist_getindex(x->columns, index));
}

RUX_API int jdataview_getnumcolumns(t_object *dv) { return dv ? dataview_of(dv)->numcolumns : 0; }

RUX_API void jdataview_addrow(t_object *dv, t_rowid rowid) {
    if (!dv) return;
    indexmap_append(dataview_of(dv)->rows, rowid);
    rows_changed(dataview_of(dv));
}

// Appends the whole batch before a single notification, so the views do not update once per row.
RUX_API void jdataview_addrows(t_object *dv, long count, t_rowid *rowids) {
    if (!dv || !rowids) return;
    for (long i = 0; i < count; ++i) indexmap_append(dataview_of(dv)->rows, rowids[i]);
    rows_changed(dataview_of(dv));
}

RUX_API void jdataview_deleterow(t_object *dv, t_rowid rowid) {
    if (!dv) return;
    indexmap_delete(dataview_of(dv)->rows, rowid);
    rows_changed(dataview_of(dv));
}

RUX_API void jdataview_deleterows(t_object *dv, long count, t_rowid *rowids) {
    if (!dv) return;
    // While no view shows the data, the selection is kept as row ids, so deleted rows must be
    // struck from it or it would name rows that are gone.
    if (std::vector<void *> *selected = dataview_of(dv)->unshownselection)
        for (long i = 0; i < count && rowids; ++i)
            selected->erase(std::remove(selected->begin(), selected->end(), rowids[i]), selected->end());
    indexmap_delete_multiple(dataview_of(dv)->rows, count, rowids);
    rows_changed(dataview_of(dv));
}

RUX_API void jdataview_clear(t_object *dv) {
    if (!dv) return;
    if (std::vector<void *> *selected = dataview_of(dv)->unshownselection) selected->clear();
    indexmap_clear(dataview_of(dv)->rows);
    rows_changed(dataview_of(dv));
}

RUX_API int jdataview_getnumrows(t_object *dv) {
    return dv ? static_cast<int>(indexmap_getsize(dataview_of(dv)->rows)) : 0;
}

// Gives the row's display position, or -1 when it is not a row.
RUX_API int jdataview_row2id(t_object *dv, t_rowid rowid) {
    return dv ? static_cast<int>(jdataview_position(dataview_of(dv), rowid)) : -1;
}

RUX_API void jdataview_showrow(t_object *dv, t_rowid rowid) {
    if (dv) jdataview_notify(dataview_of(dv), DV_SYM("showrow"), rowid);
}

// Tells the views first, then the client. The views are notified even when the row or column is
// not found, with -1 in that field; the client hears of it only if both arguments are set and it
// answers the message.
RUX_API void jdataview_selectcell(t_object *dv, t_symbol *colname, t_rowid rowid) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return;
    t_jdataview_cell cell{jdataview_position(x, rowid), jdataview_columnid(x, colname)};
    jdataview_notify(x, DV_SYM("selectcell"), &cell);
    if (colname && rowid && jdataview_clienthas(x, DV_SYM("selected")))
        object_method(x->client, DV_SYM("selected"), colname, rowid);
}

// Does not open the editor at once: the request is scheduled, and editcell_run sends the
// notification later.
RUX_API void jdataview_editcell(t_object *dv, t_symbol *colname, t_rowid rowid) {
    if (!dv) return;
    t_atom a;
    a.a_type = A_OBJ;
    // The object slot merely transports the pointer. The row id need not be an object, as
    // editcell_run only looks it up in the rows.
    a.a_w.w_obj = static_cast<t_object *>(rowid);
    schedule_defer(dv, reinterpret_cast<t_sched_fun>(editcell_run), 300, colname, 1, &a);
}

// The second argument is ignored: the redraw covers more than the one cell, and
// jdataview_redrawrow sets the same element.
RUX_API void jdataview_redrawcell(t_object *dv, void *) {
    if (dv) qelem_set(dataview_of(dv)->redrawqelem);
}

RUX_API void jdataview_redrawrow(t_object *dv, void *) {
    if (dv) qelem_set(dataview_of(dv)->redrawqelem);
}

}  // extern "C"
