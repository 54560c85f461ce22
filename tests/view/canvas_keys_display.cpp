// Keys entering a canvas window as the toolkit delivers them: a key that repeats while it is held
// reaches the "key" objects once, and its release reaches the "keyup" objects once.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "common/toolkit_environment.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas_test_util.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

// A "key" and a "keyup" object, each feeding a probe with its character.
class HeldKeysInWindow : public canvastest::CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        boxcomponent_install(nullptr);
        canvas_clearheldkeys();
        load(ruxtest::newobj_json("k", "key", 10, 10) + "," + ruxtest::newobj_json("u", "keyup", 120, 10) + "," +
                 ruxtest::newobj_json("a", "lprobe down", 10, 80) + "," + ruxtest::newobj_json("b", "lprobe up", 120, 80),
             ruxtest::line_json("k", 0, "a", 0) + "," + ruxtest::line_json("u", 0, "b", 0));
        window.setBounds(60, 60, 400, 300);
        window.addAndMakeVisible(canvas);
        canvas->setBounds(0, 0, 400, 300);
        window.addToDesktop(0);
        window.setVisible(true);
        settle();
        ASSERT_NE(window.getPeer(), nullptr);
        object_attr_setlong(patcher, gensym("locked"), 1);
        canvas->grabKeyboardFocus();
        settle();
        ruxtest::probe_heard().clear();
    }
    void TearDown() override {
        canvas_setkeydownquery(nullptr);
        canvas_clearheldkeys();
        window.removeChildComponent(canvas);
        window.removeFromDesktop();
        CanvasFixture::TearDown();
        settle();
    }
    std::vector<std::string> ints() const {
        std::vector<std::string> out;
        for (const std::string &h : ruxtest::probe_heard())
            if (h.find(" int ") != std::string::npos) out.push_back(h);
        return out;
    }
    juce::Component window;
};

TEST_F(HeldKeysInWindow, ARepeatingKeyReachesTheKeyObjectsOnceAndItsReleaseTheKeyupObjectsOnce) {
    bool down = true;
    canvas_setkeydownquery([&](int) { return down; });
    for (int i = 0; i < 4; ++i) {
        window.getPeer()->handleKeyPress(juce::KeyPress('x', {}, 'x'));
        window.getPeer()->handleKeyUpOrDown(true);
    }
    EXPECT_EQ(ints(), (std::vector<std::string>{"down int 120"}));
    ruxtest::probe_heard().clear();
    down = false;
    window.getPeer()->handleKeyUpOrDown(false);
    EXPECT_EQ(ints(), (std::vector<std::string>{"up int 120"}));
    // Pressed again after the release, it is heard again.
    ruxtest::probe_heard().clear();
    down = true;
    window.getPeer()->handleKeyPress(juce::KeyPress('x', {}, 'x'));
    EXPECT_EQ(ints(), (std::vector<std::string>{"down int 120"}));
}

}  // namespace
