// The control object's window arrangements on the test display: the visible document windows
// walked from the front or the back, and all the program's windows brought above another
// program's window in their own order, the uppermost with a menu bar activated.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include "rux.h"
#include "app/rux_control_test_util.h"
#include "rux_jwind.h"
#include "app/control/rux_control_methods.h"
#include "platform/display/plat_x11_windows.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(80); }

// A patcher shown in a document window of its own.
struct Shown {
    Shown() {
        t_atom av[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(av + i, i < 2 ? 40.0 + 30 * count : 200.0);
        ++count;
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, av));
        gensym("#P")->thing = nullptr;
        object_method(patcher, gensym("vis"));
        settle();
    }
    ~Shown() {
        object_free(patcher);
        settle();
    }
    t_object *container() const {
        t_object *view = object_attr_getobj(patcher, gensym("firstview"));
        t_object *holder = nullptr;
        if (view) object_method(view, gensym("getholder"), &holder);
        return holder;
    }
    RuxTopLevelWindow *window() const {
        rux::t_jwind *j = rux::jwind_cast(container());
        return j ? j->window : nullptr;
    }
    unsigned long id() const { return window() ? window()->nativeId() : 0; }
    t_object *patcher = nullptr;
    static inline int count = 0;
};

// The place of each window in the stack, from the bottom.
std::vector<long> places(const std::vector<unsigned long> &windows) {
    const std::vector<unsigned long> stack = plat::x11_stacking();
    std::vector<long> out;
    for (unsigned long w : windows) {
        const auto it = std::find(stack.begin(), stack.end(), w);
        out.push_back(it == stack.end() ? -1 : static_cast<long>(it - stack.begin()));
    }
    return out;
}

TEST(ControlWindowsDisplay, TheVisibleWindowsAreWalkedFromTheFrontOrTheBack) {
    Shown a, b, c, hidden;
    object_method(object_attr_getobj(hidden.patcher, gensym("firstview")), gensym("invis"));
    // From the bottom: b, c, a (each new window opened on top); the hidden window is left out.
    plat::x11_restackabove(a.id(), c.id());
    settle();
    const std::vector<t_object *> front = {a.container(), c.container(), b.container()};
    EXPECT_EQ(rux::ctl::visiblewindows(true), front);
    EXPECT_EQ(rux::ctl::visiblewindows(false), std::vector<t_object *>(front.rbegin(), front.rend()));
    // Without a window manager nothing minimises a window: the messages reach each all the same.
    ruxtest::send_control("minimizeall");
    ruxtest::send_control("restoreall");
    settle();
    EXPECT_EQ(rux::ctl::visiblewindows(true), front);
}

TEST(ControlWindowsDisplay, BringAllToFrontRaisesTheProgramsWindowsInTheirOrder) {
    Shown b, a;
    // Another program's window over both.
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XMapRaised(d, other);
    XSync(d, False);
    settle();
    std::vector<long> before = places({b.id(), a.id(), other});
    ASSERT_LT(before[0], before[1]);
    ASSERT_LT(before[1], before[2]) << "the other program's window is on top";

    ruxtest::send_control("bringalltofront");
    settle();
    const std::vector<long> after = places({other, b.id(), a.id()});
    EXPECT_LT(after[0], after[1]);
    EXPECT_LT(after[1], after[2]) << "above the other window, in the order they had";
    ASSERT_TRUE(a.window()->menuBarInstalled());
    EXPECT_TRUE(a.window()->isActiveWindow()) << "the uppermost with a menu bar is active";
    XDestroyWindow(d, other);
    XCloseDisplay(d);
}

}  // namespace
