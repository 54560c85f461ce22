// The holder's popup window: rounded, borderless, always on top, run modally.
#include <cmath>
#include <limits>

#include "rux_attr.h"
#include "rux_jpatcher.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_component.h"
#include "view/toolkit/desktop_windows.h"
#include "view/ui_startup.h"
#include "view/windows/jpatcherholder.h"
#include "view/windows/rux_lookandfeel.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// With no primary display the popup is kept off the desktop: both the constructor and show() ask
// this before addToDesktop.
bool has_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// A pair of limits that can be used: both numbers, the minimum not above the maximum.
bool usable(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && lo >= 0 && lo <= hi; }

}  // namespace

// ---- rounded window ----

void RoundedResizableWindow::paint(juce::Graphics &g) {
    // Just the rounded shape is filled, so the corners outside the 15-pixel radius stay unpainted
    // and the window must not count on an opaque background.
    g.setColour(getRoundedBackgroundColour());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
    if (!isFullScreen()) getLookAndFeel().drawResizableFrame(g, getWidth(), getHeight(), getBorderThickness());
}

void RoundedResizableWindow::resized() {
    // The base class lays out first and puts the corner at the very edge; the next line then moves
    // it inwards, clear of the rounded edge. In a 300 by 200 window it covers 276,176 to 294,194,
    // 6 pixels from both sides.
    juce::ResizableWindow::resized();
    if (resizableCorner) resizableCorner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
}

// ---- holder window ----

JPatcherHolderComponent::JPatcherHolderComponent(t_object *view, t_object *target, t_object *client)
    : RoundedResizableWindow("PatcherHolder", juce::Colours::white.withAlpha(0.4f), false),
      view(view),
      target(target),
      client(client) {
    if (RuxLookAndFeel *laf = rux::ui_lookandfeel()) setLookAndFeel(laf);
    patcherComponent = patchercomponent_of_view(view);
    if (patcherComponent) {
        clickScreen = std::make_unique<PatcherClickScreen>(this, patcherComponent);
        // The content stays the view's: the window shows it without owning it, and false keeps the
        // window from taking the content's size.
        setContentNonOwned(patcherComponent, false);
    }
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    if (has_display()) addToDesktop(getDesktopWindowStyleFlags());

    // Preset to 0, so a client that writes nothing gets neither option. Bit 1 makes the window
    // resizable with a corner, bit 4 gives it a constrainer of its own; 5 asks for both.
    long options = 0;
    if (client) object_method(client, sym("holderoptions"), &options);
    if (options & 1) setResizable(true, true);
    if (options & 4) {
        constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
        setConstrainer(constrainer.get());
    }

    // The order is minimum width, minimum height, maximum width, maximum height. The -1 in the
    // first slot means no answer: while it stands, no limits are set. With {200, 100, 600, 50} the
    // width is held to 200..600, but 100 passes 50, so the height runs from 0 to kNone.
    double limits[4] = {-1, 0, 0, 0};
    if (client) object_method(client, sym("resizelimits"), limits);
    if (limits[0] != -1) {
        // A pair that is not a number, or whose minimum passes its maximum, leaves that
        // dimension without limits.
        constexpr int kNone = std::numeric_limits<int>::max() / 2;
        const bool widths = usable(limits[0], limits[2]), heights = usable(limits[1], limits[3]);
        const int minW = widths ? static_cast<int>(limits[0]) : 0, maxW = widths ? static_cast<int>(limits[2]) : kNone;
        const int minH = heights ? static_cast<int>(limits[1]) : 0, maxH = heights ? static_cast<int>(limits[3]) : kNone;
        // JUCE's setResizeLimits works on the window's built-in constrainer, so once a custom one
        // is installed the limits have to go to that one directly.
        if (constrainer)
            constrainer->setSizeLimits(minW, minH, maxW, maxH);
        else
            setResizeLimits(minW, minH, maxW, maxH);
    }
}

JPatcherHolderComponent::~JPatcherHolderComponent() {
    if (isCurrentlyModal(false)) exitModalState(0);
    // The click screen leaves the patcher component, which the view keeps and deletes itself.
    clickScreen.reset();
    clearContentComponent();
    // The window holds a plain pointer to the constrainer, so it must let go before the object is
    // deleted.
    setConstrainer(nullptr);
    constrainer.reset();
    setLookAndFeel(nullptr);
}

bool JPatcherHolderComponent::keyPressed(const juce::KeyPress &key) {
    return clickScreen && clickScreen->keyPressed(key);
}

void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType) {
    // Three cases are no reason to close: the popup is already closing itself, it is not modal
    // (show() has not finished, or it was dismissed), or the focus merely moved to another
    // component inside it, which hasKeyboardFocus(true) counts as its own.
    if (closing || !isCurrentlyModal(false) || hasKeyboardFocus(true)) return;
    // The popup and everything in it lost the focus: it closes itself.
    exitModalState(0);
    if (client) object_method(client, sym("invisaction"));
    hide();
    if (target) object_method(target, sym("showtarget"), nullptr);
}

void JPatcherHolderComponent::inputAttemptWhenModal() {
    // Leaving the modal state and hiding can move the focus; the flag makes
    // focusOfChildComponentChanged ignore that, so the popup is not closed a second time and the
    // target gets one "showtarget".
    closing = true;
    exitModalState(0);
    hide();
    if (target) object_method(target, sym("showtarget"), nullptr);
    closing = false;
}

int JPatcherHolderComponent::getDesktopWindowStyleFlags() const {
    return RoundedResizableWindow::getDesktopWindowStyleFlags() &
           ~(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
}

juce::Colour JPatcherHolderComponent::getRoundedBackgroundColour() {
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    // Half-transparent black stands in when there is no view or patcher, or when the patcher's
    // colour cannot be read. The colour is read into a separate variable, so a failed call cannot
    // leave a half-written one here.
    t_jrgba c{0, 0, 0, 0.5};
    if (patcher) {
        t_jrgba own{};
        if (jpatcher_get_bgcolor(patcher, &own) == 0) c = own;
    }
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

void JPatcherHolderComponent::show() {
    // The order matters: JUCE gives the focus only to a component that is showing, and the modal
    // state comes last so that focus changes during opening do not count as the popup losing it.
    setVisible(true);
    if (has_display()) addToDesktop(getDesktopWindowStyleFlags());
    grabKeyboardFocus();
    if (clickScreen) clickScreen->reset();
    enterModalState(true);
}

void JPatcherHolderComponent::hide() {
    if (view) object_attr_setlong(view, sym("visible"), 0);
    takeOffScreen();
}

void JPatcherHolderComponent::takeOffScreen() {
    // Hidden, the popup keeps nothing else from input.
    if (isCurrentlyModal(false)) {
        // Restores the value it found, so a caller that had already set the flag still has it set
        // afterwards.
        const juce::ScopedValueSetter<bool> quiet(closing, true);
        exitModalState(0);
    }
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
}

void JPatcherHolderComponent::closeWithSuccess() {
    // The client hears "invisaction" while the popup is still up, the target "showtarget" once it
    // is gone. The modal state ends inside hide(), with the closing flag set, so the focus change
    // does not send both again.
    if (client) object_method(client, sym("invisaction"));
    hide();
    if (target) object_method(target, sym("showtarget"), nullptr);
}

t_atom JPatcherHolderComponent::ask(t_symbol *action, t_object *about, const t_atom *extra, long extraCount) {
    t_atom answer;
    // The answer is the number 0 unless the client writes another, and also when there is no
    // client.
    atom_setlong(&answer, 0);
    if (!client) return answer;
    t_atom av[4];
    atom_setobj(av, target);
    atom_setobj(av + 1, view);
    atom_setobj(av + 2, about);
    long ac = 3;
    // Four slots, three of them taken: one extra atom fits, and with an extraCount of 2 the second
    // is dropped.
    for (long i = 0; i < extraCount && ac < 4; ++i) av[ac++] = extra[i];
    object_method_typed(client, action, ac, av, &answer);
    return answer;
}
