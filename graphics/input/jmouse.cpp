// The mouse pointer: its screen position, moving it to canvas points of a view or a box, and
// the cursor of a box's component.
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/input/jview_services.h"
#include "rux_attr.h"
#include "rux_jmouse.h"
#include "rux_symbol.h"

namespace {

using rux::graphics::have_display;

// Gives the cursor to the box's component in the view, or without a view in every view of the
// box's patcher.
void set_cursor(t_object *view, t_object *box, const juce::MouseCursor &cursor) {
    if (!box) return;
    if (view) {
        if (juce::Component *c = rux::graphics::box_component(view, box)) c->setMouseCursor(cursor);
        return;
    }
    t_object *patcher = object_attr_getobj(box, gensym("patcher"));
    if (!patcher) return;
    for (t_object *v = object_attr_getobj(patcher, gensym("firstview")); v; v = object_attr_getobj(v, gensym("nextview")))
        if (juce::Component *c = rux::graphics::box_component(v, box)) c->setMouseCursor(cursor);
}

juce::MouseCursor standard_cursor(int type) {
    // The toolkit's list starts with "the parent's cursor", which the program has no code for.
    if (type < JMOUSE_CURSOR_NONE || type > JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER)
        return juce::MouseCursor(juce::MouseCursor::NormalCursor);
    return juce::MouseCursor(static_cast<juce::MouseCursor::StandardCursorType>(type + 1));
}

}  // namespace

extern "C" {

RUX_API void jmouse_getposition_global(int32_t *x, int32_t *y) {
    juce::Point<int> p;
    if (have_display()) p = juce::Desktop::getMousePosition();
    if (x) *x = p.x;
    if (y) *y = p.y;
}

RUX_API void jmouse_setposition_global(int32_t x, int32_t y) {
    if (have_display()) juce::Desktop::setMousePosition({x, y});
}

RUX_API void jmouse_setposition_view(t_object *patcherview, double cx, double cy) {
    if (!patcherview) return;
    const juce::Point<int> p = rux::graphics::canvas_to_screen(patcherview, cx, cy);
    jmouse_setposition_global(p.x, p.y);
}

RUX_API void jmouse_setposition_box(t_object *patcherview, t_object *box, double bx, double by) {
    if (!patcherview) return;
    const t_rect r = rux::graphics::box_rect(box, patcherview);
    jmouse_setposition_view(patcherview, r.x + bx, r.y + by);
}

RUX_API void jmouse_setcursor(t_object *patcherview, t_object *box, t_jmouse_cursortype type) {
    set_cursor(patcherview, box, standard_cursor(static_cast<int>(type)));
}

RUX_API void jmouse_setcursor_surface(t_object *patcherview, t_object *box, t_jsurface *surface, int32_t xhotspot,
                                      int32_t yhotspot) {
    if (!surface || !surface->image.isValid()) return;
    set_cursor(patcherview, box, juce::MouseCursor(surface->image, xhotspot, yhotspot));
}

}  // extern "C"
