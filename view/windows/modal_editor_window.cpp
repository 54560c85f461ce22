// The modal text editor window.
#include "view/windows/modal_editor_window.h"

#include "rux_attr.h"
#include "rux_symbol.h"
#include "app/eventwindow.h"
#include "graphics/text/jfont.h"
#include "graphics/input/jview_services.h"
#include "system/preferences/preferences.h"
#include "view/toolkit/desktop_windows.h"

namespace {

// The runtime's own answer: without a display name the toolkit would still reach the default
// display, which is not this program's.
bool has_display() { return rux::graphics::have_display(); }

// The face the application's dialogs use.
juce::String system_fontname() {
    // Falls back to Arial when there is no control object, no symbol or an empty name.
    t_object *control = rux::rux_control();
    t_symbol *name = control ? object_attr_getsym(control, gensym("system_fontname")) : nullptr;
    return juce::String::fromUTF8(name && name->name[0] ? name->name : "Arial");
}

}  // namespace

// ---- content ----

ModalEditorComponent::ModalEditorComponent(ModalEditorWindow *window, const juce::String &titleText,
                                           const juce::String &text, bool returnConfirms)
    : editor(std::make_unique<RuxTextEditor>(juce::String())),
      ok(std::make_unique<juce::TextButton>("OK")),
      cancel(std::make_unique<juce::TextButton>("Cancel")),
      title(std::make_unique<juce::Label>(juce::String(), titleText)),
      window(window) {
    editor->setFont(rux::graphics::make_font(system_fontname(), false, false, 13));
    editor->setMultiLine(true, true);
    // With this off, Return does not edit the text but reaches textEditorReturnKeyPressed, which
    // presses OK.
    editor->setReturnKeyStartsNewLine(!returnConfirms);
    // The false keeps the initial text from being announced to listeners as a change.
    editor->setText(text, false);
    editor->setBorder(juce::BorderSize<int>(1));
    editor->setScrollbarsShown(true);
    editor->addListener(this);
    addAndMakeVisible(*editor);
    ok->addListener(this);
    cancel->addListener(this);
    addAndMakeVisible(*ok);
    addAndMakeVisible(*cancel);
    addAndMakeVisible(*title);
}

ModalEditorComponent::~ModalEditorComponent() {
    // The members are destroyed after this body, so the editor and buttons still exist here and
    // can let go of the listener.
    editor->removeListener(this);
    ok->removeListener(this);
    cancel->removeListener(this);
}

void ModalEditorComponent::mouseDown(const juce::MouseEvent &) {
    // The drag works from this starting position: a window at (200, 100) with the mouse moved by
    // (30, -10) since the press goes to (230, 90).
    if (window) dragOrigin = window->getPosition();
}

void ModalEditorComponent::mouseDrag(const juce::MouseEvent &e) {
    // Screen positions: the window moves under the mouse while it is dragged.
    if (window) window->setTopLeftPosition(dragOrigin + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
}

void ModalEditorComponent::paint(juce::Graphics &g) {
    g.setColour(juce::Colours::black);
    // The frame lies one pixel outside the editor, on the background, where the editor does not
    // paint over it.
    g.drawRect(editor->getBounds().expanded(1), 1);
}

void ModalEditorComponent::resized() {
    const int w = getWidth(), h = getHeight();
    // The buttons hang from the right and bottom edges while the editor takes up the change in
    // size. For content of 400 by 250 the editor is 357 by 159 and ends at y 203; the buttons
    // start at y 214, with Cancel from x 267 to 318 and OK from x 326.
    editor->setBounds(21, 44, w - 43, h - 91);
    ok->setBounds(w - 74, h - 36, 51, 18);
    cancel->setBounds(w - 133, h - 36, 51, 18);
    title->setBounds(21, 17, title->getFont().getStringWidth(title->getText()) + 7, 18);
}

void ModalEditorComponent::buttonClicked(juce::Button *button) {
    if (!window || !button) return;
    // A text button's name is the text it was constructed with, so these strings must match those
    // in the constructor.
    if (button->getName() == "OK")
        window->exitModalState(1);
    else if (button->getName() == "Cancel")
        window->exitModalState(0);
}

// The key goes through the button, so it ends in buttonClicked just as a mouse click does. The
// click is posted and arrives after this call has returned.
void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor &) { ok->triggerClick(); }

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { cancel->triggerClick(); }

// ---- window ----

juce::Point<int> ModalEditorWindow::placeFor(juce::Point<int> at, juce::Rectangle<int> area) {
    // In a 1920 by 1080 area, a component at (100, 100) gives (125, 125). One at (1600, 900) would
    // give (1625, 925), which runs over both edges, so the window is pulled back to (1502, 820).
    int x = at.x + kOffset, y = at.y + kOffset;
    if (x + kWidth > area.getRight()) x = area.getRight() - kWidth;
    if (y + kHeight > area.getBottom()) y = area.getBottom() - kHeight;
    return {x, y};
}

// The movement watcher needs a component for its whole life. With none given it watches the
// anchor's own, which exists in time because the anchor is the first base; the watched pointer
// then stays null and following does nothing. The content is held by a plain pointer, but the
// window owns it.
ModalEditorWindow::ModalEditorWindow(juce::Component *watchedComponent, const juce::String &titleText,
                                     const juce::String &text, bool returnConfirms)
    : ModalEditorAnchor{watchedComponent ? nullptr : std::make_unique<juce::Component>()},
      juce::ResizableWindow(juce::String(), juce::Colours::white, false),
      juce::ComponentMovementWatcher(watchedComponent ? watchedComponent : own.get()),
      watched(watchedComponent),
      content(new ModalEditorComponent(this, titleText, text, returnConfirms)) {
    setWantsKeyboardFocus(false);
    setResizable(true, true);
    setContentOwned(content, false);

    juce::Point<int> at;
    // Stands in when no display is found, large enough that the window is not pulled back.
    juce::Rectangle<int> area{0, 0, 1 << 16, 1 << 16};
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    if (watched) {
        at = lastWatched = watched->getScreenPosition();
        if (const auto *display = displays.getDisplayForPoint(at)) area = display->userArea;
    } else if (const auto *main = displays.getPrimaryDisplay()) {
        area = main->userArea;
        // The offset is taken off here because placeFor adds it again. In a 1920 by 1080 area this
        // is (726, 385), placed at (751, 410), which centres a 418 by 260 window on (960, 540).
        at = area.getCentre() - juce::Point<int>(kWidth / 2 + kOffset, kHeight / 2 + kOffset);
    }
    const juce::Point<int> place = placeFor(at, area);
    setBounds(place.x, place.y, kWidth, kHeight);

    // Matched by the call in the destructor.
    rux::toolkit::setExclusive(*this, true);
    if (has_display()) addToDesktop(getDesktopWindowStyleFlags());
}

ModalEditorWindow::~ModalEditorWindow() {
    rux::toolkit::setExclusive(*this, false);
    // The content points back to this window, so it is deleted while the window is still whole.
    clearContentComponent();
}

// Closing the window from outside (its window manager) is a Cancel.
void ModalEditorWindow::userTriedToCloseWindow() { exitModalState(0); }

juce::String ModalEditorWindow::getText() const { return content->getEditor().getText(); }

void ModalEditorWindow::componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) {
    // The watcher itself hears only moves within the watched component's window; a move of that
    // window on the screen is heard here.
    juce::ComponentMovementWatcher::componentMovedOrResized(c, wasMoved, wasResized);
    if (wasMoved) follow();
}

void ModalEditorWindow::componentMovedOrResized(bool wasMoved, bool) {
    if (wasMoved) follow();
}

// Both movement callbacks may report one move; the comparison with the last position lets just the
// first act. The window returns to the plain offset from the component, so a place the user
// dragged it to is given up once the component moves.
void ModalEditorWindow::follow() {
    juce::Component *c = watched.getComponent();
    if (!c) return;
    const juce::Point<int> now = c->getScreenPosition();
    if (now == lastWatched) return;
    lastWatched = now;
    setTopLeftPosition(now + juce::Point<int>(kOffset, kOffset));
    toFront(true);
}

// Blocks until the window is answered. The text is written on OK alone; after Cancel, or without a
// display, the caller's string is unchanged. The window is a local, so leaving by either return
// runs its destructor.
bool ModalEditorWindow::run(juce::Component *watched, const juce::String &title, juce::String &text,
                            bool returnConfirms) {
    if (!has_display()) return false;
    ModalEditorWindow w(watched, title, text, returnConfirms);
    w.setVisible(true);
    w.toFront(true);
    // A component can take the keyboard only while it is showing, so this comes after the window
    // is made visible.
    w.getEditorComponent().getEditor().grabKeyboardFocus();
    rux::eventtimer_startdeferred();
    if (w.runModalLoop() != 1) return false;
    text = w.getText();
    return true;
}
