// The control object's pointer messages on the test display.
#include <gtest/gtest.h>

#include "rux.h"
#include "rux_jmouse.h"
#include "app/rux_control.h"
#include "common/toolkit_environment.h"
#include "platform/plat_x11_cursor.h"

namespace {

void send(const char *selector, long x, long y) {
    t_atom av[2];
    atom_setlong(av, x);
    atom_setlong(av + 1, y);
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym(selector), 2, av);
}

TEST(RuxControlCursor, MoveCursorAndPupdatePutThePointerThere) {
    int32_t x = 0, y = 0;
    send("movecursor", 100, 200);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    send("pupdate", 30, 40);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

// Hiding and showing go to the server through the fixes extension, opened on first use.
TEST(RuxControlCursor, HidingAndShowingReachTheServer) {
    EXPECT_TRUE(plat::x11_showcursor(false));
    EXPECT_TRUE(plat::x11_showcursor(true));
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("hidecursor"), 0, nullptr);
    EXPECT_FALSE(rux::rux_cursorshown());
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("showcursor"), 0, nullptr);
    EXPECT_TRUE(rux::rux_cursorshown());
}

}  // namespace
