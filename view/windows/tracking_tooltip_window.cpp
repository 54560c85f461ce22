#include "view/windows/tracking_tooltip_window.h"

#include "view/toolkit/tooltip_client.h"

#include <algorithm>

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

// Every mouse event of a watched window wakes the looking; each look runs the toolkit's own
// step, and once the mouse has rested for the tip's delay and a little more (a tip has come or
// none will), the looking stops.
class TrackingTooltipWindow::Watch : public juce::MouseListener, private juce::Timer {
public:
    explicit Watch(TrackingTooltipWindow &tips) : tips(tips) {}
    ~Watch() override { stopTimer(); }

    void wake() {
        last = juce::Time::getMillisecondCounter();
        if (!isTimerRunning()) startTimer(kLookMs);
    }
    bool looking() const { return isTimerRunning(); }

    void mouseMove(const juce::MouseEvent &) override { wake(); }
    void mouseEnter(const juce::MouseEvent &) override { wake(); }
    void mouseExit(const juce::MouseEvent &) override { wake(); }
    void mouseDown(const juce::MouseEvent &) override { wake(); }
    void mouseDrag(const juce::MouseEvent &) override { wake(); }
    void mouseUp(const juce::MouseEvent &) override { wake(); }
    void mouseDoubleClick(const juce::MouseEvent &) override { wake(); }
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override { wake(); }
    void mouseMagnify(const juce::MouseEvent &, float) override { wake(); }

private:
    // The toolkit's own period, and how long past the delay the looking goes on (a tip that
    // has just gone lets the next one come at once for half a second).
    static constexpr int kLookMs = 123;
    static constexpr int kSettleMs = 600;

    void timerCallback() override {
        // Windows the toolkit made meanwhile (menus, dialogs) come under the watch too.
        tips.watchDesktop();
        tips.tipTimer().timerCallback();
        const juce::uint32 rested = juce::Time::getMillisecondCounter() - last;
        if (rested > static_cast<juce::uint32>(std::max(tips.getCurrentDelay(), 0) + kSettleMs)) stopTimer();
    }

    TrackingTooltipWindow &tips;
    juce::uint32 last = 0;
};

TrackingTooltipWindow::TrackingTooltipWindow(juce::LookAndFeel *lookAndFeel, int delay)
    : juce::TooltipWindow(nullptr, delay), watcher(std::make_unique<Watch>(*this)), ownDelay(delay), currentDelay(delay) {
    if (lookAndFeel) setLookAndFeel(lookAndFeel);
    // The toolkit's window hears every mouse event of the desktop, which makes the desktop look
    // at the pointer ten times a second for as long as it lives, and looks itself eight times a
    // second: both stop here, and the windows it watches wake it instead.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    tipTimer().stopTimer();
    watchDesktop();
}

void TrackingTooltipWindow::watchDesktop() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component *window = desktop.getComponent(i)) watch(*window);
}

TrackingTooltipWindow::~TrackingTooltipWindow() {
    for (auto &window : watched)
        if (window) {
            window->removeMouseListener(this);
            window->removeMouseListener(watcher.get());
        }
    setLookAndFeel(nullptr);
}

// The toolkit's tooltip window keeps its timer base private; an explicit conversion to a base
// class is allowed whatever its access.
juce::Timer &TrackingTooltipWindow::tipTimer() { return *(juce::Timer *)(juce::TooltipWindow *)this; }

void TrackingTooltipWindow::watch(juce::Component &window) {
    if (&window == this) return;
    for (auto &w : watched)
        if (w == &window) return;
    watched.erase(std::remove_if(watched.begin(), watched.end(), [](const auto &w) { return w == nullptr; }), watched.end());
    watched.emplace_back(&window);
    // The tooltip window's own handlers note clicks and wheel turns that dismiss a tip.
    window.addMouseListener(this, true);
    window.addMouseListener(watcher.get(), true);
}

void TrackingTooltipWindow::wake() { watcher->wake(); }

bool TrackingTooltipWindow::isPolling() const { return watcher->looking(); }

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
    // A tip put up by hand goes when the mouse leaves or clicks: the looking notices.
    wake();
}
