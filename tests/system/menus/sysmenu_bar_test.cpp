// The shared menu bar and its copies in the document windows' bars, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/menubar/menubar_source.h"
#include "platform/display/plat_menu.h"
#include "rux.h"
#include "system/menus/sysmenu.h"
#include "system/menus/sysmenu_test_util.h"
#include "view/jwind_least.h"

namespace {

using ruxtest::menu_item;
using ruxtest::menu_text;

// Two document windows with bars of their own, and one without a bar.
class SharedBar : public ::testing::Test {
protected:
    // The windows are plain ints whose addresses serve as window handles, so no display is needed.
    // All three are registered as top-level windows, but only the first two get a bar, so each
    // update also passes a window without one.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            owners_[i] = ruxtest::windowowner_new(&windows_[i]);
            rux::jwind_toplevel_add(owners_[i]);
        }
        for (int i = 0; i < 2; ++i) {
            bars_[i] = plat::menu_create(plat::MenuKind::bar);
            plat::window_setmenu(&windows_[i], bars_[i]);
        }
    }
    // The shared bar outlives a test, so it is emptied while the menus it points to still exist.
    // Each window lets go of its bar before the bars are destroyed, and the menus go last.
    void TearDown() override {
        rux::menubar_setsourcemenu(nullptr);
        sysmenu_clearmenubar();
        for (int i = 0; i < 3; ++i) {
            rux::jwind_toplevel_remove(owners_[i]);
            plat::window_setmenu(&windows_[i], nullptr);
            object_free(owners_[i]);
        }
        for (plat::MenuHandle bar : bars_) plat::menu_destroy(bar);
        for (t_hmenu m : made_) sysmenu_dispose(m);
    }
    // Menus made here are disposed in TearDown, so a test must not rely on the bar to free them.
    t_hmenu make(short id, const char *title) {
        t_hmenu m = sysmenu_new(id, title);
        made_.push_back(m);
        return m;
    }
    // Positions in the sysmenu calls start at 1, so the loop includes the count itself.
    static std::vector<std::string> titles(t_hmenu bar) {
        std::vector<std::string> out;
        for (long i = 1; i <= sysmenu_itemcount(bar); ++i) out.push_back(menu_text(bar, i));
        return out;
    }
    // Every window bar holds the same items as the shared bar.
    void expect_windows_follow() {
        t_hmenu shared = sysmenu_menubar();
        for (plat::MenuHandle bar : bars_) {
            t_hmenu copy = rux::sysmenu_handle(bar);
            // An assertion rather than an expectation, since the loop below reads every position
            // of the shared bar from the copy too.
            ASSERT_EQ(sysmenu_itemcount(copy), sysmenu_itemcount(shared));
            for (long i = 1; i <= sysmenu_itemcount(shared); ++i) {
                EXPECT_EQ(menu_item(copy, i).text, menu_item(shared, i).text);
                EXPECT_EQ(menu_item(copy, i).id, menu_item(shared, i).id);
                // The handles themselves must be equal: a window's bar points to the same submenus
                // as the shared bar and has no copies of them.
                EXPECT_EQ(menu_item(copy, i).submenu, menu_item(shared, i).submenu);
            }
        }
    }

    int windows_[3] = {};
    t_object *owners_[3] = {};
    plat::MenuHandle bars_[2] = {};
    std::vector<t_hmenu> made_;
};

TEST_F(SharedBar, InsertPlacesMenusByIdAndWindowsFollow) {
    t_hmenu file = make(128, "File"), edit = make(129, "&Edit"), help = make(130, "Help");
    t_hmenu view = make(131, "View"), extra = make(132, "Extra");
    // The second argument is the id of the menu to insert before, and 0 appends. The bar grows
    // from File to File, Help, then File, Edit, Help, and View goes to the end. The -1 leaves
    // Extra out.
    sysmenu_insert(file, 0);
    sysmenu_insert(help, 0);
    sysmenu_insert(edit, 130);   // before Help
    sysmenu_insert(view, 999);   // no bar menu with that id: appended
    sysmenu_insert(extra, -1);   // nothing
    t_hmenu shared = sysmenu_menubar();
    EXPECT_EQ(titles(shared), (std::vector<std::string>{"File", "&Edit", "Help", "View"}));
    EXPECT_EQ(menu_item(shared, 2).submenu, rux::sysmenu_native(edit));
    // The bar item takes over the id of the menu it opens, which is what a later insert looks for.
    EXPECT_EQ(menu_item(shared, 2).id, 129u);
    expect_windows_follow();
}

TEST_F(SharedBar, ClearAndResetFollowTheSourceMenu) {
    // Puts something in the bar that the source menu does not have, so the reset is seen to
    // replace the items and not add to them.
    sysmenu_insert(make(1, "A"), 0);
    t_hmenu source = make(50, "source");
    // Raw items keep their ampersand, so the bar must show "&Patch" unchanged. The submenu on item
    // 1 and the command id on item 2 check that these are carried over as well.
    sysmenu_appendrawitem(source, "&Patch");
    sysmenu_appendrawitem(source, "Tools");
    t_hmenu sub = make(51, "sub");
    sysmenu_assignsubmenu(source, 1, sub);
    sysmenu_cmdid_set(source, 2, 77);

    rux::menubar_setsourcemenu(source);
    sysmenu_resetmenubar();
    t_hmenu shared = sysmenu_menubar();
    EXPECT_EQ(titles(shared), (std::vector<std::string>{"&Patch", "Tools"}));
    EXPECT_EQ(menu_item(shared, 1).submenu, rux::sysmenu_native(sub));
    EXPECT_EQ(menu_item(shared, 2).id, 77u);
    expect_windows_follow();

    sysmenu_clearmenubar();
    EXPECT_EQ(sysmenu_itemcount(shared), 0);
    expect_windows_follow();

    rux::menubar_setsourcemenu(nullptr);
    // Without a source menu a reset leaves the bar empty; B is there so that there is something to
    // remove.
    sysmenu_insert(make(2, "B"), 0);
    sysmenu_resetmenubar();
    EXPECT_EQ(sysmenu_itemcount(shared), 0);
    expect_windows_follow();
}

TEST_F(SharedBar, CopyAllItemsKeepsIdsSubmenusDataAndCutsLongTexts) {
    plat::MenuHandle from = plat::menu_create(plat::MenuKind::popup);
    plat::MenuHandle to = plat::menu_create(plat::MenuKind::bar);
    plat::MenuItem item;
    // Longer than the 511 UTF-16 units a copied text can keep.
    item.text = std::u16string(600, u'w');
    item.id = 9;
    // The menu is its own submenu. The copy must hold the same handle, so the items are copied
    // without going down into submenus.
    item.submenu = from;
    item.data = 0xABCDEF;
    plat::menu_insertitem(from, -1, item);
    plat::MenuItem separator;
    separator.separator = true;
    plat::menu_insertitem(from, -1, separator);
    sysmenu_copyallitems(rux::sysmenu_handle(from), rux::sysmenu_handle(to));
    ASSERT_EQ(plat::menu_itemcount(to), 2);
    plat::MenuItem copy;
    // The plat calls count items from 0, unlike the sysmenu calls, which start at 1.
    plat::menu_getitem(to, 0, &copy);
    EXPECT_EQ(copy.text, std::u16string(511, u'w'));
    EXPECT_EQ(copy.id, 9u);
    EXPECT_EQ(copy.submenu, from);
    EXPECT_EQ(copy.data, 0xABCDEFu);
    plat::menu_getitem(to, 1, &copy);
    EXPECT_TRUE(copy.separator);
    plat::menu_destroy(to);
    plat::menu_destroy(from);
}

TEST_F(SharedBar, WindowsThatCloseOrLoseTheirBarAreLeftAlone) {
    // Two ways of dropping out: window 1 stays registered but has no bar, while window 0 keeps its
    // bar but leaves the list. Neither bar may change, although both handles are still valid.
    plat::window_setmenu(&windows_[1], nullptr);
    rux::jwind_toplevel_remove(owners_[0]);
    sysmenu_insert(make(1, "A"), 0);
    EXPECT_EQ(plat::menu_itemcount(bars_[0]), 0);
    EXPECT_EQ(plat::menu_itemcount(bars_[1]), 0);
    rux::jwind_toplevel_add(owners_[0]);
    sysmenu_insert(make(2, "B"), 0);
    // One insert brings two items, because the window gets the whole shared bar, including the A
    // it missed while it was off the list.
    EXPECT_EQ(plat::menu_itemcount(bars_[0]), 2);
}

}  // namespace
