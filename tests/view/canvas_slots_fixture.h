// The canvas of three probe boxes for mouse and key tests without a display, with helpers that
// send it synthetic mouse events and key presses.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "box_view_fixture.h"
#include "common/patcher_probe.h"
#include "view/canvas_test_util.h"
#include "rux.h"
#include "rux_jpatchline.h"
#include "patcher/document/jpatcher.h"
#include "patcher/cords/jpatchline.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"

namespace canvastest {

inline void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

// Boxes a (10, 10) and b (100, 100) joined a to b, and c (200, 10) alone; an unlocked view of
// them with the real box and cord views.
class CanvasSlotsFixture : public CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        boxcomponent_install(nullptr);
        patchlinecomponent_install();
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 100) +
                 "," + ruxtest::newobj_json("c", "lprobe c", 200, 10),
             ruxtest::line_json("a", 0, "b", 0));
        pc = canvas;
        ASSERT_FALSE(pc->isLocked());
        // Points and nudges are not snapped unless a test asks for it.
        setView("gridsnap", 0);
    }
    void TearDown() override {
        CanvasFixture::TearDown();
        settle();
    }

    t_object *cord() const { return CanvasFixture::cord(0); }
    SelectableComponent *cordView() const { return pc->findCordView(cord()); }
    bool selected(SelectableComponent *v) const { return v && v->isSelected(); }
    long boxCount() const { return static_cast<long>(linklist_getsize(patcher->boxes)); }
    long cordCount() const { return static_cast<long>(linklist_getsize(patcher->lines)); }
    t_object *controller() const { return object_attr_getobj(patcher, gensym("controller")); }
    void undo() { object_method(controller(), gensym("undo")); }

    // A content pixel of a canvas point.
    juce::Point<float> at(double x, double y) const {
        return pc->getContent()->getLocalPoint(pc->getWorld(), pc->patcherToWorld(x, y)).toFloat();
    }
    juce::MouseEvent event(juce::Point<float> p, juce::ModifierKeys mods = {}, juce::Point<float> down = {-1, -1},
                           int clicks = 1) const {
        if (down.x < 0) down = p;
        const auto now = juce::Time::getCurrentTime();
        juce::Component *c = pc->getContent();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, c, c, now,
                                down, now, clicks, p != down);
    }
    // Press, drag and release on the canvas between two canvas points.
    void drag(double x0, double y0, double x1, double y1, juce::ModifierKeys mods = {}) {
        juce::Component *c = pc->getContent();
        const juce::Point<float> from = at(x0, y0), to = at(x1, y1);
        c->mouseDown(event(from, mods));
        c->mouseDrag(event((from + to) / 2.0f, mods, from));
        c->mouseDrag(event(to, mods, from));
        c->mouseUp(event(to, mods, from));
    }
    void click(double x, double y, juce::ModifierKeys mods = {}, int clicks = 1) {
        juce::Component *c = pc->getContent();
        c->mouseDown(event(at(x, y), mods, {-1, -1}, clicks));
        c->mouseUp(event(at(x, y), mods, {-1, -1}, clicks));
    }
    // The middle of the cord, in canvas units.
    juce::Point<double> cordMiddle() const {
        t_pt s{}, e{};
        rux::jpatchline_startpoint(reinterpret_cast<rux::t_jpatchline *>(cord()), &s);
        rux::jpatchline_endpoint(reinterpret_cast<rux::t_jpatchline *>(cord()), &e);
        return {(s.x + e.x) / 2, (s.y + e.y) / 2};
    }
    bool key(int code, juce::ModifierKeys mods = {}, juce::juce_wchar ch = 0) {
        return pc->keyPressed(juce::KeyPress(code, mods, ch));
    }

    PatcherComponent *pc = nullptr;
};

}  // namespace canvastest
