// The frame of a patcher view shown in a document window. From top to bottom it stacks the
// message bar (the patcher's first error, 22 pixels while it has one), the find bar (26 pixels
// while shown), the view's canvas and the toolbar (its height while shown, none in full screen).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_object.h"
#include "graphics/findbar/find_component.h"
#include "view/windows/message_bar_component.h"

class PatcherToolbarComponent;

class PatcherFrameComponent : public juce::Component,
                              private juce::ComponentListener,
                              public MessageBarComponentListener {
public:
    // The canvas stays the view's: the frame shows it and lets go of it when it goes.
    PatcherFrameComponent(t_object *view, juce::Component *canvas);
    ~PatcherFrameComponent() override;

    t_object *getView() const { return view; }
    juce::Component *getCanvas() const { return canvas; }
    MessageBarComponent *getMessageBar() const { return messageBar.get(); }
    PatcherToolbarComponent *getToolbar() const { return toolbar.get(); }
    FindComponent *getFindBar() const { return findBar.get(); }

    // The window's activity as the view was last told ("activate"); true when it changed. The
    // toolbar hears it too.
    bool setActive(bool on);
    bool isActive() const { return active; }
    // The toolbar's height while it shows: 0 for a frame without a toolbar.
    int getToolbarHeight() const { return toolbar ? toolbarHeight : 0; }
    // Shows or hides the toolbar (the view's "toolbarvisible") and lays the frame out.
    void setToolbarVisible(bool on);
    bool isToolbarVisible() const;
    // The buttons' states read again (the view's "invalidatetoolbar").
    void invalidateToolbar();

    // Shows or hides the find bar, with or without its "selectall" button: the canvas moves
    // under it by its height but keeps the same patcher area where it was in the window.
    void showFindBar(bool show, bool selectAll);
    bool isFindBarVisible() const { return findBar && findBar->isVisible(); }
    int getFindBarHeight() const { return isFindBarVisible() ? FindComponent::kHeight : 0; }
    // The patcher's first error in the message bar ("obtrusiveerror"); none hides the bar.
    void showPatcherError();
    int getMessageBarHeight() const { return messageBar ? messageBar->getHeight() : 0; }

    void resized() override;
    void visibilityChanged() override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}

    // A press on the error: its object tinged in this patcher, or its own patcher opened with
    // the object tinged and the error moved there. The close box drops the first error.
    void messageBarClicked(MessageBarComponent *bar) override;
    void messageBarCloseClicked(MessageBarComponent *bar) override;

private:
    void componentMovedOrResized(juce::Component &component, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &component) override;
    bool isFullScreen() const;

    t_object *view;
    int toolbarHeight = 26;
    juce::Component *canvas;
    std::unique_ptr<FindComponent> findBar;
    std::unique_ptr<PatcherToolbarComponent> toolbar;
    std::unique_ptr<MessageBarComponent> messageBar;
    bool active = false;
};
