// Placing zoomable components from canvas units and walking a tree after a zoom change.
#include "zoomable_component.h"

#include <algorithm>
#include <cmath>

#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher_spatial.h"

namespace {

// Converts canvas rectangles to pixel bounds and view points back to canvas units through one
// shared zoom record. A new zoom is stored as a matrix with its inverse, then a walk down from the
// root makes the zoomable components read their canvas rectangles again and take new bounds.
// Painting hands the same matrix to the subclass. Selection is kept as a component property, and a
// box view being placed also notifies the patcher's spatial index.
const juce::Identifier kZoomableProperty("ZoomableComponent");
const juce::Identifier kSelectedProperty("selected");

}  // namespace

// Far beyond any world, yet far from the integer limits: adding an origin or taking a width of
// two such pixels cannot overflow.
constexpr int kFarthestPixel = 1 << 30;

int roundCoordinate(double value) { return std::clamp(jgraphics_round(value), -kFarthestPixel, kFarthestPixel); }

void ZoomState::setZoom(double z) {
    // A zoom that is no positive number has no inverse: conversions would be meaningless.
    if (!(z > 0) || !std::isfinite(z)) return;
    zoom = z;
    transform = juce::AffineTransform::scale(static_cast<float>(z));
    inverse = transform.inverted();
    // The matrices have to be stored before the walk, because each component reads them while it
    // places itself. A null root ends the walk at once.
    propagate(root);
}

void ZoomState::propagate(juce::Component *component) {
    if (!component) return;
    // A component that is not zoomable is passed over, but the walk still goes on into its
    // children, so plain layers in between do not cut it short.
    if (auto *zoomable = dynamic_cast<ZoomableComponent *>(component)) zoomable->updateZoomedBounds();
    for (int i = component->getNumChildComponents(); --i >= 0;) propagate(component->getChildComponent(i));
}

void ZoomState::viewToCanvas(const ZoomState *zoomState, int x, int y, juce::Component *component, double *canvasX,
                             double *canvasY) {
    juce::Point<int> p(x, y);
    // Without a reference or a source component the point is taken as already lying in reference
    // coordinates.
    if (zoomState->reference && component) p = zoomState->reference->getLocalPoint(component, p);
    const double px = p.x - zoomState->originX, py = p.y - zoomState->originY;
    const juce::AffineTransform &t = zoomState->inverse;
    // At zoom 2 with the origin at 32768, a reference x of 32968 gives px 200 and canvas x 100.
    // Either output may be null.
    if (canvasX) *canvasX = double{t.mat00} * px + double{t.mat01} * py + double{t.mat02};
    if (canvasY) *canvasY = double{t.mat10} * px + double{t.mat11} * py + double{t.mat12};
}

ZoomableComponent::ZoomableComponent(ZoomState *zs) : zoomState(zs) { getProperties().set(kZoomableProperty, true); }

void ZoomableComponent::paint(juce::Graphics &g) { paintZoomed(g, zoomState->transform); }

void ZoomableComponent::paintOverChildren(juce::Graphics &g) { paintOverChildrenZoomed(g, zoomState->transform); }

void ZoomableComponent::updateZoomedBounds() {
    double x = 0, y = 0, w = 0, h = 0;
    getCanvasBounds(&x, &y, &w, &h);
    canvasBoundsRead();
    const juce::AffineTransform &t = zoomState->transform;
    // Both corners are rounded on their own, so that neighbours share their pixel edges.
    auto place = [&](double cx, double cy) {
        const double vx = double{t.mat00} * cx + double{t.mat01} * cy + double{t.mat02};
        const double vy = double{t.mat10} * cx + double{t.mat11} * cy + double{t.mat12};
        juce::Point<int> p(roundCoordinate(vx) + zoomState->originX, roundCoordinate(vy) + zoomState->originY);
        if (juce::Component *parent = getParentComponent())
            if (zoomState->reference) p = parent->getLocalPoint(zoomState->reference, p);
        return p;
    };
    // At zoom 1.1 a box at x 3, 4 wide, has its edges at 3.3 and 7.7, so pixels 3 and 8; a
    // neighbour starting at x 7 also begins at pixel 8.
    const juce::Point<int> topLeft = place(x, y);
    const juce::Point<int> bottomRight = place(x + w, y + h);
    const juce::Rectangle<int> bounds(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    // With an animation time the bounds are reached gradually, so a caller reading them straight
    // after may still see the old ones.
    if (zoomState->animationTime == 0)
        setBounds(bounds);
    else
        zoomState->animator.animateComponent(this, bounds, 1.0f, zoomState->animationTime, false, 1.0, 1.0);
}

SelectableComponent::SelectableComponent(ZoomState *zs) : ZoomableComponent(zs) {
    getProperties().set(kSelectedProperty, false);
}

bool SelectableComponent::setSelectionState(bool selected) {
    // Only joining can be refused; a component that has stopped being selectable can still leave
    // the selection.
    if (selected && !isSelectable()) return false;
    // Set before the notification, so that an override asking isSelected gets the new state.
    getProperties().set(kSelectedProperty, selected);
    selectionStateChanged(selected);
    repaint();
    return true;
}

bool SelectableComponent::isSelected() const { return getProperties()[kSelectedProperty]; }

void SelectableComponent::canvasBoundsRead() {
    static t_symbol *const boxKind = gensym("box");
    // Cord views return here, before their model could be cast to a t_jbox.
    if (getKind() != boxKind) return;
    t_object *model = getModelObject();
    if (!model) return;
    auto *box = reinterpret_cast<t_jbox *>(model);
    rux::jpatcher_spatial_itemnotified(reinterpret_cast<rux::t_jpatcher *>(box->patcher), model);
}
