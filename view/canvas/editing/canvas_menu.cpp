// The canvas's own menu for a right click on the empty canvas, and where a box made by a command
// lands.
#include "app/menus/jmenu.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jmenu.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher_boxes.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

// How far inside the visible canvas's corner a box lands when the mouse is elsewhere.
constexpr double kCornerInset = 20.0;

}  // namespace

bool PatcherComponent::newObjectPoint(double *x, double *y) const {
    if (canvasMenuOpen) {
        *x = canvasMenuX;
        *y = canvasMenuY;
        return true;
    }
    const juce::Point<int> mouse = world->getMouseXYRelative();
    const t_rect visible = getVisibleCanvasRect();
    worldToPatcher(mouse, x, y);
    const bool pointed = *x >= visible.x && *x < visible.x + visible.width && *y >= visible.y &&
                         *y < visible.y + visible.height;
    if (!pointed) {
        *x = visible.x + kCornerInset;
        *y = visible.y + kCornerInset;
    }
    if (view && object_attr_getlong(view, gensym("gridsnap")))
        rux::jpatcher_snappoint(y, reinterpret_cast<rux::t_jpatcher *>(patcher), x);
    return pointed;
}

void PatcherComponent::showCanvasMenu(juce::Point<int> screenPoint) {
    t_jmenu *menu = jmenu_lookup(gensym("canvasmenu"));
    if (!menu || !view || isLocked()) return;
    worldToPatcher({gesture.downX, gesture.downY}, &canvasMenuX, &canvasMenuY);
    canvasMenuOpen = true;
    juce::Component::SafePointer<juce::Component> alive(this);
    jmenu_update(menu, view);
    object_method(view, gensym("popupmenu"), menu, static_cast<intptr_t>(screenPoint.y),
                  static_cast<intptr_t>(screenPoint.x));
    if (alive) canvasMenuOpen = false;
}
