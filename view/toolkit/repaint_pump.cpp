// The toolkit's view of the display (its connection) comes with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "view/toolkit/repaint_pump.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>

namespace rux::toolkit {

namespace {

constexpr int kFrameHz = 60;
constexpr juce::uint32 kAwakeMs = 250;
// The windows' own frame timers: the slowest the toolkit allows.
constexpr double kRestingHz = 1.0;

// Hears every repaint asked for in a top-level window (a repaint of any component reaches its
// window's cached image before the window's peer). It paints as the window would uncached.
class RepaintHook : public juce::CachedComponentImage {
public:
    explicit RepaintHook(juce::Component &owner) : owner(owner) {}
    void paint(juce::Graphics &g) override { owner.paintEntireComponent(g, false); }
    bool invalidateAll() override {
        repaintpump_wake();
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &) override {
        repaintpump_wake();
        return true;
    }
    void releaseResources() override {}

private:
    juce::Component &owner;
};

// A framed window's paint image is dropped after three seconds without a paint; the next paint
// makes it again and moves the window to where it already is. The window manager answers that
// move with a configure event, which the toolkit reads as a click outside any modal component:
// a menu opened just then (or left open that long) closes at once. A window kept by this
// listener marks its image used at every frame tick, so the image stays as long as the window.
class BufferKeeper : public juce::ComponentPeer::VBlankListener {
public:
    explicit BufferKeeper(juce::ComponentPeer &peer) : peer(peer), handle(peer.getNativeHandle()) {
        peer.addVBlankListener(this);
    }
    void onVBlank() override { peer.performAnyPendingRepaintsNow(); }
    // A peer freed meanwhile took its listener list with it; another may sit at its address.
    bool live() const {
        return juce::ComponentPeer::isValidPeer(&peer) && peer.getNativeHandle() == handle;
    }
    void release() {
        if (live()) peer.removeVBlankListener(this);
    }

private:
    juce::ComponentPeer &peer;
    void *handle;
};

class Pump : private juce::Timer {
public:
    void start() {
        if (started) return;
        started = true;
        auto &displays = const_cast<juce::Displays &>(juce::Desktop::getInstance().getDisplays());
        for (auto &d : displays.displays) rates.emplace(d.totalArea.toString(), d.verticalFrequencyHz);
        slow();
        // Display traffic: the toolkit reads the connection; a second descriptor of it tells the
        // pump, in the same pass of the loop, that events came.
        if (auto *x = juce::XWindowSystem::getInstance()->getDisplay()) {
            watchfd = ::dup(ConnectionNumber(x));
            if (watchfd >= 0) juce::LinuxEventLoop::registerFdCallback(watchfd, [this](int) { wake(); });
        }
        wake();
    }
    void stop() {
        if (!started) return;
        started = false;
        stopTimer();
        if (watchfd >= 0) {
            juce::LinuxEventLoop::unregisterFdCallback(watchfd);
            ::close(watchfd);
            watchfd = -1;
        }
        auto &displays = const_cast<juce::Displays &>(juce::Desktop::getInstance().getDisplays());
        for (auto &d : displays.displays)
            if (auto it = rates.find(d.totalArea.toString()); it != rates.end()) d.verticalFrequencyHz = it->second;
        rates.clear();
        for (auto &[peer, keeper] : keepers) keeper->release();
        keepers.clear();
    }
    void wake() {
        if (!started) return;
        last = juce::Time::getMillisecondCounter();
        if (!isTimerRunning()) startTimerHz(kFrameHz);
    }
    bool awake() const { return isTimerRunning(); }

private:
    // The display list is made again when the screens change: their rate is set again.
    void slow() {
        auto &displays = const_cast<juce::Displays &>(juce::Desktop::getInstance().getDisplays());
        for (auto &d : displays.displays) d.verticalFrequencyHz = kRestingHz;
    }

    // Framed windows get a keeper of their paint image; keepers of closed windows go.
    void keepBuffers() {
        for (auto it = keepers.begin(); it != keepers.end();)
            it = it->second->live() ? std::next(it) : keepers.erase(it);
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
            juce::ComponentPeer *peer = juce::ComponentPeer::getPeer(i);
            if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0) continue;
            if (!keepers.count(peer)) keepers.emplace(peer, std::make_unique<BufferKeeper>(*peer));
        }
    }

    void timerCallback() override {
        slow();
        keepBuffers();
        auto *x = juce::XWindowSystem::getInstance();
        bool unanswered = false;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i) {
            juce::ComponentPeer *peer = juce::ComponentPeer::getPeer(i);
            juce::Component &window = peer->getComponent();
            // Installing the hook repaints the window once, which wakes the pump again.
            if (!window.getCachedComponentImage()) window.setCachedComponentImage(new RepaintHook(window));
            // As the window's own frame timer does first: take in the display's answers to the
            // paints sent. A window paints nothing more while one is unanswered, and an answer
            // read off the connection by some other call waits in its queue, where no descriptor
            // shows it.
            const auto id = reinterpret_cast<::Window>(peer->getNativeHandle());
            x->processPendingPaintsForWindow(id);
            peer->performAnyPendingRepaintsNow();
            if (x->getNumPaintsPendingForWindow(id) > 0) unanswered = true;
        }
        // Awake until what was asked for is painted: a paint sent late in the quarter second is
        // seen through once it is answered (for at most a second more).
        const juce::uint32 idle = juce::Time::getMillisecondCounter() - last;
        if (idle > kAwakeMs && (!unanswered || idle > kAwakeMs + 1000)) stopTimer();
    }

    bool started = false;
    int watchfd = -1;
    juce::uint32 last = 0;
    std::map<juce::String, std::optional<double>> rates;
    std::map<juce::ComponentPeer *, std::unique_ptr<BufferKeeper>> keepers;
};

Pump &pump() {
    static auto *p = new Pump;
    return *p;
}

}  // namespace

void repaintpump_start() { pump().start(); }
void repaintpump_stop() { pump().stop(); }
void repaintpump_wake() { pump().wake(); }
bool repaintpump_awake() { return pump().awake(); }

}  // namespace rux::toolkit
