// The base of the live controls a data view cell can hold (check box, text, slider, colour,
// menu): the cell it belongs to, the reading and writing of its value through the client, and
// the clue of the cell under the mouse.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "rux_atom.h"

class DataViewComponent;

class DataTableComponent : public juce::Component {
public:
    DataTableComponent(DataViewComponent &view, int row, int columnId, long options);
    ~DataTableComponent() override;

    void paint(juce::Graphics &g) override;

    virtual void reserved() {}
    // Reloads the value from the client.
    virtual void updateValue() {}
    // The view's table selects this row alone; then the client hears "selected".
    virtual void clicked();
    // The same with "contextualclick".
    virtual void contextClicked();
    // The return key: 0 when nothing was done.
    virtual long activate() { return 0; }
    virtual void setRowId(void *id) { rowId = id; }
    virtual void *getRowId() { return rowId; }
    virtual void startEditing() {}
    virtual bool hasCustomPaint() { return false; }

    // Places the control at a cell (the table reuses controls).
    void setCell(int newRow, int newColumnId);
    int getRow() const { return row; }
    int getColumnId() const { return columnId; }
    long getOptions() const { return options; }

    // Value access through the client's messages.
    long readLong();
    double readFloat();
    // Reads up to 16 atoms; the count read.
    long readAtoms(t_atom *atoms);
    void writeLong(long value);
    void writeFloat(double value);
    void writeText(const char *text);
    void writeAtoms(long count, t_atom *atoms);
    void beginChange();
    void endChange();

    // Draws the faint line at the cell's right edge.
    static void paintGridLine(juce::Graphics &g, int width, int height);

protected:
    DataViewComponent &view;
    int row;
    int columnId;
    void *rowId = nullptr;
    char noChangeSentYet = 1;
    long options;

private:
    // Forwards the mouse entering and leaving the control or any child to the view's clues.
    struct DataTableMouseListener : juce::MouseListener {
        explicit DataTableMouseListener(DataTableComponent &owner) : owner(owner) {}
        void mouseEnter(const juce::MouseEvent &e) override;
        void mouseExit(const juce::MouseEvent &e) override;
        DataTableComponent &owner;
    };
    DataTableMouseListener mouseListener;
};

// Makes the control of a cell kind (1 check box, 2 text, 3 slider, 4 colour, 5 menu), or null.
DataTableComponent *datatable_makecontrol(DataViewComponent &view, int kind, long options, int row, int columnId);
