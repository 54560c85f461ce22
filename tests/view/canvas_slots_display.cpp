// The canvas in a window on the test display, with mouse events entering through the window as
// the toolkit delivers them: a click selects a box, a drag on empty canvas draws the selection
// rectangle, a double click on empty canvas makes an object box, and a drag of a selection keeps
// the pressed box focused and every view on its box. A key press on the canvas reaches the key
// objects.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"

#include "common/toolkit_environment.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas_test_util.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

class CanvasInWindow : public canvastest::CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        boxcomponent_install(nullptr);
        // Keys held by earlier tests are not awaited here.
        canvas_clearheldkeys();
        loadScene();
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
    virtual void loadScene() {
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("c", "lprobe c", 200, 10));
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

// Three boxes, a to b and b to c joined.
class DragInWindow : public CanvasInWindow {
protected:
    void loadScene() override {
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 60) + "," +
                 ruxtest::newobj_json("c", "lprobe c", 200, 10),
             ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("b", 0, "c", 0));
    }
    // Every box and cord view where its object's rectangle places it: placing it again moves
    // nothing.
    void expectViewsOnTheirObjects(const char *when) {
        SCOPED_TRACE(when);
        std::optional<juce::Point<int>> first;
        for (const char *id : {"a", "b", "c"}) {
            SelectableComponent *v = viewOf(id);
            ASSERT_NE(v, nullptr) << id;
            const juce::Rectangle<int> shown = v->getBounds();
            v->updateZoomedBounds();
            EXPECT_EQ(shown, v->getBounds()) << id;
            // Each view stands off its box by the same margin.
            const t_rect &r = box(id)->patching_rect;
            const juce::Point<int> margin =
                canvas->getWorld()->getLocalPoint(v, juce::Point<int>()) - canvas->patcherToWorld(r.x, r.y);
            if (!first) first = margin;
            EXPECT_EQ(margin, *first) << id;
        }
        for (long i = 0; i < 2; ++i) {
            SelectableComponent *v = canvas->findCordView(cord(i));
            ASSERT_NE(v, nullptr) << "cord " << i;
            const juce::Rectangle<int> shown = v->getBounds();
            v->updateZoomedBounds();
            EXPECT_EQ(shown, v->getBounds()) << "cord " << i;
        }
    }
};

TEST_F(DragInWindow, DraggingASelectionKeepsThePressedBoxFocusedAndEveryViewOnItsBox) {
    // A band over a and b.
    move(5, 5, false);
    press(5, 5);
    move(100, 60, true);
    move(175, 100, true);
    release(175, 100);
    ASSERT_TRUE(viewOf("a")->isSelected());
    ASSERT_TRUE(viewOf("b")->isSelected());
    ASSERT_FALSE(viewOf("c")->isSelected());
    const t_rect a0 = box("a")->patching_rect, b0 = box("b")->patching_rect, c0 = box("c")->patching_rect;
    move(30, 20, false);
    press(30, 20);
    settle();
    juce::Component *pressed = viewOf("a");
    ASSERT_TRUE(pressed->hasKeyboardFocus(false));
    // Several moves in one tick, then the tick; and again.
    const double steps[][2] = {{33, 24}, {40, 31}, {55, 47}, {52, 45}};
    for (const auto &p : steps) {
        move(p[0], p[1], true);
        EXPECT_TRUE(pressed->hasKeyboardFocus(false)) << "moving to " << p[0] << "," << p[1];
        const t_rect &a = box("a")->patching_rect;
        // The pressed box follows the pointer at once.
        EXPECT_EQ(a.x - a0.x, p[0] - 30);
        EXPECT_EQ(a.y - a0.y, p[1] - 20);
    }
    main_idletick();
    expectViewsOnTheirObjects("after the first tick");
    move(75, 90, true);
    move(80, 95, true);
    main_idletick();
    settle();
    EXPECT_TRUE(pressed->hasKeyboardFocus(false));
    expectViewsOnTheirObjects("after the second tick");
    release(80, 95);
    main_idletick();
    settle();
    EXPECT_TRUE(pressed->hasKeyboardFocus(false));
    EXPECT_TRUE(viewOf("a")->isSelected());
    EXPECT_TRUE(viewOf("b")->isSelected());
    // The selection moved together, the other box stayed.
    EXPECT_EQ(box("a")->patching_rect.x - a0.x, 50);
    EXPECT_EQ(box("a")->patching_rect.y - a0.y, 75);
    EXPECT_EQ(box("b")->patching_rect.x - b0.x, 50);
    EXPECT_EQ(box("b")->patching_rect.y - b0.y, 75);
    EXPECT_EQ(box("c")->patching_rect.x, c0.x);
    EXPECT_EQ(box("c")->patching_rect.y, c0.y);
    expectViewsOnTheirObjects("after the release");
}


// A "key" object whose character and program-code outlets feed two probes.
class KeysInWindow : public CanvasInWindow {
protected:
    void loadScene() override {
        load(ruxtest::newobj_json("k", "key", 10, 10) + "," + ruxtest::newobj_json("a", "lprobe a", 10, 80) + "," +
                 ruxtest::newobj_json("d", "lprobe d", 120, 80),
             ruxtest::line_json("k", 0, "a", 0) + "," + ruxtest::line_json("k", 3, "d", 0));
    }
    std::vector<std::string> ints() const {
        std::vector<std::string> out;
        for (const std::string &h : ruxtest::probe_heard())
            if (h.find(" int ") != std::string::npos) out.push_back(h);
        return out;
    }
};

TEST_F(KeysInWindow, AKeyPressOnTheCanvasReachesTheKeyObjects) {
    object_attr_setlong(patcher, gensym("locked"), 1);
    canvas->grabKeyboardFocus();
    settle();
    ruxtest::probe_heard().clear();
    window.getPeer()->handleKeyPress(juce::KeyPress('a', {}, 'a'));
    EXPECT_EQ(ints(), (std::vector<std::string>{"d int 97", "a int 97"}));
    ruxtest::probe_heard().clear();
    window.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::leftKey));
    // The program's code and character of an arrow key.
    EXPECT_EQ(ints(), (std::vector<std::string>{"d int -11", "a int 28"}));
    // With the patcher unlocked and nothing selected the key objects still hear the key.
    object_attr_setlong(patcher, gensym("locked"), 0);
    ruxtest::probe_heard().clear();
    window.getPeer()->handleKeyPress(juce::KeyPress('b', {}, 'b'));
    EXPECT_EQ(ints(), (std::vector<std::string>{"d int 98", "a int 98"}));
}

}  // namespace
