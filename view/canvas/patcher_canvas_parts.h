// The components inside a patcher canvas: the viewport that scrolls it, the content sized to
// the patcher's extent, the world in which views sit at their zoomed patcher coordinates, and
// the layers stacked in the world.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

#include "view/canvas/painting/layer_children_index.h"

class PatcherComponent;

class PatcherViewport : public juce::Viewport, public juce::Timer {
public:
    explicit PatcherViewport(PatcherComponent *owner);
    ~PatcherViewport() override;
    // The scroll bars take the colour behind the boxes.
    void paint(juce::Graphics &g) override;

    void visibleAreaChanged(const juce::Rectangle<int> &newVisibleArea) override;
    void timerCallback() override;
    // Autoscroll: while the flag is set, a drag outside the visible area scrolls towards the
    // pointer by a fifth of its distance (at most 100 pixels a step right and down), and the
    // toolkit repeats the drag every 50 ms while the button is held.
    void mouseDrag(const juce::MouseEvent &e) override;

    // The view position, or the target of a running scroll animation.
    juce::Point<int> getEffectiveViewPosition() const;
    // Sets the view position, or retargets the running animation.
    void setEffectiveViewPosition(juce::Point<int> position);
    // Moves the view at once, or glides there in the scroll animation time; a running animation
    // is retargeted from where it has got to. The position is clamped.
    void scrollTo(juce::Point<int> position, bool animate);
    // Keeps the view position (or the animation target) inside the canvas while the clamp flag
    // is set.
    void clampPosition();
    bool isAnimating() const { return animationEnd != 0; }
    // One tick of the scroll animation at the given millisecond count.
    void animationStep(uint32_t now);

    static constexpr int kAnimationPeriodMs = 33;

    PatcherComponent *owner;
    char autoscroll = 0;
    uint32_t animationEnd = 0;  // tick at which the running animation ends, 0 when none runs
    int targetX = 0, targetY = 0;
    char clamp = 1;

private:
    juce::Point<int> clamped(juce::Point<int> position) const;
};

// The scrolled component: it forwards its mouse events to the canvas.
class PatcherContentComponent : public juce::Component {
public:
    explicit PatcherContentComponent(PatcherComponent *owner) : owner(owner) {}

    // Mouse and key events go unchanged to the canvas's slots of the same name (canvas_mouse.cpp).
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;

    PatcherComponent *owner;

    // The background: "bgcolor" when locked (unless the holder paints it), else the unlocked
    // canvas with its negative part, grid, axes and the hint of an empty patcher.
    void paint(juce::Graphics &g) override;
    // The rubber band and the frame of a drag over the view.
    void paintOverChildren(juce::Graphics &g) override;
    // Makes or keeps the grid tile for the unlocked background; false when there is no grid.
    bool updateGridTile(juce::Colour background);

    juce::Image gridTile;
    double tileSpacingX = 0, tileSpacingY = 0;  // zoomed grid size of the tile, 0: no grid
    double tileRoundingX = 0, tileRoundingY = 0;
    juce::Colour tileColour = juce::Colours::white;
    char tileLines = 0;
};

// The world: 65536 pixels square, patcher (0, 0) at its centre; only its children take clicks.
class PatcherWorldComponent : public juce::Component {
public:
    PatcherWorldComponent() { setInterceptsMouseClicks(false, true); }
};

// One layer of the world, covering all of it; only its children take clicks. A cached layer
// paints its children through an image of the visible area: scrolling moves the image's pixels
// and paints only what comes into view; a repaint that passes through the layer, or a new zoom,
// redraws the whole image once.
// The deepest component at a point of `c` (in its coordinates), the toolkit's getComponentAt
// answer, found through the layers' indexes: a layer looks only at the children that meet the
// point instead of at every view of the patcher.
juce::Component *canvas_componentat(juce::Component &c, juce::Point<int> point);

class PatcherLayerComponent : public juce::Component {
public:
    PatcherLayerComponent(PatcherComponent *owner, int index);
    ~PatcherLayerComponent() override;
    // A change drops the image.
    void setCached(bool flag);
    bool isCached() const { return cached != 0; }
    // The toolkit's whole-layer paint: through the image when cached.
    void paintEntireComponentCached(juce::Graphics &g);
    // A repaint asked for the layer or one of its children.
    void internalRepaint();
    // Children that come or move change the image even where the toolkit repaints nothing (a
    // canvas not on the screen); one that goes there is told by nothing but the count.
    void childrenChanged() override;
    void childBoundsChanged(juce::Component *child) override;
    // As the toolkit answers for a component that takes no clicks itself: whether a child that
    // is shown takes the point.
    bool hitTest(int x, int y) override;
    // The layer and its children as the toolkit paints them, the children visited being only
    // those that meet the clip.
    void paintLayer(juce::Graphics &g, bool ignoreAlphaLevel);
    // The children visited by the last paint of the layer.
    size_t getLastPaintVisits() const { return lastPaintVisits; }
    const LayerChildrenIndex &getChildIndex() const { return childIndex; }
    LayerChildrenIndex &getChildIndex() { return childIndex; }

    PatcherComponent *owner;
    int index;
    char cached = 0;
    juce::Image cacheImage;
    int cacheViewX = 0, cacheViewY = 0;      // view position the image shows
    int cacheOriginX = 0, cacheOriginY = 0;  // the layer's place in the content the image was painted with
    double cacheZoom = 0;
    char fullRedraw = 0;
    int cacheChildren = 0;  // children the image was painted with
    float opacity = 1.0f;

private:
    void paintChildrenInSight(juce::Graphics &g);
    LayerChildrenIndex childIndex;
    size_t lastPaintVisits = 0;
    std::vector<int> paintScratch;
    std::vector<int> hitScratch;
    std::vector<char> paintCovers;
};

// The rectangles a cached layer clears and repaints for a region: each of them while there are
// fewer than 20, else their bounding rectangle.
std::vector<juce::Rectangle<int>> layercache_rectangles_to_clear(const juce::RectangleList<int> &region);
