// Native menus as the toolkit shows them: popups and menu-bar models, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/display/plat_menu.h"
#include "platform/display/plat_menu_render.h"
#include "rux.h"
#include "system/menus/sysmenu_native.h"

namespace {

// Holds plain copies of a toolkit item, so the tests can look at a menu after the temporary
// PopupMenu is gone.
struct Shown {
    std::string text, shortcut;
    int id;
    bool enabled, ticked, separator;
    std::vector<Shown> sub;
};

// Walks the menu and calls itself for each submenu, so the result has the same tree shape. It
// relies on the menu having no loops, which menu_topopup must have cut off.
std::vector<Shown> shown(const juce::PopupMenu &menu) {
    std::vector<Shown> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto &item = it.getItem();
        // The values are given by position and must follow the order of the fields in Shown.
        Shown s{item.text.toStdString(), item.shortcutKeyDescription.toStdString(), item.itemID,
                item.isEnabled, item.isTicked, item.isSeparator, {}};
        if (item.subMenu) s.sub = shown(*item.subMenu);
        out.push_back(s);
    }
    return out;
}

class Render : public ::testing::Test {
protected:
    // One toolkit initialiser serves the whole suite; it is created before the first test and
    // deleted after the last.
    static void SetUpTestSuite() { gui_ = new juce::ScopedJuceInitialiser_GUI; }
    static void TearDownTestSuite() {
        delete gui_;
        gui_ = nullptr;
    }
    void TearDown() override {
        // A submenu may already have gone with its parent; disposing of it again does nothing.
        for (t_hmenu m : made_) sysmenu_dispose(m);
    }
    t_hmenu make() {
        t_hmenu m = sysmenu_new(1, "m");
        made_.push_back(m);
        return m;
    }
    static juce::ScopedJuceInitialiser_GUI *gui_;
    std::vector<t_hmenu> made_;
};

juce::ScopedJuceInitialiser_GUI *Render::gui_ = nullptr;

// A single '&' is dropped, a doubled one shows as one, and a tab separates the shortcut. In
// "A&&&B" the first two give '&' and the third marks B, which leaves "A&B".
TEST_F(Render, DisplayTextDropsMnemonicsAndSplitsShortcuts) {
    struct Case {
        std::u16string text;
        std::string shown, shortcut;
    } cases[] = {
        {u"&Open", "Open", ""},
        {u"Save && Quit", "Save & Quit", ""},
        {u"A&&&B", "A&B", ""},
        {u"trailing&", "trailing", ""},
        {u"&Close\tCtrl+W", "Close", "Ctrl+W"},
        {u"Gr\u00fc&n", "Gr\xC3\xBCn", ""},
    };
    for (const Case &c : cases) {
        // A new string for each case, so a text without a tab must leave it empty.
        juce::String shortcut;
        EXPECT_EQ(plat::menu_displaytext(c.text, &shortcut).toStdString(), c.shown);
        EXPECT_EQ(shortcut.toStdString(), c.shortcut);
    }
}

TEST_F(Render, PopupShowsItemsStateAndSubmenusAndMapsIds) {
    // The test disposes of dead itself, so it does not go through make.
    t_hmenu m = make(), sub = make(), dead = sysmenu_new(3, "dead");
    sysmenu_appenditem(m, "Cut & Paste");
    sysmenu_cmdid_set(m, 1, 10);
    sysmenu_appendseparator(m);
    sysmenu_appenditem(m, "Grey");
    sysmenu_cmdid_set(m, 3, 30);
    sysmenu_setitem(m, 3, 0);
    sysmenu_checkitem(m, 3, 1);
    sysmenu_appenditem(m, "More");
    sysmenu_assignsubmenu(m, 4, sub);
    sysmenu_appenditem(sub, "Inner");
    sysmenu_cmdid_set(sub, 1, 40);
    sysmenu_appenditem(sub, "Back");  // a loop back to the top is cut off
    sysmenu_assignsubmenu(sub, 2, m);
    sysmenu_cmdid_set(sub, 2, 41);
    sysmenu_appenditem(m, "Gone");
    sysmenu_assignsubmenu(m, 5, dead);
    sysmenu_cmdid_set(m, 5, 50);
    // Disposed of only after it was assigned, so item 5 still names a menu that no longer exists.
    // It must then show as an ordinary item with its own command id.
    sysmenu_dispose(dead);

    // The toolkit's item ids are positions in this list, counted from 1, because JUCE answers 0
    // for a dismissed popup. The command id of an item is therefore ids[id - 1].
    std::vector<uint32_t> ids;
    auto items = shown(plat::menu_topopup(rux::sysmenu_native(m), ids));
    ASSERT_EQ(items.size(), 5u);
    // The ampersand was doubled when the item was appended and comes back as one here.
    EXPECT_EQ(items[0].text, "Cut & Paste");
    EXPECT_TRUE(items[1].separator);
    EXPECT_FALSE(items[2].enabled);
    EXPECT_TRUE(items[2].ticked);
    ASSERT_EQ(items[3].sub.size(), 2u);
    EXPECT_EQ(items[3].sub[0].text, "Inner");
    // The item that leads back to the top menu stays, but without a submenu; following it would
    // never end.
    EXPECT_TRUE(items[3].sub[1].sub.empty());
    EXPECT_EQ(items[4].text, "Gone");
    std::vector<uint32_t> chosen;
    for (const Shown *s : {&items[0], &items[2], &items[3].sub[0], &items[3].sub[1], &items[4]}) {
        ASSERT_GE(s->id, 1);
        ASSERT_LE(static_cast<size_t>(s->id), ids.size());
        // The two checks above keep this index within the list: an id of 0 would wrap round to a
        // huge index.
        chosen.push_back(ids[static_cast<size_t>(s->id) - 1]);
    }
    EXPECT_EQ(chosen, (std::vector<uint32_t>{10, 30, 40, 41, 50}));
}

// The toolkit opens no popup without items: an empty submenu would show no arrow, and an empty
// menu of a bar would leave the bar waiting for a menu that never opened, ignoring the next
// press on a title.
TEST_F(Render, MenusWithoutItemsOpenOnOneGreyedLine) {
    t_hmenu top = make(), sub = make(), nothing = make();
    sysmenu_appenditem(top, "Open Recent");
    sysmenu_assignsubmenu(top, 1, sub);
    std::vector<uint32_t> ids;
    auto items = shown(plat::menu_topopup(rux::sysmenu_native(top), ids));
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].sub.size(), 1u) << "the submenu opens";
    EXPECT_EQ(items[0].sub[0].text, plat::kEmptyMenuText);
    EXPECT_FALSE(items[0].sub[0].enabled);
    // Emptied so that the check below sees only what this call adds.
    ids.clear();
    auto alone = shown(plat::menu_topopup(rux::sysmenu_native(nothing), ids));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_FALSE(alone[0].enabled);
    // The greyed line stands for no command, so it adds nothing to the list.
    EXPECT_TRUE(ids.empty()) << "the line runs nothing";
    // Once the submenu holds an item, the line goes.
    sysmenu_appenditem(sub, "a.ruxpat");
    ids.clear();
    items = shown(plat::menu_topopup(rux::sysmenu_native(top), ids));
    ASSERT_EQ(items[0].sub.size(), 1u);
    EXPECT_EQ(items[0].sub[0].text, "a.ruxpat");
}

// The model builds its menus from the native bar and turns a chosen item id back into a command
// id, which it hands to the callback. Bar entries are counted from 0.
TEST_F(Render, MenuBarModelShowsTheBarAndHandsOnCommands) {
    plat::MenuHandle bar = plat::menu_create(plat::MenuKind::bar);
    t_hmenu file = make();
    sysmenu_appenditem(file, "New");
    sysmenu_cmdid_set(file, 1, 100);
    // Keeps the command id 0 that a new item has.
    sysmenu_appenditem(file, "No command");
    plat::MenuItem top;
    top.text = u"&File";
    top.submenu = rux::sysmenu_native(file);
    plat::menu_insertitem(bar, -1, top);
    // The same item is filled in again for the second entry; the names below show that the first
    // kept its own text.
    top.text = u"Empty";
    top.submenu = nullptr;
    plat::menu_insertitem(bar, -1, top);

    std::vector<uint32_t> commands;
    plat::MenuBarModelOf model(bar, [&](uint32_t id) { commands.push_back(id); });
    EXPECT_EQ(model.getMenuBarNames(), juce::StringArray({"File", "Empty"}));
    auto items = shown(model.getMenuForIndex(0, "File"));
    ASSERT_EQ(items.size(), 2u);
    // A bar entry without a menu opens on one greyed line, as an empty menu does.
    auto empty = shown(model.getMenuForIndex(1, "Empty"));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].text, plat::kEmptyMenuText);
    EXPECT_FALSE(empty[0].enabled);
    // Only this call may reach the callback, with 100. It still finds its command although the
    // menu at index 1 was built in between.
    model.menuItemSelected(items[0].id, 0);
    model.menuItemSelected(items[1].id, 0);  // command id 0: nothing to hand on
    // An item id that no menu gave out, and then a menu index past the two entries, are both
    // ignored.
    model.menuItemSelected(99, 0);
    model.menuItemSelected(items[0].id, 5);
    EXPECT_EQ(commands, std::vector<uint32_t>{100});

    struct Counter : juce::MenuBarModel::Listener {
        int changes = 0;
        void menuBarItemsChanged(juce::MenuBarModel *) override { ++changes; }
        // Pure virtual in the listener class, so it needs a body although the test does not use
        // it.
        void menuCommandInvoked(juce::MenuBarModel *, const juce::ApplicationCommandTarget::InvocationInfo &) override {}
    } counter;
    model.addListener(&counter);
    plat::menu_drawbar(bar);
    // JUCE tells its listeners about changed menu items through a message, so the count stays 0
    // until the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(counter.changes, 1);
    // counter was declared after the model and is destroyed first, so it must be taken off the
    // list.
    model.removeListener(&counter);
    plat::menu_destroy(bar);
}

}  // namespace
