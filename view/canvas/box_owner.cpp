#include "view/canvas/box_owner.h"

#include "view/canvas/box_component.h"

// A box view without a patcher component: no view object, no gate, nothing edited.
namespace boxowner {
t_object *view(PatcherComponent *) { return nullptr; }
ZoomState *zoomState(PatcherComponent *) { return nullptr; }
juce::Component *component(PatcherComponent *) { return nullptr; }
bool gate(PatcherComponent *, BoxComponent *, BoxMouse, const juce::MouseEvent &) { return false; }
BoxComponent *editBox(PatcherComponent *) { return nullptr; }
void setEditBox(PatcherComponent *, BoxComponent *) {}
BoxComponent *boxViewFor(PatcherComponent *, t_object *) { return nullptr; }
void selectOnly(PatcherComponent *, BoxComponent *) {}
}  // namespace boxowner
