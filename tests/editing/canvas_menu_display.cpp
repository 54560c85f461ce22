// The menu of a right click on the empty canvas of an unlocked patcher: paste, select all and a
// new object, the last made where the click was. The menu is answered with its own keys while
// it is open.
#include <gtest/gtest.h>

#include "common/display_wait.h"

#include <string>

#include "app/menus/jmenu.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

// The menu's items that show a command, as (text, enabled), once it has been brought up to date.
std::vector<std::pair<std::string, bool>> canvas_items() {
    std::vector<std::pair<std::string, bool>> out;
    t_jmenu *menu = jmenu_lookup(gensym("canvasmenu"));
    if (!menu) return out;
    for (t_jmenuitem *item : rux::jmenu_items(menu))
        if (item->kind == JMENUITEM_COMMAND) out.emplace_back(rux::jmenu_shownlabel(item), item->enabled != 0);
    return out;
}

TEST(CanvasMenu, ARightClickOnTheEmptyCanvasOffersPasteSelectAllAndANewObjectThere) {
    load_interface();
    boxcomponent_install(nullptr);  // the program's box views (tests of others put stand-ins in)
    PrivateClipboard clipboard;  // nothing to paste
    Folder folder;
    Document d(folder.write("doc.ruxpat", ruxtest::patcher_json(ruxtest::newobj_json("a", "+ 1", 30, 30), "",
                                                                  "\"rect\":[60,60,500,360],\"locked\":0")));
    ASSERT_TRUE(d.ready());
    // Everything the display said of the new window is heard before the click: news of its
    // place that came while the menu was open would close the menu.
    ruxtest::display_catch_up();
    // While the menu is open: its last item (New Object) is chosen with its keys. The menu is
    // looked for until it shows (the click runs the menu's own loop, in which this timer fires).
    bool opened = false;
    struct MenuWatch : juce::Timer {
        bool *opened = nullptr;
        juce::Component *before = nullptr;
        void timerCallback() override {
            juce::Component *menu = juce::Component::getCurrentlyModalComponent();
            if (!menu || menu == before || !menu->isShowing()) return;
            stopTimer();
            *opened = true;
            menu->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        }
    } watch;
    watch.opened = &opened;
    watch.before = juce::Component::getCurrentlyModalComponent();
    watch.startTimer(10);
    d.click(250, 200, juce::ModifierKeys::rightButtonModifier);
    watch.stopTimer();
    ruxtest::display_until([&] { return d.boxes() == 2; });
    EXPECT_TRUE(opened) << "the menu opened";
    EXPECT_EQ(canvas_items(), (std::vector<std::pair<std::string, bool>>{
                                  {"Paste", false}, {"Select All", true}, {"New Object", true}}));
    ASSERT_EQ(d.boxes(), 2);
    t_jbox *made = d.box(1)->patching_rect.x == 30 ? d.box(0) : d.box(1);
    EXPECT_EQ(made->patching_rect.x, 250);
    EXPECT_EQ(made->patching_rect.y, 200);
    EXPECT_NE(d.canvas->getEditBox(), nullptr) << "the new box is being edited";
}

}  // namespace
