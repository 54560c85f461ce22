// The canvas's own mouse and keys without a display: the selection rectangle, the double click
// that makes an object box, clicks on cords, the delete and arrow keys, editing from the keyboard,
// and the listeners every canvas starts with.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "box_view_fixture.h"
#include "view/canvas_slots_fixture.h"
#include "common/patcher_probe.h"
#include "view/canvas_test_util.h"
#include "common/toolkit_environment.h"
#include "rux.h"
#include "rux_jpatchline.h"
#include "rux_loader.h"
#include "rux_preferences.h"
#include "patcher/boxes/jbox_assist.h"
#include "patcher/document/jpatcher.h"
#include "patcher/cords/jpatchline.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/editing/canvas_focus.h"
#include "view/canvas/editing/canvas_listeners.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"

namespace {

using canvastest::settle;

// Drives the canvas by calling its mouse and key handlers directly with synthetic events, then
// checks the selection, the gesture state and the patcher's box and cord lists. Events for the
// canvas itself go to its content component, events for a box go through BoxMouse to that box's
// view, and keys go to the canvas. The tests start from three boxes, a joined to b and c alone, in
// an unlocked view with snapping off. State carries over between the steps of a test, so the order
// of the presses matters, and undo is often used to show that a gesture was recorded as one step.
class CanvasSlots : public canvastest::CanvasSlotsFixture {};

TEST_F(CanvasSlots, ARubberBandSelectsTheBoxesItTouchesAndShiftTogglesThem) {
    // From the empty top-left across a and b, missing c.
    drag(0, 0, 120, 110);
    EXPECT_TRUE(selected(viewOf("a")));
    EXPECT_TRUE(selected(viewOf("b")));
    EXPECT_FALSE(selected(viewOf("c")));
    EXPECT_FALSE(selected(cordView())) << "cords join only with alt";
    // The release must put the rubber band state back to zero, or the next press would start with
    // a band still marked as running.
    EXPECT_EQ(pc->gesture.rubberBand, 0);
    // A band that only grazes the frame margin of c selects nothing.
    drag(262, 40, 280, 60);
    EXPECT_EQ(pc->getSelectedBoxes().getNumSelected(), 0);
    // With shift the band toggles what was selected when it began: a goes, c comes.
    drag(0, 0, 20, 20);
    // The small band around a leaves a as the only selected box, which is the starting state the
    // shift band below needs.
    ASSERT_TRUE(selected(viewOf("a")));
    // This band spans x 5 to 220 and y 5 to 20. It meets a at (10, 10) and c at (200, 10), so a is
    // toggled off and c on, while b at y 100 lies below it and stays as it was.
    drag(5, 5, 220, 20, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(selected(viewOf("a")));
    EXPECT_TRUE(selected(viewOf("c")));
    EXPECT_FALSE(selected(viewOf("b")));
}

TEST_F(CanvasSlots, APressOnEmptyCanvasClearsTheSelectionUnlessShiftIsHeld) {
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    // The shift click comes first because it must leave the selection alone. The plain click at
    // the same empty point then has something to clear.
    click(300, 250, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(selected(viewOf("a")));
    click(300, 250);
    EXPECT_FALSE(selected(viewOf("a")));
}

TEST_F(CanvasSlots, AltBandsSelectCordsAndDragsAutoscroll) {
    juce::Component *c = pc->getContent();
    // The band covers y 40 to 80, across the cord on its way from a down to b but above b, which
    // starts at y 100.
    const juce::Point<float> from = at(0, 40), to = at(150, 80);
    // The events are sent one by one instead of through drag(), because autoscroll has to be seen
    // on between press and release and off after it.
    c->mouseDown(event(from, juce::ModifierKeys::altModifier));
    EXPECT_EQ(pc->getViewport()->autoscroll, 1);
    c->mouseDrag(event(to, juce::ModifierKeys::altModifier, from));
    EXPECT_TRUE(selected(cordView()));
    c->mouseUp(event(to, juce::ModifierKeys::altModifier, from));
    EXPECT_EQ(pc->getViewport()->autoscroll, 0);
}

TEST_F(CanvasSlots, ACordUnderThePointerIsHoveredAndAClickSelectsIt) {
    const juce::Point<double> m = cordMiddle();
    // With c selected beforehand, the click on the cord can show two effects: the cord becomes
    // selected and the box selection is dropped.
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    // The move without a button sets the hover before the click, so the hover kind and target can
    // be checked apart from what a press does.
    pc->getContent()->mouseMove(event(at(m.x, m.y)));
    EXPECT_EQ(pc->gesture.hoverKind, kHoverCord);
    EXPECT_EQ(pc->gesture.hoverTarget, cordView());
    click(m.x, m.y);
    EXPECT_TRUE(selected(cordView()));
    EXPECT_FALSE(selected(viewOf("c")));
    // Away from the cord the hover ends, and a click there drops the cord.
    pc->getContent()->mouseMove(event(at(300, 250)));
    EXPECT_EQ(pc->gesture.hoverKind, kHoverNothing);
    click(300, 250);
    EXPECT_FALSE(selected(cordView()));
    // In a locked view a press changes no selection.
    pc->getSelectedCords().addToSelection(cordView());
    object_attr_setlong(patcher, gensym("locked"), 1);
    click(300, 250);
    object_attr_setlong(patcher, gensym("locked"), 0);
    // Locking has already emptied the selection, so the cord added before it is not selected again
    // once the patcher is unlocked.
    EXPECT_EQ(pc->getSelectedCords().getNumSelected(), 0) << "locking empties the selection";
}

TEST_F(CanvasSlots, DraggingAnInnerSegmentOfACordMovesItAsOneUndoableStep) {
    // Two bend points: the cord runs down from a, across at y 60, and down into b.
    double mids[4] = {40, 60, 110, 60};
    // The attribute is a flat list of x, y pairs, so four atoms describe two bend points, (40, 60)
    // and (110, 60).
    t_atom av[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(av + i, mids[i]);
    object_attr_setvalueof(cord(), gensym("midpoints"), 4, av);
    settle();
    // Reads the bend points afresh from the cord at each call, in the same flat order: indices 0
    // and 2 are x, indices 1 and 3 are y.
    auto midpoints = [&] {
        double out[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(cord(), gensym("midpoints"), 4, out);
        return std::vector<double>(out, out + 4);
    };
    // Later expectations start from the values read back and not from the numbers set above, so
    // they do not depend on the cord having stored those numbers unchanged.
    const std::vector<double> before = midpoints();
    ASSERT_EQ(object_attr_getlong(cord(), gensym("nummidpoints")), 2);
    // The press lands halfway along the inner segment. With the points at (40, 60) and (110, 60)
    // that is (75, 60), and the drag ends at (75, 80).
    drag((before[0] + before[2]) / 2, before[1], (before[0] + before[2]) / 2, before[1] + 20);
    EXPECT_TRUE(selected(cordView()));
    const std::vector<double> after = midpoints();
    // Moving a horizontal segment changes the y of both its ends by the same amount, for example
    // from 60 to 80. If only one end moved, the segment would become slanted.
    EXPECT_DOUBLE_EQ(after[1], before[1] + 20);
    EXPECT_DOUBLE_EQ(after[3], before[3] + 20);
    EXPECT_EQ(pc->gesture.segmentCord, nullptr);
    undo();
    // The drag arrives as two moves, one to the halfway point and one to the end. Getting the
    // first values back exactly after a single undo shows that both moves were recorded as one
    // step.
    EXPECT_EQ(midpoints(), before);
}

TEST_F(CanvasSlots, ADoubleClickOnEmptyCanvasMakesAnObjectBoxThereAndEditsIt) {
    const long before = boxCount();
    // A double click reaches a component as two presses, the first with a click count of 1 and the
    // second with 2, so both are sent here.
    click(300, 200, {}, 1);
    click(300, 200, {}, 2);
    ASSERT_EQ(boxCount(), before + 1);
    // A new box goes to the end of the patcher's box list, so the last index is the one just made.
    auto *made = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, boxCount() - 1));
    EXPECT_EQ(object_classname(&made->header), gensym("newobj"));
    // The point passes through whole pixels on its way from canvas units to the event, hence the
    // tolerance of one unit.
    EXPECT_NEAR(made->patching_rect.x, 300, 1);
    EXPECT_NEAR(made->patching_rect.y, 200, 1);
    auto *v = pc->boxViewFor<BoxComponent>(&made->header);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isEditing());
    // The canvas keeps its own record of the box being edited. It has to agree with the box view
    // here and be empty again after Escape.
    EXPECT_EQ(pc->getEditBox(), v);
    // Escape ends the editing; the new box is one undoable step.
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ(pc->getEditBox(), nullptr);
    undo();
    settle();
    EXPECT_EQ(boxCount(), before);
    // With "gridsnap" on the box lands on the grid (15 by default).
    setView("gridsnap", 1);
    click(302, 203, {}, 1);
    click(302, 203, {}, 2);
    ASSERT_EQ(boxCount(), before + 1);
    auto *snapped = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, boxCount() - 1));
    // The snap goes to the nearest grid line, not the one below: 302 / 15 is about 20.1, giving 20
    // * 15 = 300, and 203 / 15 is about 13.5, just past the half, giving 14 * 15 = 210.
    EXPECT_DOUBLE_EQ(snapped->patching_rect.x, 300);
    EXPECT_DOUBLE_EQ(snapped->patching_rect.y, 210);
}

TEST_F(CanvasSlots, OnlyAPlainDoubleClickOnEmptyUnlockedCanvasMakesABox) {
    // The count is taken once, before all the cases, so a box made by any one of them would also
    // show in the checks after it.
    const long before = boxCount();
    struct Case {
        const char *what;
        juce::ModifierKeys mods;
        bool locked;
    } cases[] = {
        {"shift", juce::ModifierKeys::shiftModifier, false},
        {"alt", juce::ModifierKeys::altModifier, false},
        {"locked", {}, true},
    };
    for (const Case &c : cases) {
        // The lock is set on every pass, also to 0, so that no case depends on the one before it.
        object_attr_setlong(patcher, gensym("locked"), c.locked ? 1 : 0);
        click(300, 200, c.mods, 1);
        click(300, 200, c.mods, 2);
        EXPECT_EQ(boxCount(), before) << c.what;
    }
    object_attr_setlong(patcher, gensym("locked"), 0);
    // A double click on a cord selects it and makes nothing.
    const juce::Point<double> m = cordMiddle();
    click(m.x, m.y, {}, 1);
    click(m.x, m.y, {}, 2);
    EXPECT_EQ(boxCount(), before);
}

TEST_F(CanvasSlots, DeleteAndBackspaceRemoveTheSelectionAsOneUndoableStep) {
    // The undo at the end of each pass restores the boxes and the cord, so the second key starts
    // from the same patcher as the first.
    for (int code : {juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey}) {
        SCOPED_TRACE(code);
        const long boxes = boxCount();
        // The views are looked up by id on each pass and not kept, since the deleted box and cord
        // come back through undo.
        pc->getSelectedBoxes().addToSelection(viewOf("c"));
        pc->getSelectedCords().addToSelection(cordView());
        EXPECT_TRUE(key(code));
        settle();
        EXPECT_EQ(boxCount(), boxes - 1);
        // The cord joins a and b and does not touch c, so it goes because it was selected itself
        // and not because a box at its end was deleted.
        EXPECT_EQ(cordCount(), 0);
        EXPECT_EQ(box("c"), nullptr);
        undo();
        settle();
        EXPECT_EQ(boxCount(), boxes);
        EXPECT_EQ(cordCount(), 1) << "one undo brings back boxes and cords";
        EXPECT_NE(box("c"), nullptr);
    }
}

TEST_F(CanvasSlots, DeletingABoxWithItsSelectedCordDoesNotTouchTheGoneCord) {
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    // This cord is due for removal twice: once because it is selected and once because its box a
    // is deleted. The delete must cope with whichever removal comes second.
    pc->getSelectedCords().addToSelection(cordView());
    EXPECT_TRUE(key(juce::KeyPress::deleteKey));
    settle();
    EXPECT_EQ(box("a"), nullptr);
    EXPECT_EQ(cordCount(), 0);
    undo();
    settle();
    EXPECT_NE(box("a"), nullptr);
    EXPECT_EQ(cordCount(), 1);
}

TEST_F(CanvasSlots, DeleteWithNothingSelectedOrWhileLockedRemovesNothing) {
    const long boxes = boxCount();
    // With nothing selected the canvas reports the key as not handled.
    EXPECT_FALSE(key(juce::KeyPress::deleteKey));
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    // Here the lock is set on the view and not on the patcher. The box count is read only after
    // unlocking, to show that the key press left c in place.
    object_attr_setlong(view, gensym("locked"), 1);
    key(juce::KeyPress::deleteKey);
    object_attr_setlong(view, gensym("locked"), 0);
    EXPECT_EQ(boxCount(), boxes);
}

TEST_F(CanvasSlots, ArrowKeysNudgeTheSelectionByOneAndWithShiftByTheGrid) {
    t_atom g[2];
    // The grid has different steps for x and y, so a nudge that took the step of the wrong axis
    // would fail.
    atom_setfloat(g, 10);
    atom_setfloat(g + 1, 20);
    object_attr_setvalueof(patcher, gensym("gridsize"), 2, g);
    // The grid step is taken when "gridsnap" differs from shift.
    struct Case {
        // With snap off, shift gives the grid step; with snap on, the plain key gives it and shift
        // goes back to one unit. The last row has both on, so the left arrow moves by 1 and not by
        // 10.
        int code;
        bool snap, shift;
        double dx, dy;
    } cases[] = {
        {juce::KeyPress::rightKey, false, false, 1, 0}, {juce::KeyPress::leftKey, false, false, -1, 0},
        {juce::KeyPress::downKey, false, false, 0, 1},  {juce::KeyPress::upKey, false, false, 0, -1},
        {juce::KeyPress::rightKey, false, true, 10, 0}, {juce::KeyPress::upKey, false, true, 0, -20},
        {juce::KeyPress::rightKey, true, false, 10, 0}, {juce::KeyPress::downKey, true, false, 0, 20},
        {juce::KeyPress::leftKey, true, true, -1, 0},
    };
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    for (const Case &c : cases) {
        setView("gridsnap", c.snap ? 1 : 0);
        // The position is read again on each pass because the nudges add up; only the difference
        // made by this key is compared.
        const t_rect before = box("c")->patching_rect;
        EXPECT_TRUE(key(c.code, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()));
        EXPECT_DOUBLE_EQ(box("c")->patching_rect.x - before.x, c.dx) << c.code << " snap " << c.snap << " shift " << c.shift;
        EXPECT_DOUBLE_EQ(box("c")->patching_rect.y - before.y, c.dy) << c.code << " snap " << c.snap << " shift " << c.shift;
    }
    // Each nudge is its own undoable move.
    const t_rect moved = box("c")->patching_rect;
    // The last case moved the box one unit to the left, so undoing that nudge alone puts x one
    // higher than it is now.
    undo();
    EXPECT_DOUBLE_EQ(box("c")->patching_rect.x, moved.x + 1);
}

TEST_F(CanvasSlots, ReturnOnTheOneSelectedBoxStartsEditingIt) {
    auto *v = dynamic_cast<BoxComponent *>(viewOf("c"));
    ASSERT_NE(v, nullptr);
    // Two boxes selected: nothing to edit.
    pc->getSelectedBoxes().addToSelection(v);
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    // Return needs exactly one selected box. With a and c both selected no editor opens, and once
    // a is deselected the same key opens c.
    key(juce::KeyPress::returnKey);
    EXPECT_FALSE(v->isEditing());
    pc->getSelectedBoxes().deselect(viewOf("a"));
    EXPECT_TRUE(key(juce::KeyPress::returnKey));
    EXPECT_TRUE(v->isEditing());
    // Starting to edit takes the box out of the selection, so a key meant for the text does not
    // also find a selected box to act on.
    EXPECT_EQ(pc->getSelectedBoxes().getNumSelected(), 0);
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    EXPECT_FALSE(v->isEditing());
}

// Press, drag and release on a box view, as the toolkit hands them to it, at canvas points.
struct BoxMouse {
    // Both pointers are borrowed. The view comes from a dynamic_cast that may give null, so it has
    // to be valid before the first event is sent.
    PatcherComponent *pc;
    BoxComponent *v;
    // Converts canvas points to pixels of the box view, using the place the view has at the time
    // of the call. If an earlier move shifted the box, the current and the pressed point are
    // converted from the same new origin, so their difference is still the pointer's travel.
    juce::MouseEvent at(double x, double y, juce::ModifierKeys mods, juce::Point<double> down) const {
        const juce::Point<float> p = v->getLocalPoint(pc->getWorld(), pc->patcherToWorld(x, y)).toFloat();
        const juce::Point<float> d = v->getLocalPoint(pc->getWorld(), pc->patcherToWorld(down.x, down.y)).toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The click count is fixed at 1, so two calls to click() are two single clicks and not a
        // double click. The event counts as dragged as soon as its point differs from the pressed
        // one.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, v, v, now, d,
                                now, 1, p != d);
    }
    void click(double x, double y, juce::ModifierKeys mods = {}) {
        v->mouseDown(at(x, y, mods, {x, y}));
        v->mouseUp(at(x, y, mods, {x, y}));
    }
    void drag(double x0, double y0, double x1, double y1) {
        v->mouseDown(at(x0, y0, {}, {x0, y0}));
        v->mouseDrag(at((x0 + x1) / 2, (y0 + y1) / 2, {}, {x0, y0}));
        v->mouseDrag(at(x1, y1, {}, {x0, y0}));
        v->mouseUp(at(x1, y1, {}, {x0, y0}));
    }
};

TEST_F(CanvasSlots, AClickSelectsABoxShiftClicksToggleAndASecondClickEditsIt) {
    BoxMouse c{pc, dynamic_cast<BoxComponent *>(viewOf("c"))}, a{pc, dynamic_cast<BoxComponent *>(viewOf("a"))};
    ASSERT_NE(c.v, nullptr);
    ASSERT_NE(a.v, nullptr);
    // A selected cord is put in place first so that the plain click on c can show that selecting a
    // box drops the cords.
    pc->getSelectedCords().addToSelection(cordView());
    c.click(230, 20);
    EXPECT_TRUE(selected(c.v));
    EXPECT_FALSE(selected(cordView()));
    EXPECT_FALSE(c.v->isEditing());
    a.click(40, 20, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(selected(a.v));
    EXPECT_TRUE(selected(c.v));
    a.click(40, 20, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(selected(a.v));
    EXPECT_TRUE(selected(c.v));
    // The box was selected before this click: its text opens for editing.
    c.click(230, 20);
    EXPECT_TRUE(c.v->isEditing());
    EXPECT_EQ(pc->getEditBox(), c.v);
}

TEST_F(CanvasSlots, DraggingABoxMovesTheSelectionAsOneUndoableStep) {
    BoxMouse c{pc, dynamic_cast<BoxComponent *>(viewOf("c"))};
    ASSERT_NE(c.v, nullptr);
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    pc->getSelectedBoxes().addToSelection(c.v);
    const t_rect a0 = box("a")->patching_rect, c0 = box("c")->patching_rect;
    // The sizing listener is second in the list each canvas starts with; the cast and the check
    // after it guard against a changed order.
    auto *sizing = dynamic_cast<SizingPatcherComponentListener *>(pc->getListeners()[1]);
    ASSERT_NE(sizing, nullptr);
    // The press is on c while a is selected too, and it must not reduce the selection to c, or a
    // would stay behind. The pointer travels 30 across and 15 down.
    c.drag(230, 20, 260, 35);
    EXPECT_DOUBLE_EQ(box("c")->patching_rect.x, c0.x + 30);
    EXPECT_DOUBLE_EQ(box("c")->patching_rect.y, c0.y + 15);
    EXPECT_DOUBLE_EQ(box("a")->patching_rect.x, a0.x + 30) << "the whole selection moves";
    EXPECT_TRUE(selected(viewOf("a"))) << "a drag keeps the selection";
    EXPECT_FALSE(c.v->isEditing());
    // The sizing listener heard the move and shows the distance.
    EXPECT_EQ(sizing->getTitle(), "Move Objects");
    // The listener is no longer active after the release, but its title and text keep the last
    // values and can still be read.
    EXPECT_FALSE(sizing->isActive());
    EXPECT_NE(sizing->getText().find("30"), std::string::npos) << sizing->getText();
    undo();
    EXPECT_DOUBLE_EQ(box("c")->patching_rect.x, c0.x);
    EXPECT_DOUBLE_EQ(box("c")->patching_rect.y, c0.y);
    EXPECT_DOUBLE_EQ(box("a")->patching_rect.x, a0.x);
}

// The middle of inlet or outlet 0 of a box, in canvas units.
juce::Point<double> io_middle(t_jbox *b, t_object *view, bool outlet) {
    t_rect io{};
    // The rectangle is relative to the box's corner, so the box position is added to reach canvas
    // units. For a box at x 200 with an inlet at offset 5 and width 8, the middle is 200 + 5 + 4 =
    // 209.
    jbox_getiorect(b, view, 0, outlet ? 1 : 0, &io, nullptr);
    return {b->patching_rect.x + io.x + io.width / 2, b->patching_rect.y + io.y + io.height / 2};
}

TEST_F(CanvasSlots, ACordDrawnFromAnOutletToAnInletJoinsThemAsOneUndoableStep) {
    BoxMouse a{pc, dynamic_cast<BoxComponent *>(viewOf("a"))};
    ASSERT_NE(a.v, nullptr);
    const juce::Point<double> from = io_middle(box("a"), view, true), to = io_middle(box("c"), view, false);
    a.v->mouseDown(a.at(from.x, from.y, {}, from));
    ASSERT_NE(pc->gesture.draggedCord, nullptr);
    // The pointer stops three units below the middle of the inlet, so the target has to be found
    // by nearness and not by an exact hit.
    a.v->mouseDrag(a.at(to.x, to.y + 3, {}, from));
    EXPECT_EQ(pc->gesture.hoverKind, kHoverInlet) << "the inlet near the pointer is the target";
    EXPECT_EQ(pc->gesture.hoverTarget, viewOf("c"));
    a.v->mouseUp(a.at(to.x, to.y + 3, {}, from));
    EXPECT_EQ(pc->gesture.draggedCord, nullptr);
    ASSERT_EQ(cordCount(), 2);
    // New cords go to the head of the cord list, unlike new boxes, so the one just made is at
    // index 0.
    auto *made = reinterpret_cast<rux::t_jpatchline *>(linklist_getindex(patcher->lines, 0));
    EXPECT_EQ(made->box1, box("a"));
    EXPECT_EQ(made->box2, box("c"));
    EXPECT_TRUE(selected(pc->findCordView(&made->ob)));
    undo();
    settle();
    EXPECT_EQ(cordCount(), 1);
}

TEST_F(CanvasSlots, ACordReleasedAwayFromAnyInletOrCancelledLeavesNothing) {
    BoxMouse a{pc, dynamic_cast<BoxComponent *>(viewOf("a"))};
    ASSERT_NE(a.v, nullptr);
    const juce::Point<double> from = io_middle(box("a"), view, true);
    a.v->mouseDown(a.at(from.x, from.y, {}, from));
    a.v->mouseDrag(a.at(300, 250, {}, from));
    EXPECT_EQ(pc->gesture.hoverKind, kHoverNothing);
    a.v->mouseUp(a.at(300, 250, {}, from));
    EXPECT_EQ(pc->gesture.draggedCord, nullptr);
    EXPECT_EQ(cordCount(), 1);
    // A segmented cord (shift at the press) outlives the release, takes a bend point at a press
    // on the canvas and goes with Escape.
    a.v->mouseDown(a.at(from.x, from.y, juce::ModifierKeys::shiftModifier, from));
    // The release comes 20 units below the outlet, away from any inlet. An unsegmented cord would
    // be dropped here, as above, but this one goes on being drawn.
    a.v->mouseUp(a.at(from.x, from.y + 20, juce::ModifierKeys::shiftModifier, from));
    ASSERT_NE(pc->gesture.draggedCord, nullptr);
    t_object *cordBeingDrawn = pc->gesture.draggedCord;
    // The count is taken before the press, so the check measures the one point that press adds
    // whatever the cord already holds.
    const long points = object_attr_getlong(cordBeingDrawn, gensym("nummidpoints"));
    click(150, 200);
    EXPECT_EQ(object_attr_getlong(cordBeingDrawn, gensym("nummidpoints")), points + 1);
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    EXPECT_EQ(pc->gesture.draggedCord, nullptr);
    EXPECT_EQ(cordCount(), 1);
}

TEST_F(CanvasSlots, AViewFreedWhileACordIsDrawnLeavesNoLooseCord) {
    BoxMouse a{pc, dynamic_cast<BoxComponent *>(viewOf("a"))};
    const juce::Point<double> from = io_middle(box("a"), view, true);
    a.v->mouseDown(a.at(from.x, from.y, juce::ModifierKeys::shiftModifier, from));
    // With shift held, the release leaves the cord attached to the pointer, so it is still being
    // drawn when the view is freed.
    a.v->mouseUp(a.at(from.x, from.y, juce::ModifierKeys::shiftModifier, from));
    ASSERT_NE(pc->gesture.draggedCord, nullptr);
    ASSERT_EQ(cordCount(), 2) << "the loose cord is listed while it is drawn";
    freeobject(view);
    // Both pointers are cleared because what they referred to went with the view. The cords are
    // then counted through the patcher, which outlives it.
    view = nullptr;
    pc = nullptr;
    settle();
    EXPECT_EQ(cordCount(), 1);
}

TEST_F(CanvasSlots, ASegmentedCordEndsAtThePressOnAnInlet) {
    BoxMouse a{pc, dynamic_cast<BoxComponent *>(viewOf("a"))}, c{pc, dynamic_cast<BoxComponent *>(viewOf("c"))};
    const juce::Point<double> from = io_middle(box("a"), view, true), to = io_middle(box("c"), view, false);
    a.v->mouseDown(a.at(from.x, from.y, juce::ModifierKeys::shiftModifier, from));
    a.v->mouseUp(a.at(from.x, from.y, juce::ModifierKeys::shiftModifier, from));
    // This press on empty canvas adds a bend point and does not end the cord; only the press on
    // c's inlet below joins it.
    click(150, 200);
    ASSERT_NE(pc->gesture.draggedCord, nullptr);
    c.click(to.x, to.y);
    EXPECT_EQ(pc->gesture.draggedCord, nullptr);
    ASSERT_EQ(cordCount(), 2);
    auto *made = reinterpret_cast<rux::t_jpatchline *>(linklist_getindex(patcher->lines, 0));
    EXPECT_EQ(made->box2, box("c"));
    EXPECT_GE(object_attr_getlong(&made->ob, gensym("nummidpoints")), 1) << "the bend point stays";
}

TEST_F(CanvasSlots, EveryCanvasStartsWithAssistanceSizingAndProbeListenersInThatOrder) {
    const std::vector<PatcherComponentListener *> &l = pc->getListeners();
    // The size is asserted first because the lines below index the list directly. Other tests also
    // rely on this order when they take the listener at index 1 or 2.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NE(dynamic_cast<AssistancePatcherComponentListener *>(l[0]), nullptr);
    EXPECT_NE(dynamic_cast<SizingPatcherComponentListener *>(l[1]), nullptr);
    EXPECT_NE(dynamic_cast<SignalProbePatcherComponentListener *>(l[2]), nullptr);
}

TEST_F(CanvasSlots, TheProbeStartsNothingWhileProbingIsOffOrTheCordCarriesNoSignal) {
    auto *probe = dynamic_cast<SignalProbePatcherComponentListener *>(pc->getListeners()[2]);
    ASSERT_NE(probe, nullptr);
    // The preference is not part of the patcher or its view, so the old value is kept and written
    // back at the end for the tests that follow.
    const char before = preferences_getchar("probeenable");
    const juce::Point<double> m = cordMiddle();
    for (char on : {0, 1}) {
        preferences_setchar("probeenable", on);
        pc->getContent()->mouseMove(event(at(m.x, m.y)));
        // The hover is confirmed first, so that an empty probe means the listener declined this
        // cord and not that the pointer missed it.
        ASSERT_EQ(pc->gesture.hoverKind, kHoverCord);
        EXPECT_EQ(probe->getProbed(), nullptr) << "probeenable " << int(on);
        EXPECT_EQ(reinterpret_cast<rux::t_jpatchline *>(cord())->probing, 0);
        pc->getContent()->mouseMove(event(at(300, 250)));
    }
    preferences_setchar("probeenable", before);
}

TEST_F(CanvasSlots, FocusStaysOnTheCanvasUnlessALockedBoxNamesItsSuccessor) {
    PatcherKeyboardFocusTraverser t(pc);
    // In an unlocked view the traverser answers with the canvas itself, so moving the focus on
    // from a box does not land in another box.
    EXPECT_EQ(t.getNextComponent(viewOf("a")), pc) << "unlocked";
    EXPECT_EQ(t.getDefaultComponent(pc), nullptr);
    object_attr_setlong(patcher, gensym("locked"), 1);
    // A box that names no successor hands the focus back to the canvas.
    EXPECT_EQ(t.getNextComponent(viewOf("a")), pc);
    EXPECT_EQ(t.getPreviousComponent(pc), pc);
    object_attr_setlong(patcher, gensym("locked"), 0);
}

// Boxes of the probe classes, which record what their views tell them.
class CanvasProbeBoxes : public boxviewtest::BoxViewFixture {};

// An alt-click on a box of an unlocked view opens the box's help; the object hears no click.
TEST_F(CanvasProbeBoxes, AnUnlockedAltClickOnABoxOpensItsHelp) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(false);
    auto click = [&](juce::ModifierKeys mods) {
        const juce::MouseEvent e = boxviewtest::event(v, at(v, 105, 55), mods);
        v->mouseDown(e);
        v->mouseUp(e);
    };
    // The plain click shows that an ordinary press selects the box without opening help, so the
    // single help call counted later comes from the alt click.
    click({});
    EXPECT_EQ(boxviewtest::count("help"), 0);
    EXPECT_TRUE(v->isSelected());
    click(juce::ModifierKeys::altModifier);
    EXPECT_EQ(boxviewtest::count("help"), 1);
    // The count covers both clicks: in an unlocked view neither the plain one nor the alt one is
    // passed on to the object.
    EXPECT_EQ(boxviewtest::count("mousedown"), 0);
}

TEST_F(CanvasProbeBoxes, InALockedViewTheFocusFollowsTheNamesOfNextfocusAndPrevfocus) {
    // Three focusable boxes; each may name its successor and predecessor.
    std::vector<BoxComponent *> v;
    std::vector<t_jbox *> b;
    for (const char *rect : {"@patching_rect 10 10 60 20", "@patching_rect 10 50 60 20", "@patching_rect 10 90 60 20"}) {
        v.push_back(make("boxviewplain", rect));
        ASSERT_NE(v.back(), nullptr);
        // The fixture's box member refers to the box made last, so each one is saved before the
        // next call replaces it.
        b.push_back(box);
        box->canhilite = 1;
        for (const char *attr : {"nextfocus", "prevfocus"})
            object_addattr(&box->header, attribute_new(attr, gensym("symbol"), 0, nullptr, nullptr));
    }
    lock(true);
    for (BoxComponent *view : v) view->lockChanged(true);
    // The names are box ids. The first box names the third and skips the second, which lies
    // between them, so the result cannot come from the order or position of the boxes.
    object_attr_setsym(&b[0]->header, gensym("nextfocus"), b[2]->id);
    object_attr_setsym(&b[2]->header, gensym("prevfocus"), b[0]->id);
    object_attr_setsym(&b[1]->header, gensym("nextfocus"), gensym("nosuchbox"));
    PatcherKeyboardFocusTraverser t(pc);
    EXPECT_EQ(t.getNextComponent(v[0]), v[2]);
    EXPECT_EQ(t.getPreviousComponent(v[2]), v[0]);
    EXPECT_EQ(t.getNextComponent(v[1]), pc) << "a name of no box";
    EXPECT_EQ(t.getNextComponent(v[2]), pc) << "no name";
    // A box that cannot take the focus is passed over for the canvas.
    v[2]->setWantsKeyboardFocus(false);
    EXPECT_EQ(t.getNextComponent(v[0]), pc);
    lock(false);
    EXPECT_EQ(t.getNextComponent(v[0]), pc) << "unlocked";
}

}  // namespace
