// Popup menus as built, and shown without a display.
#include "graphics/graphics_test_util.h"
#include "graphics/input/jpopupmenu.h"
#include "graphics/test_view.h"
#include "rux_jfont.h"
#include "rux_jpopupmenu.h"

namespace {

// The pointers refer to items inside the menu itself, so they hold only while the menu is alive
// and unchanged. Submenus appear as single items; their contents are not walked.
std::vector<const juce::PopupMenu::Item *> items_of(const juce::PopupMenu &menu) {
    std::vector<const juce::PopupMenu::Item *> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) out.push_back(&it.getItem());
    return out;
}

TEST(PopupMenu, ItemsAsBuilt) {
    t_jpopupmenu *m = jpopupmenu_create();
    // Red is deliberately above 1, and the item's colour must come out as plain full red,
    // 0xffff0000.
    t_jrgba red{2, 0, 0, 1};
    t_jsurface *icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    jpopupmenu_additem(m, 1, "Plain", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, "Ticked red", &red, 1, 0, icon);
    jpopupmenu_addseperator(m);
    jpopupmenu_additem(m, 3, "Off", nullptr, 0, 1, nullptr);
    // The icon is destroyed before the items are examined, so the item must hold its image
    // independently of the caller's surface.
    jgraphics_surface_destroy(icon);
    const auto items = items_of(m->menu);
    // A separator counts as an item: three added items and one separator make four.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->text, "Plain");
    EXPECT_TRUE(items[0]->isEnabled);
    EXPECT_FALSE(items[0]->isTicked);
    EXPECT_TRUE(items[1]->isTicked);
    EXPECT_EQ(items[1]->colour, juce::Colour(0xffff0000)) << "clamped";
    EXPECT_NE(items[1]->image, nullptr);
    EXPECT_TRUE(items[2]->isSeparator);
    EXPECT_FALSE(items[3]->isEnabled);
    // Clearing leaves the pointers in items dangling, so they must not be used from here on.
    jpopupmenu_clear(m);
    EXPECT_EQ(m->menu.getNumItems(), 0);
    jpopupmenu_destroy(m);
    // Destroying a null menu is allowed and does nothing. The display tests' TearDown counts on
    // this when SetUp was skipped.
    jpopupmenu_destroy(nullptr);
}

TEST(PopupMenu, SubMenusAreCopiedAndEmptyOnesAreDisabled) {
    t_jpopupmenu *m = jpopupmenu_create(), *empty = jpopupmenu_create(), *sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 7, "Inner", nullptr, 0, 0, nullptr);
    jpopupmenu_setcolors(sub, t_jrgba{0, 0, 0, 1}, t_jrgba{1, 1, 1, 1}, t_jrgba{1, 1, 1, 1}, t_jrgba{0, 0, 0, 1});
    // The disabled flag is 0 here, yet the item must end up disabled because the submenu has
    // nothing to show.
    jpopupmenu_addsubmenu(m, "Empty", empty, 0);
    jpopupmenu_addsubmenu(m, "Full", sub, 0);
    // The same submenu is added a second time, with the flag set, which shows that the flag alone
    // disables an item whose submenu has content.
    jpopupmenu_addsubmenu(m, "Full but off", sub, 1);
    jpopupmenu_destroy(empty);
    jpopupmenu_destroy(sub);  // the copies keep what they need
    const auto items = items_of(m->menu);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0]->isEnabled);
    EXPECT_TRUE(items[1]->isEnabled);
    // This has to be an ASSERT, since the next check dereferences the submenu.
    ASSERT_NE(items[1]->subMenu, nullptr);
    EXPECT_EQ(items[1]->subMenu->getNumItems(), 1);
    EXPECT_FALSE(items[2]->isEnabled);
    jpopupmenu_destroy(m);
}

TEST(PopupMenu, ColoursAndFontLiveInTheMenusLookAndFeel) {
    t_jpopupmenu *m = jpopupmenu_create();
    // A new menu has no look and feel of its own; the first call that sets colours creates it.
    EXPECT_EQ(m->lookandfeel, nullptr);
    // The arguments are text, background, highlighted text and highlighted background. Four
    // different colours are used so that any two being swapped would fail a check below.
    jpopupmenu_setcolors(m, t_jrgba{1, 0, 0, 1}, t_jrgba{0, 1, 0, 1}, t_jrgba{0, 0, 1, 1}, t_jrgba{1, 1, 0, 1});
    ASSERT_NE(m->lookandfeel, nullptr);
    EXPECT_EQ(m->lookandfeel->findColour(juce::PopupMenu::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(m->lookandfeel->findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xff00ff00));
    EXPECT_EQ(m->lookandfeel->findColour(juce::PopupMenu::highlightedTextColourId), juce::Colour(0xff0000ff));
    EXPECT_EQ(m->lookandfeel->findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colour(0xffffff00));
    jpopupmenu_setheadercolor(m, t_jrgba{0, 1, 1, 1});
    EXPECT_EQ(m->lookandfeel->findColour(juce::PopupMenu::headerTextColourId), juce::Colour(0xff00ffff));
    t_jfont *f = jfont_create("Courier New", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 15);
    jpopupmenu_setfont(m, f);
    // The font is destroyed before the menu's font is read, so the menu must not depend on the
    // caller's handle.
    jfont_destroy(f);
    // "Courier New" is expected to resolve to Liberation Mono, so this check needs that typeface
    // to be installed.
    EXPECT_EQ(m->lookandfeel->getPopupMenuFont().getTypefaceName(), juce::String("Liberation Mono"));
    EXPECT_TRUE(m->lookandfeel->getPopupMenuFont().isBold());
    jpopupmenu_destroy(m);
}

// No step is queued to close a menu here, so a popup call that waited would hang the test. All
// three ways of opening must return 0 immediately.
TEST(PopupMenu, WithoutADisplayAPopupAnswersZeroAtOnce) {
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_additem(m, 1, "One", nullptr, 0, 0, nullptr);
    auto *view = gtest_graphics::testview_new();
    auto *box = gtest_graphics::testbox_new();
    EXPECT_EQ(jpopupmenu_popup(m, t_pt{10, 10}, 1), 0);
    EXPECT_EQ(jpopupmenu_popup_nearbox(m, gtest_graphics::obj(box), gtest_graphics::obj(view), 1), 0);
    EXPECT_EQ(jpopupmenu_popup_atbox(gtest_graphics::obj(view), m, gtest_graphics::obj(box)), 0);
    object_free(box);
    object_free(view);
    jpopupmenu_destroy(m);
}

}  // namespace
