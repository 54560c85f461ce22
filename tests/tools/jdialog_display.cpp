// The text dialogs on a display: the prompt's keys, and the script editor over a box of a
// patcher with a view, also when the box goes while the editor shows.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "rux.h"
#include "common/toolkit_environment.h"
#include "tools/jdialog.h"
#include "tools/service_patcher.h"
#include "view/windows/modal_editor_window.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Presses the key in the alert once it shows, after typing the text into its field.
void answer_alert(const juce::KeyPress &key, juce::String typed = {}) {
    juce::MessageManager::callAsync([key, typed] {
        auto *w = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        if (typed.isNotEmpty()) w->getTextEditor("dialtext")->setText(typed);
        static_cast<juce::Component *>(w)->keyPressed(key);
    });
}

TEST(JDialogDisplay, ReturnConfirmsAndEscapeCancels) {
    char *text = reinterpret_cast<char *>(1);
    answer_alert(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(jdialog_showtext("Settings Filename", "", 0, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");

    answer_alert(juce::KeyPress(juce::KeyPress::returnKey), "typed name");
    EXPECT_EQ(jdialog_showtext("Settings Filename", "untitled", 0, &text), 1);
    EXPECT_STREQ(text, "typed name");

    answer_alert(juce::KeyPress(juce::KeyPress::escapeKey), "ignored");
    EXPECT_EQ(jdialog_showtext("Settings Filename", "untitled", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
}

struct ShownPatcher {
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    ShownPatcher() {
        patcher = rux::service_patcher_new("@defrect 100 100 300 200 @title jdialog");
        box = patcher ? newobject_sprintf(patcher, "@ruxclass newobj @text \"t b\" @patching_rect 20 20 60 20") : nullptr;
        if (patcher) object_method(patcher, gensym("vis"));
        settle();
    }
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
        w->getEditorComponent().getOkButton().triggerClick();
    });
    char *result = nullptr;
    EXPECT_EQ(jdialog_edittext(shown.box, "old", &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "#X end;");
    sysmem_freeptr(result);

    juce::MessageManager::callAsync([] {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        w->getEditorComponent().getCancelButton().triggerClick();
    });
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
    ASSERT_NE(object, shown.box);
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
        object_free(box);
        w->getEditorComponent().getOkButton().triggerClick();
    });
    char *result = reinterpret_cast<char *>(1);
    EXPECT_EQ(jdialog_edittext(box, "old", &result), -1);
    EXPECT_EQ(result, nullptr);
}

}  // namespace
