// Popup menus on a real display: shown, dismissed, chosen from, and closed with their owner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include "app/menus/jmenu.h"
#include "platform/display/plat_menu_render.h"
#include "tests/system/modal_steps_util.h"
#include "rux.h"
#include "system/menus/sysmenu_test_util.h"

namespace {

using Steps = ruxtest::ModalSteps;

void press_in_menus(int key) {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) desktop.getComponent(i)->keyPressed(juce::KeyPress(key));
}

class Popup : public ::testing::Test {
protected:
    void SetUp() override {
        // The toolkit makes X errors non-fatal only inside an application object, which tests
        // have none of; without a window manager some of its property requests fail.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Popups open from a window of ours that has the focus; a menu of an application in
        // the background closes itself.
        host_ = std::make_unique<juce::Component>();
        host_->setBounds(0, 0, 300, 200);
        host_->addToDesktop(0);
        host_->setVisible(true);
        host_->getPeer()->grabFocus();
        menu_ = sysmenu_new(1, "popup");
        sysmenu_appenditem(menu_, "One");
        sysmenu_cmdid_set(menu_, 1, 11);
        sysmenu_appenditem(menu_, "Two");
        sysmenu_cmdid_set(menu_, 2, 22);
    }
    void TearDown() override {
        sysmenu_dispose(menu_);
        host_.reset();
        gui_.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<juce::Component> host_;
    t_hmenu menu_ = nullptr;
};

TEST_F(Popup, ShowsAndAnswersZeroWhenDismissed) {
    ASSERT_TRUE(plat::menu_canshow()) << "the test display is missing";
    bool was_up = false;
    Steps steps({[&] { was_up = juce::PopupMenu::dismissAllActiveMenus(); }});
    EXPECT_EQ(sysmenu_cmdid_popup(menu_, 100, 120, 0), 0);
    EXPECT_TRUE(was_up);
}

TEST_F(Popup, AnswersTheCommandIdOfTheChosenItem) {
    Steps steps({[] { press_in_menus(juce::KeyPress::downKey); },
                 [] { press_in_menus(juce::KeyPress::downKey); },
                 [] { press_in_menus(juce::KeyPress::returnKey); },
                 [] { juce::PopupMenu::dismissAllActiveMenus(); }});
    EXPECT_EQ(sysmenu_cmdid_popup(menu_, 100, 120, 0), 22);
}

TEST_F(Popup, ClosesWithTheOwnerWindowOfTheCurrentMenuCommand) {
    auto window = std::make_unique<juce::Component>();
    window->setBounds(400, 50, 200, 100);
    window->addToDesktop(0);
    window->setVisible(true);
    t_object *owner = ruxtest::windowowner_new(window.get());
    rux::jmenu_setcurrenttarget(owner);
    bool had_to_dismiss = false;  // the popup was still up one tick after its owner went
    Steps steps({[&] { window.reset(); }, [&] { had_to_dismiss = juce::PopupMenu::dismissAllActiveMenus(); }});
    EXPECT_EQ(sysmenu_cmdid_popup(menu_, 60, 60, 0), 0);
    EXPECT_FALSE(window);
    EXPECT_FALSE(had_to_dismiss);
    rux::jmenu_setcurrenttarget(nullptr);
    object_free(owner);
}

}  // namespace
