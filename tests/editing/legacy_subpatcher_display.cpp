// A document of the older text whose subpatchers are written before their "p" boxes, opened in
// a window: the boxes are drawn as the object boxes they are, not as placeholders, and a double
// click on one in the locked window opens its subpatcher's window showing what it holds, down to
// the innermost. Clicks go through the display server, as a user's do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/patcher_windows.h"

#include <X11/Xutil.h>

namespace {

using namespace editingtest;

// Three subpatchers, one inside the other, each passing its inlet to its outlet through the
// next; the innermost holds a loadbang and a print. The window stands where the windows of
// other tests seldom do.
std::string relay(const std::string &name, const std::string &inner) {
    return "#N vpatcher 820 600 1220 900;\r#P inlet 20 20 15;\r#P outlet 20 200 15;\r" + inner +
           "#P connect 2 0 0 0;\r#P connect 0 0 1 0;\r#P pop;\r#P newobj 20 100 100 196617 p " + name + ";\r";
}

const std::string kDocument =
    "rux v2;\r#N vpatcher 820 600 1220 900;\r#P newex 20 20 100 196617 r legacy_go;\r" +
    relay("outer", relay("mid", "#N vpatcher 820 600 1220 900;\r#P inlet 20 20 15;\r#P outlet 20 200 15;\r"
                                "#P newex 80 20 100 196617 loadbang;\r#P newex 80 60 100 196617 print SUB;\r"
                                "#P connect 1 0 0 0;\r#P connect 3 0 2 0;\r#P pop;\r#P newobj 20 100 100 196617 p inner;\r")) +
    "#P newex 20 200 100 196617 print OUT;\r#P connect 2 0 1 0;\r#P connect 1 0 0 0;\r#P pop;\r";

// The colour the window shows inside the box, near its right end (where no text is).
unsigned long fill_of(const OnScreen &s, t_jbox *b) {
    raise(s);
    const t_rect &r = b->patching_rect;
    const juce::Point<int> at =
        s.window->getLocalPoint(s.canvas->getWorld(), s.canvas->patcherToWorld(r.x + r.width - 8, r.y + r.height / 2));
    Display *display = XOpenDisplay(nullptr);
    if (!display) return ~0ul;
    XImage *image = XGetImage(display, static_cast<::Window>(s.native()), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : ~0ul;
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return pixel;
}

TEST(LegacySubpatcherWindow, TheBoxIsDrawnAsAnObjectAndADoubleClickOpensItsContents) {
    if (!windows_ready()) GTEST_SKIP() << "no test extension";
    QuitUndone undone;
    Folder folder;
    Document d(folder.write("old.pat", kDocument));
    ASSERT_TRUE(d.ready());
    const OnScreen top = shown(d.p);
    ASSERT_TRUE(top.ready());
    EXPECT_EQ(d.attr("locked"), 1) << "an older document opens locked";
    // A plain object box of the same window shows what an object box's inside looks like.
    t_jbox *plain = find_box(d.p, "print OUT");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(ruxtest::display_until([&] { return top.canvas->boxShownInDisplay(&plain->header); }));
    const unsigned long object_fill = fill_of(top, plain);

    rux::t_jpatcher *p = d.p;
    OnScreen win = top;
    for (const char *name : {"outer", "mid", "inner"}) {
        SCOPED_TRACE(name);
        t_jbox *box = find_box(p, std::string("p ") + name);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->bogus);
        ASSERT_TRUE(ruxtest::display_until([&] { return win.canvas->boxShownInDisplay(&box->header); }));
        EXPECT_EQ(fill_of(win, box), object_fill) << "drawn as an object box, not as a placeholder";
        ASSERT_TRUE(click_at(win, box->patching_rect.x + 10, box->patching_rect.y + 5, 2));
        rux::t_jpatcher *sub = nullptr;
        ASSERT_TRUE(ruxtest::display_until([&] { return (sub = held_by(box)) && shown(sub).ready(); }))
            << "the double click opens the subpatcher's window";
        win = shown(sub);
        EXPECT_EQ(win.title(), std::string("[") + name + "]");
        // Its window shows every box and cord the text gave it.
        ASSERT_GT(linklist_getsize(sub->boxes), 1);
        for (long i = 0; i < linklist_getsize(sub->boxes); ++i) {
            auto *b = static_cast<t_jbox *>(linklist_getindex(sub->boxes, i));
            EXPECT_TRUE(ruxtest::display_until([&] { return win.canvas->boxShownInDisplay(&b->header); })) << text_of(b);
        }
        ASSERT_GE(linklist_getsize(sub->lines), 1);
        for (long i = 0; i < linklist_getsize(sub->lines); ++i) {
            auto *cord = static_cast<t_object *>(linklist_getindex(sub->lines, i));
            EXPECT_TRUE(ruxtest::display_until([&] { return win.canvas->cordShownInDisplay(cord); }));
        }
        p = sub;
    }
    EXPECT_NE(find_box(p, "loadbang"), nullptr);
    EXPECT_NE(find_box(p, "print SUB"), nullptr);
}

}  // namespace
