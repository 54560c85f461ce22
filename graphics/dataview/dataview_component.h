// The view of a data view inside one patcher view: a table with its column header that paints
// rows and cells from the client's answers, turns clicks, keys and drags into client messages,
// and follows the data view's notifications. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

#include "rux_atom.h"
#include "rux_jgraphics.h"
#include "graphics/dataview/jdataview.h"

class DataViewComponent;

// The table: adds to the toolkit's table the type-ahead key, the painting of the empty area
// below the last row and the cell under the mouse.
class DataViewTable : public juce::TableListBox {
public:
    explicit DataViewTable(DataViewComponent &owner);
    ~DataViewTable() override;

    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void colourChanged() override;

    DataViewComponent &owner;

private:
    // Watches the mouse over the rows and cells of the table.
    struct CellMouse : juce::MouseListener {
        explicit CellMouse(DataViewTable &table) : table(table) {}
        void mouseEnter(const juce::MouseEvent &e) override;
        void mouseMove(const juce::MouseEvent &e) override;
        void mouseExit(const juce::MouseEvent &e) override;
        // The row and column under the event, -1 and 0 when none.
        void cellAt(const juce::MouseEvent &e, int *row, int *columnId);
        DataViewTable &table;
    };
    CellMouse cellMouse;
};

// The header: raises the clue hooks as the mouse enters, moves over and leaves its cells.
class DataViewHeader : public juce::TableHeaderComponent {
public:
    explicit DataViewHeader(DataViewComponent &owner) : owner(owner) {}

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    void clueAt(int x);

    DataViewComponent &owner;
    int clueColumn = 0;
};

class DataViewComponent : public juce::Component,
                          public juce::TableListBoxModel,
                          public juce::ComponentListener,
                          public juce::TableHeaderComponent::Listener {
public:
    explicit DataViewComponent(rux::t_jdataview *dataview);
    ~DataViewComponent() override;

    // Makes the view of a data view (what jdataview_patchervis attaches). Tests may replace the
    // maker to watch the views.
    static DataViewComponent *create(rux::t_jdataview *dataview);
    static void setFactory(std::function<DataViewComponent *(rux::t_jdataview *)> factory);

    // Binding to a patcher view: font, table, header and scroll bars.
    void bind(t_object *patcherView);
    // The step one main-loop turn later: follow the patcher view's component.
    void attachToContainer();
    // Stops listening to the container and the header.
    void detach();
    // The data view goes away first: the view shows no rows and sends nothing any more.
    void dataViewFreed();

    // Component.
    void lookAndFeelChanged() override;
    void resized() override;
    void focusGained(FocusChangeType cause) override;

    // Own operations.
    virtual void setSortColumn(int columnId, bool forwards);
    virtual void resort();
    virtual int getSortColumn();
    virtual void fitLastColumn();
    virtual void readColumnVisibility();
    virtual void refresh();
    virtual void showAllColumns();
    virtual void setPaintedRowCount(int count);
    virtual void handleNotification(rux::t_jdataview *dataview, t_symbol *s, void *arg);
    virtual void update();
    virtual void addColumn(rux::t_jcolumn *column);
    virtual void removeColumn(rux::t_jcolumn *column);
    virtual void renameColumn(rux::t_jcolumn *column, t_symbol *label);
    virtual void setColumnVisible(rux::t_jcolumn *column, bool visible);
    virtual void setColumnDraggable(rux::t_jcolumn *column, bool on);
    virtual void setColumnResizable(rux::t_jcolumn *column, bool on);
    virtual void setColumnSortable(rux::t_jcolumn *column, bool on);
    virtual void setColumnHideable(rux::t_jcolumn *column, bool on);
    virtual long getCellTextLength(int row, int columnId, long *length);
    virtual long getCellText(int row, int columnId, char *buffer, long size);
    // The text of a numeric cell without text of its own: its value (paintCell).
    void valueText(rux::t_jcolumn *c, void *id, char *buffer, long size);
    virtual long getCellUnits(int row, int columnId, char *buffer, long size);
    virtual long getCellUnitSyms(int row, int columnId, long *count, t_atom **atoms);
    virtual long setCellUnits(int row, int columnId, t_symbol *unit);
    virtual void getCellTextColour(int row, int columnId, t_jrgba *colour);
    virtual void getCellTextStyle(int row, int columnId, long *style);
    virtual void getCellDescription(int row, int columnId, char *buffer);
    virtual void enableCellComponent(int row, int columnId, bool enabled);
    virtual void showFontPanel(bool show);

    // Table model.
    int getNumRows() override;
    void paintRowBackground(juce::Graphics &g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent &e) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent &e) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    int getColumnAutoSizeWidth(int columnId) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    // Added: a key typed in the table (type-ahead search); true when it was used.
    virtual bool keyTyped(const juce::KeyPress &key);
    // Added: whether the view refuses the keyboard focus.
    virtual bool refusesFocus() { return refusesFocus_ != 0; }
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    // Added: the mouse entering, leaving and moving over cells.
    virtual void cellMouseEnter(int row, int columnId, const juce::MouseEvent &e);
    virtual void cellMouseExit(int row, int columnId, const juce::MouseEvent &e);
    virtual void cellMouseMove(int row, int columnId, const juce::MouseEvent &e);
    // Added: the area below the last row, in content coordinates of the table; a list without
    // rows shows the client's word for that on its first rows.
    virtual void paintEmptyArea(juce::Graphics &g, int scrollX, int width, int height);
    // What the client says a list without rows holds ("getemptytext"), or nothing.
    juce::String getEmptyText() const;

    // Container and header.
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void tableColumnsChanged(juce::TableHeaderComponent *) override;
    void tableColumnsResized(juce::TableHeaderComponent *) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *) override;
    // Added: the clue of a header cell (kinds 0 and 1), and leaving the header.
    virtual void headerClue(int columnId, int kind);
    virtual void headerClueExit();

    // What the model and the cell controls use.
    rux::t_jdataview *getDataView() const { return dataview; }
    t_object *getPatcherView() const { return patcherView; }
    DataViewTable *getTable() const { return table.get(); }
    const juce::Font &getFont() const { return font; }
    bool isFreePending() const { return freePending != 0; }
    int getRowHeight() const { return static_cast<int>(rowHeight); }
    void setEditingCell(int columnId, int row) {
        editingColumn = columnId;
        editingRow = row;
    }
    // The open cell text editor, or null.
    juce::TextEditor *getOpenEditor();
    // The cell's control, or null.
    juce::Component *findCellControl(int row, int columnId);
    // The client's cell message with (column name, row id) first; false when not sent.
    t_symbol *columnName(int columnId);
    void *rowId(int row);

private:
    void buildFont();
    // The container rule: the view's new size when it follows its container.
    void applyContainerRule(int containerWidth, int containerHeight);
    void paintRowStripe(juce::Graphics &g, int row, float x, float width, float top, float bottom);
    void whiteLines(juce::Graphics &g, float x, float width, int height);
    void showCellClue(int row, int columnId);
    void showClueTexts(const char *first, const char *second, bool element, long highlight);
    void editCell(int row, int columnId);
    void selectCell(const rux::t_jdataview_cell *cell);
    t_object *client() const;

    rux::t_jdataview *dataview;
    t_object *patcherView = nullptr;
    std::unique_ptr<DataViewTable> table;
    int32_t paintedRowCount = 0;
    juce::Font font;
    char freePending = 0;
    int editingColumn = -1;
    int editingRow = -1;
    double rowHeight = 18;
    double fontSize = 14;
    t_symbol *fontName = nullptr;
    juce::Component::SafePointer<juce::Component> container;
    int clueRow = -1;
    int clueColumn = -1;
    juce::String typed;
    juce::uint32 lastKeyTime = 0;
    char refusesFocus_ = 0;
    char normalFont = 1;
    t_object *dragObject = nullptr;  // the drag object of the last drag of rows
};
