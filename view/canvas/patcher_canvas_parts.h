// The components inside a patcher canvas: the viewport that scrolls it, the content sized to
// the patcher's extent, the world in which views sit at their zoomed patcher coordinates, and
// the layers stacked in the world.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class PatcherComponent;

class PatcherViewport : public juce::Viewport, public juce::Timer {
public:
    explicit PatcherViewport(PatcherComponent *owner);
    ~PatcherViewport() override;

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
    PatcherComponent *owner;
};

// The world: 65536 pixels square, patcher (0, 0) at its centre; only its children take clicks.
class PatcherWorldComponent : public juce::Component {
public:
    PatcherWorldComponent() { setInterceptsMouseClicks(false, true); }
};

// One layer of the world, covering all of it; only its children take clicks.
class PatcherLayerComponent : public juce::Component {
public:
    PatcherLayerComponent(PatcherComponent *owner, int index) : owner(owner), index(index) {
        setInterceptsMouseClicks(false, true);
    }
    // Paint the layer's children through an offscreen image of the visible area; a change
    // drops the image.
    void setCached(bool flag);
    bool isCached() const { return cached != 0; }

    PatcherComponent *owner;
    int index;
    char cached = 0;
    juce::Image cacheImage;
};
