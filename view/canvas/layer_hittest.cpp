// Whether a point of a layer falls on a child that takes clicks. The toolkit asks this of the
// layer before it looks for the component under the pointer, at every move of the mouse; its
// own answer tries every child of the layer, every view of the patcher. The layer's index of
// its children's rectangles answers the same from the few children that meet the point.
#include "view/canvas/patcher_canvas_parts.h"

bool PatcherLayerComponent::hitTest(int x, int y) {
    bool takesClicks = false, childrenTakeClicks = false;
    getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
    if (takesClicks) return true;
    if (!childrenTakeClicks) return false;
    std::vector<int> &found = hitScratch;
    childIndex.childrenMeeting(*this, {x, y, 1, 1}, found);
    const juce::Point<float> point(static_cast<float>(x), static_cast<float>(y));
    for (int position : found) {
        juce::Component *child = childIndex.child(position);
        if (!child->isVisible()) continue;
        const juce::Point<int> local = child->getLocalPoint(this, point).roundToInt();
        if (juce::Rectangle<int>(child->getWidth(), child->getHeight()).contains(local) &&
            child->hitTest(local.x, local.y))
            return true;
    }
    return false;
}
