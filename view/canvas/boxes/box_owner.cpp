/*
 * Passes a box view's requests on to its patcher component, after testing that there is one;
 * without it the answer is null or false, or nothing happens. Mouse events share one entry, which
 * picks the owner's handler by kind and turns its number into a yes or no. The other calls read or
 * change the owner's view, zoom, edited box and selection.
 */
#include "box_owner.h"

#include "box_component.h"
#include "view/canvas/patcher_component.h"

namespace boxowner {

t_object *view(PatcherComponent *owner) { return owner ? owner->getView() : nullptr; }

ZoomState *zoomState(PatcherComponent *owner) { return owner ? owner->getZoomState() : nullptr; }

juce::Component *component(PatcherComponent *owner) { return owner; }

bool gate(PatcherComponent *owner, BoxComponent *boxView, BoxMouse kind, const juce::MouseEvent &e) {
    if (!owner) return false;
    switch (kind) {
        case BoxMouse::enter: return owner->boxMouseEnter(boxView, e) != 0;
        case BoxMouse::move: return owner->boxMouseMove(boxView, e) != 0;
        case BoxMouse::down: return owner->boxMouseDown(boxView, e, 0, 0, true) != 0;
        case BoxMouse::drag: return owner->boxMouseDrag(boxView, e) != 0;
        case BoxMouse::up: return owner->boxMouseUp(boxView, e) != 0;
        case BoxMouse::exit: return owner->boxMouseExit(boxView, e) != 0;
    }
    return false;
}

// Null also when the view being edited is not a BoxComponent, because of the dynamic cast.
BoxComponent *editBox(PatcherComponent *owner) {
    return owner ? dynamic_cast<BoxComponent *>(owner->getEditBox()) : nullptr;
}

void setEditBox(PatcherComponent *owner, BoxComponent *boxView) {
    if (owner) owner->setEditBox(boxView);
}

BoxComponent *boxViewFor(PatcherComponent *owner, t_object *box) {
    return owner && box ? owner->boxViewFor<BoxComponent>(box) : nullptr;
}

void selectOnly(PatcherComponent *owner, BoxComponent *boxView) {
    if (owner && boxView) owner->getSelectedBoxes().selectOnly(boxView);
}

}  // namespace boxowner
