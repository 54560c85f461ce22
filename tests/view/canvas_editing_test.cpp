// Editing on the canvas without a display: moving and resizing boxes as single undoable steps,
// alt-drag duplicates, the duplicate offset, presses that belong to nobody, cords drawn segment by
// segment, key commands, help, held keys and the view's clipboard commands with their enablers.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>
#include <vector>

#include "view/canvas_slots_fixture.h"
#include "rux.h"
#include "rux_preferences.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/editing/jundo.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"

namespace {

using canvastest::settle;

// What the test-only view methods heard.
std::vector<std::string> &heard() {
    // One list for the whole process, shared by the two recording methods below and the tests. It
    // outlives a single test, so SetUp empties it and the counts in a test start from zero.
    static std::vector<std::string> h;
    return h;
}

// Writes the message as one line: its name, then each argument after a space. Symbols go in as
// text, and everything else is read as a float and rounded to a whole number, so arguments foo and
// 2.6 after the name give "canvastest_keycmd foo 3". That lets a test compare strings without
// caring about the atom types of numbers.
void *heard_gimme(t_object *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) {
        line += " ";
        if (atom_gettype(av + i) == A_SYM)
            line += atom_getsym(av + i)->name;
        else
            line += std::to_string(static_cast<long>(std::lround(atom_getfloat(av + i))));
    }
    heard().push_back(line);
    return nullptr;
}

// Takes nothing but the object, which is why it is registered with A_CANT and not A_GIMME. It
// leaves just the fixed word in the list.
void *heard_help(t_object *) {
    heard().push_back("help");
    return nullptr;
}

// Adds recording methods to the class of the view, so a test can see which messages the canvas
// sends there, and offers whole mouse gestures and undo queries on top of the slots fixture. The
// held keys and the key query are reached through free functions, not through the canvas, so they
// are reset on both sides of a test.
class CanvasEditing : public canvastest::CanvasSlotsFixture {
protected:
    void SetUp() override {
        CanvasSlotsFixture::SetUp();
        heard().clear();
        // The methods go on the class and not on this one object, so the class must be taken from
        // a view that exists. The base SetUp therefore has to run first.
        t_class *c = object_class(view);
        class_addmethod(c, reinterpret_cast<t_method>(heard_gimme), "canvastest_keycmd", A_GIMME, 0);
        class_addmethod(c, reinterpret_cast<t_method>(heard_help), "help", A_CANT, 0);
        canvas_clearheldkeys();
    }
    void TearDown() override {
        // A test may install a query that captures its own local variables by reference. Those are
        // gone once the test body returns, so the query is dropped before anything else is torn
        // down.
        canvas_setkeydownquery(nullptr);
        canvas_clearheldkeys();
        CanvasSlotsFixture::TearDown();
    }
    rux::t_jpatchercontroller *ctl() const { return reinterpret_cast<rux::t_jpatchercontroller *>(controller()); }
    // A null name becomes an empty string, since a std::string must not be made from a null
    // pointer. Tests can then ask for empty() alone.
    std::string undoName() const {
        const char *n = rux::jundo_topname(ctl()->undo, false);
        return n ? n : "";
    }
    bool canUndo() const { return rux::jundo_can(ctl()->undo, false); }
    // A press, drags through the points and a release on a box view (canvas coordinates),
    // optionally on a forced press kind (the sizing handles).
    void boxGesture(SelectableComponent *v, std::vector<juce::Point<double>> points, juce::ModifierKeys mods = {},
                    int forcedKind = 0, int forcedIndex = 0) {
        // The list needs at least one point, as front() and back() are taken unchecked; a single
        // point gives a press and a release with no drag between them. The drags and the release
        // all carry the first point as the place of the press, so distances are measured from
        // there. The modifiers are the same for the whole gesture.
        const juce::Point<float> down = at(points.front().x, points.front().y);
        pc->boxMouseDown(v, event(down, mods), forcedKind, forcedIndex);
        for (size_t i = 1; i < points.size(); ++i) pc->boxMouseDrag(v, event(at(points[i].x, points[i].y), mods, down));
        pc->boxMouseUp(v, event(at(points.back().x, points.back().y), mods, down));
    }
    // Returns a copy, so a rectangle kept before a gesture still holds the old numbers after the
    // box has moved.
    t_rect rectOf(const char *id) const { return box(id)->patching_rect; }
};

// The table gives the drag and the move expected of it. With shift, the smaller direction is
// dropped at 6 and at 4 but kept at 12, so (37, 6) moves by (37, 0) while (37, 12) moves by both.
// Without shift, (37, 6) goes through unchanged.
TEST_F(CanvasEditing, ShiftKeepsAShortMoveToOneAxisAndAMoveIsOneUndoableStep) {
    struct Case {
        bool shift;
        double dx, dy, ex, ey;
    } cases[] = {{true, 37, 6, 37, 0}, {true, 37, 12, 37, 12}, {true, 4, 30, 0, 30}, {false, 37, 6, 37, 6}};
    for (const Case &c : cases) {
        const t_rect start = rectOf("c");
        // Leaves box c as the only one selected, whatever the round before left behind.
        pc->getSelectedBoxes().deselectAll();
        pc->getSelectedBoxes().addToSelection(viewOf("c"));
        const juce::ModifierKeys mods = c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        // Pressed plainly, shift held while dragging (a shift-press would toggle the selection).
        const juce::Point<float> down = at(start.x + 5, start.y + 5);
        pc->boxMouseDown(viewOf("c"), event(down));
        // Goes half the way first, so the drag takes two steps. The result must count from the
        // press and not add up the steps: for 37 the half is 18.5, and adding would end at 55.5.
        // Two steps also give the single undo below something to join.
        pc->boxMouseDrag(viewOf("c"), event(at(start.x + 5 + c.dx / 2, start.y + 5 + c.dy / 2), mods, down));
        pc->boxMouseDrag(viewOf("c"), event(at(start.x + 5 + c.dx, start.y + 5 + c.dy), mods, down));
        pc->boxMouseUp(viewOf("c"), event(at(start.x + 5 + c.dx, start.y + 5 + c.dy), mods, down));
        EXPECT_DOUBLE_EQ(rectOf("c").x - start.x, c.ex) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(rectOf("c").y - start.y, c.ey) << c.dx << "," << c.dy;
        undo();
        settle();
        EXPECT_DOUBLE_EQ(rectOf("c").x, start.x) << "one undo takes back the whole drag";
        EXPECT_DOUBLE_EQ(rectOf("c").y, start.y);
    }
}

TEST_F(CanvasEditing, AltDragDuplicatesOnlyPastFourPixelsAsOneStep) {
    const long before = boxCount();
    const t_rect start = rectOf("c");
    const double x = start.x + 5, y = start.y + 5;
    // The offsets from the press are (2, 1) and (3, 0), both short of four pixels, so the drag
    // neither copies the box nor moves it.
    boxGesture(viewOf("c"), {{x, y}, {x + 2, y + 1}, {x + 3, y}}, juce::ModifierKeys::altModifier);
    EXPECT_EQ(boxCount(), before) << "a small alt-drag copies nothing";
    EXPECT_DOUBLE_EQ(rectOf("c").x, start.x);
    // The first step is again below the limit and the second is past it. The copy still lands the
    // full (30, 40) from the original, so the pixels spent before the copy was made are not lost.
    boxGesture(viewOf("c"), {{x, y}, {x + 2, y}, {x + 30, y + 40}}, juce::ModifierKeys::altModifier);
    ASSERT_EQ(boxCount(), before + 1);
    EXPECT_DOUBLE_EQ(rectOf("c").x, start.x) << "the original stays";
    // A new box stands at the end of the patcher's list, so the last index finds the copy.
    auto *copy = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, boxCount() - 1));
    EXPECT_DOUBLE_EQ(copy->patching_rect.x, start.x + 30);
    EXPECT_DOUBLE_EQ(copy->patching_rect.y, start.y + 40);
    undo();
    settle();
    EXPECT_EQ(boxCount(), before) << "copy and move are one step";
}

TEST_F(CanvasEditing, DuplicateMoveDuplicateRepeatsTheOffset) {
    const long before = boxCount();
    const t_rect start = rectOf("c");
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    pc->duplicate();
    ASSERT_EQ(boxCount(), before + 1);
    auto *first = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, boxCount() - 1));
    EXPECT_DOUBLE_EQ(first->patching_rect.x, start.x + 15);
    // The copy is selected: move it by the arrow keys to (start + 40, start + 3).
    ASSERT_EQ(pc->getSelectedBoxes().getNumSelected(), 1);
    // The first copy lies 15 right of and 15 below the original. One key press moves it by one, so
    // 25 to the right give 15 + 25 = 40 and 12 up give 15 - 12 = 3.
    for (int i = 0; i < 25; ++i) key(juce::KeyPress::rightKey);
    for (int i = 0; i < 12; ++i) key(juce::KeyPress::upKey);
    EXPECT_DOUBLE_EQ(first->patching_rect.x, start.x + 40);
    EXPECT_DOUBLE_EQ(first->patching_rect.y, start.y + 3);
    // The offset is now the distance from the original to the moved copy, (40, 3), and no longer
    // the first 15. Applied once more it puts the second copy at (80, 6) from the original.
    pc->duplicate();
    ASSERT_EQ(boxCount(), before + 2);
    auto *second = static_cast<t_jbox *>(linklist_getindex(patcher->boxes, boxCount() - 1));
    EXPECT_DOUBLE_EQ(second->patching_rect.x, start.x + 80);
    EXPECT_DOUBLE_EQ(second->patching_rect.y, start.y + 6);
}

TEST_F(CanvasEditing, ResizingAWidthOnlyBoxKeepsItsHeightAndTheObjectMayMoveTheDraggedEdge) {
    const t_rect start = rectOf("c");
    SelectableComponent *v = viewOf("c");
    pc->getSelectedBoxes().addToSelection(v);
    // The middle of the right edge, where the right handle is pressed. The width changes by how
    // far the pointer goes from here.
    const double rx = start.x + start.width, ry = start.y + start.height / 2;
    // Right handle: the width follows, y and height stay.
    boxGesture(v, {{rx, ry}, {rx + 20, ry + 30}}, {}, kHoverSizer, 3);
    // The pointer also went down by 30, which must not show in the height of a box that only grows
    // in width.
    EXPECT_DOUBLE_EQ(rectOf("c").width, start.width + 20);
    EXPECT_DOUBLE_EQ(rectOf("c").x, start.x);
    EXPECT_DOUBLE_EQ(rectOf("c").y, start.y);
    EXPECT_DOUBLE_EQ(rectOf("c").height, start.height);
    EXPECT_EQ(undoName().empty(), false);
    undo();
    settle();
    EXPECT_DOUBLE_EQ(rectOf("c").width, start.width) << "one undo takes back the resize";
    // Far past the left edge: the box's least width wins, the left edge stays.
    boxGesture(v, {{rx, ry}, {rx - 1000, ry}}, {}, kHoverSizer, 3);
    EXPECT_DOUBLE_EQ(rectOf("c").x, start.x);
    // The least width belongs to the box's class, so the test asks only that something positive is
    // left.
    EXPECT_GT(rectOf("c").width, 0);
    undo();
    settle();
    // Left handle dragged past the right edge: the right edge stays where it was.
    boxGesture(v, {{start.x, ry}, {start.x + 1000, ry}}, {}, kHoverSizer, 7);
    EXPECT_GT(rectOf("c").width, 0);
    // With the left handle both x and the width change. Once the width stops at its least value, x
    // has to stop with it, or the box would be pushed to the right; the sum of the two shows that
    // the right edge held still.
    EXPECT_DOUBLE_EQ(rectOf("c").x + rectOf("c").width, start.x + start.width);
    EXPECT_TRUE(std::isfinite(rectOf("c").x));
}

TEST_F(CanvasEditing, ABoxViewThatGoesMidMoveEndsTheGestureAndItsTransaction) {
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    const t_rect start = rectOf("c");
    const juce::Point<float> down = at(start.x + 5, start.y + 5);
    pc->boxMouseDown(viewOf("c"), event(down));
    pc->boxMouseDrag(viewOf("c"), event(at(start.x + 25, start.y + 5), {}, down));
    // Makes sure the move is really under way; otherwise the zeros below would prove nothing.
    ASSERT_EQ(pc->gesture.movingBoxes, 1);
    // The view removed is not the one under the pointer but another that moves along with it. No
    // release follows, so the removal itself has to end the gesture and close its transaction.
    pc->removeBoxView(&box("a")->header);
    EXPECT_EQ(pc->gesture.movingBoxes, 0);
    EXPECT_EQ(pc->gesture.transactionOpen, 0);
    EXPECT_EQ(rux::jpatchercontroller_currenttransaction(ctl()), nullptr);
}

TEST_F(CanvasEditing, AnIgnoreclickBoxInALockedViewReachesNeitherEditorNorObject) {
    object_attr_setlong(&box("c")->header, gensym("ignoreclick"), 1);
    object_attr_setlong(view, gensym("locked"), 1);
    const t_rect r = rectOf("c");
    // The point lies well inside the box, so the press is not refused for having missed it. A
    // return of 0 together with an unset press kind means that no gesture began.
    EXPECT_EQ(pc->boxMouseDown(viewOf("c"), event(at(r.x + 5, r.y + 5))), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("unlockedinteraction")), 0);
    EXPECT_EQ(pc->gesture.pressKind, kHoverNothing);
    EXPECT_FALSE(viewOf("c")->isSelected());
}

TEST_F(CanvasEditing, AShiftedCordWithSegmentsOffIsSegmentedAndAltDropsItsLastPoint) {
    // With the preference off, a segmented cord below can come only from the shift key. The
    // preference is shared beyond this test, so the old value is kept to be put back.
    const char savedSeg = preferences_getchar("segpatchcords");
    preferences_setchar("segpatchcords", 0);
    t_rect io{};
    // The rectangle comes back relative to the box, so the box's own position is added to reach
    // the centre of the slot on the canvas.
    jbox_getiorect(box("a"), view, 0, 1, &io, nullptr);
    const juce::Point<float> down =
        at(box("a")->patching_rect.x + io.x + io.width / 2, box("a")->patching_rect.y + io.y + io.height / 2);
    pc->boxMouseDown(viewOf("a"), event(down, juce::ModifierKeys::shiftModifier));
    ASSERT_NE(pc->gesture.draggedCord, nullptr);
    EXPECT_EQ(pc->gesture.segmented, 1);
    pc->boxMouseUp(viewOf("a"), event(down, juce::ModifierKeys::shiftModifier));
    ASSERT_NE(pc->gesture.draggedCord, nullptr) << "a release does not complete a segmented cord";
    t_object *c = pc->gesture.draggedCord;
    juce::Component *content = pc->getContent();
    // From here on the clicks go to the content and not to a box view, as the cord is continued
    // over the empty canvas.
    content->mouseDown(event(at(300, 200)));
    content->mouseUp(event(at(300, 200)));
    content->mouseDown(event(at(320, 250)));
    content->mouseUp(event(at(320, 250)));
    // The count is taken after both clicks and only compared with the next one, so the test does
    // not depend on how many points a click leaves behind.
    const long n = object_attr_getlong(c, gensym("nummidpoints"));
    content->mouseDown(event(at(320, 250), juce::ModifierKeys::altModifier));
    content->mouseUp(event(at(320, 250), juce::ModifierKeys::altModifier));
    EXPECT_EQ(object_attr_getlong(c, gensym("nummidpoints")), n - 1);
    // Control cancels and frees it: the patcher keeps its one cord from a to b.
    content->mouseDown(event(at(330, 260), juce::ModifierKeys::commandModifier));
    // JUCE's commandModifier is the Control key everywhere but on macOS, where it is Command.
    content->mouseUp(event(at(330, 260), juce::ModifierKeys::commandModifier));
    EXPECT_EQ(pc->gesture.draggedCord, nullptr);
    EXPECT_EQ(cordCount(), 1);
    preferences_setchar("segpatchcords", savedSeg);
}

// The cord being drawn is the patcher's too: when its box goes meanwhile, whether the cord is
// straight or segmented, the drawing ends and the pointer reaches no freed cord.
TEST_F(CanvasEditing, ACordBeingDrawnEndsWhenItsBoxGoes) {
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "segmented" : "straight");
        if (shift) {
            // The boxes of the fixture again, in a new patcher.
            freeobject(patcher);
            // The first round deleted box a and its cord, so the segmented round needs both loaded
            // afresh.
            load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 100),
                 ruxtest::line_json("a", 0, "b", 0));
            // The calls below go through this pointer, so it is set again from the canvas after
            // the new load. The grid snap is a setting of the view and is switched off once more
            // for the same reason.
            pc = canvas;
            setView("gridsnap", 0);
        }
        t_rect io{};
        jbox_getiorect(box("a"), view, 0, 1, &io, nullptr);
        const juce::ModifierKeys mods = shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        const juce::Point<float> down =
            at(box("a")->patching_rect.x + io.x + io.width / 2, box("a")->patching_rect.y + io.y + io.height / 2);
        pc->boxMouseDown(viewOf("a"), event(down, mods));
        ASSERT_NE(pc->gesture.draggedCord, nullptr);
        pc->boxMouseDrag(viewOf("a"), event(at(150, 150), mods, down));
        // Deletes the box through the document and not through the canvas, in the middle of the
        // drag, so the canvas has to learn of it by itself.
        rux::jpatcher_deleteobj(patcher, box("a"));
        EXPECT_EQ(pc->gesture.draggedCord, nullptr);
        juce::Component *content = pc->getContent();
        // A full round of pointer events after the deletion: a move, a press, a drag and a
        // release. A pointer to the cord left over anywhere in the canvas would be used by one of
        // them.
        content->mouseMove(event(at(160, 160)));
        content->mouseDown(event(at(170, 170)));
        content->mouseDrag(event(at(180, 180), {}, at(170, 170)));
        content->mouseUp(event(at(180, 180), {}, at(170, 170)));
        EXPECT_EQ(pc->gesture.draggedCord, nullptr);
        EXPECT_EQ(pc->gesture.transactionOpen, 0);
        EXPECT_EQ(cordCount(), 0) << "the cord from a to b went with a";
    }
}

TEST_F(CanvasEditing, ALetterEditsTheOneSelectedBoxOrRunsItsKeyCommand) {
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    ASSERT_NE(control, nullptr);
    t_atom def[3];
    // The command is three symbols: the key, the word patcher and the message to send. The message
    // is the one SetUp added to the view's class, so running the command leaves a line in the
    // list.
    atom_setsym(def, gensym("q"));
    atom_setsym(def + 1, gensym("patcher"));
    atom_setsym(def + 2, gensym("canvastest_keycmd"));
    object_method_typed(control, gensym("definecommand"), 3, def, nullptr);
    const char savedAuto = preferences_getchar("autoboxedit_patching");
    // While automatic editing is on, a letter goes into the selected box, so it is switched off to
    // let the key command through.
    preferences_setchar("autoboxedit_patching", 0);
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    EXPECT_TRUE(key('q', {}, 'q'));
    ASSERT_EQ(heard().size(), 1u);
    // rfind with position 0 matches only at the start of the line. The name and a first argument
    // of 0 are fixed; whatever follows is left open.
    EXPECT_EQ(heard()[0].rfind("canvastest_keycmd 0 ", 0), 0u) << heard()[0];
    // The other case finds it too.
    EXPECT_TRUE(key('Q', juce::ModifierKeys::shiftModifier, 'Q'));
    EXPECT_EQ(heard().size(), 2u);
    // With automatic editing the letter starts editing the box instead.
    preferences_setchar("autoboxedit_patching", 1);
    EXPECT_TRUE(key('q', {}, 'q'));
    // The count stays at two, so the letter went to the editor and did not run the command as
    // well.
    EXPECT_EQ(heard().size(), 2u);
    EXPECT_NE(pc->getEditBox(), nullptr);
    pc->endEditBox();
    preferences_setchar("autoboxedit_patching", savedAuto);
}

TEST_F(CanvasEditing, F1AsksTheViewForHelpWithOneBoxSelected) {
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    EXPECT_TRUE(key(juce::KeyPress::F1Key));
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0], "help");
    // Adds to the selection, so box c stays selected and there are now two.
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    EXPECT_TRUE(key(juce::KeyPress::F1Key));
    EXPECT_EQ(heard().size(), 1u) << "two boxes: the control object's introduction instead";
}

TEST_F(CanvasEditing, AHeldKeyIsDeliveredOnceAndReleasedOnce) {
    bool down = true;
    // The query captures the flag by reference, so changing the flag later is enough to let the
    // key go.
    canvas_setkeydownquery([&](int) { return down; });
    // Five presses with no release between them, as a keyboard repeats a key that is held. The key
    // counts once, not five times.
    for (int i = 0; i < 5; ++i) key('z', {}, 'z');
    EXPECT_EQ(canvas_heldkeycount(), 1u);
    pc->keyStateChanged(false);
    EXPECT_EQ(canvas_heldkeycount(), 1u) << "still down";
    down = false;
    // The call names no key, so the canvas finds the release by asking the query about the keys it
    // holds.
    pc->keyStateChanged(false);
    EXPECT_EQ(canvas_heldkeycount(), 0u);
}

TEST_F(CanvasEditing, TheViewsCommandsFollowTheirEnablers) {
    // The answer is the method's return value, cast from a pointer to a number. What the method
    // may write to s is not looked at.
    auto state = [&](const char *command) {
        long s = 0;
        return reinterpret_cast<intptr_t>(object_method(view, gensym("updatecommand"), gensym(command), &s));
    };
    EXPECT_EQ(state("dup"), 0);
    EXPECT_EQ(state("clr"), 0);
    pc->getSelectedCords().addToSelection(cordView());
    EXPECT_EQ(state("dup"), 0) << "cords alone copy nothing";
    EXPECT_NE(state("clr"), 0);
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    EXPECT_NE(state("dup"), 0);
    EXPECT_NE(state("copy"), 0);
    object_attr_setlong(view, gensym("locked"), 1);
    EXPECT_EQ(state("copy"), 0) << "locked: only a focused box's own copy";
    object_attr_setlong(view, gensym("locked"), 0);
    // "dup" through the view copies the selection.
    const long before = boxCount();
    // Clears both selections, as the cord and box c are still selected from the checks above. The
    // commands then act on one box, and each adds exactly one to the count.
    pc->getSelectedCords().deselectAll();
    pc->getSelectedBoxes().deselectAll();
    pc->getSelectedBoxes().addToSelection(viewOf("c"));
    t_atom rv;
    object_method_typed(view, gensym("dup"), 0, nullptr, &rv);
    EXPECT_EQ(boxCount(), before + 1);
    // "copy" then "paste" adds one more.
    object_method_typed(view, gensym("copy"), 0, nullptr, &rv);
    EXPECT_NE(state("paste"), 0);
    object_method_typed(view, gensym("paste"), 0, nullptr, &rv);
    EXPECT_EQ(boxCount(), before + 2);
}

// Boxes without text, whose size nothing but their class bounds.
class CanvasPlainBoxes : public boxviewtest::BoxViewFixture {
protected:
    // The handle is handed in with the press, so nothing depends on which part of the box the
    // pointer would hit. The size changes by the distance between the two points, so from should
    // lie on the edge or corner as it stands at that moment, after any earlier resize.
    void resize(BoxComponent *v, int handle, juce::Point<double> from, juce::Point<double> to,
                juce::ModifierKeys mods = {}) {
        juce::Component *w = pc->getWorld();
        const juce::Point<float> down = pc->patcherToWorld(from.x, from.y).toFloat();
        pc->boxMouseDown(v, boxviewtest::event(w, down, mods), kHoverSizer, handle);
        pc->boxMouseDrag(v, boxviewtest::event(w, pc->patcherToWorld(to.x, to.y).toFloat(), mods, down, true));
        pc->boxMouseUp(v, boxviewtest::event(w, pc->patcherToWorld(to.x, to.y).toFloat(), mods, down, true));
    }
};

TEST_F(CanvasPlainBoxes, AGrowyBoxKeepsItsProportionsAndAZeroStartSideWritesNoNaN) {
    lock(false);
    BoxComponent *v = make("boxviewplain", "@patching_rect 100 50 40 20");
    ASSERT_NE(v, nullptr);
    t_jbox *b = v->getBox();
    // The growth flags are the class's; set here as a class would.
    b->growy = 1;
    pc->getSelectedBoxes().addToSelection(v);
    // Bottom-right handle dragged right: the height follows the width.
    resize(v, 4, {140, 70}, {180, 71});
    // The pointer goes 40 to the right, so the width is 40 + 40 = 80. The box started at 40 by 20,
    // two to one, so the height becomes 40, and the single pixel downwards does not count.
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 80);
    EXPECT_DOUBLE_EQ(b->patching_rect.height, 40);
    // Right handle of a width-only box: the height stays; with shift it keeps proportions.
    b->growy = 0;
    resize(v, 3, {180, 70}, {200, 90});
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 100);
    EXPECT_DOUBLE_EQ(b->patching_rect.height, 40);
    b->growboth = 1;
    resize(v, 5, {150, 90}, {150, 110}, juce::ModifierKeys::shiftModifier);
    // The bottom edge goes down by 20, so the height is 40 + 20 = 60. The ratio of 100 to 40 then
    // asks for a width of 60 * 2.5 = 150. The extra 50 is shared by both sides, which moves x from
    // 100 to 75.
    EXPECT_DOUBLE_EQ(b->patching_rect.height, 60);
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 150) << "the sides grow evenly to keep the ratio";
    EXPECT_DOUBLE_EQ(b->patching_rect.x, 75);
    // A box of zero height keeps that axis rather than dividing by it.
    b->patching_rect = {100, 50, 40, 0};
    resize(v, 4, {140, 50}, {160, 70}, juce::ModifierKeys::shiftModifier);
    // A ratio taken from a height of zero would be infinite or no number and would spread into the
    // whole rectangle. Only finiteness is asked for here, not particular sizes.
    EXPECT_TRUE(std::isfinite(b->patching_rect.width));
    EXPECT_TRUE(std::isfinite(b->patching_rect.height));
    EXPECT_TRUE(std::isfinite(b->patching_rect.x));
}

TEST_F(CanvasPlainBoxes, ShiftScalesAWidthOnlyBoxWithItsFontAndReleasingShiftRestoresTheFont) {
    lock(false);
    BoxComponent *v = make("boxviewprobe", "@patching_rect 100 50 40 20 @fontsize 12");
    ASSERT_NE(v, nullptr);
    t_jbox *b = v->getBox();
    ASSERT_NE(object_attr_get(&b->header, gensym("fontsize")), nullptr);
    pc->getSelectedBoxes().addToSelection(v);
    juce::Component *w = pc->getWorld();
    const juce::Point<float> down = pc->patcherToWorld(140, 60).toFloat();
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Pressed without shift, since the key is meant to work while the drag is running.
    pc->boxMouseDown(v, boxviewtest::event(w, down), kHoverSizer, 3);
    pc->boxMouseDrag(v, boxviewtest::event(w, pc->patcherToWorld(180, 60).toFloat(), shift, down, true));
    EXPECT_GT(b->fontsize, 12) << "scaled with its font";
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 80);
    // The width counts from the press, 40 + 30 = 70, and not from the 80 of the step before. The
    // font has to come back to exactly 12, which is why the size at the start is the one that
    // matters and not a scaling back from the larger one.
    pc->boxMouseDrag(v, boxviewtest::event(w, pc->patcherToWorld(170, 60).toFloat(), {}, down, true));
    EXPECT_DOUBLE_EQ(b->fontsize, 12) << "without shift the font size of the start returns";
    EXPECT_DOUBLE_EQ(b->patching_rect.width, 70);
    pc->boxMouseUp(v, boxviewtest::event(w, pc->patcherToWorld(170, 60).toFloat(), {}, down, true));
}

}  // namespace
