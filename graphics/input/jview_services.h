// What the popup menus and the mouse functions ask of a patcher view and its boxes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_jgraphics.h"

namespace rux::graphics {

// The box's rectangle in the view's layer: "presentation_rect" when the view shows the
// presentation (a null view does not), else "patching_rect".
t_rect box_rect(t_object *box, t_object *view);
// A canvas point of the view on the screen ("canvastoscreen"); the point unchanged without a view.
juce::Point<int> canvas_to_screen(t_object *view, double x, double y);
// The box's component in the view ("boxcomponent"), or null.
juce::Component *box_component(t_object *view, t_object *box);
// Whether the toolkit has a display to show windows and read the pointer on.
bool have_display();

}  // namespace rux::graphics
