#include "view/windows/tracking_tooltip_window.h"

#include "view/toolkit/tooltip_client.h"

namespace {
bool g_searching = false;

juce::String tipOf(juce::Component &c) {
    auto *client = dynamic_cast<juce::TooltipClient *>(&c);
    return client ? client->getTooltip() : juce::String();
}
}  // namespace

namespace rux {
bool tooltip_searching() { return g_searching; }
}  // namespace rux

TrackingTooltipWindow::TrackingTooltipWindow(juce::LookAndFeel *lookAndFeel, int delay)
    : juce::TooltipWindow(nullptr, delay), ownDelay(delay), currentDelay(delay) {
    if (lookAndFeel) setLookAndFeel(lookAndFeel);
}

TrackingTooltipWindow::~TrackingTooltipWindow() { setLookAndFeel(nullptr); }

void TrackingTooltipWindow::setOwnDelay(int delay) {
    ownDelay = delay;
    currentDelay = delay;
    setMillisecondsBeforeTipAppears(delay);
}

juce::Component *TrackingTooltipWindow::findTipComponent(juce::Point<int> screenPosition) {
    struct Searching {
        Searching() { g_searching = true; }
        ~Searching() { g_searching = false; }
    } searching;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *window = desktop.getComponent(i);
        if (!window || window == this || !window->isVisible()) continue;
        const juce::Point<int> local = window->getLocalPoint(nullptr, screenPosition);
        if (!window->contains(local)) continue;
        for (juce::Component *c = window->getComponentAt(local); c; c = c->getParentComponent()) {
            if (tipOf(*c).isNotEmpty()) return c;
            if (c == window) break;
        }
        return nullptr;
    }
    return nullptr;
}

juce::String TrackingTooltipWindow::getTipFor(juce::Component &) {
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()) return {};
    return tipAt(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

juce::String TrackingTooltipWindow::tipAt(juce::Point<int> screenPosition) {
    if (!mayShowTips()) return {};
    juce::Component *c = findTipComponent(screenPosition);
    if (!c || c->isCurrentlyBlockedByAnotherModalComponent()) return {};
    // The client's own delay, set before the window compares the time the mouse has rested.
    int delay = ownDelay;
    if (auto *delayed = dynamic_cast<TooltipClientWithDelay *>(c))
        if (const int own = delayed->getTooltipDelay(); own != 0) delay = own;
    if (delay != currentDelay) {
        currentDelay = delay;
        setMillisecondsBeforeTipAppears(delay);
    }
    return tipOf(*c);
}

void TrackingTooltipWindow::showAtOnce(juce::Component &component) {
    const juce::String tip = tipOf(component);
    if (tip.isEmpty()) return;
    displayTip(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(), tip);
    repaint();
}
