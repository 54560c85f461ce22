// The extent, zoom and scrolling of a canvas: the content is sized to the boxes and the visible
// area while the world keeps every view where it is; a zoom keeps the selection or the centre
// in view; scrolls may glide.
#include <algorithm>
#include <cmath>

#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/cords/jpatchline.h"
#include "rux_attr.h"
#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "rux_symbol.h"
#include "view/canvas/boxes/box_layer.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

constexpr double kWorldHalf = 32768.0;

// A patcher coordinate the world can hold at this zoom; one that is no number counts as 0.
double in_world(double v, double zoom) {
    if (std::isnan(v)) return 0;
    const double limit = kWorldHalf / zoom;
    return std::clamp(v, -limit, limit);
}

// The view's "minimumviewspan" when it reads as a rectangle.
bool minimum_view_span(t_object *view, t_rect *out) {
    if (!view) return false;
    long ac = 0;
    t_atom *av = nullptr;
    bool ok = false;
    if (object_attr_getvalueof(view, gensym("minimumviewspan"), &ac, &av) == RUX_ERR_NONE && ac >= 4 && av) {
        *out = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        ok = true;
    }
    if (av) sysmem_freeptr(av);
    return ok;
}

}  // namespace

t_rect PatcherComponent::getVisibleCanvasRect() const {
    t_rect r = {0, 0, 0, 0};
    if (!viewport) return r;
    const juce::Point<int> pos = viewport->getEffectiveViewPosition();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    contentToPatcher(content, pos, &x0, &y0);
    contentToPatcher(content, pos + juce::Point<int>(viewport->getViewWidth(), viewport->getViewHeight()), &x1, &y1);
    r.x = x0;
    r.y = y0;
    r.width = x1 - x0;
    r.height = y1 - y0;
    return r;
}

void PatcherComponent::scrollToPoint(double x, double y, bool animate) {
    const juce::Point<int> p = content->getLocalPoint(world, patcherToWorld(x, y));
    viewport->scrollTo(p, animate);
}

void PatcherComponent::scrollToShow(const t_rect &r, bool animate) {
    updateCanvasBounds();
    const t_rect v = getVisibleCanvasRect();
    double x = v.x, y = v.y;
    if (v.x > r.x)
        x = r.x;
    else if (v.x + v.width < r.x + r.width)
        x = r.x + r.width - v.width;
    if (v.y > r.y)
        y = r.y;
    else if (v.y + v.height < r.y + r.height)
        y = r.y + r.height - v.height;
    const juce::Point<int> p = content->getLocalPoint(world, patcherToWorld(x, y));
    if (p != viewport->getEffectiveViewPosition())
        viewport->scrollTo(p, animate);
    else
        viewport->clampPosition();
}

bool PatcherComponent::cordLayerWantsCache() const {
    if (isPresentation()) return false;
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (!p) return false;
    // The first cord shown answers: the list is not copied whole at every canvas update.
    bool locked = isLocked();
    auto shown = [](void *item, void *lockedView) -> long {
        const auto *c = static_cast<rux::t_jpatchline *>(item);
        return !(*static_cast<bool *>(lockedView) && c->hidden);
    };
    void *first = nullptr;
    return linklist_findfirst(p->lines, &first, shown, &locked) >= 0;
}

void PatcherComponent::updateCanvasBounds() {
    if (boxScaling) boxScaling->updateSelectionBounds();
    if (canvasUpdateHold || !content || !viewport) return;
    const double zoom = getZoom();
    const juce::Point<int> pos = viewport->getEffectiveViewPosition();
    const int viewW = viewport->getViewWidth(), viewH = viewport->getViewHeight();
    double visX0 = 0, visY0 = 0, visX1 = 0, visY1 = 0;
    contentToPatcher(content, pos, &visX0, &visY0);
    contentToPatcher(content, pos + juce::Point<int>(viewW, viewH), &visX1, &visY1);

    // The boxes (and in the patching display their cords) of the view's display, patcher
    // (0, 0) and the component's own size.
    t_rect boxes = {0, 0, 0, 0};
    rux::jpatcher_getboxesrect(view, reinterpret_cast<rux::t_jpatcher *>(patcher), 0, nullptr, &boxes);
    const double bx = in_world(boxes.x, zoom), by = in_world(boxes.y, zoom);
    const double boxRight = in_world(boxes.x + boxes.width, zoom), boxBottom = in_world(boxes.y + boxes.height, zoom);
    double left = std::min(bx, 0.0), top = std::min(by, 0.0);
    double right = std::max(boxRight, getWidth() / zoom), bottom = std::max(boxBottom, getHeight() / zoom);
    t_rect span;
    if (minimum_view_span(view, &span)) {
        left = std::min(left, in_world(span.x, zoom));
        top = std::min(top, in_world(span.y, zoom));
        right = std::max(right, in_world(span.x + span.width, zoom));
        bottom = std::max(bottom, in_world(span.y + span.height, zoom));
    }
    right = std::max(right, in_world(visX1, zoom));
    bottom = std::max(bottom, in_world(visY1, zoom));

    // A scroll bar that will show takes room from the other direction.
    if (zoom <= 1.0) {
        const double thickness = viewport->getScrollBarThickness() / zoom;
        const bool wider = (right - left) * zoom > viewport->getWidth();
        const bool taller = (bottom - top) * zoom > viewport->getHeight();
        const bool hbar = viewport->isHorizontalScrollBarShown(), vbar = viewport->isVerticalScrollBarShown();
        if (wider && hbar && (!taller || !vbar)) bottom = std::max(bottom - thickness, boxBottom);
        if (taller && vbar && (!wider || !hbar)) right = std::max(right - thickness, boxRight);
    }

    const juce::Point<int> topLeft = patcherToWorld(left, top);
    const juce::Point<int> bottomRight = patcherToWorld(right, bottom);
    const int w = std::max(0, bottomRight.x - topLeft.x), h = std::max(0, bottomRight.y - topLeft.y);
    if (content->getWidth() != w || content->getHeight() != h) content->setSize(w, h);
    world->setTopLeftPosition(-topLeft.x, -topLeft.y);
    // The patcher point at the visible top-left stays there.
    viewport->setEffectiveViewPosition(content->getLocalPoint(world, patcherToWorld(visX0, visY0)));
    viewport->clampPosition();

    PatcherLayerComponent *cords = layers[kLayerCords];
    cords->setCached(cordLayerWantsCache());
    if (canvasUpdateQelem) qelem_unset(canvasUpdateQelem);
}

void PatcherComponent::setZoom(double z) {
    // Zooms that are no positive number would make every conversion meaningless.
    if (!(z > 0) || !std::isfinite(z)) return;
    if (z > 0.99 && z < 1.01) z = 1.0;
    if (std::fabs(getZoom() - z) <= 0.001) return;
    // The anchor: the middle of the selected boxes, else the patcher point at the centre.
    t_rect anchor;
    if (!getSelectedBoxesRect(&anchor)) anchor = getVisibleCanvasRect();
    const double ax = anchor.x + 0.5 * anchor.width, ay = anchor.y + 0.5 * anchor.height;
    {
        QuietPlacement quiet(*this);
        zoomState->setZoom(z);
    }
    viewport->setEffectiveViewPosition({0, 0});
    updateCanvasBounds();
    const juce::Point<int> a = content->getLocalPoint(world, patcherToWorld(ax, ay));
    viewport->setEffectiveViewPosition(
        {a.x - static_cast<int>(viewport->getViewWidth() / 2.0), a.y - static_cast<int>(viewport->getViewHeight() / 2.0)});
    viewport->clampPosition();
    // Cached box layers are drawn again at the new zoom.
    for (SelectableComponent *v : boxViews)
        if (BoxLayerTable *t = BoxLayerTable::find(view, v->getModelObject())) t->invalidateAll();
    repaint();
}
