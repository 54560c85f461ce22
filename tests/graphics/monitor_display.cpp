// Displays, the pointer and the modifier keys on a real display.
#include <gtest/gtest.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "graphics/test_view.h"
#include "rux_jkeyboard.h"
#include "rux_jmonitor.h"
#include "rux_jmouse.h"

namespace {

using gtest_graphics::obj;

// Starts the toolkit for each test and shuts it down afterwards. The fixture's name hides the X11
// type of the same name, which is why the code below writes ::Display.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        // Xlib's default handler ends the process on a protocol error; this one lets the tests go
        // on. It is set for the whole process, not for one connection.
        XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Skipping here leaves out the test's body, but TearDown still runs and releases the
        // toolkit.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) GTEST_SKIP() << "no display";
    }
    void TearDown() override { gui_.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
};

TEST_F(Display, OneDisplayCoveringTheScreen) {
    ASSERT_EQ(jmonitor_getnumdisplays(), 1);
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    t_rect r{};
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, screen.getWidth());
    EXPECT_EQ(r.height, screen.getHeight());
    EXPECT_GT(r.width, 100);
    t_rect all{}, work{}, at{};
    jmonitor_getdisplayrect_foralldisplays(0, &all);
    EXPECT_EQ(all.width, r.width);
    EXPECT_EQ(all.height, r.height);
    // The first argument selects the work area, which may be lower than the whole display, so only
    // an upper bound is checked.
    jmonitor_getdisplayrect(1, 0, &work);
    EXPECT_LE(work.height, r.height);
    jmonitor_getdisplayrect_forpoint(0, t_pt{10, 10}, &at);
    EXPECT_EQ(at.width, r.width);
    t_rect none{1, 1, 1, 1};
    jmonitor_getdisplayrect(0, 1, &none);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.width, 0) << "an index past the displays gives a zero rectangle";
    jmonitor_getdisplayrect(0, -1, &none);
    EXPECT_EQ(none.height, 0);
}

TEST_F(Display, ThePointerMovesToScreenViewAndBoxPoints) {
    jmouse_setposition_global(40, 50);
    int32_t x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    // The view's origin is (100, 200), so its point (5, 6) is (105, 206) on the screen. Box points
    // add the box's corner as well: 100 + 10 + 3 = 113 and 200 + 20 + 4 = 224.
    auto *view = gtest_graphics::testview_new(100, 200);
    auto *box = gtest_graphics::testbox_new(10, 20, 50, 20);
    const double presentation[4] = {300, 30, 50, 20};
    for (int i = 0; i < 4; ++i) box->presentation_rect[i] = presentation[i];
    jmouse_setposition_view(obj(view), 5, 6);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 206);
    jmouse_setposition_box(obj(view), obj(box), 3, 4);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 113);
    EXPECT_EQ(y, 224);
    // In presentation the other rectangle counts: 100 + 300 + 3 = 403 and 200 + 30 + 4 = 234.
    view->presentation = 1;
    jmouse_setposition_box(obj(view), obj(box), 3, 4);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 403);
    EXPECT_EQ(y, 234);
    jmouse_setposition_view(nullptr, 0, 0);
    jmouse_getposition_global(&x, nullptr);
    EXPECT_EQ(x, 403) << "nothing without a view";
    object_free(box);
    object_free(view);
}

// Caps lock comes from the display's lock state, which the toolkit does not report.
TEST_F(Display, CapsLockFromTheLockStateAndNothingElseHeld) {
    ::Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // The lock is set through a connection of the test's own. XSync waits until the server has
    // handled the request; without it the query could still see the old state.
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, LockMask);
    XSync(d, False);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), JKEYBOARD_MOD_CAPSLOCK);
    // The lock belongs to the server and would outlast the test, so it has to be released again.
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, 0);
    XSync(d, False);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0);
    XCloseDisplay(d);
}

}  // namespace
