#include "view/windows/patcher_frame_component.h"

#include "rux_attr.h"
#include "rux_symbol.h"

PatcherFrameComponent::PatcherFrameComponent(t_object *owner, juce::Component *content)
    : view(owner), canvas(content) {
    setOpaque(false);
    setWantsKeyboardFocus(false);
    // No toolbar is made: a view that shows one hears that it does not.
    if (view && object_attr_get(view, gensym("toolbarvisible"))) object_attr_setlong(view, gensym("toolbarvisible"), 0);
    if (canvas) {
        setSize(canvas->getWidth(), canvas->getHeight());
        // The canvas shows with the frame (visibilityChanged); until then nothing repaints.
        addChildComponent(canvas);
        canvas->addComponentListener(this);
    }
}

PatcherFrameComponent::~PatcherFrameComponent() {
    if (canvas) {
        canvas->removeComponentListener(this);
        removeChildComponent(canvas);
    }
}

bool PatcherFrameComponent::setActive(bool on) {
    if (on == active) return false;
    active = on;
    return true;
}

void PatcherFrameComponent::resized() {
    if (canvas) canvas->setBounds(getLocalBounds());
}

void PatcherFrameComponent::visibilityChanged() {
    if (canvas && isVisible() && !canvas->isVisible()) canvas->setVisible(true);
}

void PatcherFrameComponent::componentBeingDeleted(juce::Component &component) {
    if (&component == canvas) canvas = nullptr;
}
