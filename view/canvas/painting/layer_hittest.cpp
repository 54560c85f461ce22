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

juce::Component *canvas_componentat(juce::Component &c, juce::Point<int> point) {
    if (!c.isVisible() || !c.getLocalBounds().contains(point)) return nullptr;
    auto *layer = dynamic_cast<PatcherLayerComponent *>(&c);
    if (!layer) {
        if (!c.hitTest(point.x, point.y)) return nullptr;
        for (int i = c.getNumChildComponents(); --i >= 0;) {
            juce::Component *child = c.getChildComponent(i);
            if (juce::Component *hit = canvas_componentat(*child, child->getLocalPoint(&c, point))) return hit;
        }
        return &c;
    }
    // A child found here is what the layer's own hit test would have found; none found, the
    // layer is the answer only when it takes clicks itself.
    bool takesClicks = false, childrenTakeClicks = false;
    layer->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
    if (childrenTakeClicks) {
        std::vector<int> found;
        layer->getChildIndex().childrenMeeting(*layer, {point.x, point.y, 1, 1}, found);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            juce::Component *child = layer->getChildIndex().child(*it);
            if (juce::Component *hit = canvas_componentat(*child, child->getLocalPoint(layer, point))) return hit;
        }
    }
    return takesClicks ? &c : nullptr;
}
