// The About window: one patcher at a time, locked and of fixed size, centred on the desktop,
// with the version text and the picture when their box classes exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/rux_control_test_util.h"
#include "app/standin_box.h"
#include "app/sysabout.h"
#include "../kernel/kernel_test_util.h"
#include "../patcher/patcher_test_util.h"

namespace {

// Sends the control message first, so that path is exercised too, then calls sysabout_open() for
// the object to return. That object is not the patcher: tests fetch the patcher from
// sysabout_patcher(), and the object stays the same after the patcher is freed.
t_object *about() {
    ruxtest::send_control("about");
    return rux::sysabout_open();
}

// Closes the About window at the end of a test.
struct AboutClosed {
    // Runs on a failed ASSERT as well, so no window leaks into the next test. The patcher is null
    // when the test has already closed it.
    ~AboutClosed() {
        if (t_object *p = rux::sysabout_patcher()) object_free(p);
    }
};

// The window is 570 by 486, and half the space left over is added to the desktop's origin. For the
// third case, x is -1280 + (2560 - 570) / 2 = -285 and y is 100 + (1024 - 486) / 2 = 369.
TEST(AboutWindow, IsCentredOnTheRectangleOfAllMonitors) {
    const struct {
        t_rect desktop;
        double x, y;
    } cases[] = {
        {{0, 0, 1600, 900}, 515, 207},
        {{0, 0, 3200, 900}, 1315, 207},  // two monitors side by side
        {{-1280, 100, 2560, 1024}, -285, 369},
    };
    for (const auto &k : cases) {
        const t_pt at = rux::sysabout_position(k.desktop);
        EXPECT_EQ(at.x, k.x);
        EXPECT_EQ(at.y, k.y);
    }
}

TEST(AboutWindow, ShowsTheFileVersionOrNothing) {
    // Filled beforehand, so that the null version has to overwrite the buffer with an empty string
    // rather than leave it alone.
    char text[64] = "old";
    const rux::FileVersion v{5, 0, 8, 1234};
    rux::sysabout_versionstring(&v, text, sizeof(text));
    EXPECT_STREQ(text, "Version 5.0.8 (1234)");
    rux::sysabout_versionstring(nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "");
    const rux::FileVersion built = rux::sysabout_fileversion();
    // Each part takes four bits, so 5.0.8 packs to 0x508; the mask drops the higher bits of the
    // program's word.
    EXPECT_EQ(((built.major & 0xf) << 8) | ((built.minor & 0xf) << 4) | (built.bugfix & 0xf), ruxversion() & 0x0fff)
        << "the file version agrees with the program's version word";
}

TEST(AboutWindow, OneWindowAtATimeBuiltAgainAfterItClosed) {
    AboutClosed closed;
    ruxtest::ConsoleCapture console;
    t_object *a = about();
    t_object *first = rux::sysabout_patcher();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(about(), a);
    EXPECT_EQ(rux::sysabout_patcher(), first) << "asked again, the same window comes forward";
    EXPECT_EQ(object_attr_getsym(first, gensym("title")), gensym("About Rux 5"));
    EXPECT_EQ(object_attr_getlong(first, gensym("locked")), 1);
    EXPECT_EQ(object_attr_getlong(first, gensym("noedit")), 1);
    double r[4] = {};
    object_attr_getdouble_array(first, gensym("defrect"), 4, r);
    EXPECT_EQ(r[2], 570);
    EXPECT_EQ(r[3], 486);
    // Neither the comment nor the picture class is here: both are left out, and nothing said.
    EXPECT_EQ(object_attr_getlong(first, gensym("count")), 0);
    EXPECT_TRUE(console.lines().empty());

    object_free(first);
    EXPECT_EQ(rux::sysabout_patcher(), nullptr) << "closed, the object forgets it";
    EXPECT_EQ(about(), a);
    EXPECT_NE(rux::sysabout_patcher(), nullptr) << "a new patcher";
}

TEST(AboutWindow, HoldsTheVersionTextAndThePicture) {
    // Declared before the AboutClosed guard and so destroyed after it: the window and its boxes
    // are freed while their classes are still registered.
    patchertest::BorrowedBoxNames names;
    names.add("comment", ruxtest::standin_box_class);
    names.add("fpic", ruxtest::standin_box_class);
    AboutClosed closed;
    // A window left open would only be brought forward, without building the two boxes.
    if (t_object *p = rux::sysabout_patcher()) object_free(p);
    // New boxes are appended to a list the whole program shares, so the comment is found at this
    // index and the picture at the next.
    const size_t before = ruxtest::standin_boxes().size();
    about();
    t_object *patcher = rux::sysabout_patcher();
    ASSERT_NE(patcher, nullptr);
    ASSERT_EQ(ruxtest::standin_boxes().size(), before + 2);
    ruxtest::t_standinbox *comment = ruxtest::standin_boxes()[before];
    ruxtest::t_standinbox *picture = ruxtest::standin_boxes()[before + 1];
    char version[64];
    const rux::FileVersion v = rux::sysabout_fileversion();
    rux::sysabout_versionstring(&v, version, sizeof(version));
    EXPECT_EQ(ruxtest::standin_entry(comment, "ruxclass"), gensym("comment"));
    EXPECT_EQ(ruxtest::standin_entry(comment, "text"), gensym(version));
    EXPECT_EQ(ruxtest::standin_entry(picture, "ruxclass"), gensym("fpic"));
    EXPECT_EQ(ruxtest::standin_entry(picture, "pic"), gensym("rux5about.png"));
    EXPECT_EQ(jbox_get_patcher(&comment->box.header), patcher);
}

}  // namespace
