// Input of the data view's view: clicks, keys and the type-ahead search, dragging rows, the
// clues of cells and header cells, cell controls and the automatic column width.
#include "graphics/dataview/dataview_component.h"

#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "graphics/dataview/datatable_component.h"
#include "platform/plat_text.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/clue/jclue.h"
#include "view/canvas/painting/zoomable_component.h"
#include "view/jdrag.h"

using namespace rux;

namespace {

// The longest text the type-ahead keeps.
constexpr int kTypedLength = 31;
// A pause longer than this starts the typed text again.
constexpr juce::uint32 kTypingPause = 1000;

}  // namespace

// The table.

DataViewTable::DataViewTable(DataViewComponent &owner)
    : juce::TableListBox("dataview", &owner), owner(owner), cellMouse(*this) {
    setHeader(std::make_unique<DataViewHeader>(owner));
    // Passing true makes the listener receive the events of nested components too, such as rows,
    // cell controls and the header, so the handlers of CellMouse must convert positions to the
    // table's own coordinates.
    addMouseListener(&cellMouse, true);
    colourChanged();
}

void DataViewTable::colourChanged() {
    juce::TableListBox::colourChanged();
    // The area below the last row is painted by the table itself, under its viewport.
    setOpaque(false);
    // With an opaque viewport the stripes, grid and empty text drawn in paint() would be hidden
    // behind it.
    if (juce::Viewport *viewport = getViewport()) viewport->setOpaque(false);
}

// The listener is a member and dies before the base class does, so it is taken off first;
// otherwise the base would still hold a pointer to it.
DataViewTable::~DataViewTable() { removeMouseListener(&cellMouse); }

// The list box takes its own keys first, such as the arrows, return and delete. What it leaves
// goes to the type-ahead if it is a printable character; control characters lie below the space
// and are passed on.
bool DataViewTable::keyPressed(const juce::KeyPress &key) {
    if (juce::TableListBox::keyPressed(key)) return true;
    if (key.getTextCharacter() >= ' ') return owner.keyTyped(key);
    return false;
}

void DataViewTable::paint(juce::Graphics &g) {
    juce::TableListBox::paint(g);
    juce::Viewport *viewport = getViewport();
    if (!viewport) return;
    const int viewX = viewport->getViewPositionX();
    const int viewY = viewport->getViewPositionY();
    // Height of the real rows in content coordinates: 10 rows of 20 pixels end at 200. In an
    // unscrolled viewport 300 high, the clip below then leaves the 100 pixels from 200 to 300.
    const int rowsBottom = getNumRows() * getRowHeight();
    juce::Graphics::ScopedSaveState saved(g);
    if (!g.reduceClipRegion(viewport->getBounds())) return;
    // Content coordinates downwards, the visible area across.
    g.setOrigin(viewport->getX(), viewport->getY() - viewY);
    // When the rows fill the visible area the remaining height is clamped to 0, the clip becomes
    // empty and nothing is painted. The saved state undoes the shifted origin and the clip on
    // return.
    if (!g.reduceClipRegion(0, rowsBottom, viewport->getWidth(), juce::jmax(0, viewY + viewport->getHeight() - rowsBottom)))
        return;
    // The origin was moved vertically only, so the horizontal scroll is passed along for the
    // column lines, and the last argument is the bottom edge in content coordinates rather than a
    // height.
    owner.paintEmptyArea(g, viewX, viewport->getWidth(), viewY + viewport->getHeight());
}

// Yields row -1 and column 0 when the mouse is over no row. The column is looked up in the
// header's coordinates, so it stays right when the table is scrolled sideways.
void DataViewTable::CellMouse::cellAt(const juce::MouseEvent &e, int *row, int *columnId) {
    const juce::Point<int> p = e.getEventRelativeTo(&table).getPosition();
    *row = table.getRowContainingPosition(p.x, p.y);
    if (*row >= table.getNumRows()) *row = -1;
    const juce::Point<int> h = e.getEventRelativeTo(&table.getHeader()).getPosition();
    *columnId = *row >= 0 ? table.getHeader().getColumnIdAtX(h.x) : 0;
}

void DataViewTable::CellMouse::mouseEnter(const juce::MouseEvent &e) {
    // The header shows its own clues in DataViewHeader, so its events must not be taken for those
    // of a cell.
    if (e.eventComponent == &table.getHeader() || table.getHeader().isParentOf(e.eventComponent)) return;
    int row = -1;
    int column = 0;
    cellAt(e, &row, &column);
    // Entering and moving both end here; cellMouseMove compares with the cell last shown and
    // ignores movement inside it.
    table.owner.cellMouseMove(row, column, e);
}

void DataViewTable::CellMouse::mouseMove(const juce::MouseEvent &e) { mouseEnter(e); }

void DataViewTable::CellMouse::mouseExit(const juce::MouseEvent &e) {
    // Moving from one child to the next is no leaving.
    const juce::Point<int> p = e.getEventRelativeTo(&table).getPosition();
    if (table.getLocalBounds().contains(p)) return;
    table.owner.cellMouseExit(-1, 0, e);
}

// The header.

void DataViewHeader::clueAt(int x) {
    // The id is 0 where there is no column. That value is stored as well, so coming back from the
    // blank part counts as a fresh entry.
    const int id = getColumnIdAtX(x);
    if (id == clueColumn) return;
    // Kind 0 means the mouse came from no column, 1 that it moved over from another. Entering at
    // column 3 and going on to column 5 sends (3, 0) and then (5, 1).
    const int kind = clueColumn == 0 ? 0 : 1;
    clueColumn = id;
    if (id != 0) owner.headerClue(id, kind);
}

void DataViewHeader::mouseEnter(const juce::MouseEvent &e) {
    juce::TableHeaderComponent::mouseEnter(e);
    // Forgetting the last column makes the clue appear again even if the mouse returns to the same
    // one.
    clueColumn = 0;
    clueAt(e.getEventRelativeTo(this).x);
}

void DataViewHeader::mouseMove(const juce::MouseEvent &e) {
    juce::TableHeaderComponent::mouseMove(e);
    clueAt(e.getEventRelativeTo(this).x);
}

void DataViewHeader::mouseExit(const juce::MouseEvent &e) {
    juce::TableHeaderComponent::mouseExit(e);
    clueColumn = 0;
    owner.headerClueExit();
}

// The model's input.

int DataViewComponent::getNumRows() { return dataview ? static_cast<int>(indexmap_getsize(dataview->rows)) : 0; }

// The list box hands over the existing component and takes back the one to use, so this method
// must either return it or delete it. Returning null leaves the cell to paintCell alone.
juce::Component *DataViewComponent::refreshComponentForCell(int row, int columnId, bool, juce::Component *existing) {
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    void *id = rowId(row);
    long kind = c ? c->componentkind : 0;
    long options = 0;
    if (c && c->rowcomponentmsg && dataview->client && id) {
        // A client that picks the control row by row overrides the column's own kind. Kind starts
        // at 0, so a client that leaves it untouched gets no control in this row.
        kind = 0;
        object_method(dataview->client, c->rowcomponentmsg, c->name, id, &kind, &options);
    }
    auto *control = dynamic_cast<DataTableComponent *>(existing);
    if (kind == 0) {
        delete existing;
        return nullptr;
    }
    // A control is tied to a row id, not to a row number. After a sort or a deletion another id
    // can stand at this row, and the control is then built anew instead of showing the old row's
    // state.
    if (!control || control->getRowId() != id) {
        delete existing;
        control = datatable_makecontrol(*this, static_cast<int>(kind), options, row, columnId);
        if (!control) return nullptr;
        if (options & 0x1000) control->setEnabled(false);
    }
    // The cell position and value are renewed for a reused control as well, since the value may
    // have changed since the last refresh.
    control->setCell(row, columnId);
    control->updateValue();
    control->setRowId(id);
    return control;
}

// The order is the cell's menu first, then the selection, then the client's "selected" message.
// The menu blocks until it is closed, so its result reaches the client before the selection does.
void DataViewComponent::cellClicked(int row, int columnId, const juce::MouseEvent &) {
    if (!dataview) return;
    t_jcolumn *c = jdataview_columnbyid(dataview, columnId);
    void *id = rowId(row);
    if (c && c->cellmenumsg && dataview->client && id) {
        long count = 0;
        t_atom *items = nullptr;
        char *enabled = nullptr;
        object_method(dataview->client, c->cellmenumsg, c->name, id, &count, &items, &enabled);
        if (count > 0 && items) {
            juce::PopupMenu menu;
            // Item ids are the index plus one because the menu returns 0 when it is dismissed.
            // Separators count too: with "Cut", "-", "Paste", choosing the last one sends 3.
            // Without an enabled array every item can be chosen.
            for (long i = 0; i < count; ++i) {
                t_symbol *s = atom_getsym(&items[i]);
                const char *text = s ? s->name : "";
                if (std::string(text) == "-")
                    menu.addSeparator();
                else
                    menu.addItem(static_cast<int>(i + 1), plat::juce_text(text), !enabled || enabled[i] != 0);
            }
            // Without a display no menu can be shown, which is treated like a dismissed one.
            const int chosen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() ? menu.show() : 0;
            if (chosen > 0 && c->cellmenuresultmsg)
                object_method(dataview->client, c->cellmenuresultmsg, c->name, id, static_cast<long>(chosen));
        }
    }
    // With single selection the row is selected here explicitly. The focus is taken so that keys
    // go to the table, but only while it is showing, as JUCE requires for grabbing the focus.
    if (table && !dataview->canselectmultiple) {
        table->selectRow(row);
        if (table->isShowing()) table->grabKeyboardFocus();
    }
    t_symbol *name = columnName(columnId);
    if (name && id && jdataview_clienthas(dataview, DV_SYM("selected")))
        object_method(dataview->client, DV_SYM("selected"), name, id);
}

void DataViewComponent::cellDoubleClicked(int row, int columnId, const juce::MouseEvent &) {
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (name && id && jdataview_clienthas(dataview, DV_SYM("doubleclick")))
        object_method(dataview->client, DV_SYM("doubleclick"), name, id);
}

void DataViewComponent::sortOrderChanged(int columnId, bool forwards) {
    // Column 0 means that no column is sorted, so there is nothing to sort by.
    if (columnId == 0 || !dataview) return;
    jdataview_sort(&dataview->ob, columnName(columnId), forwards);
    // The sort changes which id stands at which row, so the view has to be read again afterwards.
    refresh();
}

int DataViewComponent::getColumnAutoSizeWidth(int columnId) {
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    double width = 100;
    if (c && c->autowidth) {
        int widest = 32;
        char text[2048];
        // Measures the text of every row, so the cost grows with the table. Cells whose text can't
        // be had are passed over.
        for (int row = getNumRows() - 1; row >= 0; --row)
            if (getCellText(row, columnId, text, sizeof(text)) == 0)
                widest = juce::jmax(widest, font.getStringWidth(plat::juce_text(text)));
        width = widest + 8;
    } else if (c && c->width != 0) {
        width = c->width;
    }
    juce::Component *component = nullptr;
    if (patcherView) object_method(patcherView, DV_SYM("getcomponent"), &component);
    if (auto *zoomable = dynamic_cast<ZoomableComponent *>(component))
        if (const ZoomState *zoom = zoomable->getZoomState()) return juce::roundToInt(width * zoom->zoom);
    return static_cast<int>(width);
}

void DataViewComponent::selectedRowsChanged(int lastRowSelected) {
    // A negative row means that nothing is selected, and the client is not told.
    if (lastRowSelected < 0) return;
    void *id = rowId(lastRowSelected);
    if (jdataview_clienthas(dataview, DV_SYM("selectedrow")))
        object_method(dataview->client, DV_SYM("selectedrow"), id);
}

void DataViewComponent::deleteKeyPressed(int) {
    if (dataview && dataview->deletekeydeletes) jdataview_deleteselectedrows(&dataview->ob);
}

// With a return key column set, only that column's control is activated. Otherwise the visible
// columns are tried from left to right until a control returns nonzero from activate(); cells
// without a control are skipped.
void DataViewComponent::returnKeyPressed(int row) {
    if (!dataview || !table || !table->isRowSelected(row)) return;
    if (dataview->returnkeycolumn) {
        if (auto *control = dynamic_cast<DataTableComponent *>(findCellControl(row, dataview->returnkeycolumn->id)))
            control->activate();
        // Returns even if that cell has no control, so the other columns are not tried as a
        // substitute.
        return;
    }
    juce::TableHeaderComponent &header = table->getHeader();
    for (int i = 0, n = header.getNumColumns(true); i < n; ++i)
        if (auto *control =
                dynamic_cast<DataTableComponent *>(findCellControl(row, header.getColumnIdOfIndex(i, true))))
            if (control->activate() != 0) break;
}

// Collects the typed characters and searches again after each one: "b" and then "a" within a
// second search for "b" and "ba".
bool DataViewComponent::keyTyped(const juce::KeyPress &key) {
    if (!dataview) return false;
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967000 to
    // 500 it gives 796.
    if (now - lastKeyTime > kTypingPause) {
        typed.clear();
        jdataview_typeahead(&dataview->ob, "");
    }
    // A space is consumed without joining the typed text or renewing the pause.
    if (key.getTextCharacter() == ' ') return true;
    // The limit counts UTF-8 bytes and is tested before appending. Once it is reached further
    // characters are dropped, though each still renews the pause and repeats the search.
    if (typed.getNumBytesAsUTF8() < kTypedLength) typed += juce::String::charToString(key.getTextCharacter());
    lastKeyTime = now;
    jdataview_typeahead(&dataview->ob, typed.toRawUTF8());
    return false;
}

// An empty string tells the list box not to start a drag. Of several selected rows only the first
// in the set is dragged.
juce::var DataViewComponent::getDragSourceDescription(const juce::SparseSet<int> &rows) {
    if (!dataview || !dataview->dragenabled || rows.isEmpty()) return juce::String();
    void *id = rowId(rows[0]);
    if (!dataview->client || !id) return juce::String();
    auto *object = static_cast<t_object *>(object_method(dataview->client, DV_SYM("getrowobject"), id));
    if (!object) return juce::String();
    // One drag at a time: the drag object lives until the next drag starts or the view goes.
    if (dragObject) freeobject(dragObject);
    dragObject = jdrag_new();
    jdrag_appenditem(dragObject, object);
    return juce::String(jdrag_tostring(dragObject));
}

// Clues.

void DataViewComponent::showClueTexts(const char *first, const char *second, bool element, long highlight) {
    // The two kinds of clue take their texts in opposite order: an element clue is given the
    // second text first.
    if (element)
        jclue_showelement(second, first);
    else
        jclue_show(first, highlight, second);
}

void DataViewComponent::showCellClue(int row, int columnId) {
    // The cell is remembered before it is known whether it has a clue, so a cell without one is
    // not asked again on each movement of the mouse.
    clueRow = row;
    clueColumn = columnId;
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    void *id = rowId(row);
    if (!c || !c->cellcluemsg || !dataview->client || !id) return;
    char *first = nullptr;
    char *second = nullptr;
    char element = 0;
    char highlight = 0;
    // The call is untyped, so the client must write through exactly these pointer types: two char
    // pointers, then two single chars.
    object_method(dataview->client, c->cellcluemsg, c->name, id, &first, &second, &element, &highlight);
    if (first && second) showClueTexts(first, second, element != 0, highlight);
}

void DataViewComponent::cellMouseEnter(int row, int columnId, const juce::MouseEvent &) {
    if (row >= 0 && columnId > 0) showCellClue(row, columnId);
}

// Turns a stream of movements into one enter per cell and one exit. Over the empty area the first
// event clears the clue and sets the row to -1; the next ones find clueRow negative and do
// nothing.
void DataViewComponent::cellMouseMove(int row, int columnId, const juce::MouseEvent &e) {
    if (row == clueRow && columnId == clueColumn) return;
    if (row < 0 || columnId <= 0) {
        if (clueRow >= 0) cellMouseExit(clueRow, clueColumn, e);
        return;
    }
    cellMouseEnter(row, columnId, e);
}

void DataViewComponent::cellMouseExit(int, int, const juce::MouseEvent &) {
    jclue_show("", -1, "");
    // Set to a cell that can't exist, so that returning to the same cell shows its clue again.
    clueRow = -1;
    clueColumn = -1;
}

void DataViewComponent::headerClue(int columnId, int kind) {
    char *first = nullptr;
    char *second = nullptr;
    char element = 0;
    if (dataview && dataview->columnheadercluemsg && dataview->client)
        object_method(dataview->client, dataview->columnheadercluemsg, static_cast<long>(columnId),
                      static_cast<long>(kind), &first, &second, &element);
    // Without a text from the client the general clue for column headers is shown. If the client
    // gives only the first text, nothing is shown.
    if (!first) {
        jclue_showelement("columnheader", "jdataview");
        return;
    }
    if (second) showClueTexts(first, second, element != 0, 0);
}

void DataViewComponent::headerClueExit() { jclue_show("", -1, ""); }

// Header events.

void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *) {
    fitLastColumn();
    readColumnVisibility();
}

// Resizing and sorting neither show nor hide a column, so unlike in tableColumnsChanged the
// visibility is not read again.
void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent *) { fitLastColumn(); }

void DataViewComponent::tableSortOrderChanged(juce::TableHeaderComponent *) { fitLastColumn(); }

// The font panel.

void DataViewComponent::showFontPanel(bool show) {
    if (!dataview || !dataview->client) return;
    t_object *target = nullptr;
    long count = 0;
    t_atom *atoms = nullptr;
    // The client names the object whose font is edited and hands over an array of atoms, which
    // this method then owns and frees at the end, whether or not a panel was found.
    object_method(dataview->client, DV_SYM("getfonttarget"), &target, &count, &atoms);
    if (target && count) {
        if (t_object *panel = fontpanel_get()) {
            // The panel is given its target even when it is not to be shown, so an open panel
            // follows the data view. The count is cast because the untyped call passes arguments
            // of pointer size.
            object_method(panel, DV_SYM("set"), reinterpret_cast<void *>(count), atoms, target);
            if (show) object_method(panel, DV_SYM("show"));
        }
    }
    sysmem_freeptr(atoms);
}
