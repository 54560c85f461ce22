#include "view/windows/rux_toplevel_window.h"

#include <cmath>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "platform/plat_text.h"
#include "platform/display/plat_x11_windows.h"
#include "view/toolkit/repaint_pump.h"
#include "view/ui_startup.h"
#include "view/windows/jwind.h"
#include "view/windows/tracking_tooltip_window.h"
#include "view/windows/menubar_fit.h"
#include "view/windows/native_hooks.h"
#include "system/menus/sysmenu.h"
#include "system/menus/sysmenu_native.h"

namespace {

int kCascadeNone = 127;

// The look of the window's bar and its menus, which tells the bar's model which item the
// menu shows highlighted.
class MenuBarLook : public juce::LookAndFeel_V1 {
public:
    explicit MenuBarLook(plat::MenuBarModelOf &model) : model(model) {}
    void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool highlighted,
                                      const juce::PopupMenu::Item &item,
                                      const juce::PopupMenu::Options &options) override {
        if (highlighted) model.itemHighlighted(item.itemID);
        juce::LookAndFeel_V1::drawPopupMenuItemWithOptions(g, area, highlighted, item, options);
    }

private:
    plat::MenuBarModelOf &model;
};

// Keeps a count up while a callback runs the container's work.
struct Busy {
    int &count;
    explicit Busy(int &c) : count(c) { ++count; }
    ~Busy() { --count; }
};

}  // namespace

RuxTopLevelWindow::RuxTopLevelWindow(rux::t_jwind *owner, t_object *contained)
    : TitleBarWindow(juce::String(), juce::Colours::white, juce::DocumentWindow::allButtons, false),
      jwind(owner), assoc(contained) {
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    setResizeLimits(2, 2, 32768, 32768);
    setBounds(0, 0, 800, 600);
    addToDesktop(getDesktopWindowStyleFlags());
    applyNativeHints();
    installMenuBar();
    // Tips come when the mouse rests in the window.
    if (TrackingTooltipWindow *tips = rux::ui_tooltipwindow()) tips->watch(*this);
    rux::toolkit::repaintpump_wake();

    // A new window stands on the cascade: 25 pixels further down and right for each position.
    // It is not shown yet: the place is kept until it is.
    cascade = rux::jwind_cascade_take();
    juce::Rectangle<int> area;
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    hiddenPlacement = getBounds().withPosition(area.getX() + 25 + 25 * cascade, area.getY() + 25 + 25 * cascade);
    constructed = true;
    updateTitle();
    updateDirty();
    applyBackground();
}

RuxTopLevelWindow::~RuxTopLevelWindow() {
    cancelPendingUpdate();
    hideContent();
    removeMenuBar();
    if (isOnDesktop()) removeFromDesktop();
}

void RuxTopLevelWindow::detach() {
    hideContent();
    jwind = nullptr;
    assoc = nullptr;
}

int RuxTopLevelWindow::styleFlags() const {
    int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    if (floating) flags |= rux::toolkit::kStyleFloating;
    if (noTitleBar) flags |= rux::toolkit::kStyleNoTitleBar;
    return flags;
}

int RuxTopLevelWindow::getDesktopWindowStyleFlags() const { return rux::toolkit::toolkitStyleFlags(styleFlags()); }

void RuxTopLevelWindow::applyNativeHints() {
    if (!isOnDesktop()) return;
    setAlwaysOnTop(floating);
    const unsigned long id = nativeId();
    plat::x11_setutility(id, floating);
    plat::x11_setabove(id, floating);
    plat::x11_setskiptaskbar(id, floating);
}

void RuxTopLevelWindow::setFloating(bool on) {
    if (on == floating) return;
    floating = on;
    recreateWindow();
}

void RuxTopLevelWindow::setHasTitleBar(bool on) {
    if (on != noTitleBar) return;
    noTitleBar = !on;
    recreateWindow();
}

bool RuxTopLevelWindow::hasButton(int which) const {
    return which == 1 ? minimiseButton : which == 2 ? maximiseButton : which == 4 ? closeButton : false;
}

void RuxTopLevelWindow::setButton(int which, bool on) {
    if (which == 1) minimiseButton = on;
    if (which == 2) maximiseButton = on;
    if (which == 4) closeButton = on;
    recreateWindow();
}

void RuxTopLevelWindow::setFullScreenMode(bool on) {
    fullScreen = on;
    if (hasTitleBar() && on) recreateWindow();
    rux::toolkit::setFullScreen(*this, on);
    if (hasTitleBar() && !on) recreateWindow();
    // The content lays itself out again: the patcher frame gives the toolbar no room in full screen.
    if (auto *content = getContentComponent()) content->resized();
}

void RuxTopLevelWindow::updateTitle() {
    t_symbol *title = assoc ? object_attr_getsym(assoc, gensym("title")) : nullptr;
    std::string name = title ? title->name : "";
    if (dirtyShown) name += "*";
    setName(plat::juce_text(name.c_str()));
}

void RuxTopLevelWindow::updateDirty() {
    const bool dirty = assoc && object_attr_getlong(assoc, gensym("dirty")) != 0;
    if (dirty == dirtyShown) return;
    dirtyShown = dirty;
    updateTitle();
}

juce::Colour RuxTopLevelWindow::backgroundColour() const {
    double rgba[4] = {1, 1, 1, 1};
    if (assoc) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(assoc, gensym("bgcolor"), &ac, &av) == RUX_ERR_NONE && ac >= 4 && av)
            for (int i = 0; i < 4; ++i) rgba[i] = atom_getfloat(av + i);
        if (av) sysmem_freeptr(av);
    }
    auto c = juce::Colour::fromFloatRGBA(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]),
                                         static_cast<float>(rgba[2]), static_cast<float>(rgba[3]));
    if (hasTitleBar() && !fullScreen) c = c.withAlpha(1.0f);
    return c;
}

void RuxTopLevelWindow::applyBackground() { handleAsyncUpdate(); }

void RuxTopLevelWindow::handleAsyncUpdate() { setBackgroundColour(backgroundColour()); }

void RuxTopLevelWindow::paint(juce::Graphics &g) {
    const juce::Colour c = backgroundColour();
    g.fillAll(c);
    if ((!hasTitleBar() || fullScreen) && c.getAlpha() != getBackgroundColour().getAlpha()) triggerAsyncUpdate();
}

void RuxTopLevelWindow::resized() {
    juce::DocumentWindow::resized();
    // The content fills the window below the menu bar (when there is one).
    const int top = getMenuBarComponent() ? getMenuBarComponent()->getBottom() : 0;
    if (assoc)
        if (auto *content = getContentComponent()) content->setBounds(0, top, getWidth(), getHeight() - top);
    // Only a change of size can change what fits on the bar's row.
    if (ownBar && getWidth() != fittedWidth) fitMenuBar(getWidth(), getHeight());
}

void RuxTopLevelWindow::installMenuBar() {
    if (ownBar) removeMenuBar();
    if (floating || !hasTitleBar() || fullScreen || !jwind || !jwind->hasmenu || !isOnDesktop()) return;
    barWindow = reinterpret_cast<void *>(static_cast<uintptr_t>(nativeId()));
    if (!barWindow) return;
    ownBar = plat::menu_create(plat::MenuKind::bar);
    sysmenu_copyallitems(sysmenu_menubar(), rux::sysmenu_handle(ownBar));
    plat::window_setmenu(barWindow, ownBar);
    juce::Component::SafePointer<RuxTopLevelWindow> self(this);
    barModel = std::make_unique<plat::MenuBarModelOf>(
        ownBar,
        [self](uint32_t id) {
            if (RuxTopLevelWindow *w = self.getComponent()) w->runMenuCommand(id);
        },
        [self](plat::MenuHandle menu) {
            if (RuxTopLevelWindow *w = self.getComponent()) rux::jwind_menuwillopen(w->jwind, rux::sysmenu_handle(menu));
        });
    barModel->setHighlightListener([](uint32_t id) { rux::jwind_menuhighlighted(id); });
    barLook = std::make_unique<MenuBarLook>(*barModel);
    barModel->setPopupLook(barLook.get());
    fittedWidth = -1;
    setMenuBar(barModel.get(), kMenuBarHeight);
    if (auto *component = getMenuBarComponent()) component->setLookAndFeel(barLook.get());
}

void RuxTopLevelWindow::removeMenuBar() {
    if (!ownBar) return;
    setMenuBar(nullptr);
    barModel.reset();
    barLook.reset();
    plat::window_setmenu(barWindow, nullptr);
    rux::menubar_dropoverflow(ownBar);
    // Its items are the shared bar's menus: they stay.
    sysmenu_destroyhandle(rux::sysmenu_handle(ownBar));
    ownBar = nullptr;
    barWindow = nullptr;
    fittedWidth = -1;
}

void RuxTopLevelWindow::fitMenuBar(int width, int) {
    if (!ownBar) return;
    fittedWidth = width;
    auto *component = dynamic_cast<juce::MenuBarComponent *>(getMenuBarComponent());
    auto &lf = component ? component->getLookAndFeel() : getLookAndFeel();
    rux::menubar_fit(ownBar, [&](plat::MenuHandle bar) {
        int total = 0;
        for (int i = 0; i < plat::menu_itemcount(bar); ++i) {
            plat::MenuItem item;
            if (!plat::menu_getitem(bar, i, &item)) continue;
            const juce::String title = plat::menu_displaytext(item.text);
            total += component ? lf.getMenuBarItemWidth(*component, i, title)
                               : juce::Font(15.0f).getStringWidth(title) + lf.getDefaultMenuBarHeight();
        }
        return total <= width;
    });
    plat::menu_drawbar(ownBar);
}

void RuxTopLevelWindow::runMenuCommand(uint32_t id) {
    if (!jwind) return;
    Busy b(busy);
    rux::jwind_menucommand(jwind, id);
}

void RuxTopLevelWindow::userTriedToCloseWindow() {
    if (!closeButton) return;
    // Behind a question the window stays: its close would ask a second question while the first
    // waits. The question comes to the front instead.
    if (isCurrentlyBlockedByAnotherModalComponent()) {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
        return;
    }
    juce::DocumentWindow::userTriedToCloseWindow();
}

void RuxTopLevelWindow::moved() {
    juce::DocumentWindow::moved();
    // Put where it was placed while hidden, it has not moved from there.
    if (constructed && !showing) releaseCascade();
}

void RuxTopLevelWindow::releaseCascade() {
    if (cascade == kCascadeNone) return;
    rux::jwind_cascade_release(cascade);
    cascade = kCascadeNone;
}

void RuxTopLevelWindow::activeWindowStatusChanged() {
    juce::DocumentWindow::activeWindowStatusChanged();
    // Whether the program is still active is known once the focus has settled on its new window.
    juce::MessageManager::callAsync([] { rux::jwind_applicationactivated(rux::jwind_anywindowactive()); });
    if (!jwind) return;
    Busy b(busy);
    rux::jwind_activated(jwind, isActiveWindow());
}

bool RuxTopLevelWindow::keyPressed(const juce::KeyPress &key) {
    if (!jwind) return false;
    Busy b(busy);
    return rux::jwind_runaccelerator(jwind, key);
}

void RuxTopLevelWindow::closeButtonPressed() {
    if (!jwind) return;
    Busy b(busy);
    rux::jwind_close(jwind);
}

void RuxTopLevelWindow::titleBarClicked(int x, int y) {
    if (!jwind || !assoc) return;
    static t_symbol *const atbclick = gensym("atbclick");
    if (!object_getmethod(assoc, atbclick)) return;
    Busy b(busy);
    object_method(assoc, atbclick, reinterpret_cast<void *>(static_cast<intptr_t>(x)),
                  reinterpret_cast<void *>(static_cast<intptr_t>(y)));
}

juce::Rectangle<int> RuxTopLevelWindow::getPlacement() const {
    if (hiddenPlacement) return *hiddenPlacement;
    const juce::BorderSize<int> frame = rux::window_frame(*this);
    return getBounds().translated(-frame.getLeft(), -frame.getTop());
}

void RuxTopLevelWindow::setPlacement(juce::Rectangle<int> r) {
    // Hidden, the window keeps the place for when it is shown: moved now, it could be read back
    // where it stood before (the window manager applies a move when it gets to it), and its first
    // paint would put it back there.
    if (hiddenPlacement) {
        if (r.getPosition() != hiddenPlacement->getPosition()) releaseCascade();
        hiddenPlacement = r;
        return;
    }
    const juce::BorderSize<int> frame = rux::window_frame(*this);
    setBounds(r.translated(frame.getLeft(), frame.getTop()));
}

void RuxTopLevelWindow::showContent() {
    if (!assoc) return;
    const auto place = getPlacement();
    juce::Component *content = nullptr;
    object_method(assoc, gensym("getcomponent"), &content);
    setContentNonOwned(content, false);
    hiddenPlacement.reset();
    // Moved to its place just before it is mapped: the window manager reads that place first.
    showing = true;
    setPlacement(place);
    showing = false;
    setVisible(true);
    // A window's first paint moves it to where the toolkit last heard it stands, which may be an
    // earlier place while the window manager has not yet applied the moves asked for: it paints
    // now, before anything more is heard.
    if (auto *peer = getPeer()) peer->performAnyPendingRepaintsNow();
    toFront(true);
    applyClickToFront(!preferences_getchar("allwindowsactive"));
}

void RuxTopLevelWindow::hideContent() {
    if (isVisible()) hiddenPlacement = getPlacement();
    setVisible(false);
    if (jwind) {
        static t_symbol *const activewindow = gensym("activewindow");
        if (t_object *control = static_cast<t_object *>(gensym("rux")->thing))
            if (object_attr_getobj(control, activewindow) == &jwind->ob) object_attr_setobj(control, activewindow, nullptr);
    }
    clearContentComponent();
    releaseCascade();
}

void RuxTopLevelWindow::recreateWindow() {
    if (!isOnDesktop()) return;
    if (recreateHeld) {
        recreatePending = true;
        return;
    }
    const auto bounds = getBounds();
    const bool wasVisible = isVisible();
    const bool hidden = hiddenPlacement.has_value();
    static t_symbol *const recreate_invis = gensym("recreate_invis");
    static t_symbol *const recreate_vis = gensym("recreate_vis");
    if (assoc) object_method(assoc, recreate_invis);
    setVisible(false);
    bool backToFullScreen = false;
    if (rux::toolkit::isFullScreen(*this) && fullScreen) {
        fullScreen = false;
        rux::toolkit::setFullScreen(*this, false);
        backToFullScreen = true;
    }
    removeMenuBar();
    removeFromDesktop();
    const bool nativeBar = hasTitleBar() && !fullScreen;
    setUsingNativeTitleBar(nativeBar);
    setTitleBarButtonsRequired(nativeBar ? (minimiseButton ? 1 : 0) | (maximiseButton ? 2 : 0) |
                                               (closeButton ? 4 : 0)
                                         : 0,
                               false);
    if (!isOnDesktop()) addToDesktop(getDesktopWindowStyleFlags());
    applyNativeHints();
    if (backToFullScreen) {
        fullScreen = true;
        rux::toolkit::setFullScreen(*this, true);
    }
    installMenuBar();
    setVisible(wasVisible);
    applyBackground();
    if (assoc) object_method(assoc, recreate_vis);
    // A hidden window is laid out when it is shown, at its kept place.
    if (hidden) return;
    setBounds(bounds.expanded(1));
    setBounds(bounds);
}

void RuxTopLevelWindow::holdRecreation(bool held) {
    recreateHeld = held;
    if (held || !recreatePending) return;
    recreatePending = false;
    recreateWindow();
}

void RuxTopLevelWindow::applyClickToFront(bool bringToFrontOnClick) {
    if (auto *content = getContentComponent()) content->setBroughtToFrontOnMouseClick(bringToFrontOnClick);
    setBroughtToFrontOnMouseClick(bringToFrontOnClick);
}

void RuxTopLevelWindow::setTopmost(bool on) {
    setAlwaysOnTop(on);
    plat::x11_setabove(nativeId(), on);
}

unsigned long RuxTopLevelWindow::nativeId() const {
    auto *peer = getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

juce::BorderSize<int> rux::window_frame(const juce::Component &window) {
    if (auto *peer = window.getPeer())
        if (auto frame = peer->getFrameSizeIfPresent()) return *frame;
    return {};
}
