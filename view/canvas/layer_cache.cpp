// The offscreen cache through which a layer of the canvas paints its children.
#include "view/canvas/patcher_canvas_parts.h"

void PatcherLayerComponent::setCached(bool flag) {
    if ((cached != 0) == flag) return;
    cached = flag ? 1 : 0;
    cacheImage = juce::Image();
}
