// Display switching of the canvas and the images made of it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

#include "patcher/jpatcher.h"
#include "rux_attr.h"
#include "rux_symbol.h"
#include "view/canvas/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

void PatcherComponent::applyDisplay(bool) {
    const bool presentation = isPresentation();
    getLayer(kLayerBadges)->setVisible(!presentation);
    getLayer(kLayerPresentation)->setVisible(presentation);
    // Boxes stand at their presentation rectangles in a presentation view.
    getZoomState()->propagate(this);
    getSelectedBoxes().refreshAfterModeChange();
    getSelectedCords().refreshAfterModeChange();
    boxcomponent_modechanged(this);
    updateBackgroundClicks();
    repaint();
}

void PatcherComponent::updateBackgroundClicks() {
    const bool bglocked = getPatcher() && object_attr_getlong(getPatcher(), gensym("bglocked")) != 0;
    getLayer(kLayerBackground)->setInterceptsMouseClicks(false, isLocked() || !bglocked);
}

void PatcherComponent::releaseImages() {}

juce::Image PatcherComponent::makeImage(const t_rect *r) {
    juce::Rectangle<int> area = getContent()->getLocalBounds();
    if (r && r->width > 0 && r->height > 0) {
        const juce::Point<int> a = getContent()->getLocalPoint(getWorld(), patcherToWorld(r->x, r->y));
        const juce::Point<int> b =
            getContent()->getLocalPoint(getWorld(), patcherToWorld(r->x + r->width, r->y + r->height));
        area = juce::Rectangle<int>(a, b);
    }
    snapshot = 1;
    juce::Image image = getContent()->createComponentSnapshot(area, false);
    snapshot = 0;
    return image;
}

void PatcherComponent::scrollSelectionIntoView(bool animate) {
    bool any = false;
    double l = 0, t = 0, rr = 0, b = 0;
    for (auto *v : getSelectedBoxes()) {
        auto *bc = dynamic_cast<BoxComponent *>(v);
        if (!bc) continue;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        worldToPatcher(getWorld()->getLocalPoint(v->getParentComponent(), v->getBounds().getTopLeft()), &x0, &y0);
        worldToPatcher(getWorld()->getLocalPoint(v->getParentComponent(), v->getBounds().getBottomRight()), &x1, &y1);
        l = any ? std::min(l, x0) : x0;
        t = any ? std::min(t, y0) : y0;
        rr = any ? std::max(rr, x1) : x1;
        b = any ? std::max(b, y1) : y1;
        any = true;
    }
    if (any) scrollToShow(t_rect{l, t, rr - l, b - t}, animate);
}
