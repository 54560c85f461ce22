// The viewport of a patcher canvas: it tells the view when the visible area changes and glides
// to a new position when a scroll is animated.
#include <algorithm>

#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/canvas_preferences.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

PatcherViewport::PatcherViewport(PatcherComponent *owner) : owner(owner) { setWantsKeyboardFocus(false); }

PatcherViewport::~PatcherViewport() { stopTimer(); }

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &) {
    if (owner && owner->getView()) object_method(owner->getView(), gensym("visiblecanvasrectnotify"));
}

juce::Point<int> PatcherViewport::getEffectiveViewPosition() const {
    return animationEnd ? juce::Point<int>(targetX, targetY) : getViewPosition();
}

void PatcherViewport::scrollTo(juce::Point<int> position, bool animate) {
    if (clamp && getViewedComponent()) {
        position.x = std::clamp(position.x, 0, std::max(0, getViewedComponent()->getWidth() - getViewWidth()));
        position.y = std::clamp(position.y, 0, std::max(0, getViewedComponent()->getHeight() - getViewHeight()));
    }
    targetX = position.x;
    targetY = position.y;
    const long duration = animate ? canvas_scrollanimatetime() : 0;
    if (duration <= 0) {
        stopTimer();
        animationEnd = 0;
        setViewPosition(position);
        return;
    }
    animationStart = getViewPosition();
    animationStartTime = juce::Time::getMillisecondCounter();
    animationEnd = animationStartTime + static_cast<uint32_t>(duration);
    startTimer(33);
}

void PatcherViewport::timerCallback() {
    const uint32_t now = juce::Time::getMillisecondCounter();
    if (!animationEnd || now >= animationEnd) {
        stopTimer();
        animationEnd = 0;
        setViewPosition(targetX, targetY);
        return;
    }
    const double f = double(now - animationStartTime) / double(animationEnd - animationStartTime);
    setViewPosition(animationStart.x + static_cast<int>((targetX - animationStart.x) * f),
                    animationStart.y + static_cast<int>((targetY - animationStart.y) * f));
}
