// The program's own questions on a display with a window manager: a fixture whose questions are
// the program's dialogs, answered with the server's pointer as a hand answers them.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/server_pointer.h"
#include "editing/editing_fixture.h"
#include "tools/inspector/inspector.h"

namespace editingtest {

inline unsigned long native(const juce::Component &c) { return reinterpret_cast<uintptr_t>(c.getWindowHandle()); }

// The middle of one of the open question's buttons, on the screen as the server shows it.
inline juce::Point<int> button_on_screen(const ruxtest::ServerPointer &pointer, juce::DialogWindow *question,
                                         int button) {
    juce::Component *content = question->getContentComponent();
    juce::Component *b = content ? content->findChildWithID("button" + juce::String(button)) : nullptr;
    if (!b) return {-1, -1};
    const juce::Point<int> local = question->getLocalPoint(b, b->getLocalBounds().getCentre());
    juce::Point<int> at;
    pointer.onScreen(native(*question), local.x, local.y, &at.x, &at.y);
    return at;
}

// The inspector's window, when it shows.
inline RuxTopLevelWindow *inspector_shown() {
    t_object *w = rux::inspector_window();
    t_object *view = w ? object_attr_getobj(w, gensym("firstview")) : nullptr;
    rux::t_jwind *jw = view ? rux::jwind_cast(object_method(view, gensym("getwind"))) : nullptr;
    return jw && jw->window && jw->window->isShowing() ? jw->window : nullptr;
}

class QuestionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The questions' windows go while the steps look at them (the toolkit makes X errors
        // harmless only inside an application object, which tests have none of).
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        load_interface();
        boxcomponent_install(nullptr);
        rux::inspector_initclass();
        rux::alert_setanswerer(nullptr);  // the questions are the program's own dialogs
        rux::ouchstring_clearhistory();
        ASSERT_TRUE(pointer.ready());
    }
    void TearDown() override {
        if (t_object *w = rux::inspector_window()) object_free(w);
        settle();
    }

    // A click of the server's pointer on one of the open question's buttons.
    void click_button(juce::DialogWindow *question, int button) {
        const juce::Point<int> at = button_on_screen(pointer, question, button);
        pointer.move(at.x, at.y);
        pointer.press(true);
        pointer.press(false);
    }

    ruxtest::ServerPointer pointer;
};

}  // namespace editingtest
