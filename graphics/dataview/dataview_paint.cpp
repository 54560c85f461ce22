// Painting of the data view's view: row backgrounds, cells (painted text or the client's own
// painting), the stripes below the last row and the grid.
#include "graphics/dataview/dataview_component.h"

#include <cstdio>

#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "graphics/dataview/datatable_component.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "platform/plat_text.h"
#include "view/canvas/painting/zoomable_component.h"

using namespace rux;

namespace {

// Size in bytes of the stack buffer for one cell's text, terminating zero included.
constexpr long kPaintTextSize = 2048;

juce::Colour colour_of(const t_jrgba &c) {
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// The zoom transform of the patcher view's component, identity when it has none.
juce::AffineTransform zoom_of(t_object *patcherView) {
    juce::Component *component = nullptr;
    if (patcherView) object_method(patcherView, DV_SYM("getcomponent"), &component);
    if (auto *zoomable = dynamic_cast<ZoomableComponent *>(component))
        if (const ZoomState *zoom = zoomable->getZoomState()) return zoom->transform;
    return {};
}

}  // namespace

// Marks the inner edges of the row insets; an inset of 0 gets no line. With a height of 20 and
// insets of 2 and 3 the lines lie at y = 2 and y = 16, the first and last pixel rows of the filled
// part. The caller must have checked dataview.
void DataViewComponent::whiteLines(juce::Graphics &g, float x, float width, int height) {
    g.setColour(juce::Colours::white);
    if (dataview->toprowinset != 0) g.fillRect(x, static_cast<float>(dataview->toprowinset), width, 1.0f);
    if (dataview->bottomrowinset != 0)
        g.fillRect(x, static_cast<float>(height - dataview->bottomrowinset - 1), width, 1.0f);
}

// Paints one stripe below the real rows, without asking the client since no row id exists there.
// The gradient runs over the stripe's own top and bottom, so each stripe looks alike; without it
// odd rows take rowcolor2.
void DataViewComponent::paintRowStripe(juce::Graphics &g, int row, float x, float width, float top, float bottom) {
    if (dataview->usegradient) {
        g.setGradientFill(juce::ColourGradient(colour_of(dataview->rowcolor1), 0, top, colour_of(dataview->rowcolor2),
                                               0, bottom, false));
    } else {
        t_jrgba c = (row & 1) ? dataview->rowcolor2 : dataview->rowcolor1;
        g.setColour(colour_of(c));
    }
    g.fillRect(x, top, width, bottom - top);
}

// The first case that applies wins: the selection colour, then the client's cell colours, then the
// gradient or the row colour. The insets at the top and bottom are left unpainted.
void DataViewComponent::paintRowBackground(juce::Graphics &g, int row, int width, int height, bool selected) {
    if (!dataview) return;
    // The cell-independent fills span just the clip's width, which is enough because their colour
    // doesn't vary across the row.
    const juce::Rectangle<int> clip = g.getClipBounds();
    const float x = static_cast<float>(clip.getX());
    const float w = static_cast<float>(clip.getWidth());
    const float top = static_cast<float>(dataview->toprowinset);
    const float bottom = static_cast<float>(height - dataview->bottomrowinset);
    // Insets that use up the whole row height leave nothing to fill.
    if (bottom <= top) return;
    // With customselectcolor set, a selected row is painted like the others here, and showing the
    // selection is left to the client.
    if (selected && !dataview->customselectcolor) {
        const juce::Colour c = colour_of(dataview->selectcolor);
        if (dataview->usegradient)
            g.setGradientFill(juce::ColourGradient(c.brighter(0.5f), 0, top, c, 0, bottom, false));
        else
            g.setColour(c);
        g.fillRect(x, top, w, bottom - top);
        return;
    }
    void *id = rowId(row);
    const long parity = row & 1;
    // The colour of a whole row: the client's, else the alternating ones.
    auto rowColour = [&]() {
        // The alternating colour is put in first, so a client that doesn't write to it keeps the
        // default.
        t_jrgba c = parity ? dataview->rowcolor2 : dataview->rowcolor1;
        if (id && jdataview_clienthas(dataview, DV_SYM("getrowcolor")))
            object_method(dataview->client, DV_SYM("getrowcolor"), id, parity, &c);
        return colour_of(c);
    };
    // A client with cell colours paints column by column, and the gradient setting has no effect
    // in this branch.
    if (jdataview_clienthas(dataview, DV_SYM("getcellcolor")) && table) {
        juce::TableHeaderComponent &header = table->getHeader();
        // Right edge of the last column painted. It stays 0 when no column is visible, and the
        // whole width then gets the row colour below.
        float right = 0;
        for (int i = 0, n = header.getNumColumns(true); i < n; ++i) {
            const juce::Rectangle<int> column = header.getColumnPosition(i);
            t_jrgba c = parity ? dataview->rowcolor2 : dataview->rowcolor1;
            t_symbol *name = columnName(header.getColumnIdOfIndex(i, true));
            // A row without an id isn't offered to the client and keeps its alternating colour.
            if (name && id) object_method(dataview->client, DV_SYM("getcellcolor"), name, id, parity, &c);
            g.setColour(colour_of(c));
            g.fillRect(static_cast<float>(column.getX()), top, static_cast<float>(column.getWidth()), bottom - top);
            whiteLines(g, static_cast<float>(column.getX()), static_cast<float>(column.getWidth()), height);
            right = static_cast<float>(column.getRight());
        }
        // Fills what lies right of the last column: with columns ending at 180 in a row 240 wide,
        // the last 60 pixels take the row colour.
        if (right < static_cast<float>(width)) {
            g.setColour(rowColour());
            g.fillRect(right, top, static_cast<float>(width) - right, bottom - top);
            whiteLines(g, right, static_cast<float>(width) - right, height);
        }
        return;
    }
    if (!dataview->usegradient) {
        g.setColour(rowColour());
        g.fillRect(x, top, w, bottom - top);
    } else {
        // In gradient mode the client's getrowcolor is not asked, and odd and even rows look the
        // same.
        g.setGradientFill(juce::ColourGradient(colour_of(dataview->rowcolor1), 0, top, colour_of(dataview->rowcolor2), 0,
                                               bottom, false));
        g.fillRect(x, top, w, bottom - top);
    }
    whiteLines(g, x, w, height);
}

// A column with a paint message is drawn wholly by the client; any other gets its text with
// colour, style and indent. Both kinds end with the grid line, so it lies on top of what was
// drawn.
void DataViewComponent::paintCell(juce::Graphics &g, int row, int columnId, int width, int height, bool selected) {
    if (!dataview) return;
    t_jcolumn *c = jdataview_columnbyid(dataview, columnId);
    if (!c) return;
    void *id = rowId(row);
    if (c->custompaintmsg) {
        if (dataview->client && id && patcherView) {
            // Wraps the current JUCE graphics in a context for the client, with the patcher's zoom
            // and the cell's size.
            t_jgraphics *context =
                jgraphics_create_for_graphics(g, zoom_of(patcherView), static_cast<double>(width), static_cast<double>(height));
            patcherview_set_jgraphics(patcherView, context);
            object_method(dataview->client, c->custompaintmsg, patcherView, c->name, id, static_cast<double>(width),
                          static_cast<double>(height), static_cast<long>(selected));
            // The view must let go of the context before it is freed, or it would keep a pointer
            // to freed memory. The context is thus valid only during the client's call.
            patcherview_set_jgraphics(patcherView, nullptr);
            jgraphics_free(context);
        }
    } else {
        char text[kPaintTextSize];
        // A nonzero result means that the cell has no text to show, and only the grid line is
        // painted.
        if (getCellText(row, columnId, text, kPaintTextSize) == 0) {
            // An empty text may be replaced by the cell's value, which valueText does for plain
            // numeric columns and otherwise leaves the buffer as it is.
            if (!text[0]) valueText(c, id, text, kPaintTextSize);
            t_jrgba colour{0, 0, 0, 1};
            getCellTextColour(row, columnId, &colour);
            long style = 0;
            getCellTextStyle(row, columnId, &style);
            double indent = 0;
            if (c->indentspacing != 0 && jdataview_clienthas(dataview, DV_SYM("getcellindentlevel"))) {
                // The level comes back in the pointer-sized result of the untyped call. Level 2
                // with a spacing of 12 indents by 24, so the text starts at x = 28 with the margin
                // of 4.
                const auto level = reinterpret_cast<intptr_t>(
                    object_method(dataview->client, DV_SYM("getcellindentlevel"), c->name, id));
                indent = static_cast<double>(level) * c->indentspacing;
            }
            // A copy, so that one cell's style doesn't carry over into the view's own font and the
            // following cells.
            juce::Font f = font;
            if (style != 0) f.setStyleFlags(static_cast<int>(style));
            g.setFont(f);
            g.setColour(colour_of(colour));
            g.drawText(plat::juce_text(text), static_cast<int>(indent + 4), 0, width - 4, height,
                       juce::Justification::centredLeft, true);
        }
    }
    if (dataview->drawgrid) DataTableComponent::paintGridLine(g, width, height);
}

// Vertical positions count from the top of row 0, and height is the bottom edge of the visible
// area in those coordinates. Horizontally x = 0 is the left of the visible area, which is why only
// the columns need scrollX.
void DataViewComponent::paintEmptyArea(juce::Graphics &g, int scrollX, int width, int height) {
    if (!dataview || !table) return;
    // At least 1, since a row height of 0 would keep the stripe loop from advancing.
    const int rowh = juce::jmax(1, getRowHeight());
    // The stripes go on where the rows stop, with the same numbering, so the colours keep
    // alternating: after 7 rows of 20 pixels the first stripe is row 7 at y = 140 and takes
    // rowcolor2.
    const int first = static_cast<int>(paintedRowCount * rowh);
    for (int y = first, row = paintedRowCount; y < height; y += rowh, ++row)
        paintRowStripe(g, row, 0.0f, static_cast<float>(width), static_cast<float>(y), static_cast<float>(y + rowh));
    if (dataview->drawgrid) {
        juce::TableHeaderComponent &header = table->getHeader();
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        for (int i = 0, n = header.getNumColumns(true); i < n; ++i) {
            // Moves the column's edge from header to visible coordinates: an edge at 250 scrolled
            // by 100 lies at 150, and its line fills x = 149. Edges outside the visible width are
            // skipped.
            const int right = header.getColumnPosition(i).getRight() - scrollX;
            if (right > 0 && right <= width) g.fillRect(right - 1, first, 1, height - first);
        }
    }
    if (table->getNumRows() != 0) return;
    const juce::String empty = getEmptyText();
    if (empty.isEmpty()) return;
    // Over the grid, on a ground of the first stripe's colour so that no line crosses the words.
    g.setFont(font);
    // Leaves 4 pixels on both sides of the words but never exceeds the visible width; a longer
    // text is shortened when drawn.
    const int textWidth = juce::jmin(width, font.getStringWidth(empty) + 8);
    // Centred across and half a row down: with rows of 20 pixels it covers y = 10 to 30.
    const juce::Rectangle<int> band((width - textWidth) / 2, rowh / 2, textWidth, rowh);
    g.setColour(colour_of(dataview->rowcolor1));
    g.fillRect(band);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawText(empty, band, juce::Justification::centred, true);
}

// Gives an empty string when the client doesn't know the message or returns no symbol, and
// paintEmptyArea then draws no band.
juce::String DataViewComponent::getEmptyText() const {
    if (!dataview || !jdataview_clienthas(dataview, DV_SYM("getemptytext"))) return {};
    t_symbol *text = nullptr;
    object_method(dataview->client, DV_SYM("getemptytext"), &text);
    return text ? plat::juce_text(text->name) : juce::String();
}

// A numeric column whose client gives no text shows the cell's value instead (a running number,
// say); columns drawn by cell controls keep their own drawing.
void DataViewComponent::valueText(rux::t_jcolumn *c, void *id, char *buffer, long size) {
    // Returning early leaves the buffer as the caller filled it, which in paintCell is an empty
    // text.
    if (!c->numeric || c->componentkind != 0 || c->rowcomponentmsg || !id) return;
    t_atom atoms[16];
    long count = 0;
    // At most 16 atoms of the value are read; the count says how many were filled in.
    jdataview_getcellvalue(dataview, c->name, id, 16, &count, atoms);
    if (count <= 0) return;
    long length = 0;
    char *text = nullptr;
    // Formatting through snprintf cuts a long value to the buffer and keeps it terminated.
    if (atom_gettext(count, atoms, &length, &text, 0) == RUX_ERR_NONE && text) std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
    // The text was allocated by atom_gettext and belongs to this method.
    sysmem_freeptr(text);
}

// Returns -1 for a cell that can't be asked about, else the result of the lookup, where the
// callers take 0 as success. The buffer is emptied first, so it holds a valid string even after a
// failure.
long DataViewComponent::getCellText(int row, int columnId, char *buffer, long size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (!dataview || !dataview->client || !name || !id) return -1;
    return jdataview_getcelltext(dataview, name, id, buffer, size);
}

long DataViewComponent::getCellTextLength(int row, int columnId, long *length) {
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    // Unlike the unit queries below, this one tests that the client knows the message, so a result
    // of 0 means that the client was really able to answer.
    if (!length || !name || !id || !jdataview_clienthas(dataview, DV_SYM("getcelltextlength"))) return -1;
    object_method(dataview->client, DV_SYM("getcelltextlength"), name, id, length);
    return 0;
}

long DataViewComponent::getCellUnits(int row, int columnId, char *buffer, long size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (!dataview || !dataview->client || !name || !id) return -1;
    object_method(dataview->client, DV_SYM("getcellunits"), name, id, buffer, size);
    // The client fills the buffer itself, so the last byte is set to zero in case it used the full
    // size.
    buffer[size - 1] = 0;
    return 0;
}

// The count and the atoms are written by the client alone and are not preset here. The caller
// should initialise both, since 0 only says that the client was asked.
long DataViewComponent::getCellUnitSyms(int row, int columnId, long *count, t_atom **atoms) {
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (!dataview || !dataview->client || !name || !id) return -1;
    object_method(dataview->client, DV_SYM("getcellunitsyms"), name, id, count, atoms);
    return 0;
}

long DataViewComponent::setCellUnits(int row, int columnId, t_symbol *unit) {
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (!dataview || !dataview->client || !name || !id) return -1;
    object_method(dataview->client, DV_SYM("setcellunits"), name, id, unit);
    return 0;
}

// The colour is preset to opaque black, which stays if the column has no colour message, the
// client doesn't know it, or the row has no id.
void DataViewComponent::getCellTextColour(int row, int columnId, t_jrgba *colour) {
    if (!colour) return;
    *colour = {0, 0, 0, 1};
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    void *id = rowId(row);
    if (c && c->textcolormsg && id && jdataview_clienthas(dataview, c->textcolormsg))
        object_method(dataview->client, c->textcolormsg, c->name, id, colour);
}

void DataViewComponent::getCellTextStyle(int row, int columnId, long *style) {
    if (!style) return;
    *style = 0;
    // The style message has two outputs. The second is not needed here, but the client must be
    // given a place to write it.
    long unused = 0;
    t_jcolumn *c = dataview ? jdataview_columnbyid(dataview, columnId) : nullptr;
    void *id = rowId(row);
    if (c && c->textstylemsg && id && jdataview_clienthas(dataview, c->textstylemsg))
        object_method(dataview->client, c->textstylemsg, c->name, id, style, &unused);
}

// No size is passed, but byte 511 is written at the end, so the caller's buffer must hold at least
// 512 bytes.
void DataViewComponent::getCellDescription(int row, int columnId, char *buffer) {
    if (!buffer) return;
    buffer[0] = 0;
    t_symbol *name = columnName(columnId);
    void *id = rowId(row);
    if (!dataview || !dataview->client || !name || !id) return;
    object_method(dataview->client, DV_SYM("getcelldescription"), name, id, buffer);
    buffer[511] = 0;
}
