// The runtime's tooltip window: it shows the tip of the innermost component under the mouse
// that has something to say, honours a client's own delay, and stays quiet while a box view
// drives it (tracking), when only showing at once puts a tip up. It looks at the pointer only
// after the mouse did something in a watched window, until the mouse has rested long enough
// for a tip to come: a program at rest never asks the display where the pointer is.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class TrackingTooltipWindow : public juce::TooltipWindow {
public:
    explicit TrackingTooltipWindow(juce::LookAndFeel *lookAndFeel = nullptr, int delay = 700);
    ~TrackingTooltipWindow() override;

    // The component whose tip shows at a screen point: among the desktop's windows from the
    // front, the first that contains the point, and within it the deepest component at the
    // point that is a tooltip client with a tip; null when no window contains the point.
    virtual juce::Component *findTipComponent(juce::Point<int> screenPosition);
    // Whether the window may show, and follow, tips by itself.
    virtual bool mayShowTips() const { return !tracking; }
    virtual bool mayFollowTips() const { return !tracking; }

    // The tip under the mouse: empty while tracking or a button is down.
    juce::String getTipFor(juce::Component &component) override;
    // The tip at a screen point, setting the delay its component asks for; empty while tracking.
    juce::String tipAt(juce::Point<int> screenPosition);

    // Puts the component's tip up at once, by the mouse.
    void showAtOnce(juce::Component &component);

    void setTracking(bool on) { tracking = on; }
    bool isTracking() const { return tracking; }
    // The delay in force: a client's own, or the window's.
    int getCurrentDelay() const { return currentDelay; }
    void setOwnDelay(int delay);

    // Hears the mouse in a top-level window and all it holds (the window's components tell the
    // tip about clicks and wheel turns, and any mouse event starts the looking).
    void watch(juce::Component &window);
    // Watches every window on the desktop now.
    void watchDesktop();
    // Mouse activity: looks at the pointer from now until the mouse has rested.
    void wake();
    // Whether the window is looking at the pointer now.
    bool isPolling() const;

private:
    class Watch;
    // The toolkit's own periodic look at the pointer, which this window runs only while woken.
    juce::Timer &tipTimer();

    std::unique_ptr<Watch> watcher;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    bool tracking = false;
    int ownDelay;
    int currentDelay;
};

namespace rux {
// Set while the tooltip window searches for the component under the mouse (box views answer
// their hit test differently then).
bool tooltip_searching();
}  // namespace rux
