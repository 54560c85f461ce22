// What the window containers answer alike: points between the screen and a container's
// component ("screentocanvas", "canvastoscreen") and the component's bounds as a rectangle.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_jgraphics.h"

namespace rux {

// The screen point in the component's coordinates (the point itself without a component).
void container_screentocanvas(juce::Component *c, long sx, long sy, double *cx, double *cy);
// The component's point on the screen (the point itself without a component).
void container_canvastoscreen(juce::Component *c, double cx, double cy, long *sx, long *sy);
// The bounds as a t_rect.
t_rect container_rect(const juce::Rectangle<int> &b);

}  // namespace rux
