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

    // The view position, or the target of a running scroll animation.
    juce::Point<int> getEffectiveViewPosition() const;
    // Moves the view at once, or glides there in the scroll animation time.
    void scrollTo(juce::Point<int> position, bool animate);
    bool isAnimating() const { return animationEnd != 0; }

    PatcherComponent *owner;
    char autoscroll = 0;
    uint32_t animationEnd = 0;  // tick at which the running animation ends, 0 when none runs
    int targetX = 0, targetY = 0;
    char clamp = 1;

private:
    juce::Point<int> animationStart;
    uint32_t animationStartTime = 0;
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
