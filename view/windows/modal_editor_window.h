// A small window that edits one text with OK and Cancel while every other window of the
// application is disabled. It opens beside the component it is given (normally a box's view),
// follows that component when it moves, and is run modally: 1 for OK, 0 for Cancel.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "view/toolkit/rux_text_editor.h"

class ModalEditorWindow;

// The window's content: the title, the editor and the two buttons; the window is moved by
// dragging this background.
class ModalEditorComponent : public juce::Component, public juce::Button::Listener, public RuxTextEditor::Listener {
public:
    ModalEditorComponent(ModalEditorWindow *window, const juce::String &title, const juce::String &text,
                         bool returnConfirms);
    ~ModalEditorComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *button) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;

    RuxTextEditor &getEditor() { return *editor; }
    juce::Button &getOkButton() { return *ok; }
    juce::Button &getCancelButton() { return *cancel; }

private:
    std::unique_ptr<RuxTextEditor> editor;
    std::unique_ptr<juce::TextButton> ok;
    std::unique_ptr<juce::TextButton> cancel;
    std::unique_ptr<juce::Label> title;
    ModalEditorWindow *window;
    juce::Point<int> dragOrigin;
};

namespace rux::detail {
// Holds the component watched when the window is opened for none, made before the watcher.
struct ModalEditorAnchor {
    std::unique_ptr<juce::Component> own;
};
}  // namespace rux::detail

class ModalEditorWindow : private rux::detail::ModalEditorAnchor,
                          public juce::ResizableWindow,
                          public juce::ComponentMovementWatcher {
public:
    static constexpr int kWidth = 418, kHeight = 260, kOffset = 25;

    // Opens on the desktop (not yet visible) beside the watched component; with no component it
    // opens in the middle of the main display. With return-confirms set, Return presses OK;
    // otherwise it starts a new line.
    ModalEditorWindow(juce::Component *watched, const juce::String &title, const juce::String &text,
                      bool returnConfirms);
    ~ModalEditorWindow() override;

    juce::String getText() const;
    void userTriedToCloseWindow() override;
    ModalEditorComponent &getEditorComponent() { return *content; }

    // Shows the window and runs its modal loop; true with the edited text when the user chose
    // OK. Without a display nothing opens and the answer is false.
    static bool run(juce::Component *watched, const juce::String &title, juce::String &text,
                    bool returnConfirms = false);

    // Where the window goes for a component whose top-left corner is at the screen point, inside
    // the work area of that point's display.
    static juce::Point<int> placeFor(juce::Point<int> componentOnScreen, juce::Rectangle<int> workArea);

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

private:
    // Keeps the window at the watched component's screen position plus the offset, when that
    // position changed.
    void follow();

    // Gone with the component, if it goes while the window is open.
    juce::Component::SafePointer<juce::Component> watched;
    ModalEditorComponent *content;
    juce::Point<int> lastWatched;
};
