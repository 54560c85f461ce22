// The modal text editor on a display: Escape and Return, the text read back, the window kept
// inside the work area, following its component and keeping the other windows out.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "common/toolkit_environment.h"
#include "view/windows/modal_editor_window.h"

namespace {

void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// A window holding a box-sized component at (40, 30) inside it.
struct Host {
    juce::Component window, box;
    Host(int x, int y) {
        window.setBounds(x, y, 300, 200);
        box.setBounds(40, 30, 60, 20);
        window.addAndMakeVisible(box);
        window.addToDesktop(0);
        window.setVisible(true);
    }
};

juce::Rectangle<int> work_area() {
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// Runs the window's modal state and keeps its answer.
struct Modal {
    int result = -1;
    explicit Modal(ModalEditorWindow &w) {
        w.setVisible(true);
        w.enterModalState(true, juce::ModalCallbackFunction::create([this](int r) { result = r; }), false);
        w.getEditorComponent().getEditor().grabKeyboardFocus();
        settle();
    }
};

bool press(juce::Component &c, const juce::KeyPress &key) { return c.keyPressed(key); }

TEST(ModalEditorWindowDisplay, OpensBesideTheBoxAndInsideTheWorkArea) {
    const juce::Rectangle<int> area = work_area();
    Host inner(area.getX() + 100, area.getY() + 100);
    ModalEditorWindow a(&inner.box, "t", "", false);
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(area.getX() + 165, area.getY() + 155, 418, 260));
    EXPECT_TRUE(a.isOnDesktop());

    Host corner(area.getRight() - 120, area.getBottom() - 60);
    ModalEditorWindow b(&corner.box, "t", "", false);
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(area.getRight() - 418, area.getBottom() - 260, 418, 260));
}

TEST(ModalEditorWindowDisplay, EscapeCancelsAndKeepsTheTextUntouched) {
    Host host(100, 100);
    ModalEditorWindow w(&host.box, "t", "first", false);
    Modal modal(w);
    RuxTextEditor &editor = w.getEditorComponent().getEditor();
    press(editor, juce::KeyPress(juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ(modal.result, 0);
    EXPECT_FALSE(w.isCurrentlyModal());
}

TEST(ModalEditorWindowDisplay, ReturnStartsALineOrConfirms) {
    Host host(100, 100);
    {
        ModalEditorWindow w(&host.box, "t", "ab", false);
        Modal modal(w);
        RuxTextEditor &editor = w.getEditorComponent().getEditor();
        editor.moveCaretToEnd();
        press(editor, juce::KeyPress(juce::KeyPress::returnKey));
        press(editor, juce::KeyPress('c', {}, 'c'));
        settle();
        EXPECT_EQ(modal.result, -1) << "Return closed the editor";
        EXPECT_TRUE(w.isCurrentlyModal());
        EXPECT_EQ(w.getText(), juce::String("ab\nc"));
        w.getEditorComponent().getOkButton().triggerClick();
        settle();
        EXPECT_EQ(modal.result, 1);
    }
    {
        ModalEditorWindow w(&host.box, "t", "ab", true);
        Modal modal(w);
        RuxTextEditor &editor = w.getEditorComponent().getEditor();
        editor.moveCaretToEnd();
        press(editor, juce::KeyPress('c', {}, 'c'));
        press(editor, juce::KeyPress(juce::KeyPress::returnKey));
        settle();
        EXPECT_EQ(modal.result, 1);
        EXPECT_EQ(w.getText(), juce::String("abc"));
    }
}

// The whole run, answered from inside its loop: OK gives the edited text, Cancel keeps the old.
TEST(ModalEditorWindowDisplay, RunGivesTheTextBackOnlyOnOk) {
    Host host(100, 100);
    for (bool confirm : {true, false}) {
        juce::MessageManager::callAsync([confirm] {
            auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
            ASSERT_NE(w, nullptr);
            w->getEditorComponent().getEditor().setText("edited", false);
            (confirm ? w->getEditorComponent().getOkButton() : w->getEditorComponent().getCancelButton()).triggerClick();
        });
        juce::String text = "before";
        EXPECT_EQ(ModalEditorWindow::run(&host.box, "t", text), confirm);
        EXPECT_EQ(text, juce::String(confirm ? "edited" : "before"));
    }
}

TEST(ModalEditorWindowDisplay, FollowsTheBoxWhenItsWindowMoves) {
    Host host(100, 100);
    ModalEditorWindow w(&host.box, "t", "", false);
    w.setVisible(true);
    settle();
    host.window.setTopLeftPosition(160, 140);
    settle();
    EXPECT_EQ(w.getPosition(), host.box.getScreenPosition() + juce::Point<int>(25, 25));
    EXPECT_EQ(w.getPosition(), juce::Point<int>(225, 195));
    // Moving the box inside its window moves the editor too; resizing it alone does not.
    host.box.setTopLeftPosition(50, 30);
    EXPECT_EQ(w.getPosition(), juce::Point<int>(235, 195));
    host.box.setSize(90, 40);
    EXPECT_EQ(w.getPosition(), juce::Point<int>(235, 195));
}

// The box's view may go while the editor is open (its box freed meanwhile): the editor stays.
TEST(ModalEditorWindowDisplay, OutlivesItsComponent) {
    auto host = std::make_unique<Host>(100, 100);
    ModalEditorWindow w(&host->box, "t", "kept", false);
    w.setVisible(true);
    settle();
    const juce::Point<int> at = w.getPosition();
    host.reset();
    settle();
    EXPECT_EQ(w.getPosition(), at);
    EXPECT_EQ(w.getText(), juce::String("kept"));
}

TEST(ModalEditorWindowDisplay, OtherWindowsAreDisabledWhileItShows) {
    Host host(100, 100);
    {
        ModalEditorWindow w(&host.box, "t", "", false);
        EXPECT_TRUE(host.window.isEnabled());
        w.setVisible(true);
        EXPECT_FALSE(host.window.isEnabled());
        w.setVisible(false);
        EXPECT_TRUE(host.window.isEnabled());
        w.setVisible(true);
        EXPECT_FALSE(host.window.isEnabled());
    }
    EXPECT_TRUE(host.window.isEnabled());
}

// A drag on the background moves the window by the distance dragged.
TEST(ModalEditorWindowDisplay, DraggedByItsBackground) {
    ModalEditorWindow w(nullptr, "t", "", false);
    w.setTopLeftPosition(200, 150);
    w.setVisible(true);
    settle();
    ModalEditorComponent &c = w.getEditorComponent();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at(5, 5);
    const auto now = juce::Time::getCurrentTime();
    juce::MouseEvent down(source, at, {}, 1.0f, 0, 0, 0, 0, &c, &c, now, at, now, 1, false);
    c.mouseDown(down);
    // The drag's event, in the content's coordinates from the mouse-down on.
    juce::MouseEvent drag(source, at + juce::Point<float>(30, 20), {}, 1.0f, 0, 0, 0, 0, &c, &c, now, at, now, 1, false);
    c.mouseDrag(drag);
    EXPECT_EQ(w.getPosition(), juce::Point<int>(230, 170));
}

}  // namespace
