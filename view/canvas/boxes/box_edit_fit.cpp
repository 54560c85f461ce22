#include "box_edit_fit.h"

#include <algorithm>

t_rect fitEditedBox(const t_rect &rect, bool fix, double visibleRight, const BoxTextMeasure &measure) {
    t_rect r = rect;
    double proposed = fix ? std::min(visibleRight - r.x - kAutoFixEdgeGap, kAutoFixMaxWidth) : r.width;
    // A box right of the visible edge would be offered a negative width: it is offered at least
    // room for one character.
    if (proposed < r.width) proposed = std::max(proposed, measure(r.width, r.height).minWidth);
    BoxTextLayout l = measure(proposed, r.height);
    if (l.minWidth > r.width) {
        proposed = r.width = l.minWidth;
        l = measure(proposed, r.height);
    }
    if (l.width > r.width) r.width = l.width + 3.0;
    r.height = std::max(l.height, l.minHeight);
    return r;
}

bool completionRest(const juce::String &typed, const juce::String &name, juce::String *rest) {
    if (!name.startsWith(typed)) return false;
    if (rest) *rest = name.substring(typed.length());
    return true;
}
