// The text dialogs on a display: the prompt's keys, also as the window system delivers them, and
// the script editor over a box of a patcher with a view, also when the box goes while the editor
// shows.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "rux.h"
#include "common/fake_input.h"
#include "common/toolkit_environment.h"
#include "common/when_shown.h"
#include "tools/jdialog.h"
#include "tools/service_patcher.h"
#include "view/windows/modal_editor_window.h"

namespace {

// Runs the message loop for the given time, so that queued callbacks and window events are handled
// before the test goes on. It blocks the caller meanwhile.
void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Presses the key in the alert once it shows, after typing the text into its field.
void answer_alert(const juce::KeyPress &key, juce::String typed = {}) {
    // Must be queued before the dialog is opened: the dialog call blocks in its own message loop,
    // and that loop runs this callback. Key and text are captured by value because answer_alert
    // has returned by then.
    juce::MessageManager::callAsync([key, typed] {
        auto *w = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        if (typed.isNotEmpty()) w->getTextEditor("dialtext")->setText(typed);
        // Called through Component, where keyPressed is public; the virtual call still reaches the
        // alert's own handling.
        static_cast<juce::Component *>(w)->keyPressed(key);
    });
}

TEST(JDialogDisplay, ReturnConfirmsAndEscapeCancels) {
    // A pointer that is not null and not a real string, so the checks below show that the call
    // wrote its result.
    char *text = reinterpret_cast<char *>(1);
    answer_alert(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(jdialog_showtext("Settings Filename", "", 0, &text), 1);
    ASSERT_NE(text, nullptr);
    // A confirmed empty field gives an empty string, not null. Null is kept for a cancelled
    // prompt, as the last case shows.
    EXPECT_STREQ(text, "");

    answer_alert(juce::KeyPress(juce::KeyPress::returnKey), "typed name");
    EXPECT_EQ(jdialog_showtext("Settings Filename", "untitled", 0, &text), 1);
    EXPECT_STREQ(text, "typed name");

    answer_alert(juce::KeyPress(juce::KeyPress::escapeKey), "ignored");
    // text still points to the previous answer here, so the null must come from this call. The
    // typed text is dropped with it.
    EXPECT_EQ(jdialog_showtext("Settings Filename", "untitled", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
}

// The prompt answered through the display server: text typed into its field, then a key or a
// click on one of its buttons.
TEST(JDialogDisplay, ThroughTheServerReturnAndOkConfirmAndEscapeAndCancelCancel) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    auto native = [](juce::Component *c) { return reinterpret_cast<unsigned long>(c->getWindowHandle()); };
    // Builds an action to run later, once the alert shows. The inner lambda copies what it uses,
    // since the arguments of key are gone by then.
    auto key = [&](KeySym sym, std::string typed = {}) {
        return [=](juce::AlertWindow *w) {
            if (!typed.empty()) {
                EXPECT_TRUE(ruxtest::fake_type(native(w), typed));
            }
            // After typing, the key is sent with window 0, as fake_type was already given the
            // alert's window. Without typing, this call names the window itself.
            EXPECT_TRUE(ruxtest::fake_key(typed.empty() ? native(w) : 0, sym));
        };
    };
    auto click = [&](const char *button, std::string typed = {}) {
        return [=](juce::AlertWindow *w) {
            if (!typed.empty()) {
                EXPECT_TRUE(ruxtest::fake_type(native(w), typed));
            }
            juce::Button *b = nullptr;
            // The button is found by its label, so the labels in the table must match the dialog's
            // exactly. If none does, the assertion stops before the click.
            for (juce::Component *child : w->getChildren())
                if (auto *t = dynamic_cast<juce::TextButton *>(child); t && t->getButtonText() == button) b = t;
            ASSERT_NE(b, nullptr) << button;
            // The click goes through the display server, so it needs a position on the screen and
            // not one inside the alert.
            const juce::Point<int> p = b->getScreenBounds().getCentre();
            EXPECT_TRUE(ruxtest::fake_click(p.x, p.y));
        };
    };
    struct Case {
        const char *what;
        const char *proposed;
        std::function<void(juce::AlertWindow *)> act;
        long answer;
        // Null means that the prompt must give back no text, which goes with an answer of 0.
        const char *text;
    };
    const Case cases[] = {
        {"Return with the proposed text", "untitled", key(XK_Return), 1, "untitled"},
        {"Return with an empty field", "", key(XK_Return), 1, ""},
        {"a name typed, then Return", "untitled", key(XK_Return, "typed name"), 1, "typed name"},
        {"the keypad's Enter", "untitled", key(XK_KP_Enter), 1, "untitled"},
        {"a name typed, then OK", "", click("OK", "named"), 1, "named"},
        {"Escape", "untitled", key(XK_Escape, "ignored"), 0, nullptr},
        {"Cancel", "untitled", click("Cancel"), 0, nullptr},
    };
    for (const Case &c : cases) {
        // Set up before the blocking call, so that the action can run while the alert is showing.
        // A new one is made for each case.
        ruxtest::WhenShown<juce::AlertWindow> when(ruxtest::shown_modal<juce::AlertWindow>, c.act);
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(jdialog_showtext("Settings Filename", c.proposed, 0, &text), c.answer) << c.what;
        if (c.text) {
            ASSERT_NE(text, nullptr) << c.what;
            EXPECT_STREQ(text, c.text) << c.what;
        } else {
            EXPECT_EQ(text, nullptr) << c.what;
        }
    }
}

struct ShownPatcher {
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    // If no patcher is made, box stays null as well, so the tests check the box alone. The patcher
    // is made visible and the loop run, so that the editor has a view to open over.
    ShownPatcher() {
        patcher = rux::service_patcher_new("@defrect 100 100 300 200 @title jdialog");
        box = patcher ? newobject_sprintf(patcher, "@ruxclass newobj @text \"t b\" @patching_rect 20 20 60 20") : nullptr;
        if (patcher) object_method(patcher, gensym("vis"));
        settle();
    }
    // Frees the patcher and not the box, so a test may free the box itself. The loop then runs so
    // that the closing is dealt with before the next test.
    ~ShownPatcher() {
        if (patcher) object_free(patcher);
        settle();
    }
};

TEST(JDialogDisplay, TheScriptEditorOverABoxGivesANewCopyOnOk) {
    ShownPatcher shown;
    ASSERT_NE(shown.box, nullptr);
    juce::MessageManager::callAsync([] {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        w->getEditorComponent().getEditor().setText("#X end;", false);
        // triggerClick does not press the button at once but posts the click, so the callback ends
        // before the editor closes.
        w->getEditorComponent().getOkButton().triggerClick();
    });
    char *result = nullptr;
    // Here 0 means OK and -1 cancel, unlike jdialog_showtext, where 1 confirms and 0 cancels. The
    // text is a new copy that the caller must free.
    EXPECT_EQ(jdialog_edittext(shown.box, "old", &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "#X end;");
    sysmem_freeptr(result);

    juce::MessageManager::callAsync([] {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        w->getEditorComponent().getCancelButton().triggerClick();
    });
    // Set to a value that is not null, so the check shows that cancelling clears the result.
    result = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_edittext(shown.box, "old", &result), -1);
    EXPECT_EQ(result, nullptr);
}

// An object in a box (the menu-bar object edits its script this way) opens the editor over its
// box as the box itself does.
TEST(JDialogDisplay, TheObjectOfABoxOpensTheEditorOverItsBox) {
    ShownPatcher shown;
    ASSERT_NE(shown.box, nullptr);
    t_object *object = jbox_get_object(shown.box);
    ASSERT_NE(object, nullptr);
    // Without this the test could pass by handing over the box itself, which the test above
    // already covers.
    ASSERT_NE(object, shown.box);
    // Shows that the answer came through an editor that really opened. The callback may hold a
    // reference to it because jdialog_edittext blocks until the editor is done.
    bool opened = false;
    juce::MessageManager::callAsync([&opened] {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        opened = true;
        w->getEditorComponent().getEditor().setText("#X end;", false);
        w->getEditorComponent().getOkButton().triggerClick();
    });
    char *result = nullptr;
    EXPECT_EQ(jdialog_edittext(object, "old", &result), 0);
    EXPECT_TRUE(opened);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "#X end;");
    sysmem_freeptr(result);
}

TEST(JDialogDisplay, ABoxThatGoesWhileItsEditorShowsAnswersCancel) {
    ShownPatcher shown;
    ASSERT_NE(shown.box, nullptr);
    t_object *box = shown.box;
    juce::MessageManager::callAsync([box] {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        // The box is freed inside the editor's own loop, while jdialog_edittext is still waiting.
        // The window is used on the next line, so freeing the box must not delete it at once. Even
        // with OK pressed, the answer must be cancel: -1 and a null result.
        object_free(box);
        w->getEditorComponent().getOkButton().triggerClick();
    });
    char *result = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_edittext(box, "old", &result), -1);
    EXPECT_EQ(result, nullptr);
}

}  // namespace
