// The overlays that follow the pointer over a box in the unlocked display: the inspector button at
// the box's left edge and the resize handle at its bottom-right corner.
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "canvas_overlays.h"
#include "view/canvas/boxes/inspector_button.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

void PatcherComponent::updateHoverOverlays(SelectableComponent *boxView, juce::Point<int> worldPoint,
                                           juce::ModifierKeys mods) {
    t_jbox *box = canvasedit::box(boxView);
    const bool body = box && gesture.hoverKind == kHoverBox && gesture.hoverTarget == boxView && !isLocked();
    const bool plain = !mods.isShiftDown() && !mods.isCommandDown() && !mods.isAltDown();
    double x = 0, y = 0;
    worldToPatcher(worldPoint, &x, &y);

    // Inspector button: in the patching display, or for the object box being edited in the
    // presentation; with at most one box selected and the pointer on the button's square.
    bool inspector = body && plain && selectedBoxes.getNumSelected() <= 1;
    if (inspector && isPresentation())
        inspector = object_classname(&box->header) == gensym("newobj") && editBox == boxView;
    if (inspector) inspector = InspectorButtonComponent::canvasBoundsFor(boxView).contains(x, y);
    auto *button = dynamic_cast<InspectorButtonComponent *>(inspectorButton);
    if (inspector && (!button || button->getBoxView() != boxView)) {
        delete inspectorButton;
        button = new InspectorButtonComponent(this, boxView);
        inspectorButton = button;
        layers[kLayerEditing]->addAndMakeVisible(button);
        button->updateZoomedBounds();
    } else if (!inspector && inspectorButton) {
        delete inspectorButton;
        inspectorButton = nullptr;
    }

    // Resize handle: width only (3), or both ways (4) for "growy" and "growboth" boxes; none for
    // "nogrow".
    bool sizing = body && plain && !isPresentation() && !box->nogrow;
    const int mode = box && (box->growy || box->growboth) ? 4 : 3;
    BoxSizingComponent *handle = sizingOverlay;
    if (sizing && !(handle && handle->getBoxView() == boxView && handle->getHandle() == mode)) {
        delete sizingOverlay;
        sizingOverlay = nullptr;
        handle = new BoxSizingComponent(mode, boxView, true);
        double hx = 0, hy = 0, hw = 0, hh = 0;
        handle->getCanvasBounds(&hx, &hy, &hw, &hh);
        if (juce::Rectangle<double>(hx, hy, hw, hh).contains(x, y)) {
            juce::Component *layer = boxView->getParentComponent();
            if (!layer) layer = layers[kLayerBoxes];
            layer->addAndMakeVisible(handle, layer->getIndexOfChildComponent(boxView) + 1);
            handle->updateZoomedBounds();
            sizingOverlay = handle;
        } else {
            delete handle;
        }
    } else if (sizing && handle) {
        double hx = 0, hy = 0, hw = 0, hh = 0;
        handle->getCanvasBounds(&hx, &hy, &hw, &hh);
        if (!juce::Rectangle<double>(hx, hy, hw, hh).contains(x, y)) sizing = false;
    }
    if (!sizing && sizingOverlay) {
        delete sizingOverlay;
        sizingOverlay = nullptr;
    }
}
