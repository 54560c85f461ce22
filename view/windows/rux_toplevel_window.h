// The document window of a window container: it shows the component its contained object hands
// over, carries the object's title (with "*" while dirty) and background colour, stands on the
// cascade when new, and turns activation, moves and the close button into container work.
//
// Floating and "no title bar" are our own style flags (1024 and 2048): the attribute readers see
// them, the toolkit never does (its bits at those places mean something else).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

#include "platform/display/plat_menu_render.h"
#include "rux_object.h"
#include "view/toolkit/desktop_windows.h"

namespace rux {
struct t_jwind;

// The frame round a window, as far as the window manager has told it (none: zero).
juce::BorderSize<int> window_frame(const juce::Component &window);
}

class RuxTopLevelWindow : public rux::toolkit::TitleBarWindow, private juce::AsyncUpdater {
public:
    RuxTopLevelWindow(rux::t_jwind *jwind, t_object *assoc);
    ~RuxTopLevelWindow() override;

    rux::t_jwind *container() const { return jwind; }
    t_object *containedObject() const { return assoc; }
    // The container goes: the window hears nothing more of it and lets go of the content.
    void detach();

    // Our style flags: the toolkit's usual ones plus 1024 (floating) and 2048 (no title bar).
    int styleFlags() const;
    bool isFloating() const { return floating; }
    void setFloating(bool on);
    bool hasTitleBar() const { return !noTitleBar; }
    void setHasTitleBar(bool on);
    // The title-bar buttons: 1 minimise, 2 maximise, 4 close.
    bool hasButton(int which) const;
    void setButton(int which, bool on);
    bool isFullScreenMode() const { return fullScreen; }
    void setFullScreenMode(bool on);

    // Re-made from the contained object's attributes.
    void updateTitle();
    void updateDirty();
    void applyBackground();

    // The window's place as documents and the container's rectangle keep it: the top left of
    // the window with its frame (where the window manager's decoration begins) and the size of
    // what the window shows. Setting it puts the frame's corner there. Before the window manager
    // has told the frame, a position asked for is where it puts the frame too, so a place read
    // back is the place that was set, whether the frame was known or not, and counts the frame
    // once. Without a window manager there is no frame and the two are the window's bounds.
    // While the window is hidden (also before it is first shown) the place is the one it had, or
    // was given since, and the window moves there only when it is shown: a window manager lets go
    // of a window that leaves the screen and may put it back elsewhere, without its frame, which
    // shows in neither the window's bounds nor the frame the toolkit knows; and a window moved
    // while hidden could be read back where it stood before, which its first paint makes its
    // place again.
    juce::Rectangle<int> getPlacement() const;
    void setPlacement(juce::Rectangle<int> r);

    // "vis" and "invis".
    void showContent();
    void hideContent();
    int cascadeSlot() const { return cascade; }
    void releaseCascade();

    // Re-creating the desktop window after a change of decorations; while held, a request is only
    // remembered and runs once at the release.
    void recreateWindow();
    void holdRecreation(bool held);

    void applyClickToFront(bool bringToFrontOnClick);
    void setTopmost(bool on);
    // The X window id, or 0 when the window is not on the desktop.
    unsigned long nativeId() const;
    // The window's own menu bar: a copy of the shared bar, shown by windows that are not
    // floating, have a title bar, are not full screen and whose container's "hasmenu" is set.
    bool menuBarInstalled() const { return ownBar != nullptr; }
    // The height of the bar's one row, above the content.
    static constexpr int kMenuBarHeight = 20;
    void installMenuBar();
    void removeMenuBar();
    // The word under which the platform's menu layer knows the window's bar (null without one).
    void *menuBarWindow() const { return ownBar ? barWindow : nullptr; }
    // Keeps the bar's titles on one row at the given window size (">>" holds the rest).
    void fitMenuBar(int width, int height);
    // Set while a callback of the window runs the container's work: the window then outlives it.
    bool isBusy() const { return busy > 0; }

    // The window manager's close: obeys the close-button flag, and does nothing while a question
    // (a modal dialog) is up.
    void userTriedToCloseWindow() override;

    // The toolkit's flags only: our own two never reach it.
    int getDesktopWindowStyleFlags() const override;

protected:
    void titleBarClicked(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;
    void moved() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;
    // Keys nobody inside took: menu accelerators.
    bool keyPressed(const juce::KeyPress &key) override;

private:
    void handleAsyncUpdate() override;
    void runMenuCommand(uint32_t id);
    juce::Colour backgroundColour() const;
    void applyNativeHints();

    rux::t_jwind *jwind;
    t_object *assoc;
    int cascade = 127;
    bool dirtyShown = false;
    bool floating = false;
    bool noTitleBar = false;
    bool fullScreen = false;
    bool maximiseButton = true;
    bool closeButton = true;
    bool minimiseButton = true;
    bool recreatePending = false;
    bool recreateHeld = false;
    bool constructed = false;
    bool showing = false;  // moving to the kept place as it is shown
    // The place kept while the window is hidden (see getPlacement).
    std::optional<juce::Rectangle<int>> hiddenPlacement;
    int busy = 0;
    plat::MenuHandle ownBar = nullptr;
    void *barWindow = nullptr;
    std::unique_ptr<plat::MenuBarModelOf> barModel;
    std::unique_ptr<juce::LookAndFeel> barLook;
    int fittedWidth = -1;
};
