// Points and rectangles of the window containers' components.
#include "view/windows/container_points.h"

namespace rux {

void container_screentocanvas(juce::Component *c, long sx, long sy, double *cx, double *cy) {
    juce::Point<int> p(static_cast<int>(sx), static_cast<int>(sy));
    if (c) p = c->getLocalPoint(nullptr, p);
    if (cx) *cx = p.x;
    if (cy) *cy = p.y;
}

void container_canvastoscreen(juce::Component *c, double cx, double cy, long *sx, long *sy) {
    juce::Point<int> p(static_cast<int>(cx), static_cast<int>(cy));
    if (c) p = c->localPointToGlobal(p);
    if (sx) *sx = p.x;
    if (sy) *sy = p.y;
}

t_rect container_rect(const juce::Rectangle<int> &b) {
    return {static_cast<double>(b.getX()), static_cast<double>(b.getY()), static_cast<double>(b.getWidth()),
            static_cast<double>(b.getHeight())};
}

}  // namespace rux
