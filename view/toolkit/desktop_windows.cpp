/*
 * Extends JUCE desktop windows with extra styles, a maximised state, full screen, exclusive
 * windows and a mark on synthesised mouse moves. The maximised state lives in the window's own
 * properties, while full screen is whatever the desktop holds as its kiosk component. Exclusion
 * and SynthesisedMove are single objects shared by the whole program; the free functions at the
 * end pass straight to them. Exclusion listens to the marked windows and disables or enables
 * others as those come and go. Nothing here locks, so calls belong on the message thread.
 */
#include "view/toolkit/desktop_windows.h"

#include <map>
#include <set>

namespace rux::toolkit {

int toolkitStyleFlags(int styleFlags) {
    int flags = styleFlags & ~(kStyleFloating | kStyleNoTitleBar);
    // The toolkit's own bits at these places mean something else: never pass them on.
    flags &= ~(juce::ComponentPeer::windowIgnoresKeyPresses |
               juce::ComponentPeer::windowRequiresSynchronousCoreGraphicsRendering);
    // Taken out even when the caller asked for it: kStyleFloating together with
    // windowAppearsOnTaskbar gives 0.
    if (styleFlags & kStyleFloating) flags &= ~juce::ComponentPeer::windowAppearsOnTaskbar;
    if (styleFlags & kStyleNoTitleBar)
        flags &= ~(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton |
                   juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowHasCloseButton);
    return flags;
}

void addToDesktopWithStyle(juce::Component &window, int styleFlags, void *nativeParent) {
    // Done before the window gets its native peer, so the peer is created with the state already
    // in place.
    if (styleFlags & kStyleFloating) window.setAlwaysOnTop(true);
    window.addToDesktop(toolkitStyleFlags(styleFlags), nativeParent);
}

namespace {

// The presence of the second property is the maximised state itself; the first holds the bounds to
// return to.
const juce::Identifier kRestoreBounds("rux_restoreBounds");
const juce::Identifier kMaximised("rux_maximised");

// The area without taskbar or menu bar of the display the window is on. If no display is found,
// the window's own bounds come back and maximising leaves its size alone.
juce::Rectangle<int> workAreaOf(const juce::Component &window) {
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    if (const auto *display = displays.getDisplayForRect(window.getScreenBounds())) return display->userArea;
    return window.getScreenBounds();
}

}  // namespace

void setMaximised(juce::Component &window, bool maximised) {
    // Without this, maximising twice would store the work area as the bounds to return to, and the
    // earlier ones would be lost.
    if (maximised == isMaximised(window)) return;
    auto &properties = window.getProperties();
    if (maximised) {
        // Kept as text, since a property holds simple values: a window at 10, 20 of 800 by 600 is
        // stored as "10 20 800 600". Both properties are set before the bounds change, so code
        // that reacts to the resize already finds the window maximised.
        properties.set(kRestoreBounds, window.getBounds().toString());
        properties.set(kMaximised, true);
        window.setBounds(workAreaOf(window));
    } else {
        properties.remove(kMaximised);
        const auto restore = juce::Rectangle<int>::fromString(properties[kRestoreBounds].toString());
        properties.remove(kRestoreBounds);
        // Missing or empty bounds would shrink the window to nothing, so it then keeps its present
        // size.
        if (!restore.isEmpty()) window.setBounds(restore);
    }
}

bool isMaximised(const juce::Component &window) { return window.getProperties().contains(kMaximised); }

void setFullScreen(juce::Component &window, bool fullScreen) {
    auto &desktop = juce::Desktop::getInstance();
    // The desktop has one kiosk component at a time. Leaving is therefore done just when this
    // window is the one, and does not end the full screen of another.
    if (fullScreen)
        desktop.setKioskModeComponent(&window, false);
    else if (desktop.getKioskModeComponent() == &window)
        desktop.setKioskModeComponent(nullptr, false);
}

bool isFullScreen(const juce::Component &window) {
    return juce::Desktop::getInstance().getKioskModeComponent() == &window;
}

void TitleBarWindow::mouseDown(const juce::MouseEvent &e) {
    juce::DocumentWindow::mouseDown(e);
    // The event's position belongs to the component it was made for, whereas the title bar area is
    // in window coordinates.
    const auto inWindow = e.getEventRelativeTo(this).getPosition();
    if (e.mods.isAltDown() && getTitleBarArea().contains(inWindow)) titleBarClicked(inWindow.x, inWindow.y);
}

namespace {

// The exclusive windows and what each keeps out.
class Exclusion : private juce::ComponentListener {
public:
    // Never destroyed: the toolkit may still hold it as a listener at exit.
    static Exclusion &get() {
        static auto *instance = new Exclusion;
        return *instance;
    }

    void mark(juce::Component &window, bool on) {
        if (on) {
            // A window marked already is left as it is, so the listener is not added again.
            if (!marked.insert(&window).second) return;
            window.addComponentListener(this);
            // The window may be on screen already, in which case no visibility change would come
            // to start the exclusion.
            update(window);
        } else {
            if (!marked.erase(&window)) return;
            window.removeComponentListener(this);
            release(&window);
        }
    }

    bool isMarked(const juce::Component &window) const {
        return marked.count(const_cast<juce::Component *>(&window)) != 0;
    }

private:
    // Compares what is seen now with what was noted in showing, so only a real change acts and
    // repeated notifications do nothing.
    void update(juce::Component &window) {
        const bool shown = window.isOnDesktop() && window.isVisible();
        if (shown && !showing.count(&window))
            exclude(&window);
        else if (!shown && showing.count(&window))
            release(&window);
    }

    void exclude(juce::Component *window) {
        showing.insert(window);
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i) {
            juce::Component *other = desktop.getComponent(i);
            if (!other || other == window) continue;
            auto &record = excluded[other];
            // The enabled state is read by the first exclusive window alone; a second would find
            // the window disabled by the first and record that as its normal state.
            if (record.by.empty()) {
                record.wasEnabled = other->isEnabled();
                record.window = other;
                other->addComponentListener(this);
            }
            record.by.insert(window);
            other->setEnabled(false);
        }
    }

    void release(juce::Component *window) {
        if (!showing.erase(window)) return;
        for (auto it = excluded.begin(); it != excluded.end();) {
            auto &record = it->second;
            record.by.erase(window);
            // If A and B both keep C out, releasing A leaves B in the set and C disabled; C is
            // enabled once B goes as well.
            if (!record.by.empty()) {
                ++it;
                continue;
            }
            if (record.window) {
                // A marked window still needs the listener for its own showing and hiding.
                if (!marked.count(record.window)) record.window->removeComponentListener(this);
                // Enabled again only when it was enabled before any exclusive window came.
                if (record.wasEnabled) record.window->setEnabled(true);
            }
            it = excluded.erase(it);
        }
    }

    void componentVisibilityChanged(juce::Component &c) override {
        if (marked.count(&c)) update(c);
    }

    // Going on or off the desktop arrives as a hierarchy change, not as one of visibility, and
    // update depends on both. Windows that are merely kept out are listened to as well, hence the
    // test.
    void componentParentHierarchyChanged(juce::Component &c) override {
        if (marked.count(&c)) update(c);
    }

    void componentBeingDeleted(juce::Component &c) override {
        if (marked.count(&c)) {
            // Released while the window can still be looked up, so the windows it kept out are not
            // left disabled.
            release(&c);
            marked.erase(&c);
        }
        auto it = excluded.find(&c);
        // The record stays until the exclusive windows holding it are released; the null keeps
        // release from touching the deleted component.
        if (it != excluded.end()) it->second.window = nullptr;
        c.removeComponentListener(this);
    }

    struct Record {
        juce::Component *window = nullptr;  // null once deleted
        bool wasEnabled = true;
        std::set<juce::Component *> by;     // the exclusive windows keeping it out
    };

    std::set<juce::Component *> marked;
    // Those of the marked windows that are shown and keep others out at present.
    std::set<juce::Component *> showing;
    std::map<juce::Component *, Record> excluded;
};

// The synthesised-move mark, cleared once a move has been handled.
class SynthesisedMove : private juce::MouseListener {
public:
    static SynthesisedMove &get() {
        static auto *instance = new SynthesisedMove;
        return *instance;
    }
    void post() {
        // A second post before the first move was handled must not register the listener twice.
        if (!listening) {
            juce::Desktop::getInstance().addGlobalMouseListener(this);
            listening = true;
        }
        // Set before the move is triggered, so the handler of that move finds it.
        mark = true;
        juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
        // The synthesised move is posted ahead of this: by now it has been handled, or it was
        // dropped (no window under the mouse). A global listener makes the desktop look at the
        // pointer ten times a second, so it stays no longer than the move.
        juce::MessageManager::callAsync([] { get().clear(); });
    }
    bool marked() const { return mark; }

private:
    // Reached from the move or from the queued call, whichever comes first; the later one finds
    // listening false and removes nothing.
    void clear() {
        mark = false;
        if (listening) juce::Desktop::getInstance().removeGlobalMouseListener(this);
        listening = false;
    }
    // Global listeners hear a move after the component under the mouse handled it.
    void mouseMove(const juce::MouseEvent &) override { clear(); }

    bool mark = false;
    bool listening = false;
};

}  // namespace

void setExclusive(juce::Component &window, bool exclusive) { Exclusion::get().mark(window, exclusive); }
bool isExclusive(const juce::Component &window) { return Exclusion::get().isMarked(window); }

void postSynthesisedMove() { SynthesisedMove::get().post(); }
bool isSynthesisedMove() { return SynthesisedMove::get().marked(); }

}  // namespace rux::toolkit
