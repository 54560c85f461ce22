// The program's own questions on a display with a window manager: a fixture whose questions are
// the program's dialogs, answered with the server's pointer as a hand answers them.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/server_pointer.h"
#include "common/when_shown.h"
#include "editing/editing_fixture.h"
#include "tools/inspector/inspector.h"

namespace editingtest {

inline unsigned long native(const juce::Component &c) { return reinterpret_cast<uintptr_t>(c.getWindowHandle()); }

// The window manager's frame round the window (0 while it has none).
inline ::Window frame_of(Display *d, unsigned long window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, static_cast<::Window>(window), &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent == root ? 0 : parent;
}

// The question, shown and framed by the window manager.
inline juce::DialogWindow *framed_question(Display *d) {
    juce::DialogWindow *q = ruxtest::open_alert();
    return q && q->getPeer() && frame_of(d, native(*q)) ? q : nullptr;
}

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

    // Whether the window manager has framed the window and the program has heard of it: the
    // window's place as the program knows it is its place on the screen (clicks are aimed there).
    bool settled_in_frame(juce::Component &window) {
        int x = 0, y = 0;
        if (!frame_of(pointer.connection(), native(window))) return false;
        pointer.onScreen(native(window), 0, 0, &x, &y);
        return window.getScreenPosition() == juce::Point<int>(x, y);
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
