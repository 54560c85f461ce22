// A patcher window's frame and toolbar on the test display: full screen takes the toolbar's room
// away, and the mouse coming over the toolbar of an inactive window enables its buttons at once
// and shows the caption bubble of the button under it as a window of its own.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/jmenu_test_util.h"
#include "patcher/patcher_test_util.h"
#include "rux_attr.h"
#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/canvas/toolbar_caption.h"
#include "view/windows/patcher_frame_component.h"
#include "view/windows/patcher_toolbar.h"
#include "view/windows/patcher_toolbar_items.h"

namespace {

void settle(int ms = 80) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

void load_interface() {
    static ruxtest::InterfaceFile file;
    static bool loaded = [] {
        ruxtest::InterfaceFile *f = &file;
        EXPECT_EQ(f->load(R"({"interface": {"commands": [
            {"message": "framedisplay_a", "label": "Alpha", "target": "framedisplay_nobody"},
            {"message": "framedisplay_b", "label": "Beta", "target": "framedisplay_nobody"}],
            "toolbars": [{"id": "framedisplay_bar", "commands": ["framedisplay_a", "framedisplay_b"]}]}})"),
                  0);
        return true;
    }();
    (void)loaded;
}

class FrameOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        patcher = patchertest::new_patcher();
        ASSERT_NE(patcher, nullptr);
        object_attr_setsym(patcher, gensym("toolbarid"), gensym("framedisplay_bar"));
        object_attr_setlong(patcher, gensym("toolbarvisible"), 1);
        t_atom a;
        atom_setobj(&a, patcher);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
        object_method(view, gensym("vis"));
        settle();
        frame = rux::patcherview_cast(view)->frame;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->getToolbar(), nullptr);
        ASSERT_TRUE(frame->isShowing());
    }
    void TearDown() override {
        if (patcher) freeobject(patcher);  // and its view
        settle();
    }
    t_object *container() const { return rux::patcherview_getholder(view); }

    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
};

TEST_F(FrameOnScreen, FullScreenGivesTheToolbarNoRoomAndLeavingItGivesItBack) {
    juce::Component *canvas = frame->getCanvas();
    ASSERT_TRUE(frame->isToolbarVisible());
    EXPECT_EQ(canvas->getBottom(), frame->getHeight() - 26);
    object_method(container(), gensym("fullscreen"), reinterpret_cast<void *>(1L));
    settle(200);
    EXPECT_EQ(canvas->getBottom(), frame->getHeight());
    object_method(container(), gensym("fullscreen"), reinterpret_cast<void *>(0L));
    settle(200);
    EXPECT_EQ(canvas->getBottom(), frame->getHeight() - 26);
}

// Moves the mouse as the display would report it, through the window's peer.
void move_mouse(juce::Component *inWindow, juce::Point<int> screen) {
    juce::ComponentPeer *peer = inWindow->getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> local = peer->globalToLocal(screen.toFloat());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    settle(40);
}

TEST_F(FrameOnScreen, TheMouseOverTheToolbarOfAnInactiveWindowEnablesItsButtonsAtOnce) {
    PatcherToolbarComponent *toolbar = frame->getToolbar();
    frame->setActive(false);
    ASSERT_GE(toolbar->getNumItems(), 1);
    auto *first = dynamic_cast<PatcherToolbarButton *>(toolbar->getItemComponent(0));
    ASSERT_NE(first, nullptr);
    const juce::Point<int> canvas = frame->getCanvas()->getScreenBounds().getCentre();
    move_mouse(frame, canvas);
    EXPECT_FALSE(toolbar->isMouseOver());
    EXPECT_FALSE(first->isEnabled());
    move_mouse(frame, first->getScreenBounds().getCentre());
    EXPECT_TRUE(toolbar->isMouseOver());
    EXPECT_TRUE(first->isEnabled());
    // The bubble of the button under the mouse: its own window, 2 pixels under the button.
    ToolbarCaptionComponent *caption = first->getCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isOnDesktop());
    EXPECT_EQ(caption->getScreenBounds().getY(), first->getScreenBounds().getBottom() + 2);
    EXPECT_NEAR(caption->getScreenBounds().getCentreX(), first->getScreenBounds().getCentreX(), 3);
    EXPECT_EQ(caption->text, "Alpha");
    EXPECT_EQ(first->getCaptionState(), 0);
    // The bubble is made again for the other toggle state.
    t_jcommand *command = jcommand_lookup(gensym("framedisplay_a"));
    ASSERT_NE(command, nullptr);
    command->checked = 1;
    toolbar->refreshButtons();
    EXPECT_EQ(first->getCaptionState(), 1);
    ASSERT_NE(first->getCaption(), nullptr);
    EXPECT_TRUE(first->getCaption()->isOnDesktop());
    command->checked = 0;
    toolbar->refreshButtons();
    // From the button onto the toolbar between buttons: still over it.
    const juce::Rectangle<int> bar = toolbar->getScreenBounds();
    move_mouse(frame, {bar.getRight() - 3, bar.getCentreY()});
    EXPECT_TRUE(toolbar->isMouseOver());
    EXPECT_EQ(first->getCaption(), nullptr);
    move_mouse(frame, canvas);
    EXPECT_FALSE(toolbar->isMouseOver());
    EXPECT_FALSE(first->isEnabled());
}

}  // namespace
