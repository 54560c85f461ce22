// What the cell controls share, and the making of a control of a kind.
#include "graphics/dataview/cell_controls.h"

#include "rux_sysmem.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "platform/plat_text.h"

using namespace rux;

namespace rux {

// Shared helpers of the cell controls: they end a change whose control may be gone, turn atoms and
// colours into toolkit values, ask the client for menu items, and make the control for a kind. A
// CellChange keeps ids and a safe pointer instead of the control, and looks the column up again
// when it ends.
CellChange::CellChange(DataViewComponent &v, int columnId, void *rowId)
    : view(&v), columnId(columnId), rowId(rowId) {}

void CellChange::end() {
    auto *v = dynamic_cast<DataViewComponent *>(view.getComponent());
    if (!v || v->isFreePending()) return;
    t_jdataview *x = v->getDataView();
    t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
    if (!c) return;
    // Cleared before the client is told, and also when the column has no end message to send.
    x->valuechangeopen = 0;
    if (c->endchangemsg && x->client && rowId) object_method(x->client, c->endchangemsg, c->name, rowId);
}

juce::String cell_atomstext(long count, const t_atom *atoms) {
    if (count <= 0 || !atoms) return {};
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(count, atoms, &size, &text, 0) != RUX_ERR_NONE || !text) return {};
    juce::String s = plat::juce_text(text);
    // The text buffer is ours to free, once the string has been made from it.
    sysmem_freeptr(text);
    return s;
}

juce::String cell_itemtext(const t_atom &item) {
    if (atom_gettype(&item) == A_SYM) return plat::juce_text(atom_getsym(&item)->name);
    return cell_atomstext(1, &item);
}

juce::Colour cell_colour(const t_jrgba &c) {
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

void cell_paintdropmark(juce::Graphics &g, int width, int height, bool enabled) {
    g.setColour(juce::Colour(100, 100, 100).withAlpha(enabled ? 1.0f : 0.5f));
    const float right = static_cast<float>(width) - 4.0f;
    // At width 100 and height 20 the triangles span x 90 to 96, with their tips at y 6 and y 14.
    const float left = static_cast<float>(width) - 10.0f;
    const float mid = static_cast<float>(height) * 0.5f;
    juce::Path up, down;
    up.addTriangle(left, mid - 1.0f, right, mid - 1.0f, (left + right) * 0.5f, mid - 4.0f);
    down.addTriangle(left, mid + 1.0f, right, mid + 1.0f, (left + right) * 0.5f, mid + 4.0f);
    g.fillPath(up);
    g.fillPath(down);
}

// Clears *enabled first, so after an early return the caller has no enable bytes to free.
long cell_getmenu(DataViewComponent &view, int row, int columnId, t_atom *items, long room, char **enabled) {
    *enabled = nullptr;
    t_jdataview *x = view.getDataView();
    t_symbol *name = view.columnName(columnId);
    void *id = view.rowId(row);
    if (!x || !x->client || !name || !id || !jdataview_clienthas(x, DV_SYM("getcellmenu"))) return 0;
    // Goes in as the room in items and comes back as the client's count.
    long count = room;
    object_method(x->client, DV_SYM("getcellmenu"), name, id, &count, items, enabled);
    // With room for 64, an answer of 70 gives 64 and one of -1 gives 0, so callers can loop over
    // the result directly.
    return count < 0 ? 0 : (count > room ? room : count);
}

}  // namespace rux

// Gives a new control, or null for a kind outside 1..5, which the caller must check for.
DataTableComponent *datatable_makecontrol(DataViewComponent &view, int kind, long options, int row, int columnId) {
    switch (kind) {
        case 1: return new CheckBoxCustomComponent(view, row, columnId, options);
        case 2: return new LabelCustomComponent(view, row, columnId, options);
        case 3: return new SliderCustomComponent(view, row, columnId, options);
        case 4: return new ColorCustomComponent(view, row, columnId, options);
        case 5: return new MenuCustomComponent(view, row, columnId, options);
        default: return nullptr;
    }
}
