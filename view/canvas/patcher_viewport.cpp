// The viewport of a patcher canvas: it tells the view when the visible area changes, glides to a
// new position when a scroll is animated, keeps the position inside the canvas and scrolls
// towards a drag that leaves the visible area.
#include <algorithm>
#include <cmath>

#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/editing/canvas_preferences.h"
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

void PatcherViewport::setEffectiveViewPosition(juce::Point<int> position) {
    if (animationEnd) {
        targetX = position.x;
        targetY = position.y;
    } else {
        setViewPosition(position);
    }
}

juce::Point<int> PatcherViewport::clamped(juce::Point<int> p) const {
    const juce::Component *c = getViewedComponent();
    if (!clamp || !c) return p;
    return {std::clamp(p.x, 0, std::max(0, c->getWidth() - getViewWidth())),
            std::clamp(p.y, 0, std::max(0, c->getHeight() - getViewHeight()))};
}

void PatcherViewport::clampPosition() {
    const juce::Point<int> p = getEffectiveViewPosition();
    const juce::Point<int> c = clamped(p);
    if (c != p) setEffectiveViewPosition(c);
}

void PatcherViewport::scrollTo(juce::Point<int> position, bool animate) {
    stopTimer();
    const long duration = animate ? canvas_scrollanimatetime() : 0;
    if (duration <= 0) {
        animationEnd = 0;
        setViewPosition(position);
    } else {
        // The animation goes on from where the view is now, towards the new target.
        animationEnd = juce::Time::getMillisecondCounter() + static_cast<uint32_t>(duration);
        if (animationEnd == 0) animationEnd = 1;
        targetX = position.x;
        targetY = position.y;
        startTimer(kAnimationPeriodMs);
    }
    clampPosition();
}

void PatcherViewport::timerCallback() { animationStep(juce::Time::getMillisecondCounter()); }

void PatcherViewport::animationStep(uint32_t now) {
    if (!animationEnd) {
        stopTimer();
        return;
    }
    // Ticks still to come before the end; wrap-around of the counter is taken care of by the
    // signed difference.
    const int32_t left = static_cast<int32_t>(animationEnd - now);
    const int steps = left > 0 ? left / kAnimationPeriodMs : 0;
    if (steps >= 1) {
        const juce::Point<int> current = getViewPosition();
        const int dx = static_cast<int>(std::lround(double(targetX - current.x) / steps));
        const int dy = static_cast<int>(std::lround(double(targetY - current.y) / steps));
        if (dx != 0 || dy != 0) {
            setViewPosition(current.x + dx, current.y + dy);
            return;
        }
    }
    stopTimer();
    animationEnd = 0;
    setViewPosition(targetX, targetY);
}

void PatcherViewport::mouseDrag(const juce::MouseEvent &e) {
    juce::Component *content = getViewedComponent();
    if (!autoscroll || !content) return;
    const juce::Point<int> p = content->getLocalPoint(e.eventComponent, e.getPosition());
    const juce::Rectangle<int> area(getEffectiveViewPosition(), getEffectiveViewPosition() +
                                                                    juce::Point<int>(getViewWidth(), getViewHeight()));
    if (area.contains(p)) return;
    beginDragAutoRepeat(50);
    auto beyond = [](int v, int low, int high) { return v < low ? v - low : v >= high ? v - high : 0; };
    // A fifth of the distance; only the steps right and down are limited.
    auto step = [](int d) { return std::min(static_cast<int>(d * 0.2), 100); };
    const int dx = step(beyond(p.x, area.getX(), area.getRight()));
    const int dy = step(beyond(p.y, area.getY(), area.getBottom()));
    const juce::Point<int> next(
        std::max(0, std::min(area.getX() + dx, content->getWidth() - getViewWidth())),
        std::max(0, std::min(area.getY() + dy, content->getHeight() - getViewHeight())));
    setEffectiveViewPosition(next);
}
