// Toolbars reaching their commands for a window (also the shipped one), and shortcuts changed
// after items were made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/jmenu_test_util.h"
#include "graphics/pictures/image_decode.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path.h"

namespace {

using ruxtest::InterfaceFile;
using ruxtest::Recorder;

// Toolbars, commands and menus are loaded from interface JSON, looked up by symbol, and run or
// inspected through the values they hold. The first two tests write small interfaces of their own
// with InterfaceFile; the last two load the program's own file from the interfaces folder beside
// the program. Recorder objects stand in for the command targets, and this helper reduces what
// they heard to a list of selectors to compare. Lookups go by name alone, so the small interfaces
// use ids that don't collide with each other.
std::vector<std::string> selectors(const Recorder &r) {
    std::vector<std::string> out;
    // A recorder stores whatever message arrives, so updatecommand is left out and the lists
    // compared below hold just what running an item sent.
    for (const ruxtest::Heard &h : r.heard)
        if (h.selector != "updatecommand") out.push_back(h.selector);
    return out;
}

TEST(JmenuToolbar, ItemsRunTheirCommandsForTheWindow) {
    // The first recorder is found through its symbol, which two commands give as their target. The
    // second is handed over as an object by each run, and no command mentions its symbol.
    Recorder target("tbrun_target"), window("tbrun_window");
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {
        "commands": [{"message": "tbrun_shown", "label": "Shown", "target": "tbrun_target"},
                     {"message": "tbrun_alone", "label": "Alone", "target": "tbrun_target"},
                     {"message": "tbrun_mine", "label": "Mine", "target": "window"}],
        "menus": [{"id": "tbrun_menu", "commands": ["tbrun_shown"]}],
        "toolbars": [{"id": "tbrun", "commands": ["tbrun_shown", "tbrun_alone", "tbrun_mine", "-", "tbrun_nothing"]}]}})"),
              0);
    t_toolbar *bar = toolbar_lookup(gensym("tbrun"));
    ASSERT_NE(bar, nullptr);
    // The separator and the name without a command each keep a slot, so indices 0 to 4 follow the
    // order of the JSON list.
    ASSERT_EQ(linklist_getsize(bar->items), 5);
    auto item = [&](long i) { return static_cast<t_toolbaritem *>(linklist_getindex(bar->items, i)); };
    EXPECT_EQ(toolbaritem_run(item(0), window.object(), 0, 0), 0);
    EXPECT_EQ(toolbaritem_run(item(1), window.object(), 0, 0), 0) << "a command no menu shows runs too";
    EXPECT_EQ(selectors(target), (std::vector<std::string>{"tbrun_shown", "tbrun_alone"}));
    EXPECT_EQ(toolbaritem_run(item(2), window.object(), 0, 0), 0);
    EXPECT_EQ(selectors(window), (std::vector<std::string>{"tbrun_mine"})) << "the window is the target";
    EXPECT_EQ(toolbaritem_run(item(3), window.object(), 0, 0), -1) << "a separator runs nothing";
    EXPECT_EQ(toolbaritem_run(item(4), window.object(), 0, 0), -1);
    // Looking up an unknown id gives null and doesn't make a toolbar.
    EXPECT_EQ(toolbar_lookup(gensym("tbrun_nosuchbar")), nullptr);
}

// Items keep the shortcut their command had when they were made. The first menu is made while the
// command has G, the second after it changed to J, and both the item text and the accelerator must
// show that difference.
TEST(JmenuShortcut, AChangedShortcutReachesOnlyLaterItems) {
    InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [{"message": "later_key", "label": "Go", "shortcut": "G"}],
        "menus": [{"id": "later_key_first", "commands": ["later_key"]}]}})"),
              0);
    t_jcommand *command = jcommand_lookup(gensym("later_key"));
    t_jmenu *first = jmenu_lookup(gensym("later_key_first"));
    jcommand_setshortcut(gensym("J"), command);
    t_atom a;
    atom_setsym(&a, gensym("later_key"));
    // The last two arguments are an atom count and the atoms: one symbol, naming the command the
    // menu's single item shows.
    t_jmenu *second = jmenu_new(gensym("later_key_second"), gensym("Second"), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1, &a);
    // Built after the change and after the second menu exists. The first item still gets G here,
    // so its key can't come from the command's present shortcut.
    jmenu_buildaccelerators();
    EXPECT_EQ(ruxtest::native_texts(first), (std::vector<std::string>{"Go\tCtrl+G"}));
    EXPECT_EQ(ruxtest::native_texts(second), (std::vector<std::string>{"Go\tCtrl+J"}));
    // Matches accelerators to the menu's first item by id, so the menu must have an item.
    // Collecting into a vector makes a missing or doubled accelerator fail the comparison too.
    auto keys_of = [](t_jmenu *menu) {
        std::vector<int> keys;
        long id = rux::jmenu_items(menu)[0]->id;
        for (const rux::Accelerator &acc : rux::jmenu_accelerators())
            if (acc.id == static_cast<uint32_t>(id)) keys.push_back(acc.key);
        return keys;
    };
    EXPECT_EQ(keys_of(first), (std::vector<int>{'G'}));
    EXPECT_EQ(keys_of(second), (std::vector<int>{'J'}));
    jcommand_setshortcut(gensym(""), command);
    EXPECT_EQ(command->shortcut.kind, 0);
    // The test made this menu itself and so frees it; the first one came from the interface file.
    object_free(second);
}

// The interface file that comes with the program: its toolbar's commands reach their target.
TEST(ShippedToolbarIsolated, ItsItemsReachTheirCommands) {
    // Cutting at the last slash leaves the program's folder: "/a/b/prog" gives "/a/b/interfaces".
    std::string program = RUXRT_PATH;
    short path = rux::pathtable_idfor(program.substr(0, program.rfind('/')) + "/interfaces");
    ASSERT_NE(path, 0);
    ASSERT_EQ(jmenu_interface_fromfile("ruxinterface.json", path), 0);
    t_toolbar *bar = toolbar_lookup(gensym("runtime"));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> commands;
    t_jmenu *menu = nullptr;
    // An item with a menu may carry a command as well, so the menu is tested first. Items with
    // neither, such as separators, add nothing.
    for (long i = 0; i < linklist_getsize(bar->items); ++i) {
        auto *item = static_cast<t_toolbaritem *>(linklist_getindex(bar->items, i));
        if (item->menu)
            menu = item->menu;  // (its command is the menu's default one)
        else if (item->command)
            commands.push_back(item->command->message->name);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"ruxwindow", "overdrive", "resume"}));
    EXPECT_EQ(menu, jmenu_lookup(gensym("windowmenu")));
    // Their target is the control object: a stand-in takes its place while they run.
    t_symbol *rux = gensym("rux");
    void *control = rux->thing;
    {
        Recorder standin("rux");
        for (long i = 0; i < linklist_getsize(bar->items); ++i) {
            auto *item = static_cast<t_toolbaritem *>(linklist_getindex(bar->items, i));
            if (item->command && !item->menu)
                EXPECT_EQ(toolbaritem_run(item, nullptr, 0, 0), 0) << item->command->message->name;
        }
        std::vector<std::string> heard;
        for (const ruxtest::Heard &h : standin.heard)
            if (h.selector != "optionsdirty") heard.push_back(h.selector);
        // One message per command, in toolbar order; a command run twice or sent elsewhere would
        // break the match.
        EXPECT_EQ(heard, commands);
    }
    rux->thing = control;
}

// Every patcher window's toolbar (the one with the empty id) finds each icon it names in the
// program's interfaces folder, and each reads as a picture.
TEST(ShippedToolbarIsolated, ThePatcherWindowToolbarsIconsComeWithTheProgram) {
    std::string program = RUXRT_PATH;
    const std::string folder = program.substr(0, program.rfind('/')) + "/interfaces";
    short path = rux::pathtable_idfor(folder);
    ASSERT_NE(path, 0);
    ASSERT_EQ(jmenu_interface_fromfile("ruxinterface.json", path), 0);
    t_toolbar *bar = toolbar_lookup(gensym(""));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> icons;
    for (long i = 0; i < linklist_getsize(bar->items); ++i) {
        auto *item = static_cast<t_toolbaritem *>(linklist_getindex(bar->items, i));
        // A menu's icons take precedence over those of the item's command, and an item with
        // neither gives null, which the loop below skips.
        t_symbol *icon = item->menu ? item->menu->icon : item->command ? item->command->icon : nullptr;
        t_symbol *down = item->menu ? item->menu->downicon : item->command ? item->command->downicon : nullptr;
        for (t_symbol *s : {icon, down})
            if (s && *s->name) icons.push_back(s->name);
    }
    // Without a lower bound, a toolbar that names no icons would pass, since the loop below would
    // have nothing to check.
    EXPECT_GE(icons.size(), 6u);
    for (const std::string &name : icons) {
        const juce::Image image = rux::graphics::image_decode_file(juce::File(folder + "/" + name));
        EXPECT_TRUE(image.isValid()) << name;
        EXPECT_EQ(image.getWidth(), 20) << name;
    }
}

}  // namespace
