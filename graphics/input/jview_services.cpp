// The messages the drawing layer sends to patcher views: a box's rectangle in the shown layer,
// canvas points on the screen and the component of a box.
#include "graphics/input/jview_services.h"

#include <cstdlib>

#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace rux::graphics {

t_rect box_rect(t_object *box, t_object *view) {
    const bool presentation = view && object_attr_getchar(view, gensym("presentation")) != 0;
    double r[4] = {0, 0, 0, 0};
    if (box) object_attr_getdouble_array(box, gensym(presentation ? "presentation_rect" : "patching_rect"), 4, r);
    return t_rect{r[0], r[1], r[2], r[3]};
}

juce::Point<int> canvas_to_screen(t_object *view, double x, double y) {
    if (!view) return {static_cast<int>(x), static_cast<int>(y)};
    int32_t sx = 0, sy = 0;
    object_method(view, gensym("canvastoscreen"), x, y, &sx, &sy);
    return {sx, sy};
}

juce::Component *box_component(t_object *view, t_object *box) {
    juce::Component *component = nullptr;
    if (view && box) object_method(view, gensym("boxcomponent"), box, &component);
    return component;
}

bool have_display() {
    // Without a display name the toolkit would still try to reach the default display.
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

}  // namespace rux::graphics
