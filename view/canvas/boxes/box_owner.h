// What a box view asks of the patcher component that holds it: the view object, the gate that
// decides whether the box object hears a mouse event, the box being edited, the selection and
// the keyboard focus. Each call is harmless for a null owner.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_object.h"

class BoxComponent;
class PatcherComponent;
struct ZoomState;

namespace boxowner {

t_object *view(PatcherComponent *owner);
ZoomState *zoomState(PatcherComponent *owner);
juce::Component *component(PatcherComponent *owner);

// The editing work of a mouse event over a box; true when the box object is to hear it.
enum class BoxMouse { enter, move, down, drag, up, exit };
bool gate(PatcherComponent *owner, BoxComponent *boxView, BoxMouse kind, const juce::MouseEvent &e);

BoxComponent *editBox(PatcherComponent *owner);
void setEditBox(PatcherComponent *owner, BoxComponent *boxView);
// The box view of a box in this patcher component, or null.
BoxComponent *boxViewFor(PatcherComponent *owner, t_object *box);
// Makes the box view of this box the only selected one.
void selectOnly(PatcherComponent *owner, BoxComponent *boxView);

}  // namespace boxowner
