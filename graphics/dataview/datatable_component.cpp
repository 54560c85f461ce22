// The base of the cell controls.
#include "graphics/dataview/datatable_component.h"

#include "rux_atom.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "graphics/dataview/dataview_component.h"

using namespace rux;

// Ties a control to its cell and carries values between it and the data view's client. A control
// holds a row and a column id; every read or write turns them into the column's name and the row's
// id through the view at that moment, so setCell can move a control by changing those two numbers
// and the column property. The typed readers and writers go through readAtoms and writeAtoms,
// while beginChange and endChange bracket an edit and keep the model's valuechangeopen flag.
DataTableComponent::DataTableComponent(DataViewComponent &view, int row, int columnId, long options)
    : view(view), row(row), columnId(columnId), options(options), mouseListener(*this) {
    getProperties().set("_tableColumnID", columnId);
    addMouseListener(&mouseListener, true);
}

// The listener is a member and is destroyed before the Component base, so it must be taken off
// here while both still exist.
DataTableComponent::~DataTableComponent() { removeMouseListener(&mouseListener); }

void DataTableComponent::setCell(int newRow, int newColumnId) {
    row = newRow;
    columnId = newColumnId;
    getProperties().set("_tableColumnID", columnId);
}

void DataTableComponent::paintGridLine(juce::Graphics &g, int width, int height) {
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}

void DataTableComponent::paint(juce::Graphics &g) { paintGridLine(g, getWidth(), getHeight()); }

namespace {

// Selects the row first, so the table's selection is already up to date when the client gets the
// message. Without a data view the column name is null, which ends the test before x is used.
void select_alone_and_tell(DataViewComponent &view, int row, int columnId, t_symbol *message) {
    if (DataViewTable *table = view.getTable()) table->selectRow(row);
    t_jdataview *x = view.getDataView();
    t_symbol *name = view.columnName(columnId);
    void *id = view.rowId(row);
    if (name && id && jdataview_clienthas(x, message)) object_method(x->client, message, name, id);
}

}  // namespace

void DataTableComponent::clicked() { select_alone_and_tell(view, row, columnId, DV_SYM("selected")); }

void DataTableComponent::contextClicked() {
    select_alone_and_tell(view, row, columnId, DV_SYM("contextualclick"));
}

// The buffer must have room for 16 atoms, the limit passed to the model.
long DataTableComponent::readAtoms(t_atom *atoms) {
    long count = 0;
    jdataview_getcellvalue(view.getDataView(), view.columnName(columnId), view.rowId(row), 16, &count, atoms);
    return count;
}

long DataTableComponent::readLong() {
    t_atom atoms[16];
    return readAtoms(atoms) > 0 ? atom_getlong(&atoms[0]) : 0;
}

double DataTableComponent::readFloat() {
    t_atom atoms[16];
    return readAtoms(atoms) > 0 ? atom_getfloat(&atoms[0]) : 0.0;
}

void DataTableComponent::writeAtoms(long count, t_atom *atoms) {
    t_jdataview *x = view.getDataView();
    t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
    void *id = view.rowId(row);
    if (!c || !c->valuemsg || !x->client || !id) return;
    object_method(x->client, c->valuemsg, c->name, id, count, atoms);
}

void DataTableComponent::writeLong(long value) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(value));
    writeAtoms(1, &a);
}

void DataTableComponent::writeFloat(double value) {
    t_atom a;
    atom_setfloat(&a, static_cast<t_atom_float>(value));
    writeAtoms(1, &a);
}

void DataTableComponent::writeText(const char *text) {
    // With this bit the whole text goes out as one symbol; without it the text is parsed, so "10
    // 20" becomes two numbers.
    if (options & 0x1) {
        t_atom a;
        atom_setsym(&a, gensym(text ? text : ""));
        writeAtoms(1, &a);
        return;
    }
    long count = 0;
    t_atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text ? text : "");
    writeAtoms(count, atoms);
    // The parsed atoms live only until the message returns.
    sysmem_freeptr(atoms);
}

void DataTableComponent::beginChange() {
    t_jdataview *x = view.getDataView();
    t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
    if (!c) return;
    void *id = view.rowId(row);
    if (c->beginchangemsg && x->client && id) object_method(x->client, c->beginchangemsg, c->name, id);
    // Set even when the column has no begin message or the row has no id; endChange clears it.
    x->valuechangeopen = 1;
}

void DataTableComponent::endChange() {
    if (view.isFreePending()) return;
    t_jdataview *x = view.getDataView();
    t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
    if (!c) return;
    // Cleared before the client is told, so the edit already counts as closed while the client
    // handles the message.
    x->valuechangeopen = 0;
    void *id = view.rowId(row);
    if (c->endchangemsg && x->client && id) object_method(x->client, c->endchangemsg, c->name, id);
}

void DataTableComponent::DataTableMouseListener::mouseEnter(const juce::MouseEvent &e) {
    owner.view.cellMouseEnter(owner.row, owner.columnId, e);
}

void DataTableComponent::DataTableMouseListener::mouseExit(const juce::MouseEvent &e) {
    owner.view.cellMouseExit(owner.row, owner.columnId, e);
}
