// A box view paints the box object's own drawing through a graphics context in canvas units;
// the layers drawn around it (fill, frame, inlets and outlets, highlights) come from the layer
// cache.
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_patcherview.h"
#include "rux_symbol.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "box_component.h"
#include "textfield_component.h"

BoxDrawing *BoxComponent::getDrawing() {
    if (!drawing)
        if (t_object *view = getView()) drawing = std::make_unique<BoxDrawing>(view, &box->header);
    return drawing.get();
}

BoxPaintState BoxComponent::paintState() const {
    BoxPaintState state;
    state.zoom = getZoomState()->zoom;
    state.width = getWidth();
    state.height = getHeight();
    state.selected = isSelected();
    state.editingWithFocus = isEditing() && textfieldComponent && textfieldComponent->hasKeyboardFocus(true);
    state.filesDraggedOver = fileDragOver;
    return state;
}

void BoxComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    if (BoxDrawing *d = getDrawing()) {
        d->paintZoomed(g, t, paintState());
        return;
    }
    const double zoom = getZoomState()->zoom;
    // The pixel margin keeps its rounding; in canvas units it is c, so that canvas (0, 0) is the
    // box's top-left corner.
    const int m = roundCoordinate(zoom * kFrameMargin);
    const double c = m / zoom;
    t_object *view = getView();
    t_object *b = &box->header;
    if (zgetfn(b, gensym("paint"))) {
        const t_rect r = getBoxRect();
        t_jgraphics *jg = jgraphics_create_for_graphics(g, juce::AffineTransform::translation(static_cast<float>(c),
                                                                                             static_cast<float>(c))
                                                               .followedBy(t),
                                                        r.width + 2 * c, r.height + 2 * c);
        if (jg) {
            g.saveState();
            g.reduceClipRegion(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
            t_jgraphics *before = patcherview_get_jgraphics(view);
            patcherview_set_jgraphics(view, jg);
            jgraphics_new_path(jg);
            object_method(b, gensym("paint"), view);
            jgraphics_new_path(jg);
            patcherview_set_jgraphics(view, before);
            g.restoreState();
            jgraphics_free(jg);
        }
    }
    if (fileDragOver) {
        g.setColour(juce::Colour(0xffadd8e6).withAlpha(0.65f));
        g.drawRect(0, 0, getWidth() - 3, getHeight() - 3, 3);
    }
}

void BoxComponent::paintOverChildrenZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    if (BoxDrawing *d = getDrawing()) d->paintOverChildrenZoomed(g, t, paintState());
}
