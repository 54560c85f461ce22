// The displays and their rectangles, whole or as work areas.
#include "graphics/input/jview_services.h"
#include "rux_jmonitor.h"

namespace {

// Null without a display, and every caller has to test for that: the count then becomes 0 and the
// rectangles come out empty.
const juce::Displays *displays() {
    return rux::graphics::have_display() ? &juce::Desktop::getInstance().getDisplays() : nullptr;
}

void to_rect(const juce::Rectangle<int> &r, t_rect *out) {
    if (out) *out = t_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

juce::Rectangle<int> area(const juce::Displays::Display &d, long workarea) { return workarea ? d.userArea : d.totalArea; }

}  // namespace

extern "C" {

RUX_API long jmonitor_getnumdisplays(void) {
    const juce::Displays *d = displays();
    return d ? d->displays.size() : 0;
}

// The index counts from 0. An index out of range, like a missing display, still writes the
// rectangle, as all zeros.
RUX_API void jmonitor_getdisplayrect(long workarea, long displayindex, t_rect *rect) {
    const juce::Displays *d = displays();
    juce::Rectangle<int> r;
    if (d && displayindex >= 0 && displayindex < d->displays.size())
        r = area(d->displays.getReference(static_cast<int>(displayindex)), workarea);
    to_rect(r, rect);
}

RUX_API void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect *rect) {
    const juce::Displays *d = displays();
    juce::Rectangle<int> r;
    // The first area replaces r instead of joining it, since a union with the empty rectangle at
    // the origin would pull in (0, 0): a lone display spanning x 1920 to 3200 would come out as 0
    // to 3200.
    if (d)
        for (const juce::Displays::Display &one : d->displays) r = r.isEmpty() ? area(one, workarea) : r.getUnion(area(one, workarea));
    to_rect(r, rect);
}

// Coordinates are cut toward zero before the lookup, so x = -0.5 is looked up as 0.
RUX_API void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect *rect) {
    const juce::Displays *d = displays();
    juce::Rectangle<int> r;
    if (d)
        if (const juce::Displays::Display *one = d->getDisplayForPoint({static_cast<int>(pt.x), static_cast<int>(pt.y)}))
            r = area(*one, workarea);
    to_rect(r, rect);
}

}  // extern "C"
