// The frame of a patcher view shown in a document window, in its least form: it holds the
// view's canvas and gives it the whole frame (no message bar, find bar or toolbar yet).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_object.h"

class PatcherFrameComponent : public juce::Component, private juce::ComponentListener {
public:
    // The canvas stays the view's: the frame shows it and lets go of it when it goes.
    PatcherFrameComponent(t_object *view, juce::Component *canvas);
    ~PatcherFrameComponent() override;

    t_object *getView() const { return view; }
    juce::Component *getCanvas() const { return canvas; }
    // The window's activity as the view was last told ("activate"); true when it changed.
    bool setActive(bool on);
    bool isActive() const { return active; }
    // The toolbar's height: none is shown here.
    int getToolbarHeight() const { return 0; }

    // What the view asks of the bars above and below the canvas. There is no toolbar (as for a
    // toolbar definition without items, so the view's "toolbarvisible" reads 0), no find bar and
    // no message bar yet: showing them does nothing and the canvas keeps the whole frame.
    void setToolbarVisible(bool) {}
    bool isToolbarVisible() const { return false; }
    void showFindBar(bool, bool) {}
    bool isFindBarVisible() const { return false; }
    int getFindBarHeight() const { return 0; }
    // The patcher's first error in the message bar ("obtrusiveerror"), and its close box.
    void showPatcherError() {}
    void closeMessageBar() {}
    int getMessageBarHeight() const { return 0; }

    void resized() override;
    void visibilityChanged() override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}

private:
    void componentBeingDeleted(juce::Component &component) override;

    t_object *view;
    juce::Component *canvas;
    bool active = false;
};
