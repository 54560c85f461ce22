/*
 * Keeps the buttons of a patcher view's toolbar in step with their commands. The items are built
 * once, from the view's "toolbarid", through a factory the toolbar owns. Window activity and
 * mouse-over both go through changeFlag, which starts or stops the timer, refreshes the buttons
 * and repaints. The timer and the layout lead to refreshButtons too, which asks the command behind
 * a button whether it is enabled and checked. The mouse-over flag comes from a listener attached
 * to the toolbar and its children.
 */
#include "view/windows/patcher_toolbar.h"

#include "rux_attr.h"
#include "app/menus/jmenu.h"
#include "rux_symbol.h"
#include "view/canvas/toolbar_caption.h"
#include "view/ui_startup.h"
#include "view/windows/patcher_toolbar_items.h"
#include "view/windows/rux_lookandfeel.h"

namespace {

constexpr int kRefreshMs = 333;

}  // namespace

PatcherToolbarComponent::PatcherToolbarComponent(t_object *v) : view(v) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    if (RuxLookAndFeel *lf = rux::ui_lookandfeel()) setLookAndFeel(lf);
    buildItems();
    mouseListener = std::make_unique<PatcherToolbarMouseListener>(this);
    addMouseListener(mouseListener.get(), true);
}

PatcherToolbarComponent::~PatcherToolbarComponent() {
    stopTimer();
    // The listener's destructor still calls the toolbar, so it goes while the toolbar is whole.
    // The buttons then go before the factory, which they hold as their click listener.
    mouseListener.reset();
    clear();
    factory.reset();
    setLookAndFeel(nullptr);
}

void PatcherToolbarComponent::buildItems() {
    if (factory) return;
    t_symbol *id = view ? object_attr_getsym(view, gensym("toolbarid")) : nullptr;
    // Stored before the items are added: addDefaultItems lays the toolbar out, which comes back
    // here through resized(), and the check above then ends the recursion.
    factory = std::make_unique<PatcherToolbarItemFactory>(this, view, id ? id : gensym(""));
    addDefaultItems(*factory);
    for (int i = 0; i < getNumItems(); ++i)
        if (juce::ToolbarItemComponent *item = getItemComponent(i)) {
            item->setWantsKeyboardFocus(false);
            item->setMouseClickGrabsKeyboardFocus(false);
        }
}

void PatcherToolbarComponent::followTimer() {
    if (isVisible() && active) {
        startTimer(kRefreshMs);
    } else {
        stopTimer();
    }
}

void PatcherToolbarComponent::changeFlag(char &flag, bool on) {
    const char v = on ? 1 : 0;
    // Repeated reports of the same state, as when the mouse passes from button to button, cost no
    // refresh.
    if (v == flag) return;
    flag = v;
    followTimer();
    refreshButtons();
    repaint();
}

void PatcherToolbarComponent::setActive(bool on) { changeFlag(active, on); }

void PatcherToolbarComponent::setMouseOver(bool on) { changeFlag(mouseOver, on); }

void PatcherToolbarComponent::refreshButtons() {
    if (!factory) return;
    const bool live = active || mouseOver;
    for (int i = 0; i < getNumItems(); ++i) {
        auto *button = dynamic_cast<PatcherToolbarButton *>(getItemComponent(i));
        if (!button || !factory->getItem(button->getItemId())) continue;
        if (live) {
            // These values stand for a button without a command, such as a menu's: enabled and not
            // toggled. The checked field is read after the update call, so that it shows what the
            // call may have changed.
            bool enabled = true, on = false;
            if (t_jcommand *command = button->getCommand()) {
                // -1: nobody answers for the command, which stays usable.
                enabled = jcommand_sendupdatecommand(view, command) != 0;
                on = command->checked != 0;
            }
            button->setEnabled(enabled);
            button->setToggleState(on, juce::dontSendNotification);
        } else {
            button->setEnabled(false);
        }
        // A shown caption follows the toggle state (the down caption while on).
        if (button->getCaption() && button->getCaptionState() != (button->getToggleState() ? 1 : 0))
            button->showCaption();
    }
}

void PatcherToolbarComponent::timerCallback() { refreshButtons(); }

void PatcherToolbarComponent::visibilityChanged() {
    juce::Toolbar::visibilityChanged();
    followTimer();
}

void PatcherToolbarComponent::paint(juce::Graphics &g) {
    // An active toolbar is darker: grey 202 fading to 0.3 opacity, against 232 fading to 0.1. The
    // fade runs across the bar's depth, so left to right when it is vertical.
    const int b = active ? 202 : 232;
    const float a = active ? 0.3f : 0.1f;
    const juce::Colour top(static_cast<juce::uint8>(b), static_cast<juce::uint8>(b), static_cast<juce::uint8>(b));
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (isVertical())
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, top.withAlpha(a), w - 1.0f, 0.0f, false));
    else
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, top.withAlpha(a), 0.0f, h - 1.0f, false));
    g.fillAll();
}

void PatcherToolbarComponent::resized() {
    buildItems();
    refreshButtons();
    juce::Toolbar::resized();
}

// ---- the mouse over the toolbar ----

PatcherToolbarMouseListener::~PatcherToolbarMouseListener() {
    if (toolbar) toolbar->removeMouseListener(this);
}

void PatcherToolbarMouseListener::mouseEnter(const juce::MouseEvent &) { toolbar->setMouseOver(true); }

// Leaving the toolbar for one of its buttons (or a button for the toolbar) keeps the mouse over it.
void PatcherToolbarMouseListener::mouseExit(const juce::MouseEvent &e) {
    // The event may come from a button, with a position relative to it. Leaving a button placed at
    // 26,0 by its left edge at -1,10 gives 25,10 in the toolbar: still inside, so the flag stays
    // on.
    const juce::Point<int> p = e.getEventRelativeTo(toolbar).getPosition();
    toolbar->setMouseOver(toolbar->getLocalBounds().contains(p));
}
