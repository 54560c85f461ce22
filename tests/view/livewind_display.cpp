// The device window container on the test display: the host's X window becomes the parent of
// the view's window, the device rectangles place the component and the view inside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/patcher_test_util.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "platform/display/plat_x11_display.h"
#include "platform/display/plat_x11_host_window.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/host_views_least.h"
#include "view/windows/livewind.h"

namespace {

// Runs the JUCE message loop for about `ms` milliseconds, so messages and window events queued by
// a call are handled before a test looks at the result.
void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// Each test starts with a fresh patcher and a view on it. The window object under test is not
// created directly: `lw` is the container the view already holds after its creation, so the tests
// free the view and never `lw`.
class LiveWind : public ::testing::Test {
protected:
    void SetUp() override {
        rux::livewind_initclass();
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        t_atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, gensym("livewind"));
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
        ASSERT_NE(view, nullptr);
        lw = rux::livewind_cast(reinterpret_cast<rux::t_patcherview *>(view)->container);
        ASSERT_NE(lw, nullptr);
        ASSERT_NE(lw->component, nullptr);
    }
    // The host goes last: destroying an X window destroys its subwindows too, and the view's
    // window may be one of them. Freeing the view and patcher first lets them go while their
    // parent still stands.
    void TearDown() override {
        if (view) freeobject(view);
        freeobject(p);
        if (host) {
            XDestroyWindow(plat::x11_display(), host);
            XSync(plat::x11_display(), False);
        }
        settle(20);
    }
    // A window of another program's, on our own connection.
    unsigned long makeHost() {
        Display *d = plat::x11_display();
        host = XCreateSimpleWindow(d, DefaultRootWindow(d), 30, 40, 600, 400, 0, 0, 0xffffff);
        XMapWindow(d, host);
        // Waits until the server has handled the creation and mapping, so the id names an existing
        // window when it is handed on.
        XSync(d, False);
        return host;
    }
    void setHandle(unsigned long id) {
        t_atom a;
        atom_setlong(&a, static_cast<t_atom_long>(id));
        ASSERT_EQ(object_attr_setvalueof(lw, gensym("windowhandle"), 1, &a), 0);
    }
    void setRects(long n, const t_atom_long *v) { object_attr_setlong_array(lw, gensym("devicerects"), n, v); }
    // Gives 0 while the component has no peer, so a test must rule out 0 before it trusts a parent
    // lookup.
    unsigned long nativeWindow() {
        juce::ComponentPeer *peer = lw->component->getPeer();
        return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
    }

    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_livewind *lw = nullptr;
    // Nonzero means TearDown has a window to destroy; a test that destroys it itself must set this
    // back to 0.
    unsigned long host = 0;
};

TEST_F(LiveWind, NeedsAViewObject) {
    t_atom a;
    // Neither a number nor an atom holding a null object will do as the view argument.
    atom_setlong(&a, 1);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("livewind"), 1, &a), nullptr);
    atom_setobj(&a, nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("livewind"), 1, &a), nullptr);
    EXPECT_EQ(object_method(lw, gensym("getassoc")), view);
}

TEST_F(LiveWind, HostWindowBecomesTheParent) {
    setHandle(makeHost());
    object_method(view, gensym("vis"));
    settle();
    ASSERT_TRUE(lw->component->isOnDesktop());
    EXPECT_TRUE(lw->component->isVisible());
    ASSERT_NE(nativeWindow(), 0u);
    EXPECT_EQ(plat::x11_window_parent(nativeWindow()), host);
    ASSERT_NE(lw->component->content, nullptr);
    EXPECT_EQ(lw->component->content->getParentComponent(), lw->component);
}

TEST_F(LiveWind, WithoutAHandleHiddenAndUnparented) {
    object_method(view, gensym("vis"));
    settle();
    // Hidden, yet with a native window: the component has a peer whose parent is the root window.
    EXPECT_FALSE(lw->component->isVisible());
    ASSERT_NE(nativeWindow(), 0u);
    EXPECT_EQ(plat::x11_window_parent(nativeWindow()), DefaultRootWindow(plat::x11_display()));
}

// A handle naming no window: no X error ends the program; the component stays a hidden window of
// its own.
TEST_F(LiveWind, AHandleNamingNoWindowIsRefused) {
    setHandle(makeHost());
    XDestroyWindow(plat::x11_display(), host);
    XSync(plat::x11_display(), False);
    const unsigned long gone = host;
    // Keeps TearDown from destroying the same id again, which would raise an X error.
    host = 0;
    EXPECT_FALSE(plat::x11_window_exists(gone));
    object_method(view, gensym("vis"));
    settle();
    EXPECT_FALSE(lw->component->isVisible());
    EXPECT_EQ(plat::x11_window_parent(nativeWindow()), DefaultRootWindow(plat::x11_display()));
}

TEST_F(LiveWind, DeviceRectanglesPlaceTheComponentAndTheView) {
    setHandle(makeHost());
    object_method(view, gensym("vis"));
    // The first four values place the whole view, the last four the part that the component shows.
    // The component takes 50, 20, 200, 100; the view inside keeps its 400 by 300 size and moves to
    // 0 - 50, 0 - 20, which brings its point (50, 20) to the component's corner.
    const t_atom_long rects[8] = {0, 0, 400, 300, 50, 20, 200, 100};
    setRects(8, rects);
    EXPECT_EQ(lw->component->getBounds(), juce::Rectangle<int>(50, 20, 200, 100));
    ASSERT_NE(lw->component->content, nullptr);
    EXPECT_EQ(lw->component->content->getBounds(), juce::Rectangle<int>(-50, -20, 400, 300));
    t_rect r{};
    // The answer comes back through `r`, and it is the component's rectangle, not the view's; the
    // returned -1 signals success.
    EXPECT_EQ(object_method(lw, gensym("getrect"), &r), reinterpret_cast<void *>(-1));
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.height, 100);

    // Seven values change nothing.
    const t_atom_long seven[7] = {10, 10, 100, 100, 0, 0, 60};
    // These values differ from the accepted ones, so applying even some of them would show in the
    // bounds.
    setRects(7, seven);
    EXPECT_EQ(lw->component->getBounds(), juce::Rectangle<int>(50, 20, 200, 100));
    EXPECT_EQ(lw->component->content->getBounds(), juce::Rectangle<int>(-50, -20, 400, 300));
}

TEST_F(LiveWind, ShowingTwiceAttachesOnceMore) {
    setHandle(makeHost());
    object_method(view, gensym("vis"));
    settle();
    LiveDeviceComponent *first = lw->component;
    juce::Component *content = first->content;
    ASSERT_NE(content, nullptr);
    // Sent to the container itself this time, with the view already attached: the same component
    // and content must remain, with one child and not two.
    object_method(lw, gensym("vis"));
    settle();
    EXPECT_EQ(lw->component, first);
    EXPECT_EQ(first->content, content);
    EXPECT_EQ(first->getNumChildComponents(), 1);
    EXPECT_EQ(plat::x11_window_parent(nativeWindow()), host);
    // Hiding detaches the content and takes the component off the desktop at once, without a turn
    // of the message loop. The component itself must outlive this, as `first` is still read below.
    object_method(lw, gensym("invis"));
    EXPECT_FALSE(first->isOnDesktop());
    EXPECT_EQ(first->content, nullptr);
    EXPECT_EQ(first->getNumChildComponents(), 0);
}

}  // namespace
