// The offscreen cache through which a layer of the canvas paints its children.
#include <cstdlib>

#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

constexpr float kLayerNudge = 1.0e-30f;

// Fewer rectangles than this are cleared and repainted one by one.
constexpr int kRectanglesClearedOneByOne = 20;

// The toolkit hands a layer's whole paint, and every repaint that passes through the layer, to
// the cached image of the component: the layer keeps its own.
class LayerPaintHook : public juce::CachedComponentImage {
public:
    explicit LayerPaintHook(PatcherLayerComponent &layer) : layer(layer) {}
    void paint(juce::Graphics &g) override { layer.paintEntireComponentCached(g); }
    bool invalidateAll() override {
        layer.internalRepaint();
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &) override {
        layer.internalRepaint();
        return true;
    }
    void releaseResources() override { layer.cacheImage = juce::Image(); }

private:
    PatcherLayerComponent &layer;
};

// Moves the image's pixels for a view that moved by (dx, dy); answers the part of the image
// that nothing was moved into.
juce::RectangleList<int> scroll_image(juce::Image &image, int dx, int dy) {
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Rectangle<int> moved(std::max(0, -dx), std::max(0, -dy), w - std::abs(dx), h - std::abs(dy));
    image.moveImageSection(moved.getX(), moved.getY(), std::max(0, dx), std::max(0, dy), moved.getWidth(),
                           moved.getHeight());
    juce::RectangleList<int> exposed(image.getBounds());
    exposed.subtract(moved);
    return exposed;
}

}  // namespace

std::vector<juce::Rectangle<int>> layercache_rectangles_to_clear(const juce::RectangleList<int> &region) {
    std::vector<juce::Rectangle<int>> rects;
    if (region.getNumRectangles() < kRectanglesClearedOneByOne) {
        for (const auto &r : region) rects.push_back(r);
    } else {
        rects.push_back(region.getBounds());
    }
    return rects;
}

PatcherLayerComponent::PatcherLayerComponent(PatcherComponent *owner, int index) : owner(owner), index(index) {
    setInterceptsMouseClicks(false, true);
    setCachedComponentImage(new LayerPaintHook(*this));
    // Before each paint the toolkit walks every untransformed descendant of each component it
    // paints, from the window down, to clip away what opaque children cover: with a view per
    // box in the layers that is every box of the patcher, some seven times a frame. A layer
    // with a transform is left out of that walk (and paints its children through the hook,
    // visiting only those in sight). The translation is far below a pixel: drawing stays on
    // whole pixels, and every coordinate converted through the layer stays the same number.
    setTransform(juce::AffineTransform::translation(kLayerNudge, 0.0f));
}

PatcherLayerComponent::~PatcherLayerComponent() { setCachedComponentImage(nullptr); }

void PatcherLayerComponent::childrenChanged() {
    childIndex.childrenChanged(*this);
    internalRepaint();
}

void PatcherLayerComponent::childBoundsChanged(juce::Component *child) {
    childIndex.childBoundsChanged(*this, child);
    internalRepaint();
}

void PatcherLayerComponent::paintLayer(juce::Graphics &g, bool ignoreAlphaLevel) {
    // A layer fading or drawn through an effect paints the toolkit's way.
    if (getComponentEffect() != nullptr || (!ignoreAlphaLevel && getAlpha() < 1.0f)) {
        paintEntireComponent(g, ignoreAlphaLevel);
        return;
    }
    paintChildrenInSight(g);
}

// As the toolkit paints a component's children (the layer itself paints nothing), visiting only
// those whose rectangle meets the clip: the others would paint nothing, and an opaque later
// sibling outside the child's clip excludes nothing from it.
void PatcherLayerComponent::paintChildrenInSight(juce::Graphics &g) {
    const juce::Rectangle<int> clipBounds = g.getClipBounds();
    std::vector<int> &found = paintScratch;
    childIndex.childrenMeeting(*this, clipBounds, found);
    const size_t changes = childIndex.changes();
    const int children = getNumChildComponents();
    lastPaintVisits = found.size();
    // Whether each found child covers what lies below it, read once.
    std::vector<char> &covers = paintCovers;
    covers.assign(found.size(), 0);
    for (size_t k = 0; k < found.size(); ++k) {
        const juce::Component *c = childIndex.child(found[k]);
        covers[k] = c->isOpaque() && c->isVisible() && !c->isTransformed() ? 1 : 0;
    }
    for (size_t k = 0; k < found.size(); ++k) {
        const int position = found[k];
        juce::Component *child = childIndex.child(position);
        // A paint that adds, removes or restacks children ends the walk here.
        // (A child that goes while the layer is not on the screen changes only the count.)
        if (childIndex.changes() != changes || getNumChildComponents() != children) break;
        if (!child->isVisible()) continue;
        auto paintWithinLayer = [&g](juce::Component &c) {
            g.setOrigin(c.getPosition());
            if (juce::CachedComponentImage *image = c.getCachedComponentImage())
                image->paint(g);
            else
                c.paintEntireComponent(g, false);
        };
        if (child->isTransformed()) {
            juce::Graphics::ScopedSaveState ss(g);
            g.addTransform(child->getTransform());
            if ((child->isPaintingUnclipped() && !g.isClipEmpty()) || g.reduceClipRegion(child->getBounds()))
                paintWithinLayer(*child);
            continue;
        }
        const juce::Rectangle<int> bounds = child->getBounds();
        if (!clipBounds.intersects(bounds)) continue;
        juce::Graphics::ScopedSaveState ss(g);
        if (child->isPaintingUnclipped()) {
            paintWithinLayer(*child);
        } else if (g.reduceClipRegion(bounds)) {
            for (size_t j = k + 1; j < found.size(); ++j)
                if (covers[j]) g.excludeClipRegion(childIndex.child(found[j])->getBounds());
            if (!g.isClipEmpty()) paintWithinLayer(*child);
        }
    }
}

void PatcherLayerComponent::setCached(bool flag) {
    if ((cached != 0) == flag) return;
    cached = flag ? 1 : 0;
    cacheImage = juce::Image();
}

void PatcherLayerComponent::internalRepaint() {
    if (cached) fullRedraw = 1;
}

void PatcherLayerComponent::paintEntireComponentCached(juce::Graphics &g) {
    PatcherViewport *viewport = owner ? owner->getViewport() : nullptr;
    juce::Component *content = owner ? owner->getContent() : nullptr;
    // The image holds device pixels one to one; a scaled device paints the toolkit's way.
    if (!cached || !viewport || !content || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) {
        cacheImage = juce::Image();
        paintLayer(g, false);
        return;
    }
    const int w = viewport->getViewWidth(), h = viewport->getViewHeight();
    if (w <= 0 || h <= 0) return;
    // The image shows the visible area; its top-left in the layer's coordinates. The position
    // the viewport shows now is taken, not the target of a running animation: that is what is
    // on the screen while the animation runs.
    const juce::Point<int> view = viewport->getViewPosition();
    const juce::Point<int> offset = content->getLocalPoint(this, juce::Point<int>());
    const int ix = view.x - offset.x, iy = view.y - offset.y;
    const int dx = ix - (cacheViewX - cacheOriginX), dy = iy - (cacheViewY - cacheOriginY);
    cacheViewX = view.x;
    cacheViewY = view.y;
    cacheOriginX = offset.x;
    cacheOriginY = offset.y;
    const double zoom = owner->getZoom();
    if (zoom != cacheZoom) {
        cacheZoom = zoom;
        fullRedraw = 1;
    }
    if (cacheImage.isValid() && (cacheImage.getWidth() != w || cacheImage.getHeight() != h)) cacheImage = juce::Image();
    if (!cacheImage.isValid()) {
        cacheImage = juce::Image(isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
        fullRedraw = 1;
    }
    if (std::abs(dx) >= w || std::abs(dy) >= h || getNumChildComponents() != cacheChildren) fullRedraw = 1;
    cacheChildren = getNumChildComponents();
    if (fullRedraw || dx != 0 || dy != 0) {
        std::vector<juce::Rectangle<int>> rects;
        if (fullRedraw) {
            rects.push_back(cacheImage.getBounds());
        } else {
            // Every change below the layer redraws the image whole, so after a scroll the
            // pixels that came into view are all it lacks, whatever the toolkit repaints (it
            // repaints the whole visible area when the view moves).
            juce::RectangleList<int> region = scroll_image(cacheImage, dx, dy);
            region.clipTo(cacheImage.getBounds());
            rects = layercache_rectangles_to_clear(region);
        }
        juce::RectangleList<int> clip;
        for (const auto &r : rects) {
            cacheImage.clear(r);
            clip.add(r);
        }
        if (!clip.isEmpty()) {
            juce::Graphics ig(cacheImage);
            ig.reduceClipRegion(clip);
            ig.setOrigin(-ix, -iy);
            paintLayer(ig, true);
        }
        fullRedraw = 0;
    }
    g.setOpacity(opacity * getAlpha());
    g.drawImageAt(cacheImage, ix, iy);
}
