// "popupmenu" of a patcher view in its window on the test display: the menu pops up, the chosen
// item runs for the window, and the answer is what running it answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/jmenu_test_util.h"
#include "patcher/patcher_test_util.h"
#include "rux_attr.h"
#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "common/when_shown.h"
#include "platform/display/plat_menu_render.h"

namespace {

// Builds a two-command menu from inline JSON, opens it on a new patcher view through the
// "popupmenu" message and works it with scripted key presses. The script is armed before the
// message is sent, because the call answers after the choice has been made. A recorder named
// pvpop_target counts what arrives, while the test registers no receiver for pvpop_nobody. Each
// case then checks the returned number and that count.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(80); }

t_jmenu *popup_menu() {
    // Both statics outlive the call, so the interface is loaded once and later calls go straight
    // to the lookup.
    static ruxtest::InterfaceFile file;
    static const bool loaded = [] {
        EXPECT_EQ(file.load(R"({"interface": {"commands": [
            {"message": "pvpop_run", "label": "Run", "target": "pvpop_target"},
            {"message": "pvpop_lost", "label": "Lost", "target": "pvpop_nobody"}],
            "menus": [{"id": "pvpop_menu", "label": "Pop", "commands": ["pvpop_run", "pvpop_lost"]}]}})"),
                  0);
        return true;
    }();
    (void)loaded;
    return jmenu_lookup(gensym("pvpop_menu"));
}

// Presses keys in the popup once it shows.
std::function<void(juce::Component *)> keys(std::vector<int> codes) {
    // The codes are copied into the closure because it runs after keys() has returned.
    return [codes](juce::Component *menu) {
        for (int code : codes) menu->keyPressed(juce::KeyPress(code));
    };
}

TEST(PatcherViewPopupMenu, AnswersTheChosenCommandsResultAndZeroWhenNothingIsChosen) {
    ASSERT_TRUE(plat::menu_canshow()) << "the test display is missing";
    t_jmenu *menu = popup_menu();
    ASSERT_NE(menu, nullptr);
    rux::t_jpatcher *patcher = patchertest::new_patcher();
    ASSERT_NE(patcher, nullptr);
    t_atom a;
    atom_setobj(&a, patcher);
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    ASSERT_NE(view, nullptr);
    object_method(view, gensym("vis"));
    settle();
    ruxtest::Recorder target("pvpop_target");
    const int down = juce::KeyPress::downKey, ret = juce::KeyPress::returnKey, esc = juce::KeyPress::escapeKey;
    struct Case {
        const char *what;
        std::vector<int> keys;
        long answer;
        size_t heard;
    };
    // One down key lands on Run and a second on Lost. Lost and escape both leave the recorder
    // empty, so the answer alone tells them apart: -1 against 0.
    const Case cases[] = {
        {"the first item, which runs", {down, ret}, 0, 1},
        {"the second, whose receiver is missing", {down, down, ret}, -1, 0},
        {"nothing chosen", {esc}, 0, 0},
    };
    for (const Case &c : cases) {
        // The recorder lives across the cases, and the expected counts are per case.
        target.heard.clear();
        ruxtest::WhenShown<juce::Component> when(ruxtest::shown_modal<juce::Component>, keys(c.keys));
        const auto answer = reinterpret_cast<intptr_t>(
            object_method(view, gensym("popupmenu"), menu, reinterpret_cast<void *>(200L), reinterpret_cast<void *>(220L)));
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(target.heard.size(), c.heard) << c.what;
    }
    freeobject(patcher);  // and its view
    settle();
}

}  // namespace
