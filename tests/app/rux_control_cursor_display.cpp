// The control object's pointer messages on the test display.
#include <gtest/gtest.h>

#include "rux.h"
#include "rux_jmouse.h"
#include "app/control/rux_control.h"
#include "app/rux_control_test_util.h"
#include "common/toolkit_environment.h"
#include "platform/display/plat_x11_cursor.h"

namespace {

using ruxtest::L;
using ruxtest::send_control;

TEST(RuxControlCursor, MoveCursorAndPupdatePutThePointerThere) {
    int32_t x = 0, y = 0;
    send_control("movecursor", {L(100), L(200)});
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    send_control("pupdate", {L(30), L(40)});
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

// Hiding and showing go to the server through the fixes extension, opened on first use.
TEST(RuxControlCursor, HidingAndShowingReachTheServer) {
    EXPECT_TRUE(plat::x11_showcursor(false));
    EXPECT_TRUE(plat::x11_showcursor(true));
    send_control("hidecursor");
    EXPECT_FALSE(rux::rux_cursorshown());
    send_control("showcursor");
    EXPECT_TRUE(rux::rux_cursorshown());
}

}  // namespace
