// The toolbar along the bottom of a patcher window: square buttons for the commands and menus
// of the view's toolbar definition ("toolbarid" in the interface file). While the window is
// active or the mouse is over the toolbar its buttons follow their commands' enabled and check
// states; otherwise every button is disabled and keeps its toggle state.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "rux_object.h"

class PatcherToolbarItemFactory;
class PatcherToolbarMouseListener;

class PatcherToolbarComponent : public juce::Toolbar, private juce::Timer {
public:
    explicit PatcherToolbarComponent(t_object *view);
    ~PatcherToolbarComponent() override;

    t_object *getView() const { return view; }
    PatcherToolbarItemFactory *getFactory() const { return factory.get(); }

    // The window's activity and the mouse over the toolbar (or one of its buttons): a change
    // refreshes the buttons at once, and while the toolbar shows in an active window a timer
    // keeps refreshing them (a third of a second apart).
    void setActive(bool on);
    void setMouseOver(bool on);
    bool isActive() const { return active != 0; }
    bool isMouseOver() const { return mouseOver != 0; }
    // Reads every button's state again.
    void refreshButtons();

    void visibilityChanged() override;
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void timerCallback() override;
    void buildItems();
    // The timer runs while the toolbar shows in an active window; else it stops.
    void followTimer();
    // Stores a changed activity or mouse-over flag and brings the buttons up to date.
    void changeFlag(char &flag, bool on);

    t_object *view;
    std::unique_ptr<PatcherToolbarItemFactory> factory;
    std::unique_ptr<PatcherToolbarMouseListener> mouseListener;
    char active = 0;
    char mouseOver = 0;
};

// Tells the toolbar when the mouse comes onto it or one of its buttons and when it leaves.
class PatcherToolbarMouseListener : public juce::MouseListener {
public:
    explicit PatcherToolbarMouseListener(PatcherToolbarComponent *toolbar) : toolbar(toolbar) {}
    ~PatcherToolbarMouseListener() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar;
};
