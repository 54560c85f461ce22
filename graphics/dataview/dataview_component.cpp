// The data view's view: construction, binding to a patcher view, the container it follows,
// the columns of its header and the notifications of the model.
#include "graphics/dataview/dataview_component.h"

#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "graphics/dataview/datatable_component.h"
#include "graphics/text/jfont.h"
#include "platform/plat_text.h"

using namespace rux;

namespace {

// Keeps a JUCE table in step with a data view model. A view starts without a table; bind makes it,
// attachToContainer then starts following the size of the patcher view's component, and detach
// undoes the listening. Changes of the model arrive in handleNotification, which updates the
// header, font, focus or selection and usually ends in refresh, where the last column is fitted
// and the table reloads its rows. The model pointer becomes null when the data view goes first, so
// the methods test both it and the table before using them.
std::function<DataViewComponent *(t_jdataview *)> &factory() {
    static std::function<DataViewComponent *(t_jdataview *)> f;
    return f;
}

// Falls back to Arial when the preference is missing or empty.
t_symbol *system_fontname() {
    t_symbol *s = preferences_getsym("system_fontname");
    return s && s->name[0] ? s : gensym("Arial");
}

}  // namespace

DataViewComponent *DataViewComponent::create(t_jdataview *dataview) {
    if (factory()) return factory()(dataview);
    return new DataViewComponent(dataview);
}

// An empty function brings back the plain construction in create.
void DataViewComponent::setFactory(std::function<DataViewComponent *(t_jdataview *)> f) { factory() = std::move(f); }

DataViewComponent::DataViewComponent(t_jdataview *dataview) : dataview(dataview), fontName(system_fontname()) {
    setWantsKeyboardFocus(true);
}

// The order matters: detach needs the table's header, and the table with its cell controls refers
// back to this view, so it is destroyed while the view is still whole. After dataViewFreed the
// model pointer is null and the model is not touched.
DataViewComponent::~DataViewComponent() {
    detach();
    // A view deleted by its box view before the owner took it off the list is forgotten here.
    if (dataview) jdataview_forgetview(dataview, this);
    table.reset();
    if (dragObject) freeobject(dragObject);
}

t_object *DataViewComponent::client() const { return dataview ? dataview->client : nullptr; }

// Null when the data view is gone or has no column with this id; callers test for it before
// sending a message.
t_symbol *DataViewComponent::columnName(int columnId) {
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    return c ? c->name : nullptr;
}

void *DataViewComponent::rowId(int row) { return dataview ? jdataview_rowid(dataview, row) : nullptr; }

// Only builds the font from fontName, fontSize and normalFont; a caller that changes one of these
// must call it again, and repaint or refresh, before the change shows.
void DataViewComponent::buildFont() {
    const juce::String name = fontName ? fontName->name : "Arial";
    if (normalFont)
        font = juce::Font(graphics::toolkit_face(name), static_cast<float>(fontSize), juce::Font::plain);
    else
        font = graphics::make_font(name, false, false, fontSize);
}

// The patcher view is only stored here; attachToContainer asks it for its component later.
void DataViewComponent::bind(t_object *pv) {
    patcherView = pv;
    fontName = system_fontname();
    buildFont();
    table = std::make_unique<DataViewTable>(*this);
    addAndMakeVisible(*table);
    table->setRowHeight(static_cast<int>(rowHeight));
    if (dataview) table->setHeaderHeight(static_cast<int>(dataview->headerheight));
    table->getHeader().addListener(this);
    // The first flag is the vertical bar, the second the horizontal one. A last column that fills
    // the remaining width leaves nothing to scroll sideways, so the horizontal bar is turned off
    // then.
    table->getViewport()->setScrollBarsShown(true, !(dataview && dataview->autosizerightcolumn));
    if (dataview) table->setOutlineThickness(dataview->borderthickness);
    // Any size set before this point found no table to lay out, so the layout is done now.
    resized();
}

void DataViewComponent::attachToContainer() {
    juce::Component *component = nullptr;
    if (patcherView) object_method(patcherView, DV_SYM("patchercomponent"), &component);
    if (!component) return;
    // Leaves the former container first; otherwise a second call would keep this view listening to
    // both.
    if (container) container->removeComponentListener(this);
    container = component;
    component->addComponentListener(this);
    // The listener hears only later changes, so the present size is applied at once.
    applyContainerRule(component->getWidth(), component->getHeight());
}

// The container is held by a safe pointer, which is null if the component was deleted before.
// Calling this twice does no harm, and the destructor calls it in any case.
void DataViewComponent::detach() {
    if (container) container->removeComponentListener(this);
    container = nullptr;
    if (table) table->getHeader().removeListener(this);
}

void DataViewComponent::dataViewFreed() {
    // Cleared before updateContent, because the table asks this view for its rows during that call
    // and must no longer reach the model.
    dataview = nullptr;
    if (table) table->updateContent();
    repaint();
}

// Applies only when the view follows the right or bottom edge. A client with "containersizechange"
// decides the size itself; otherwise each followed edge takes the container's measure. With
// autosizeright alone, a 200 by 100 view in a 400 by 300 container becomes 400 by 100.
void DataViewComponent::applyContainerRule(int containerWidth, int containerHeight) {
    if (!dataview || !(dataview->autosizeright || dataview->autosizebottom)) return;
    double width = getWidth();
    double height = getHeight();
    if (jdataview_clienthas(dataview, DV_SYM("containersizechange"))) {
        // The client gets the present size in w and h and may overwrite them. A null answer leaves
        // the view as it is, whatever was written there.
        double w = width;
        double h = height;
        void *answer = object_method(dataview->client, DV_SYM("containersizechange"),
                                     static_cast<double>(containerWidth), static_cast<double>(containerHeight), &w, &h,
                                     static_cast<long>(dataview->autosizeright),
                                     static_cast<long>(dataview->autosizebottom));
        if (!answer) return;
        width = w;
        height = h;
    } else {
        if (dataview->autosizeright) width = containerWidth;
        if (dataview->autosizebottom) height = containerHeight;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Compared as whole pixels, so a result of 399.6 in a view 399 wide changes nothing and sets
    // off no new layout.
    if (w != getWidth() || h != getHeight()) {
        setSize(w, h);
        fitLastColumn();
    }
}

void DataViewComponent::componentMovedOrResized(juce::Component &c, bool, bool wasResized) {
    // Moves are ignored, since the rule depends on the container's size alone.
    if (wasResized && &c == container.getComponent()) applyContainerRule(c.getWidth(), c.getHeight());
}

void DataViewComponent::lookAndFeelChanged() {
    // A data view with a font of its own keeps it when the look changes.
    if (!dataview || !dataview->usesystemfont) return;
    fontName = system_fontname();
    buildFont();
    repaint();
}

void DataViewComponent::resized() {
    if (!table) return;
    // Falls back to a one pixel inset once the data view is gone.
    const int inset = dataview ? dataview->inset : 1;
    table->setBounds(getLocalBounds().reduced(inset));
}

// Hands the focus on to the table, unless the data view wants it kept on the view or the table
// does not take it.
void DataViewComponent::focusGained(FocusChangeType) {
    if (table && !(dataview && dataview->focusonview) && table->getWantsKeyboardFocus()) table->grabKeyboardFocus();
}

// Columns of the header.

void DataViewComponent::setSortColumn(int columnId, bool forwards) {
    if (table) table->getHeader().setSortColumnId(columnId, forwards);
}

void DataViewComponent::resort() {
    if (table) setSortColumn(table->getHeader().getSortColumnId(), table->getHeader().isSortedForwards());
}

int DataViewComponent::getSortColumn() { return table ? table->getHeader().getSortColumnId() : 0; }

// Gives the last visible column the width the others leave free. With an inset of 1, other columns
// of 100 and 80 and a visible width of 300, used is 182 and the rest is 118. A rest outside the
// column's limits is not clamped: the column keeps its width.
void DataViewComponent::fitLastColumn() {
    if (!table || !dataview || !dataview->autosizerightcolumn) return;
    juce::TableHeaderComponent &header = table->getHeader();
    const int visible = header.getNumColumns(true);
    if (visible == 0) return;
    int used = dataview->inset + 1;
    for (int i = 0; i + 1 < visible; ++i) used += header.getColumnWidth(header.getColumnIdOfIndex(i, true));
    const int lastId = header.getColumnIdOfIndex(visible - 1, true);
    t_jcolumn *last = jdataview_columnbyid(dataview, lastId);
    const int rest = table->getViewport()->getMaximumVisibleWidth() - used;
    if (last && rest > 0 && rest <= last->maxwidth && rest >= last->minwidth) header.setColumnWidth(lastId, rest);
}

// Copies visibility from the header back to the model, the opposite way to setColumnVisible. It
// goes through hidden columns too, or a column hidden in the header would never be recorded.
void DataViewComponent::readColumnVisibility() {
    if (!table || !dataview) return;
    juce::TableHeaderComponent &header = table->getHeader();
    for (int i = 0, n = header.getNumColumns(false); i < n; ++i) {
        const int id = header.getColumnIdOfIndex(i, false);
        if (t_jcolumn *c = jdataview_columnbyid(dataview, id)) jcolumn_setvisible(&c->ob, header.isColumnVisible(id));
    }
}

void DataViewComponent::refresh() {
    fitLastColumn();
    if (table) table->updateContent();
}

// Changes the model's flag and the header together; columns already marked as shown are skipped.
void DataViewComponent::showAllColumns() {
    if (!dataview) return;
    for (long i = 0, n = linklist_getsize(dataview->columns); i < n; ++i) {
        auto *c = static_cast<t_jcolumn *>(linklist_getindex(dataview->columns, i));
        if (!c->hidden) continue;
        c->hidden = 0;
        if (table) table->getHeader().setColumnVisible(c->id, true);
    }
}

void DataViewComponent::setPaintedRowCount(int count) {
    paintedRowCount = count;
    refresh();
}

// Adds what the header lacks, in the model's order. Columns already there are skipped by
// addColumn, so repeated calls are harmless, but columns gone from the model are not taken out
// here.
void DataViewComponent::update() {
    if (!dataview) return;
    for (long i = 0, n = jdataview_getnumcolumns(&dataview->ob); i < n; ++i)
        if (t_object *c = jdataview_getnthcolumn(&dataview->ob, i)) addColumn(column_of(c));
}

namespace {

int property_flags(const t_jcolumn *c) {
    int flags = 0;
    if (!c->hidden) flags |= juce::TableHeaderComponent::visible;
    // Equal limits, such as 50 and 50, make a column of fixed width.
    if (c->minwidth < c->maxwidth) flags |= juce::TableHeaderComponent::resizable;
    if (c->draggable) flags |= juce::TableHeaderComponent::draggable;
    if (c->hideable) flags |= juce::TableHeaderComponent::appearsOnColumnMenu;
    if (c->sortable) flags |= juce::TableHeaderComponent::sortable;
    // The initial sort mark counts only on a column that can be sorted.
    if (c->initiallysorted && c->sortable) flags |= juce::TableHeaderComponent::sortedForwards;
    return flags;
}

// The toolkit's header takes widths and flags only when a column is added: a column whose
// limits or properties change is put back in its place with the new ones.
void readd_column(juce::TableHeaderComponent &header, const t_jcolumn *c, int flags) {
    // The index counts hidden columns as well, as the insertion index of addColumn does. This and
    // the other values must be read before removeColumn, which discards them.
    const int index = header.getIndexOfColumnId(c->id, false);
    if (index < 0) return;
    const int width = header.getColumnWidth(c->id);
    const bool sorted = header.getSortColumnId() == c->id;
    const bool forwards = header.isSortedForwards();
    header.removeColumn(c->id);
    // property_flags marks an initially sorted column again, although the user may have sorted by
    // another one since. Both marks are dropped here, and only the header's current state puts one
    // back.
    flags &= ~(juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards);
    // The sort mark goes back with the column, without sorting again.
    if (sorted)
        flags |= forwards ? juce::TableHeaderComponent::sortedForwards : juce::TableHeaderComponent::sortedBackwards;
    // Keeps the maximum from falling below the minimum, which JUCE does not accept: limits of 80
    // and 40 become 80 and 80.
    const int maxwidth = c->maxwidth < c->minwidth ? c->minwidth : c->maxwidth;
    header.addColumn(plat::juce_text(c->label ? c->label->name : ""), c->id, juce::jmax(1, width), c->minwidth,
                     maxwidth, flags, index);
}

// Takes the properties from the model but the visibility from the header, so putting a column back
// neither shows nor hides it, even if the model's hidden flag differs.
int current_flags(juce::TableHeaderComponent &header, const t_jcolumn *c) {
    int flags = property_flags(c);
    if (header.isColumnVisible(c->id))
        flags |= juce::TableHeaderComponent::visible;
    else
        flags &= ~juce::TableHeaderComponent::visible;
    return flags;
}

// The argument overrides the model for this one property; the others are worked out afresh from
// the model.
void set_property(juce::TableHeaderComponent &header, const t_jcolumn *c, int property, bool on) {
    int flags = current_flags(header, c);
    flags = on ? (flags | property) : (flags & ~property);
    readd_column(header, c, flags);
}

}  // namespace

void DataViewComponent::addColumn(t_jcolumn *c) {
    if (!table || !c) return;
    juce::TableHeaderComponent &header = table->getHeader();
    // A column already in the header is left untouched, which lets update run over all columns.
    if (header.getIndexOfColumnId(c->id, false) >= 0) return;
    // An index of -1 appends. It stays so when no neighbour is named, and also when the named one
    // is not in the header yet.
    int insert = -1;
    if (c->insertbefore && dataview) {
        const long before = jdataview_columnid(dataview, c->insertbefore);
        if (before > 0) insert = header.getIndexOfColumnId(static_cast<int>(before), false);
    }
    const int maxwidth = c->maxwidth < c->minwidth ? c->minwidth : c->maxwidth;
    header.addColumn(plat::juce_text(c->label ? c->label->name : ""), c->id, juce::jmax(1, (int)c->width),
                     c->minwidth, maxwidth, property_flags(c), insert);
}

void DataViewComponent::removeColumn(t_jcolumn *c) {
    if (table && c) table->getHeader().removeColumn(c->id);
}

void DataViewComponent::renameColumn(t_jcolumn *c, t_symbol *label) {
    if (table && c) table->getHeader().setColumnName(c->id, plat::juce_text(label ? label->name : ""));
}

void DataViewComponent::setColumnVisible(t_jcolumn *c, bool visible) {
    if (table && c) table->getHeader().setColumnVisible(c->id, visible);
}

void DataViewComponent::setColumnDraggable(t_jcolumn *c, bool on) {
    if (table && c) set_property(table->getHeader(), c, juce::TableHeaderComponent::draggable, on);
}

void DataViewComponent::setColumnResizable(t_jcolumn *c, bool on) {
    if (table && c) set_property(table->getHeader(), c, juce::TableHeaderComponent::resizable, on);
}

void DataViewComponent::setColumnSortable(t_jcolumn *c, bool on) {
    if (table && c) set_property(table->getHeader(), c, juce::TableHeaderComponent::sortable, on);
}

void DataViewComponent::setColumnHideable(t_jcolumn *c, bool on) {
    if (table && c) set_property(table->getHeader(), c, juce::TableHeaderComponent::appearsOnColumnMenu, on);
}

// Notifications.

void DataViewComponent::handleNotification(t_jdataview *x, t_symbol *s, void *arg) {
    // Nothing is handled after the data view is gone, nor anything sent by another one.
    if (!dataview || x != dataview || !s) return;
    // What arg points to depends on the notification: a column here, but a row id, a cell or a row
    // record elsewhere. Only branches for column messages may call this, and those that read the
    // column's fields need it to be non-null.
    auto column = [arg] { return static_cast<t_jcolumn *>(arg); };
    auto repaintTable = [this] {
        if (table) table->repaint();
    };
    if (s == DV_SYM("update")) {
        update();
        refresh();
    } else if (s == DV_SYM("insetchanged")) {
        resized();
        refresh();
    } else if (s == DV_SYM("numrowschanged") || s == DV_SYM("cellschanged") || s == DV_SYM("rowcolorchanged")) {
        refresh();
        repaintTable();
    } else if (s == DV_SYM("columnadded")) {
        addColumn(column());
        refresh();
    } else if (s == DV_SYM("columnadded_hidden")) {
        // Unlike "columnadded", this does not refit the last column or reload the rows.
        addColumn(column());
    } else if (s == DV_SYM("columndeleted")) {
        removeColumn(column());
        refresh();
    } else if (s == DV_SYM("columnnamechanged")) {
        renameColumn(column(), column()->label);
        refresh();
    } else if (s == DV_SYM("rowheightchanged")) {
        rowHeight = static_cast<int>(dataview->rowheight);
        if (table) table->setRowHeight(static_cast<int>(rowHeight));
        refresh();
    } else if (s == DV_SYM("columnwidthchanged")) {
        if (table) {
            table->getHeader().setColumnWidth(column()->id, column()->width);
            // The header reports a new width to its listeners only later, so the table is told
            // directly and is up to date before the refresh.
            table->tableColumnsResized(&table->getHeader());
        }
        refresh();
    } else if (s == DV_SYM("columnminmaxchanged")) {
        // The flags are worked out from the new limits, so a column can gain or lose its resizing
        // here.
        if (table) readd_column(table->getHeader(), column(), current_flags(table->getHeader(), column()));
    } else if (s == DV_SYM("hideablechanged")) {
        setColumnHideable(column(), column()->hideable != 0);
    } else if (s == DV_SYM("sortablechanged")) {
        setColumnSortable(column(), column()->sortable != 0);
    } else if (s == DV_SYM("draggablechanged")) {
        setColumnDraggable(column(), column()->draggable != 0);
    } else if (s == DV_SYM("visibilitychanged")) {
        setColumnVisible(column(), !column()->hidden);
        refresh();
    } else if (s == DV_SYM("fontnamechanged") || s == DV_SYM("fontsizechanged")) {
        fontName = dataview->fontname;
        fontSize = dataview->fontsize;
        buildFont();
        refresh();
    } else if (s == DV_SYM("canselectchanged")) {
        if (table) table->setMultipleSelectionEnabled(dataview->canselectmultiple != 0);
    } else if (s == DV_SYM("showrow")) {
        // arg is a row id, turned into the row's present position; a negative position means there
        // is nothing to scroll to.
        const long position = jdataview_position(dataview, arg);
        if (table && position >= 0) table->scrollToEnsureRowIsOnscreen(static_cast<int>(position));
    } else if (s == DV_SYM("selectcell")) {
        selectCell(static_cast<t_jdataview_cell *>(arg));
    } else if (s == DV_SYM("sortcolumn")) {
        // Only a direction of 1 sorts forwards; any other value sorts backwards.
        setSortColumn(column()->id, column()->sortdirection == 1);
        refresh();
    } else if (s == DV_SYM("resort")) {
        resort();
        refresh();
    } else if (s == DV_SYM("rowenabled")) {
        const auto *record = static_cast<t_jdataview_rowenable *>(arg);
        if (table && record && record->position >= 0) {
            juce::TableHeaderComponent &header = table->getHeader();
            // Goes through visible columns only, and cells without a control at this moment are
            // passed over.
            for (int i = 0, n = header.getNumColumns(true); i < n; ++i)
                enableCellComponent(static_cast<int>(record->position), header.getColumnIdOfIndex(i, true),
                                    record->enabled != 0);
        }
    } else if (s == DV_SYM("editcell")) {
        const auto *cell = static_cast<t_jdataview_cell *>(arg);
        if (cell && cell->position >= 0 && cell->column > 0)
            editCell(static_cast<int>(cell->position), static_cast<int>(cell->column));
    } else if (s == DV_SYM("keyfocuschanged")) {
        if (table) table->setWantsKeyboardFocus(dataview->keyfocusable != 0);
        // The view keeps its own flag for refusesFocus, so it is changed along with the table's
        // setting.
        refusesFocus_ = !dataview->keyfocusable;
    } else if (s == DV_SYM("borderchanged")) {
        if (table) {
            table->setOutlineThickness(dataview->borderthickness);
            if (dataview->bordercolorset) {
                const t_jrgba &c = dataview->bordercolor;
                table->setColour(juce::ListBox::outlineColourId,
                                 juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                                             static_cast<float>(c.blue), static_cast<float>(c.alpha)));
            }
        }
    } else if (s == DV_SYM("wantfree")) {
        // From now on endChange of the cell controls returns without sending anything or touching
        // the model.
        freePending = 1;
    } else if (s == DV_SYM("showallcolumns")) {
        showAllColumns();
    } else if (s == DV_SYM("usecharheight")) {
        // Takes effect the next time buildFont runs; the present font stays until then.
        normalFont = 0;
    } else {
        post("DataViewComponent::handleNotification: unknown notification [%s]", s->name);
    }
}

void DataViewComponent::selectCell(const t_jdataview_cell *cell) {
    if (!table || !cell || cell->position < 0) return;
    // Selects the whole row; the cell's column plays no part.
    table->selectRow(static_cast<int>(cell->position));
}

void DataViewComponent::editCell(int row, int columnId) {
    juce::Component *control = findCellControl(row, columnId);
    if (!control && table) {
        // A row scrolled out of sight may have no control, so it is brought into view and the
        // lookup repeated. If there is still none, the request is dropped.
        table->scrollToEnsureRowIsOnscreen(row);
        control = findCellControl(row, columnId);
    }
    if (auto *cell = dynamic_cast<DataTableComponent *>(control)) cell->startEditing();
}

juce::Component *DataViewComponent::findCellControl(int row, int columnId) {
    if (!table) return nullptr;
    // The cast turns away any component that is not a cell control, so callers get null for it.
    return dynamic_cast<DataTableComponent *>(table->getCellComponent(columnId, row));
}

void DataViewComponent::enableCellComponent(int row, int columnId, bool enabled) {
    if (juce::Component *control = findCellControl(row, columnId)) control->setEnabled(enabled);
}

// Needs an editing cell set by setEditingCell that still has its control. The editor itself is
// found through the keyboard focus, so the result is null while something other than a text editor
// has it.
juce::TextEditor *DataViewComponent::getOpenEditor() {
    if (editingColumn < 0 || editingRow < 0) return nullptr;
    if (!findCellControl(editingRow, editingColumn)) return nullptr;
    return dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
}
