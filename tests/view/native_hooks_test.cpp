// Menu accelerators of the document windows without a display: a key no component took runs the
// command of the menu item whose shortcut it is, unless that item is disabled.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/jmenu_test_util.h"
#include "common/toolkit_environment.h"
#include "rux_jmenu.h"
#include "view/windows/native_hooks.h"

namespace {

TEST(NativeHooks, AKeyNobodyTookRunsItsAcceleratorsCommandUnlessTheItemIsDisabled) {
    ruxtest::InterfaceFile f;
    ASSERT_EQ(f.load(R"({"interface": {"commands": [
        {"message": "hook_k", "target": "hooktest_receiver", "shortcut": "k"},
        {"message": "hook_f5", "target": "hooktest_receiver", "shortcut": "shift+F5"}],
        "menus": [{"id": "hooktest_menu", "commands": ["hook_k", "hook_f5"]}]}})"),
              0);
    ruxtest::Recorder receiver("hooktest_receiver");
    const juce::ModifierKeys ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Case {
        const char *what;
        juce::KeyPress key;
        bool taken;
        const char *heard;  // the command run, or null
    } cases[] = {
        {"control k", juce::KeyPress('k', ctrl, 'k'), true, "hook_k"},
        {"plain k", juce::KeyPress('k', {}, 'k'), false, nullptr},
        {"control shift k", juce::KeyPress('k', ctrl.withFlags(juce::ModifierKeys::shiftModifier), 'K'), false,
         nullptr},
        {"shift F5", juce::KeyPress(juce::KeyPress::F5Key, shift, 0), true, "hook_f5"},
        {"F5", juce::KeyPress(juce::KeyPress::F5Key), false, nullptr},
    };
    for (const Case &c : cases) {
        receiver.heard.clear();
        EXPECT_EQ(rux::jwind_runaccelerator(nullptr, c.key), c.taken) << c.what;
        if (c.heard) {
            ASSERT_EQ(receiver.heard.size(), 1u) << c.what;
            EXPECT_EQ(receiver.heard[0].selector, c.heard) << c.what;
        } else {
            EXPECT_TRUE(receiver.heard.empty()) << c.what;
        }
    }
    // A disabled item takes its key and runs nothing.
    t_jmenu *menu = jmenu_lookup(gensym("hooktest_menu"));
    ASSERT_NE(menu, nullptr);
    t_jmenuitem *item = ruxtest::item_of(menu, jcommand_lookup(gensym("hook_k")));
    ASSERT_NE(item, nullptr);
    item->enabled = 0;
    receiver.heard.clear();
    EXPECT_TRUE(rux::jwind_runaccelerator(nullptr, juce::KeyPress('k', ctrl, 'k')));
    EXPECT_TRUE(receiver.heard.empty());
    item->enabled = 1;
}

}  // namespace
