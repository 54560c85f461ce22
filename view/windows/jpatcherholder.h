// The patcher holder: a window container that shows a patcher view in a rounded, borderless,
// always-on-top popup running modally. A client object decides what clicks, double-clicks, keys
// and hovering over the shown boxes mean; a target view is the view the popup works on. The
// popup closes itself when the client says so, when it loses the focus, or on a click outside.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "rux_object.h"
#include "view/canvas/painting/zoomable_component.h"

class BoxComponent;
class PatcherComponent;
class PatcherClickScreen;

struct t_jpatcherholder;

// A resizable window that paints itself as a rounded rectangle of its background colour.
class RoundedResizableWindow : public juce::ResizableWindow {
public:
    using juce::ResizableWindow::ResizableWindow;
    ~RoundedResizableWindow() override = default;
    void paint(juce::Graphics &g) override;
    void resized() override;
    virtual juce::Colour getRoundedBackgroundColour() = 0;
};

class JPatcherHolderComponent : public RoundedResizableWindow {
public:
    JPatcherHolderComponent(t_object *view, t_object *target, t_object *client);
    ~JPatcherHolderComponent() override;

    bool keyPressed(const juce::KeyPress &key) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    int getDesktopWindowStyleFlags() const override;
    juce::Colour getRoundedBackgroundColour() override;

    // Shows the popup afresh and enters the modal state.
    void show();
    // Sets the view's "visible" to 0 and takes the window off the screen.
    void hide();
    // Takes the window off the screen (what the view's "invis" asks of its container).
    void takeOffScreen();
    // The client's "invisaction", the view hidden, the target's mark removed.
    void closeWithSuccess();
    // The border the rectangles of "getrect" and "setrect" leave around the content.
    juce::BorderSize<int> contentBorder() { return getBorderThickness(); }
    juce::ComponentBoundsConstrainer *getOwnConstrainer() const { return constrainer.get(); }
    PatcherClickScreen *getClickScreen() const { return clickScreen.get(); }
    bool isClosing() const { return closing; }

    // Asks the client an action about an object: the answer, or a long 0 without a client.
    t_atom ask(t_symbol *action, t_object *about, const t_atom *extra = nullptr, long extraCount = 0);

    t_object *const view;
    t_object *const target;
    t_object *const client;

private:
    std::unique_ptr<PatcherClickScreen> clickScreen;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    PatcherComponent *patcherComponent = nullptr;
    bool closing = false;
};

// The numbered badge over a hovered box: clicking it asks the client "specialclick".
class PrototypeButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    PrototypeButtonComponent(BoxComponent *boxView, PatcherClickScreen *screen, long count);
    ~PrototypeButtonComponent() override;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *width, double *height) override;

    long getCount() const { return count; }
    BoxComponent *getBoxView() const { return boxView; }
    static juce::Colour colour() { return juce::Colour(46, 124, 102); }

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateZoomedBounds(); }
    void componentBeingDeleted(juce::Component &) override;

    int32_t textWidth = 0;
    int32_t fontHeight = 0;
    bool hover = false;
    bool pressed = false;
    BoxComponent *boxView;
    juce::DropShadowEffect shadow;
    PatcherClickScreen *screen;
    long count;
};

// A transparent component over the patcher component that takes every mouse and key event
// first and asks the client what to do with the box under the mouse.
class PatcherClickScreen : public juce::Component, private juce::ComponentListener {
public:
    PatcherClickScreen(JPatcherHolderComponent *holder, PatcherComponent *patcherComponent);
    ~PatcherClickScreen() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void resized() override {}

    // The box view under a point of the screen (its own coordinates), or null.
    BoxComponent *boxAt(juce::Point<int> point);
    // Clears the current object, the caption and the tracked box, and deletes the badge.
    void reset();
    void deleteBadge();
    // Makes an object current: a badge over its box view when the client counts it.
    void setCurrent(t_object *object);
    // The badge's click: asks "specialclick" about its box.
    void badgeClicked(BoxComponent *boxView);

    t_object *getCurrent() const { return current; }
    t_symbol *getCaption() const { return caption; }
    PrototypeButtonComponent *getBadge() const { return badge.get(); }
    BoxComponent *getTrackedBox() const;
    BoxComponent *getPressedBox() const;
    PatcherComponent *getPatcherComponent() const { return patcherComponent; }
    // When the last key was pressed (milliseconds).
    uint32_t lastKeyTime = 0;

private:
    void componentMovedOrResized(juce::Component &, bool, bool wasResized) override;
    // The client's answer is an object that this canvas shows a box view of.
    t_object *shownObject(const t_atom &answer);
    void takeFocusWhenNeeded();

    JPatcherHolderComponent *holder;
    t_object *current = nullptr;
    t_symbol *caption = nullptr;
    juce::Component::SafePointer<BoxComponent> pressedBox;
    PatcherComponent *patcherComponent;
    juce::Component::SafePointer<BoxComponent> tracked;
    std::unique_ptr<PrototypeButtonComponent> badge;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

struct t_jpatcherholder {
    t_object ob;
    void *obex;
    t_object *view;
    t_object *target;
    JPatcherHolderComponent *window;
};

namespace rux {
// The holder of a "jpatcherholder" object, or null for any other object.
t_jpatcherholder *jpatcherholder_cast(t_object *x);
}  // namespace rux
