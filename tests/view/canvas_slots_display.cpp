// The canvas in a window on the test display, with mouse events entering through the window as
// the toolkit delivers them: a click selects a box, a drag on empty canvas draws the selection
// rectangle, and a double click on empty canvas makes an object box.
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"
#include "view/canvas/box_component.h"
#include "view/canvas_test_util.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

class CanvasInWindow : public canvastest::CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        boxcomponent_install(nullptr);
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("c", "lprobe c", 200, 10));
        window.setBounds(60, 60, 400, 300);
        window.addAndMakeVisible(canvas);
        canvas->setBounds(0, 0, 400, 300);
        window.addToDesktop(0);
        window.setVisible(true);
        settle();
        ASSERT_NE(window.getPeer(), nullptr);
    }
    void TearDown() override {
        window.removeChildComponent(canvas);
        window.removeFromDesktop();
        CanvasFixture::TearDown();
        settle();
    }
    // The window pixel of a canvas point.
    juce::Point<float> at(double x, double y) const {
        return window.getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, y)).toFloat();
    }
    void send(juce::Point<float> p, juce::ModifierKeys mods) {
        time += 5;
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                           juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    void press(double x, double y) { send(at(x, y), juce::ModifierKeys::leftButtonModifier); }
    void move(double x, double y, bool down) {
        send(at(x, y), down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys());
    }
    void release(double x, double y) { send(at(x, y), {}); }
    void click(double x, double y) {
        move(x, y, false);
        press(x, y);
        release(x, y);
    }

    juce::Component window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F(CanvasInWindow, ClicksBandsAndDoubleClicksReachTheCanvasThroughTheWindow) {
    click(230, 20);
    EXPECT_TRUE(viewOf("c")->isSelected());
    // A band from empty canvas over a.
    move(5, 40, false);
    press(5, 40);
    move(30, 25, true);
    move(40, 15, true);
    release(40, 15);
    EXPECT_TRUE(viewOf("a")->isSelected());
    EXPECT_FALSE(viewOf("c")->isSelected());
    // Two quick clicks on empty canvas.
    const long before = linklist_getsize(patcher->boxes);
    click(150, 200);
    click(150, 200);
    settle();
    ASSERT_EQ(linklist_getsize(patcher->boxes), before + 1);
    auto *made = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, before));
    auto *v = canvas->boxViewFor<BoxComponent>(&made->header);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isEditing());
}

}  // namespace
