// A question comes above every window of the program, one at a time, under a window manager that
// keeps windows asking to stay above the others (the floating inspector does) in a layer of their
// own: the save question of a close stands above the inspector laid over the document and takes
// the click on its button; a close box clicked while the quit question is up asks nothing more.
// The windows are driven through the server, as a user's hand and the window manager drive them.
//
// The runs need that window manager: they run on a display of their own (the DISABLED_ tests).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

#include <string>
#include <vector>

#include "common/display_wait.h"
#include "common/fake_input.h"
#include "common/framed_display.h"
#include "common/when_shown.h"
#include "editing/question_windows.h"

namespace {

using namespace editingtest;

// Whether the first window's frame stands above the second's on the screen.
bool stands_above(Display *d, unsigned long upper, unsigned long lower) {
    const ::Window a = frame_of(d, upper), b = frame_of(d, lower);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!a || !b || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    int at = -1, bt = -1;
    for (unsigned i = 0; i < n; ++i) {
        if (children[i] == a) at = static_cast<int>(i);
        if (children[i] == b) bt = static_cast<int>(i);
    }
    if (children) XFree(children);
    return at > bt && bt >= 0;
}

// Whether the window asks the window manager to keep it above the others.
bool asks_above(Display *d, unsigned long window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, static_cast<::Window>(window), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        const Atom wanted = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        for (unsigned long i = 0; i < count && type == XA_ATOM && format == 32; ++i)
            found = found || reinterpret_cast<const Atom *>(data)[i] == wanted;
        XFree(data);
    }
    return found;
}

class QuestionOnLayers : public QuestionWindows {
protected:
    // A copy of the sample patcher, framed, with a change made through its keys: unlocked, all
    // its boxes selected and deleted.
    std::unique_ptr<Document> changed(const std::string &name) {
        auto d = std::make_unique<Document>(folder.write(name, read_file(RUX_EXAMPLES_DIR "/hello.ruxpat")));
        if (!d->ready()) return d;
        ruxtest::display_until([&] { return frame_of(pointer.connection(), d->window->nativeId()) != 0; });
        const unsigned long w = d->window->nativeId();
        ruxtest::fake_key(w, XK_e, {XK_Control_L});
        ruxtest::fake_key(w, XK_a, {XK_Control_L});
        ruxtest::fake_key(w, XK_Delete);
        ruxtest::display_until([&] { return d->boxes() == 0; });
        return d;
    }

    Folder folder;
    QuitUndone undone;
};

TEST_F(QuestionOnLayers, DISABLED_TheSaveQuestionStandsAboveTheInspectorAndTakesTheClick) {
    std::unique_ptr<Document> d = changed("hello.ruxpat");
    ASSERT_TRUE(d->ready());
    ASSERT_TRUE(d->dirty());
    Display *x = pointer.connection();

    // The floating inspector, laid over the whole document window.
    ASSERT_TRUE(ruxtest::fake_key(d->window->nativeId(), XK_i, {XK_Control_L}));
    RuxTopLevelWindow *inspector = nullptr;
    ASSERT_TRUE(ruxtest::display_until([&] {
        inspector = inspector_shown();
        return inspector && frame_of(x, inspector->nativeId());
    }));
    const auto over = d->window->getPlacement().toDouble();
    const double rect[4] = {over.getX(), over.getY(), over.getWidth(), over.getHeight()};
    object_attr_setdouble_array(rux::inspector_window(), gensym("rect"), 4, rect);
    // It floats above the document window, in the window manager's upper layer.
    ASSERT_TRUE(ruxtest::display_until([&] {
        return asks_above(x, inspector->nativeId()) && stands_above(x, inspector->nativeId(), d->window->nativeId());
    }));

    bool above = false;
    ruxtest::WhenEach steps({
        {[&] { return framed_question(x) != nullptr; },
         [&] {
             juce::DialogWindow *q = framed_question(x);
             above = stands_above(x, native(*q), inspector->nativeId());
             click_button(q, 2);
         }},
    });
    ASSERT_TRUE(ruxtest::fake_key(d->window->nativeId(), XK_w, {XK_Control_L}));
    ASSERT_TRUE(ruxtest::display_until([&] { return steps.done() && !ruxtest::open_alert(); }));
    EXPECT_TRUE(above) << "the question stands above the inspector";
    EXPECT_FALSE(d->alive()) << "Don't Save, clicked, closed the document";
    EXPECT_EQ(rux::alert_history().size(), 1u);
}

TEST_F(QuestionOnLayers, DISABLED_AWindowsCloseBoxWhileTheQuitQuestionIsUpAsksNothingMore) {
    std::unique_ptr<Document> older = changed("older.ruxpat");
    ASSERT_TRUE(older->ready());
    std::unique_ptr<Document> newer = changed("newer.ruxpat");
    ASSERT_TRUE(newer->ready());
    ASSERT_TRUE(older->dirty() && newer->dirty());
    Display *x = pointer.connection();
    const unsigned long olderWindow = older->window->nativeId();

    ruxtest::WhenEach steps({
        {[&] { return framed_question(x) != nullptr; },
         [&] {
             // The window manager's close of the older window, as a click on its close box sends
             // it; then a click on the question's Cancel.
             XEvent e{};
             e.xclient.type = ClientMessage;
             e.xclient.window = static_cast<::Window>(olderWindow);
             e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
             e.xclient.format = 32;
             e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
             e.xclient.data.l[1] = CurrentTime;
             XSendEvent(x, static_cast<::Window>(olderWindow), False, NoEventMask, &e);
             XSync(x, False);
             click_button(framed_question(x), 3);
         }},
    });
    ASSERT_TRUE(ruxtest::fake_key(newer->window->nativeId(), XK_q, {XK_Control_L}));
    ASSERT_TRUE(ruxtest::display_until([&] {
        return steps.done() && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    }));
    const auto asked = rux::alert_history();
    ASSERT_EQ(asked.size(), 1u) << "one question";
    EXPECT_EQ(asked[0].message, "Save changes to \"newer.ruxpat\" before closing?");
    EXPECT_TRUE(older->alive() && newer->alive()) << "Cancel keeps both";
    EXPECT_TRUE(older->dirty() && newer->dirty());
}

TEST(QuestionAboveEverything, AboveTheFloatingWindowsAndOneAtATime) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("QuestionOnLayers", {}, {"--layers"});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
}

}  // namespace
