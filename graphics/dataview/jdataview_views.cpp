// The data view's views: attaching one per patcher view, the operations that reach every view
// (scrolling, showing cells) and those the service windows ask of the first view.
#include "graphics/dataview/jdataview.h"

#include <algorithm>
#include <vector>

#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "graphics/dataview/dataview_component.h"

using namespace rux;

namespace {

// Takes a snapshot of x->views in list order, so a caller's loop keeps its place even if a call
// made inside it changes the list. The vector holds plain pointers and owns none of the views. x
// must not be null.
std::vector<DataViewComponent *> all_views(t_jdataview *x) {
    std::vector<DataViewComponent *> out;
    for (long i = 0, n = linklist_getsize(x->views); i < n; ++i)
        out.push_back(static_cast<DataViewComponent *>(linklist_getindex(x->views, i)));
    return out;
}

// Matches by pointer identity and returns the first hit, or null when no attached view belongs to
// that patcher view, so callers have to test the result.
DataViewComponent *view_of_patcherview(t_jdataview *x, t_object *patcherview) {
    for (DataViewComponent *view : all_views(x))
        if (view->getPatcherView() == patcherview) return view;
    return nullptr;
}

// Copies the flags stored in x to one view; a view without a table is left alone. The viewport
// takes the vertical flag first, then the horizontal one.
void apply_scroll_flags(t_jdataview *x, DataViewComponent *view) {
    if (DataViewTable *table = view->getTable())
        table->getViewport()->setScrollBarsShown(x->vscroll != 0, x->hscroll != 0);
}

// The rows selected while no view showed the data view, in display order, those still present.
std::vector<int> unshown_positions(t_jdataview *x) {
    // The selection is stored as row ids and turned into positions at each call, because rows can
    // move or disappear in the meantime. Ids that no longer have a position are dropped: ids at
    // positions 5, -1 and 2 give {2, 5}. A selection never set gives an empty result.
    std::vector<int> out;
    if (x->unshownselection)
        for (void *id : *x->unshownselection)
            if (const long p = jdataview_position(x, id); p >= 0) out.push_back(static_cast<int>(p));
    std::sort(out.begin(), out.end());
    return out;
}

// The vector is allocated on first use. Each call replaces the whole selection rather than adding
// to it, so an empty argument clears it but keeps the allocation.
void set_unshown(t_jdataview *x, std::vector<void *> rows) {
    if (!x->unshownselection) x->unshownselection = new std::vector<void *>;
    *x->unshownselection = std::move(rows);
}

// The last step of attaching, one main-loop turn later: only for a view still attached. The
// first view takes the selection made while none was shown.
void attach_later(t_jdataview *x, t_symbol *, short ac, t_atom *av) {
    if (ac < 1 || !av) return;
    // The atom carries the view cast to an object pointer by jdataview_patchervis; this cast only
    // turns it back.
    auto *view = reinterpret_cast<DataViewComponent *>(av[0].a_w.w_obj);
    // The view may have been detached since the call was queued, so the pointer is checked against
    // x before anything is called on it.
    if (!jdataview_hasview(x, view)) return;
    view->attachToContainer();
    // Later views, and a first view without a table, leave the stored selection where it is.
    if (view != jdataview_firstview(x) || !view->getTable()) return;
    // The last argument keeps the rows already selected; with the toolkit's default, each call
    // would deselect the row chosen before it and only the last would remain.
    for (int p : unshown_positions(x)) view->getTable()->selectRow(p, false, false);
    // Emptied once handed over, so that a view which becomes the first later does not bring back
    // an old selection.
    set_unshown(x, {});
}

// Reads one scroll bar of the first view. Returns 0 on success, or -1 with the outputs untouched
// when there is no data view, view or table. Any output pointer may be null if the caller does not
// want that value.
long scroll_values(t_object *dv, bool vertical, double *min, double *max, double *start, double *size) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    if (!view || !view->getTable()) return -1;
    juce::ScrollBar &bar =
        vertical ? view->getTable()->getVerticalScrollBar() : view->getTable()->getHorizontalScrollBar();
    // The limits bound everything that can be scrolled to, while start and size describe the
    // visible part: limits 0 and 1000 with start 200 and size 300 mean that 200 to 500 is in view.
    if (min) *min = bar.getMinimumRangeLimit();
    if (max) *max = bar.getMaximumRangeLimit();
    if (start) *start = bar.getCurrentRangeStart();
    if (size) *size = bar.getCurrentRangeSize();
    return 0;
}

// Reading asks the first view alone, but writing moves the bar of every view that has a table. The
// synchronous notification makes the bars' listeners run before this returns.
void set_scroll_values(t_object *dv, bool vertical, double start, double size) {
    if (!dv) return;
    for (DataViewComponent *view : all_views(dataview_of(dv)))
        if (DataViewTable *table = view->getTable())
            (vertical ? table->getVerticalScrollBar() : table->getHorizontalScrollBar())
                .setCurrentRange(start, size, juce::sendNotificationSync);
}

// Null covers three cases: no data view, no view attached, or a first view without a table.
// Callers below take it as "not shown" and use the stored selection or do nothing.
DataViewTable *first_table(t_object *dv) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    return view ? view->getTable() : nullptr;
}

// A new zero-terminated array of the row ids at the given display positions.
void **rowid_array(t_jdataview *x, const std::vector<int> &positions) {
    // The extra entry and the cleared memory supply the terminating zero. Positions without a row
    // id are skipped and the rest close up: three positions, one of them without an id, give two
    // ids followed by two zeros. The array is not kept here, so it passes to the caller.
    auto **out = reinterpret_cast<void **>(sysmem_newptrclear(sizeof(void *) * (positions.size() + 1)));
    if (!out) return nullptr;
    size_t n = 0;
    for (int p : positions)
        if (void *id = jdataview_rowid(x, p)) out[n++] = id;
    return out;
}

// Unfolds the table's selected ranges into single positions in ascending order: ranges 2 to 4 and
// 7 to 7 become {2, 3, 4, 7}.
std::vector<int> selected_positions(DataViewTable *table) {
    std::vector<int> out;
    const juce::SparseSet<int> rows = table->getSelectedRows();
    for (int i = 0; i < rows.size(); ++i) out.push_back(rows[i]);
    return out;
}

}  // namespace

extern "C" {

RUX_API void jdataview_patchervis(t_object *dv, t_object *patcherview) {
    t_jdataview *x = dataview_of(dv);
    if (!x || !patcherview) return;
    DataViewComponent *view = DataViewComponent::create(x);
    // This one is sent before the view is bound, the other settings after it has been placed in
    // its container.
    if (x->usecharheightfont) view->handleNotification(x, DV_SYM("usecharheight"), nullptr);
    view->bind(patcherview);
    // The client's box view in that patcher view owns the view from now on.
    object_method(patcherview, DV_SYM("setcontainedcomponent"), x->client, view);
    // The data view's settings may have been changed before this view existed, so the
    // notifications are replayed to it alone.
    for (const char *s : {"rowheightchanged", "fontnamechanged", "fontsizechanged", "canselectchanged", "update",
                          "keyfocuschanged", "borderchanged"})
        view->handleNotification(x, gensym(s), nullptr);
    // The view must be in the list before attach_later runs, since that step gives up on a view it
    // does not find there.
    linklist_append(x->views, view);
    // Until jdataview_setscrollvisible has been called once, the view keeps its own scroll bar
    // defaults.
    if (x->scrollset) apply_scroll_flags(x, view);
    t_atom a;
    a.a_type = A_OBJ;
    a.a_w.w_obj = reinterpret_cast<t_object *>(view);
    defer_low(x, reinterpret_cast<t_defer_fun>(attach_later), nullptr, 1, &a);
}

RUX_API void jdataview_patcherinvis(t_object *dv, t_object *patcherview) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return;
    if (DataViewComponent *view = view_of_patcherview(x, patcherview)) {
        // The view is detached and then taken off the data view's books; the latter also makes an
        // attach_later still in the queue return without touching it.
        view->detach();
        jdataview_forgetview(x, view);
        // The box view may keep the component past the data view's end: it lets go of it now,
        // as it would when the data view is freed.
        view->dataViewFreed();
    }
}

// Selects the row in the table of one patcher view, then hands the cell to jdataview_selectcell in
// every case, even when the row or the view was not found.
RUX_API void jdataview_selectcellinview(t_object *dv, t_object *patcherview, t_symbol *colname, t_rowid rowid) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return;
    if (DataViewComponent *view = view_of_patcherview(x, patcherview))
        if (DataViewTable *table = view->getTable()) {
            const long position = jdataview_position(x, rowid);
            if (position >= 0) table->selectRow(static_cast<int>(position));
        }
    // Without a table in the first view, the row becomes the whole stored selection, replacing
    // what was there. A null row id leaves it as it was.
    if (!first_table(dv) && rowid) set_unshown(x, {rowid});
    jdataview_selectcell(dv, colname, rowid);
}

RUX_API void jdataview_forcecellvisible(t_object *dv, t_symbol *colname, t_rowid rowid) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return;
    // Row and column are looked up once for all views and used independently, so an unknown column
    // still lets the row scroll into view. Position 0 is the first row and valid, whereas toolkit
    // column ids start above 0, hence the two different tests.
    const long position = jdataview_position(x, rowid);
    const long column = jdataview_columnid(x, colname);
    for (DataViewComponent *view : all_views(x))
        if (DataViewTable *table = view->getTable()) {
            if (position >= 0) table->scrollToEnsureRowIsOnscreen(static_cast<int>(position));
            if (column > 0) table->scrollToEnsureColumnIsOnscreen(static_cast<int>(column));
        }
}

RUX_API long jdataview_setscrollvisible(t_object *dv, long vertical, long horizontal) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return -1;
    // The flags are kept in x even when no view is attached; jdataview_patchervis applies them to
    // views that come later.
    x->vscroll = vertical != 0;
    x->hscroll = horizontal != 0;
    x->scrollset = 1;
    long result = 0;
    for (DataViewComponent *view : all_views(x)) {
        if (!view->getTable()) {
            // A view without a table turns the result into -1, but the loop goes on so the
            // remaining views still get the flags. With no views at all the result is 0.
            result = -1;
            continue;
        }
        apply_scroll_flags(x, view);
    }
    return result;
}

RUX_API long jdataview_gethorizscrollvalues(t_object *dv, double *min, double *max, double *start, double *size) {
    return scroll_values(dv, false, min, max, start, size);
}

RUX_API long jdataview_getvertscrollvalues(t_object *dv, double *min, double *max, double *start, double *size) {
    return scroll_values(dv, true, min, max, start, size);
}

RUX_API void jdataview_sethorizscrollvalues(t_object *dv, double start, double size) {
    set_scroll_values(dv, false, start, size);
}

RUX_API void jdataview_setvertscrollvalues(t_object *dv, double start, double size) {
    set_scroll_values(dv, true, start, size);
}

}  // extern "C"

namespace rux {

// While no view shows the data view (a program without a display, a window not shown yet), the
// selection is kept with the rows, and the first view takes it over.
std::vector<int> selection_of(t_object *dv) {
    // Both sources give ascending display positions. dv must not be null, since the fallback reads
    // the data view directly; callers check it first.
    DataViewTable *table = first_table(dv);
    return table ? selected_positions(table) : unshown_positions(dataview_of(dv));
}

long jdataview_getnumselectedrows(t_object *dv) {
    if (!dv) return 0;
    DataViewTable *table = first_table(dv);
    return table ? table->getNumSelectedRows() : static_cast<long>(unshown_positions(dataview_of(dv)).size());
}

void **jdataview_getselectedrows(t_object *dv) {
    if (!dv) return nullptr;
    const std::vector<int> selected = selection_of(dv);
    // An empty selection gives null, not an array holding just the terminator.
    return selected.empty() ? nullptr : rowid_array(dataview_of(dv), selected);
}

void **jdataview_getallrows(t_object *dv) {
    if (!dv) return nullptr;
    // Every display position from 0 up is listed. A data view without rows therefore gives an
    // array with only the terminator, unlike jdataview_getselectedrows.
    std::vector<int> all(static_cast<size_t>(indexmap_getsize(dataview_of(dv)->rows)));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return rowid_array(dataview_of(dv), all);
}

void jdataview_selectall(t_object *dv) {
    if (!dv) return;
    t_jdataview *x = dataview_of(dv);
    const int rows = static_cast<int>(indexmap_getsize(x->rows));
    if (DataViewTable *table = first_table(dv)) {
        // The last row is inclusive, hence rows - 1; the final argument keeps the table from
        // scrolling to the selection.
        table->selectRangeOfRows(0, rows - 1, true);
        return;
    }
    std::vector<void *> all;
    for (int p = 0; p < rows; ++p)
        if (void *id = jdataview_rowid(x, p)) all.push_back(id);
    set_unshown(x, std::move(all));
}

void jdataview_deselectall(t_object *dv) {
    if (!dv) return;
    if (DataViewTable *table = first_table(dv)) table->deselectAllRows();
    else set_unshown(dataview_of(dv), {});
}

// The ids are gathered before anything is deleted, because positions shift as rows go: once row 2
// is gone, the old row 3 stands at 2. The selection is cleared afterwards so it does not fall on
// the rows that moved up.
void jdataview_deleteselectedrows(t_object *dv) {
    if (!dv) return;
    std::vector<void *> ids;
    for (int p : selection_of(dv))
        if (void *id = jdataview_rowid(dataview_of(dv), p)) ids.push_back(id);
    jdataview_deleterows(dv, static_cast<long>(ids.size()), ids.data());
    jdataview_deselectall(dv);
}

void jdataview_enablerow(t_object *dv, void *rowid, long enabled) {
    if (!first_table(dv)) return;
    // The record lives on the stack, so it is valid only for the duration of the notification.
    t_jdataview_rowenable record{jdataview_position(dataview_of(dv), rowid), nullptr, enabled};
    jdataview_notify(dataview_of(dv), DV_SYM("rowenabled"), &record);
}

long jdataview_textselected(t_object *dv, long editoronly) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    juce::TextEditor *editor = view ? view->getOpenEditor() : nullptr;
    if (!editor) return 0;
    // With editoronly set, an open editor is enough for 1; otherwise some of its text must be
    // highlighted.
    return editoronly || !editor->getHighlightedRegion().isEmpty();
}

// Like copy and paste below, this acts on the cell editor open in the first view and does nothing
// when there is none.
void jdataview_cuttext(t_object *dv) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    if (juce::TextEditor *editor = view ? view->getOpenEditor() : nullptr) editor->cutToClipboard();
}

void jdataview_copytext(t_object *dv) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    if (juce::TextEditor *editor = view ? view->getOpenEditor() : nullptr) editor->copyToClipboard();
}

void jdataview_pastetext(t_object *dv) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    if (juce::TextEditor *editor = view ? view->getOpenEditor() : nullptr) editor->pasteFromClipboard();
}

void jdataview_sortfixedcolumn(t_object *dv) {
    if (!first_table(dv)) return;
    auto *c = reinterpret_cast<t_jcolumn *>(jdataview_getnamedcolumn(dv, gensym("tool")));
    if (!c) return;
    // The direction is written before the notification, so whoever handles it finds the new value
    // in the column.
    c->sortdirection = 1;
    jdataview_notify(dataview_of(dv), DV_SYM("sortcolumn"), c);
}

long jdataview_getsortcolumn(t_object *dv) {
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    // A result of 0 also stands for having no view or no table to ask.
    return view && view->getTable() ? view->getSortColumn() : 0;
}

}  // namespace rux
