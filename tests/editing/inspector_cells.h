// The cells of the floating inspector's table, as a user finds them on the screen.
#pragma once

#include "editing/editing_fixture.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"

namespace editingtest {

// The row's "value" cell on the inspector's table, scrolled into sight.
inline LabelCustomComponent *value_cell(rux::t_inspector *box, rux::t_attreditor *row) {
    DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(box->dv));
    if (!list || !list->getTable()) return nullptr;
    auto *table = list->getTable();
    int index = -1;
    for (int i = 0; i < table->getNumRows(); ++i)
        if (list->rowId(i) == row) index = i;
    int column = 0;
    auto &header = table->getHeader();
    for (int i = 0; i < header.getNumColumns(true); ++i)
        if (list->columnName(header.getColumnIdOfIndex(i, true)) == gensym("value")) column = header.getColumnIdOfIndex(i, true);
    if (index < 0 || !column) return nullptr;
    table->scrollToEnsureRowIsOnscreen(index);
    settle();
    return dynamic_cast<LabelCustomComponent *>(table->getCellComponent(column, index));
}

}  // namespace editingtest
