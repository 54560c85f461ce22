// What the window containers need of desktop windows beyond the toolkit: two more window styles
// (floating, no title bar), a maximised state beside full screen, the Alt-click on a title bar,
// the exclusive-window mark and the mark on synthesised mouse moves.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace rux::toolkit {

// Window styles of our own; the toolkit's flags use these bits for other things, so they are
// taken out before a window reaches the toolkit.
enum : int {
    kStyleFloating = 1024,    // a tool window above the others, with no taskbar entry
    kStyleNoTitleBar = 2048   // a popup window: no title bar or window buttons
};

// The toolkit's flags for a set of style flags of ours.
int toolkitStyleFlags(int styleFlags);
// Puts the component on the desktop with a set of style flags of ours.
void addToDesktopWithStyle(juce::Component &window, int styleFlags, void *nativeParent = nullptr);

// Maximised: the window fills the work area of its display; leaving the state gives the
// earlier bounds back. Full screen covers the whole display (the toolkit's kiosk mode).
void setMaximised(juce::Component &window, bool maximised);
bool isMaximised(const juce::Component &window);
void setFullScreen(juce::Component &window, bool fullScreen);
bool isFullScreen(const juce::Component &window);

// A document window whose own title bar reports clicks made with the Alt key held.
class TitleBarWindow : public juce::DocumentWindow {
public:
    using juce::DocumentWindow::DocumentWindow;
    // After an Alt-click on the title bar, with the point in the window's coordinates.
    virtual void titleBarClicked(int x, int y) {}
    void mouseDown(const juce::MouseEvent &e) override;
};

// Exclusive windows: while a marked window is shown, every other desktop window is disabled;
// hiding or deleting it enables again only what it disabled and no other shown exclusive
// window keeps out.
void setExclusive(juce::Component &window, bool exclusive);
bool isExclusive(const juce::Component &window);

// Posts a synthesised mouse move; the first move handled afterwards runs with the mark set.
void postSynthesisedMove();
bool isSynthesisedMove();

}  // namespace rux::toolkit
