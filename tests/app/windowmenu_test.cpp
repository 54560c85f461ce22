// The Window menu: the listed windows sorted by title, choosing one, its rebuild before the menu
// opens, and "clean" of every window's patcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/jmenu_test_util.h"
#include "app/control/rux_control.h"
#include "app/window_test_util.h"
#include "app/menus/windowmenu.h"

namespace {

using ruxtest::native_texts;
using ruxtest::TestWindow;

// The control object is found through the "rux" symbol's thing, so it must be bound there before
// these tests run.
t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// The control object's own window command, as the interface file defines it.
t_jcommand *window_command() {
    // Commands are looked up by name and outlive a single test, so an existing one is reused and a
    // second is not created.
    if (t_jcommand *c = jcommand_lookup(gensym("window"))) return c;
    return jcommand_new(gensym("window"), gensym("Windows"), gensym("rux"), gensym("rux"), gensym("listwindows"), nullptr,
                        nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

// The menu names its command by symbol, so the command must exist before the menu is made. That
// single "window" entry expands into one item for each listed window. The caller frees the menu.
t_jmenu *window_menu() {
    window_command();
    t_atom items[1];
    atom_setsym(items, gensym("window"));
    return jmenu_new(gensym("windowmenu"), gensym("Window"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 'W',
                     1, items);
}

TEST(WindowMenu, ListsTheWindowsByTitle) {
    // Created out of order, so the expected order can only come from sorting. A null title and an
    // empty one both become "<untitled>", whose '<' (0x3C) comes before 'Z' (0x5A), 'a' (0x61) and
    // the lead byte 0xC3.
    TestWindow b("b"), a("a"), none(nullptr), empty(""), accented("\xC3\xA9t\xC3\xA9"), zed("Zed");
    // Each of these fails just one condition, the first visibility and the second listing, so an
    // item needs both flags.
    TestWindow hidden("hidden", 1, 0), unlisted("unlisted", 0, 1);
    t_jmenu *menu = window_menu();
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"<untitled>", "<untitled>", "Zed", "a", "b",
                                                            "\xC3\xA9t\xC3\xA9"}))
        << "byte order: upper case first, characters above 127 last";
    object_free(menu);
}

TEST(WindowMenu, ChoosingAnItemBringsItsWindowToTheFront) {
    TestWindow one("one"), two("two");
    t_jmenu *menu = window_menu();
    auto items = rux::jmenu_items(menu);
    // Stops the test before items[1] is indexed if the list is short.
    ASSERT_EQ(items.size(), 2u);
    // "one" sorts before "two", so index 1 is the second window. The item keeps its window as
    // owner, and processing the item's id has to reach that window alone.
    EXPECT_EQ(items[1]->owner, two.object());
    EXPECT_EQ(jmenu_process(items[1]->id, nullptr), 0);
    EXPECT_EQ(two.fronted(), 1);
    EXPECT_EQ(one.fronted(), 0);
    object_free(menu);
}

TEST(WindowMenu, TheListIsMadeAgainBeforeTheMenuOpens) {
    TestWindow one("one");
    t_jmenu *menu = window_menu();
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"one"}));
    {
        TestWindow another("another");
        // The update is given the native menu handle, and the same t_jmenu is refilled in place,
        // so the menu pointer stays valid across rebuilds.
        object_method(control(), gensym("updatemenu"), menu->native);
        EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"another", "one"}));
    }
    // The inner window left the list when its scope ended. This update has to drop its item, which
    // would otherwise refer to a freed window.
    object_method(control(), gensym("updatemenu"), menu->native);
    EXPECT_EQ(native_texts(menu), (std::vector<std::string>{"one"}));
    object_free(menu);
}

// A window as the menu update sees it: its close-button flag.
struct t_closewindow {
    // The object header comes first, so a pointer to the struct also serves as a t_object pointer.
    t_object ob;
    t_atom_long hasclose;
};
// Built once, on the first call, and shared afterwards. Instances are allocated from the class
// pointer, so no registration by name is needed.
t_class *closewindow_class() {
    static t_class *c = [] {
        t_class *k = class_new("s8test_closewindow", nullptr, nullptr, sizeof(t_closewindow), nullptr, 0);
        class_addattr(k, attr_offset_new("hasclose", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(t_closewindow, hasclose)));
        return k;
    }();
    return c;
}

TEST(WindowMenu, CloseFollowsTheActiveWindowsCloseButton) {
    t_jcommand *close = jcommand_lookup(gensym("close"));
    if (!close)
        close = jcommand_new(gensym("close"), gensym("Close"), gensym("window"), nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_atom items[1];
    atom_setsym(items, gensym("close"));
    t_jmenu *menu = jmenu_new(gensym("closetest_menu"), gensym("File"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 1, items);
    auto *window = static_cast<t_closewindow *>(object_alloc(closewindow_class()));
    // This object never joins the window list; the update reaches it only as the control object's
    // active window.
    object_attr_setobj(control(), gensym("activewindow"), &window->ob);
    t_jmenuitem *item = ruxtest::item_of(menu, close);
    ASSERT_NE(item, nullptr);
    // Going 0, 1, 0 checks that the item is enabled and then disabled again, so a state left from
    // the previous update would show.
    for (long flag : {0L, 1L, 0L}) {
        window->hasclose = flag;
        object_method(control(), gensym("updatemenu"), menu->native);
        EXPECT_EQ(item->enabled, flag) << "close button " << flag;
    }
    // Cleared before the window is freed, so the control object is not left with a pointer to it.
    object_attr_setobj(control(), gensym("activewindow"), nullptr);
    object_free(menu);
    object_free(window);
}

// A patcher as "clean" sees it: an object whose "dirty" attribute keeps its value.
struct t_dirtypatcher {
    t_object ob;
    char dirty;
};
t_class *dirtypatcher_class() {
    static t_class *c = [] {
        t_class *k = class_new("s4test_dirtypatcher", nullptr, nullptr, sizeof(t_dirtypatcher), nullptr, 0);
        class_addattr(k, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, offsetof(t_dirtypatcher, dirty)));
        return k;
    }();
    return c;
}

TEST(WindowMenu, CleanClearsEveryWindowsPatcher) {
    auto *p1 = static_cast<t_dirtypatcher *>(object_alloc(dirtypatcher_class()));
    auto *p2 = static_cast<t_dirtypatcher *>(object_alloc(dirtypatcher_class()));
    p1->dirty = p2->dirty = 1;
    {
        // The second window is neither listed nor visible, yet its patcher must be cleaned, unlike
        // in the menu, which skips such windows. The third has no patcher, so the walk must cope
        // with null. The inner scope removes the windows before the patchers they point to are
        // freed; TestWindow does not free its patcher.
        TestWindow w1("w1", 1, 1, &p1->ob), w2("w2", 0, 0, &p2->ob), bare("bare");
        object_method_typed(control(), gensym("clean"), 0, nullptr, nullptr);
    }
    EXPECT_EQ(p1->dirty, 0);
    EXPECT_EQ(p2->dirty, 0) << "unlisted and hidden windows too";
    object_free(p1);
    object_free(p2);
}

TEST(WindowItem, TitlesCompareAsUnsignedBytes) {
    TestWindow a("abc"), b("abd"), high("\xC3\xA9"), none(nullptr);
    rux::t_windowitem *ia = rux::windowitem_new(a.object(), nullptr), *ib = rux::windowitem_new(b.object(), nullptr);
    rux::t_windowitem *ih = rux::windowitem_new(high.object(), nullptr), *in = rux::windowitem_new(none.object(), nullptr);
    // An item with no window at all; its title falls back to the same text as that of a window
    // whose title is null.
    rux::t_windowitem *gone = rux::windowitem_new(nullptr, nullptr);
    EXPECT_EQ(rux::windowitem_compare(ia, ib), -1);
    EXPECT_EQ(rux::windowitem_compare(ib, ia), 1);
    EXPECT_EQ(rux::windowitem_compare(ia, ia), 0);
    // As an unsigned byte 0xC3 is 195, above 'a' at 97. Compared as signed char it would be -61
    // and sort first.
    EXPECT_EQ(rux::windowitem_compare(ih, ia), 1);
    char title[64];
    rux::windowitem_gettitle(in, title, sizeof(title));
    EXPECT_STREQ(title, "<untitled>");
    rux::windowitem_gettitle(gone, title, sizeof(title));
    EXPECT_STREQ(title, "<untitled>");
    // The test owns the items and frees them while their windows are still alive, since the
    // windows go only at the end of the scope.
    for (auto *x : {ia, ib, ih, in, gone}) object_free(x);
}

}  // namespace
