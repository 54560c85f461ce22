// Bubbles and feedback of the canvas without a display: bubble fades and placement, assistance
// circles and texts, move and size feedback with grid snapping, the signal probe and its meter,
// the palette target's pulse, the inspector button, the resize handle under the pointer and the
// scale tool.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"
#include "box_view_fixture.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "rux.h"
#include "rux_inlet.h"
#include "rux_jpatchline.h"
#include "rux_newobject.h"
#include "rux_preferences.h"
#include "patcher/boxes/jbox_assist.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_inspector.h"
#include "patcher/cords/jpatchline.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/bubble_component.h"
#include "view/canvas/editing/canvas_listeners.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/editing/canvas_preferences.h"
#include "view/canvas/boxes/inspector_button.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/canvas_test_util.h"

namespace {

// Drives a canvas of five boxes and two cords and checks how its listeners and overlays answer.
// Tests send mouse events or set the hover state directly, then read the current bubble, text or
// probe from the listener, or the last text from the clue window. Two small box classes registered
// here answer probe calls and count them in globals, so tests compare a count with one taken
// before the action. The message loop is run briefly where posted work has to finish.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

// ---- A source of signal cords: its probe answers a value and a level.

struct t_fbsignal {
    t_object ob;
    void *out;
};
// What the signal source answers when probed: the value, then the level. Tests set both before
// hovering, and the last numbers stay for the next test.
double g_value = 0.25;
double g_level = 0.5;
// Never set back to zero, so a test notes the count first and checks the difference.
int g_starts = 0, g_ends = 0;

void *fbsignal_new(t_symbol *, long, t_atom *);
// Registers the class on the first call and returns the same pointer afterwards. SetUp calls it
// before load(), so the class is known when the boxes with the text "fbsignal" are made;
// fbsignal_new calls it again to allocate from it.
t_class *fbsignal_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("fbsignal", reinterpret_cast<t_method>(fbsignal_new), nullptr, sizeof(t_fbsignal), nullptr, A_GIMME,
                  0);
    // The plus sign turns a lambda without captures into a plain function pointer, which the cast
    // to t_method needs.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *) {
                        ++g_starts;
                        return static_cast<void *>(nullptr);
                    }),
                    "signal_startprobe", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *) {
                        ++g_ends;
                        return static_cast<void *>(nullptr);
                    }),
                    "signal_endprobe", A_CANT, 0);
    // Answers only when no value pointer is passed and the atoms have room for two entries: the
    // value goes first, the level second, with count set to 2 and status to 0. In any other case
    // nothing is written, so the caller's count and status stay as they were.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *, long, long, long *status, double *value, long *count,
                                                      t_atom *atoms) {
                        if (!value && count && atoms && *count >= 2) {
                            atom_setfloat(atoms, g_value);
                            atom_setfloat(atoms + 1, g_level);
                            *count = 2;
                            *status = 0;
                        }
                        return static_cast<void *>(nullptr);
                    }),
                    "signal_probevalue", A_CANT, 0);
    // Signal cords may join it.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *) { return static_cast<void *>(nullptr); }), "signal",
                    A_CANT, 0);
    // Kind 1 gives "in" and any other kind "out", so inlet 1 reads "in 1" and outlet 0 reads "out
    // 0". The 64 bytes include the terminator.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *, void *, long kind, long index, char *s) {
                        std::snprintf(s, 64, "%s %ld", kind == 1 ? "in" : "out", index);
                        return static_cast<void *>(nullptr);
                    }),
                    "assist", A_CANT, 0);
    // The right inlet is cold.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbsignal *, void *, long index, long *info) {
                        *info = index == 1;
                        return static_cast<void *>(nullptr);
                    }),
                    "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}
void *fbsignal_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_fbsignal *>(object_alloc(fbsignal_class()));
    if (!x) return nullptr;
    // Adds the inlet with index 1, the one that the inletinfo method above reports as cold.
    intin(x, 1);
    // The outlet's type is what makes the cord from s to t a signal cord; the probe test asserts
    // that type before it hovers.
    x->out = outlet_new(x, "signal");
    return x;
}

// A matrix source: its outlet carries "pxm_matrix", and it counts the probe calls it gets, as a
// matrix operator box answers them (no value comes back; the box feeds the probe window itself).
struct t_fbmatrix {
    t_object ob;
    void *out;
};
// Like the signal counts, these run on between tests and are compared with a number taken first.
int g_matrix_starts = 0, g_matrix_values = 0, g_matrix_ends = 0;
// Starts at -1, which is no outlet index, so a 0 found later must have come from a probe call.
long g_matrix_index = -1;

void *fbmatrix_new(t_symbol *, long, t_atom *);
// Registered once, like the signal class, but by the one test that uses it, just before it makes
// its two boxes.
t_class *fbmatrix_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("fbmatrix", reinterpret_cast<t_method>(fbmatrix_new), nullptr, sizeof(t_fbmatrix), nullptr, A_GIMME,
                  0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbmatrix *) {
                        ++g_matrix_starts;
                        return static_cast<void *>(nullptr);
                    }),
                    "pxm_matrix_startprobe", A_CANT, 0);
    // Keeps the second of the two long arguments. For a cord from outlet 0 the test expects 0
    // here.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbmatrix *, long, long index) {
                        ++g_matrix_values;
                        g_matrix_index = index;
                        return static_cast<void *>(nullptr);
                    }),
                    "pxm_matrix_probevalue", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbmatrix *) {
                        ++g_matrix_ends;
                        return static_cast<void *>(nullptr);
                    }),
                    "pxm_matrix_endprobe", A_CANT, 0);
    // Matrix cords may join it.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_fbmatrix *, t_symbol *, long, t_atom *) {
                        return static_cast<void *>(nullptr);
                    }),
                    "pxm_matrix", A_GIMME, 0);
    class_register(gensym("box"), c);
    return c;
}
void *fbmatrix_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<t_fbmatrix *>(object_alloc(fbmatrix_class()));
    if (!x) return nullptr;
    // A cord from this outlet carries the type "pxm_matrix", which sends the probe down the path
    // of the pxm_matrix_ methods instead of the signal_ ones.
    x->out = outlet_new(x, "pxm_matrix");
    return x;
}

// ---- A replaceable clock for the fades.
int64_t g_now = 1000;
// Time stands still between steps unless a test adds to g_now, so a fade moves on by exactly the
// amount added. The number isn't set back between tests; only differences count.
int64_t fake_now() { return g_now; }

// Boxes a (10, 10) and b (100, 100) joined a to b, c (200, 10) alone, and the signal source s
// (300, 200) joined to t (300, 280); an unlocked view with the real box and cord views.
class CanvasFeedback : public canvastest::CanvasFixture {
protected:
    // The order matters: the signal class and the real box and cord views are in place before
    // load() builds the patcher from its text, and the canvas pointer is copied after that.
    void SetUp() override {
        CanvasFixture::SetUp();
        fbsignal_class();
        boxcomponent_install(nullptr);
        patchlinecomponent_install();
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 100) +
                 "," + ruxtest::newobj_json("c", "lprobe c", 200, 10) + "," +
                 ruxtest::newobj_json("s", "fbsignal", 300, 200) + "," + ruxtest::newobj_json("t", "fbsignal", 300, 280),
             ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("s", 0, "t", 0));
        pc = canvas;
        // With snapping off, boxes stay at the coordinates the tests give them; the grid test
        // turns it on for itself.
        setView("gridsnap", 0);
        // A fixed work area of 1000 by 800 makes placement independent of the monitor, and the
        // expected sides in the bubble tests are worked out from it.
        MyBubbleComponent::setWorkAreaForTests(juce::Rectangle<int>(0, 0, 1000, 800));
        // TearDown reads these by position, so the order here (assistance, layoutbubbles,
        // probeenable) must match the indexes 0, 1 and 2 there.
        saved = {preferences_getchar("assistance"), preferences_getchar("layoutbubbles"),
                 preferences_getchar("probeenable")};
        fontname = preferences_getsym("system_fontname");
        // JUCE keeps the current modifiers in a static, so a key set by one test would still count
        // as held in the next.
        juce::ModifierKeys::currentModifiers = {};
    }
    void TearDown() override {
        preferences_setchar("assistance", saved[0]);
        preferences_setchar("layoutbubbles", saved[1]);
        preferences_setchar("probeenable", saved[2]);
        // A null name means that no font was read in SetUp, and then there is nothing to put back.
        if (fontname) preferences_setsym("system_fontname", fontname);
        juce::ModifierKeys::currentModifiers = {};
        // What the test left waiting runs before the patcher goes, as in the program.
        main_idletick();
        // The clock and the work area are given back only after the patcher is gone, so whatever
        // asks for them during its teardown still gets the test's values.
        CanvasFixture::TearDown();
        MyBubbleMessageComponent::setClockForTests(nullptr);
        MyBubbleComponent::setWorkAreaForTests(std::nullopt);
        settle();
    }

    // Returns the first cord in the patcher's list that leaves the given box, or null if there is
    // none. It ignores the outlet, so it names a cord clearly only for a box with a single
    // outgoing cord, as a, s and m have here.
    t_object *cordFrom(const char *from) const {
        for (long i = 0; i < linklist_getsize(patcher->lines); ++i)
            if (reinterpret_cast<rux::t_jpatchline *>(cord(i))->box1 == box(from)) return cord(i);
        return nullptr;
    }
    juce::MouseEvent eventOn(juce::Component *c, juce::Point<float> p, juce::ModifierKeys mods = {},
                             juce::Point<float> down = {-1e6f, -1e6f}) const {
        // The far-off default stands for "no press point given": the press is then put at p and
        // the event doesn't count as dragged. With p at (40, 7) and a press at (7, 7) the two
        // differ, so the event counts as a drag.
        if (down.x < -1e5f) down = p;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, c, c, now,
                                down, now, 1, p != down);
    }
    // A move of the pointer over a box view at a canvas point.
    void overBox(const char *id, double x, double y, juce::ModifierKeys mods = {}) {
        auto *v = viewOf(id);
        // A mouse event carries a position relative to its component, so the canvas point goes
        // first to the world's pixels and from there to the box view's own.
        const juce::Point<float> p = v->getLocalPoint(pc->getWorld(), pc->patcherToWorld(x, y)).toFloat();
        // The canvas's handler is called directly, so the real pointer neither has to move nor
        // affects the result.
        pc->boxMouseMove(v, eventOn(v, p, mods));
    }
    // This and the next two accessors rely on the order of the canvas's listeners: assistance at
    // 0, sizing at 1, signal probe at 2. If another kind of listener sits in that place, the cast
    // gives null.
    AssistancePatcherComponentListener *assistance() const {
        return dynamic_cast<AssistancePatcherComponentListener *>(pc->getListeners()[0]);
    }
    SizingPatcherComponentListener *sizing() const {
        return dynamic_cast<SizingPatcherComponentListener *>(pc->getListeners()[1]);
    }
    SignalProbePatcherComponentListener *probe() const {
        return dynamic_cast<SignalProbePatcherComponentListener *>(pc->getListeners()[2]);
    }
    // The middle of an inlet or outlet of a box, in canvas units.
    juce::Point<double> ioMiddle(const char *id, long index, bool outlet) const {
        t_rect io{};
        // The rectangle comes back relative to the box, so the box's own position is added below.
        // For a box at (10, 10) and a rectangle at (5, 18) of 10 by 4, the middle is (20, 30).
        EXPECT_EQ(jbox_getiorect(box(id), view, index, outlet ? 1 : 0, &io, nullptr), RUX_ERR_NONE);
        const t_rect r = box(id)->patching_rect;
        return {r.x + io.x + io.width / 2, r.y + io.y + io.height / 2};
    }

    PatcherComponent *pc = nullptr;
    std::vector<char> saved;
    t_symbol *fontname = nullptr;
};

// A message bubble with a fixed text, for placement and fades.
MyBubbleMessageComponent *new_bubble(const std::string &text = "some help") {
    // Tests don't delete the bubble: dismissBubble() ends it, at once or after its fade out. Once
    // it has gone, the pointer must not be used.
    auto *b = new MyBubbleMessageComponent(nullptr);
    b->setMessage(text);
    return b;
}

}  // namespace

// ---- Bubbles

TEST_F(CanvasFeedback, ABubbleWithoutFadesShowsAtOnceAndGoesAtOnce) {
    // Counted as a difference, so a bubble that is alive for another reason doesn't disturb the
    // check.
    const int before = MyBubbleMessageComponent::liveCount();
    MyBubbleMessageComponent *b = new_bubble();
    b->positionNearPoint({400, 400}, {390, 390, 20, 20});
    b->showBubble();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getOpacity(), 1.0);
    // With no fade time set there is nothing to blend, so no snapshot is taken and the opacity is
    // 1 from the start.
    EXPECT_FALSE(b->hasSnapshot());
    EXPECT_EQ(MyBubbleMessageComponent::liveCount(), before + 1);
    b->dismissBubble();
    EXPECT_EQ(MyBubbleMessageComponent::liveCount(), before);
}

TEST_F(CanvasFeedback, AFadeClimbsToItsTargetAndEndsThereEvenCloseToItsEnd) {
    // The clock has to be replaced before showBubble(), since the fade's start is measured with
    // it.
    MyBubbleMessageComponent::setClockForTests(fake_now);
    const int before = MyBubbleMessageComponent::liveCount();
    MyBubbleMessageComponent *b = new_bubble();
    b->fadeInTime = 200;
    b->fadeOutTime = 250;
    b->positionNearPoint({400, 400}, {390, 390, 20, 20});
    b->showBubble();
    // A fade works on a snapshot of the bubble, taken when it is shown, and begins at opacity 0.
    EXPECT_TRUE(b->hasSnapshot());
    EXPECT_EQ(b->getOpacity(), 0.0);
    double last = 0;
    // Five steps of 33 come to 165 of the 200 units, so the opacity must rise at each step and
    // still be below 1 after the last.
    for (int i = 0; i < 5; ++i) {
        g_now += 33;
        b->step();
        EXPECT_GT(b->getOpacity(), last);
        EXPECT_LT(b->getOpacity(), 1.0);
        last = b->getOpacity();
    }
    // Less than one interval before the end: the fade jumps to its target instead of dividing
    // by a fraction of a step.
    g_now += 20;
    // The clock now stands at 185 of 200. The 15 that are left are less than half a step, yet the
    // opacity must land exactly on 1 and stay finite.
    b->step();
    EXPECT_TRUE(std::isfinite(b->getOpacity()));
    EXPECT_EQ(b->getOpacity(), 1.0);
    b->dismissBubble();
    EXPECT_TRUE(b->isFadingOut());
    // During the fade out the bubble still exists and counts as live; only the step that finishes
    // the fade removes it.
    EXPECT_EQ(MyBubbleMessageComponent::liveCount(), before + 1);
    // A clock that jumped past the end finishes the fade: the bubble deletes itself.
    g_now += 100000;
    b->step();
    // The pointer b is dead from here on, so the check reads only the static count.
    EXPECT_EQ(MyBubbleMessageComponent::liveCount(), before);
}

TEST_F(CanvasFeedback, BubblesKeepToTheWorkAreaBesideTheirPoint) {
    struct Case {
        juce::Point<int> p;
        int side;
        bool left, above;
    } cases[] = {
        {{100, 100}, MyBubbleComponent::kLeft, false, false},
        {{980, 100}, MyBubbleComponent::kRight, true, false},  // near the right edge
        {{100, 790}, MyBubbleComponent::kLeft, false, true},   // near the bottom
        {{980, 790}, MyBubbleComponent::kRight, true, true},
    };
    // At (980, 100) only 20 pixels are left on the right, so the arrow sits on the bubble's right
    // and the body lies to the left of the point. At (100, 790) only 10 are left below, so the
    // body must end at or above the target's top, 780.
    for (const Case &c : cases) {
        MyBubbleMessageComponent *b = new_bubble();
        const juce::Rectangle<int> target(c.p.x - 10, c.p.y - 10, 20, 20);
        b->positionNearPoint(c.p, target);
        EXPECT_EQ(b->getSide(), c.side) << c.p.toString();
        const juce::Rectangle<int> body = b->getScreenBody();
        // Both comparisons are made against a flag, so a body that goes left or above without need
        // fails too.
        EXPECT_EQ(body.getRight() < c.p.x, c.left) << c.p.toString();
        EXPECT_EQ(body.getBottom() <= target.getY(), c.above) << c.p.toString();
        // The bounds take in the arrow, while getScreenBody() is the text box alone; that is why
        // the point lies in the one and not necessarily in the other.
        EXPECT_TRUE(b->getBounds().contains(c.p)) << "the arrow reaches the point";
        b->dismissBubble();
    }
}

TEST_F(CanvasFeedback, ABubbleBesideARectangleTakesTheSideWithMostRoomAndItsMinimumWidth) {
    struct Case {
        juce::Rectangle<int> r;
        int side;
    } cases[] = {
        {{850, 380, 100, 40}, MyBubbleComponent::kRight},  // most room on the left: arrow on the right
        {{20, 380, 100, 40}, MyBubbleComponent::kLeft},
        {{450, 700, 100, 40}, MyBubbleComponent::kBottom},
        {{450, 20, 100, 40}, MyBubbleComponent::kTop},
    };
    // The first rectangle has 850 pixels free on its left, 50 on its right and 380 above and
    // below, so the body goes left and the arrow right. The third has 700 above, 450 on either
    // side and 60 below, so the body goes above and the arrow to the bottom.
    for (const Case &c : cases) {
        MyBubbleMessageComponent *b = new_bubble("x");
        // The text is a single letter, so a width of 120 can only come from this minimum.
        b->minimumWidth = 120;
        b->positionNearRect(c.r);
        EXPECT_EQ(b->getSide(), c.side) << c.r.toString();
        EXPECT_GE(b->getScreenBody().getWidth(), 120);
        EXPECT_FALSE(b->getScreenBody().intersects(c.r)) << c.r.toString();
        b->dismissBubble();
    }
}

TEST_F(CanvasFeedback, ABubbleTooWideForEitherSideStaysInsideTheWorkArea) {
    // Replaces the fixture's larger area; TearDown removes it. The point in the middle leaves 150
    // pixels on each side, too little for the long text.
    MyBubbleComponent::setWorkAreaForTests(juce::Rectangle<int>(0, 0, 300, 800));
    MyBubbleMessageComponent *b = new_bubble("a text long enough that it takes most of the work area's width");
    b->positionNearPoint({150, 400}, {140, 390, 20, 20});
    EXPECT_TRUE(juce::Rectangle<int>(0, 0, 300, 800).contains(b->getScreenBody())) << b->getScreenBody().toString();
    b->dismissBubble();
}

// Without a compositing window manager whatever a window leaves transparent shows black: the
// bubble is then an opaque box of the clue window's colours, no larger than its body, shown and
// gone without a fade, and the canvas draws the circle round the inlet or outlet.
TEST_F(CanvasFeedback, OnADesktopThatCannotShowTransparencyABubbleIsAnOpaqueBoxInTheClueColours) {
    // Set before the pointer moves, because the bubble made by that move has to find the desktop
    // opaque.
    MyBubbleComponent::setTranslucentForTests(false);
    preferences_setchar("assistance", 1);
    const juce::Point<double> m = ioMiddle("a", 0, true);
    overBox("a", m.x, m.y);
    AssistanceComponent *a = assistance()->getCurrent();
    ASSERT_NE(a, nullptr);
    MyBubbleMessageComponent *b = a->getBubble();
    ASSERT_NE(b, nullptr);
    t_jrgba background{}, text{};
    // The expected colours are read from the clue window itself, so the test holds for whatever
    // colours it uses. Their alpha is replaced by 1, as an opaque window can't show any other.
    rux::jclue_getcolours(&background, &text);
    EXPECT_TRUE(b->isOpaqueBox());
    EXPECT_TRUE(b->isOpaque());
    EXPECT_EQ(b->getFillColour(), juce::Colour::fromFloatRGBA(static_cast<float>(background.red),
                                                              static_cast<float>(background.green),
                                                              static_cast<float>(background.blue), 1.0f));
    EXPECT_EQ(b->textColour, juce::Colour::fromFloatRGBA(static_cast<float>(text.red), static_cast<float>(text.green),
                                                         static_cast<float>(text.blue), 1.0f));
    EXPECT_EQ(b->getBounds(), b->getScreenBody()) << "the window is the body: no arrow, no circle round it";
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getOpacity(), 1.0) << "shown at once";
    EXPECT_TRUE(a->isVisible()) << "the canvas draws the circle";
    // The target is in screen pixels and the circle's bounds are in the canvas's, so the canvas's
    // screen position is added before the two centres are compared.
    EXPECT_EQ(pc->getScreenBounds().getPosition() + a->getBounds().getCentre(), a->getTarget().getCentre());
    // Leaving the outlet takes the box away at once.
    const int before = MyBubbleMessageComponent::liveCount();
    // The middle of the box is away from its inlets and outlets, so moving there ends the
    // assistance.
    const t_rect r = box("a")->patching_rect;
    overBox("a", r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(assistance()->getCurrent(), nullptr);
    EXPECT_EQ(MyBubbleMessageComponent::liveCount(), before - 1);
    // Undone here, since the fixture's TearDown resets the clock and the work area but not this
    // setting.
    MyBubbleComponent::setTranslucentForTests(std::nullopt);
}

// ---- Assistance

TEST_F(CanvasFeedback, AnInletOrOutletGetsACircleAndItsTextInABubble) {
    preferences_setchar("assistance", 1);
    struct Case {
        long index;
        bool outlet;
        int kind;
        bool cold;
    } cases[] = {
        {0, false, kHoverInlet, false},
        {1, false, kHoverInlet, true},  // the right inlet of the source is cold
        {0, true, kHoverOutlet, false},
    };
    // The pointer goes straight from one inlet or outlet to the next without leaving the box, so
    // each pass also checks that the former assistance is replaced.
    for (const Case &c : cases) {
        const juce::Point<double> m = ioMiddle("t", c.index, c.outlet);
        overBox("t", m.x, m.y);
        ASSERT_EQ(pc->gesture.hoverKind, c.kind);
        AssistanceComponent *a = assistance()->getCurrent();
        ASSERT_NE(a, nullptr);
        MyBubbleMessageComponent *b = a->getBubble();
        ASSERT_NE(b, nullptr);
        char expected[rux::kAssistSize] = {0};
        long info = 0;
        // The expected text is asked of the box, with kind 2 for an outlet and 1 for an inlet, the
        // same numbering that the assist method above tests.
        rux::jbox_getassiststring(expected, box("t"), c.outlet ? 2 : 1, c.index, &info);
        EXPECT_EQ(b->getMessage(), expected);
        EXPECT_EQ(a->isColdInlet(), c.cold);
        EXPECT_TRUE(b->hasTargetCircle());
        // A cold inlet gets a blue circle; hot inlets and outlets get a red one, all at an alpha
        // of 0.3.
        EXPECT_EQ(b->getCircleColour(), (c.cold ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f));
        EXPECT_EQ(b->paintsBody, 1);
        EXPECT_EQ(b->fadeInTime, 200);
        EXPECT_EQ(b->fadeOutTime, 250);
    }
    const t_rect t = box("t")->patching_rect;
    overBox("t", t.x + t.width / 2, t.y + t.height / 2);
    EXPECT_EQ(assistance()->getCurrent(), nullptr);
}

TEST_F(CanvasFeedback, WithAssistanceOffOnlyTheCircleShowsAndTheTextGoesToTheClueWindow) {
    preferences_setchar("assistance", 0);
    const juce::Point<double> m = ioMiddle("c", 0, false);
    overBox("c", m.x, m.y);
    AssistanceComponent *a = assistance()->getCurrent();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getBubble(), nullptr);
    // The bubble still exists with assistance off, because it draws the circle; only its body is
    // left unpainted.
    EXPECT_EQ(a->getBubble()->paintsBody, 0);
    EXPECT_TRUE(a->getBubble()->hasTargetCircle());
    // The title is the first word of the box's text "lprobe c", its class name.
    EXPECT_EQ(rux::jclue_lastshown().title, "lprobe");
    EXPECT_EQ(rux::jclue_lastshown().text, a->getText());
    // Off the inlet but over the box, the clue text is emptied, not left standing.
    overBox("c", 230, 20);
    EXPECT_EQ(rux::jclue_lastshown().text, "");
    // Nothing in presentation.
    setView("presentation", 1);
    overBox("c", m.x, m.y);
    EXPECT_EQ(assistance()->getCurrent(), nullptr);
}

// ---- Layout feedback

TEST_F(CanvasFeedback, MoveAndSizeFeedbackGoToABubbleOrUnderATitleToTheClueWindow) {
    SelectableComponent *c = viewOf("c");
    pc->getSelectedBoxes().addToSelection(c);
    pc->setHover(kHoverBox, c, 0);
    const t_rect r = box("c")->patching_rect;
    // These properties play the part of a drag's start. The box doesn't move in this test;
    // starting 7 to the left and 3 below gives changes of 7 and -3, and a start width 20 smaller
    // gives a growth of 20.
    c->getProperties().set("start_x", r.x - 7);
    c->getProperties().set("start_y", r.y + 3);
    c->getProperties().set("start_width", r.width - 20);
    c->getProperties().set("start_height", r.height);
    // The font decides the wording: with Arial the text holds only the two changes, with Lato
    // below it also has the description and position.
    preferences_setsym("system_fontname", gensym("Arial"));
    // The loop ends with layoutbubbles at 0, and the checks after it rely on that: they read their
    // titles from the clue window.
    for (char bubbles : {1, 0}) {
        preferences_setchar("layoutbubbles", bubbles);
        // Goes to all listeners of the canvas, as a real drag would, and not to the sizing
        // listener alone.
        pc->callListeners([&](PatcherComponentListener *l) {
            l->boxMoveBegan(pc);
            l->boxesMoved(pc);
        });
        EXPECT_EQ(sizing()->getText(), "\xce\x94x: 7 \xce\x94y: -3");
        EXPECT_EQ(sizing()->getTitle(), "Move Object");
        if (bubbles) {
            ASSERT_NE(sizing()->getBubble(), nullptr);
            EXPECT_EQ(sizing()->getBubble()->getMessage(), sizing()->getText());
            // Layout feedback has no fade in, unlike the 200 of assistance.
            EXPECT_EQ(sizing()->getBubble()->fadeInTime, 0);
        } else {
            EXPECT_EQ(sizing()->getBubble(), nullptr);
            EXPECT_EQ(rux::jclue_lastshown().title, "Move Object");
            EXPECT_EQ(rux::jclue_lastshown().text, sizing()->getText());
        }
        pc->callListeners([&](PatcherComponentListener *l) { l->boxMoveEnded(pc); });
        EXPECT_EQ(sizing()->getBubble(), nullptr);
    }
    // Another font: one box tells its description and position.
    preferences_setsym("system_fontname", gensym("Lato"));
    pc->callListeners([&](PatcherComponentListener *l) {
        l->boxMoveBegan(pc);
        l->boxesMoved(pc);
    });
    // Only the end of the text is compared, as the box's description comes before it. The
    // positions are cut to whole numbers.
    const std::string tail = "dx: 7 dy: -3, x: " + std::to_string(static_cast<int>(r.x)) +
                             " y: " + std::to_string(static_cast<int>(r.y));
    EXPECT_NE(sizing()->getText().find(tail), std::string::npos) << sizing()->getText();
    pc->callListeners([&](PatcherComponentListener *l) {
        l->boxMoveEnded(pc);
        l->boxResizeBegan(pc);
        l->boxesResized(pc);
    });
    EXPECT_EQ(rux::jclue_lastshown().title, "Size Object");
    EXPECT_NE(sizing()->getText().find("\xce\x94w: 20, w: "), std::string::npos) << sizing()->getText();
    // With a second box selected, the next resize call must change the title to the plural without
    // a new begin call.
    pc->getSelectedBoxes().addToSelection(viewOf("a"));
    pc->callListeners([&](PatcherComponentListener *l) { l->boxesResized(pc); });
    EXPECT_EQ(sizing()->getTitle(), "Size Objects");
    pc->callListeners([&](PatcherComponentListener *l) { l->boxResizeEnded(pc); });
    EXPECT_EQ(rux::jclue_lastshown().text, "");
}

TEST_F(CanvasFeedback, GridSnapMovesTheSelectionByTheReferenceBoxesSnapAndCtrlTurnsItAround) {
    // The grid is 15 by 15 by default; box c sits at (203, 17) after a move step.
    object_attr_setlong(view, gensym("gridsnap"), 1);
    struct Case {
        bool gridsnap, ctrl, snaps;
    } cases[] = {{true, false, true}, {true, true, false}, {false, true, true}, {false, false, false}};
    // Ctrl inverts the setting: boxes snap when exactly one of gridsnap and Ctrl is on.
    for (const Case &k : cases) {
        setView("gridsnap", k.gridsnap);
        // The snap call gets no mouse event, so Ctrl is set in JUCE's current modifiers instead.
        juce::ModifierKeys::currentModifiers = k.ctrl ? juce::ModifierKeys::commandModifier : juce::ModifierKeys();
        t_rect r = box("c")->patching_rect;
        r.x = 203;
        r.y = 17;
        object_attr_setvalueof(box("c"), gensym("patching_rect"), 0, nullptr);
        t_atom a[4];
        // Reads x, y, width and height as neighbours in memory, which holds only while t_rect
        // keeps them as four doubles in that order.
        for (int i = 0; i < 4; ++i) atom_setfloat(a + i, (&r.x)[i]);
        object_attr_setvalueof(box("c"), gensym("patching_rect"), 4, a);
        // Read again in each pass, since a snap in an earlier pass has already moved box a.
        t_rect ra = box("a")->patching_rect;
        t_atom boxes[2];
        atom_setobj(boxes, box("c"));
        atom_setobj(boxes + 1, box("a"));
        // Box c is the reference: its own snap decides the distance, and box a follows by that
        // distance even if it ends up off the grid.
        snapSelectionToGrid(pc, 2, boxes, &box("c")->header, kSnapLeft | kSnapTop | kSnapMove, false);
        // On a grid of 15 the line nearest to 203 is 210 and the one nearest to 17 is 15. So both
        // boxes move by 7 and -2, or not at all.
        const double gx = k.snaps ? 210 : 203, gy = k.snaps ? 15 : 17;
        EXPECT_EQ(box("c")->patching_rect.x, gx) << k.gridsnap << k.ctrl;
        EXPECT_EQ(box("c")->patching_rect.y, gy) << k.gridsnap << k.ctrl;
        EXPECT_EQ(box("c")->patching_rect.width, r.width) << "a move keeps the size";
        EXPECT_EQ(box("a")->patching_rect.x, ra.x + (gx - 203)) << "every box moves by the same amount";
        EXPECT_EQ(box("a")->patching_rect.y, ra.y + (gy - 17));
    }
}

// ---- Signal probe

TEST_F(CanvasFeedback, TheMeterLightsThreeDecibelsASegment) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double level;
        int lit;
    } cases[] = {{1.0, 12}, {2.0, 12}, {0.0, 0}, {-1.0, 0}, {0.5, 10}, {0.8414, 12}, {0.7, 11},
                 {std::nan(""), 0}, {inf, 12}, {-inf, 0}};
    // A level of 1 is 0 dB and lights all 12. 0.5 is about -6 dB, two segments fewer, so 10; 0.7
    // is about -3.1 dB, so 11. 0.8414 is just above -1.5 dB, half a segment, and still counts as
    // full. Zero, negative levels and NaN light none, and levels above 1 stop at 12.
    for (const Case &c : cases) EXPECT_EQ(SignalBubbleMessageComponent::litSegments(c.level, 12), c.lit) << c.level;
}

TEST_F(CanvasFeedback, ASignalCordUnderThePointerShowsItsValueAndLevelUntilThePointerLeaves) {
    preferences_setchar("probeenable", 1);
    t_object *sc = cordFrom("s");
    ASSERT_NE(sc, nullptr);
    ASSERT_EQ(rux::jpatchline_gettype(reinterpret_cast<rux::t_jpatchline *>(sc)), gensym("signal"));
    // Set before the hover, because the first reading is taken as soon as the probe starts.
    g_value = 0.25;
    g_level = 1.0;
    const int starts = g_starts, ends = g_ends;
    pc->setHover(kHoverCord, pc->findCordView(sc), 0);
    ASSERT_NE(probe()->getProbed(), nullptr);
    EXPECT_EQ(g_starts, starts + 1);
    SignalBubbleMessageComponent *b = probe()->getBubble();
    ASSERT_NE(b, nullptr);
    // The value is written with four decimals.
    EXPECT_EQ(b->getMessage(), "0.2500");
    EXPECT_EQ(b->level, 1.0);
    EXPECT_EQ(b->minimumWidth, 53.0);
    EXPECT_EQ(b->extraHeight, 10.0);
    // The meter follows every tick, the text every third.
    g_value = 0.5;
    g_level = 0.0;
    // The first tick after the change already brings the new level; the text is checked only after
    // the third, when it must have changed.
    probe()->step();
    EXPECT_EQ(b->level, 0.0);
    probe()->step();
    probe()->step();
    EXPECT_EQ(b->getMessage(), "0.5000");
    pc->setHover(kHoverNothing, nullptr, 0);
    EXPECT_EQ(probe()->getProbed(), nullptr);
    // The bubble is gone with the hover, so b isn't used any more.
    EXPECT_EQ(probe()->getBubble(), nullptr);
    EXPECT_EQ(g_ends, ends + 1);
    // The cord's own flag has to be cleared as well as the listener's pointer.
    EXPECT_EQ(reinterpret_cast<rux::t_jpatchline *>(sc)->probing, 0);
}

TEST_F(CanvasFeedback, NothingIsProbedWhileProbingIsOffOrOnACordWithoutSignal) {
    for (char on : {0, 1}) {
        preferences_setchar("probeenable", on);
        for (const char *from : {"s", "a"}) {
            // The signal cord with probing on is the one pair that does start a probe, so it is
            // left out; the other three must do nothing.
            if (on && std::string(from) == "s") continue;
            pc->setHover(kHoverCord, pc->findCordView(cordFrom(from)), 0);
            EXPECT_EQ(probe()->getProbed(), nullptr) << from << int(on);
            EXPECT_EQ(probe()->getBubble(), nullptr);
            EXPECT_EQ(reinterpret_cast<rux::t_jpatchline *>(cordFrom(from))->probing, 0);
            // Clears the hover, so the next pass enters its cord afresh.
            pc->setHover(kHoverNothing, nullptr, 0);
        }
    }
}

TEST_F(CanvasFeedback, AMatrixCordUnderThePointerStartsItsSourcesProbeWhichGoesOnWithoutABubble) {
    preferences_setchar("probeenable", 1);
    // The class must be registered before the next two lines make boxes from its name.
    fbmatrix_class();
    t_object *m = newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect 300 100 60 20 @text fbmatrix @id m");
    t_object *n = newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect 300 150 60 20 @text fbmatrix @id n");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(n, nullptr);
    t_atom c[4], rv;
    // The arguments of connect are the source box, its outlet, the destination box and its inlet:
    // here outlet 0 of m to inlet 0 of n. A result of 0 means that the cord was made.
    atom_setobj(c, m);
    atom_setlong(c + 1, 0);
    atom_setobj(c + 2, n);
    atom_setlong(c + 3, 0);
    object_method_typed(patcher, gensym("connect"), 4, c, &rv);
    ASSERT_EQ(atom_getlong(&rv), 0);
    ASSERT_EQ(box("m"), reinterpret_cast<t_jbox *>(m));
    t_object *mc = cordFrom("m");
    ASSERT_NE(mc, nullptr);
    // The cord was added after load(), so this also checks that the canvas gave it a view; the
    // hover below needs one.
    ASSERT_NE(pc->findCordView(mc), nullptr);
    const int starts = g_matrix_starts, values = g_matrix_values, ends = g_matrix_ends;
    pc->setHover(kHoverCord, pc->findCordView(mc), 0);
    EXPECT_EQ(g_matrix_starts, starts + 1);
    EXPECT_EQ(g_matrix_values, values + 1) << "asked for a value, which starts its delivery";
    EXPECT_EQ(g_matrix_index, 0);
    EXPECT_EQ(probe()->getProbed(), nullptr) << "no bubble follows a matrix cord";
    EXPECT_EQ(probe()->getBubble(), nullptr);
    pc->setHover(kHoverNothing, nullptr, 0);
    // Here a matrix cord differs from a signal cord, whose probe ends as soon as the pointer
    // leaves.
    EXPECT_EQ(g_matrix_ends, ends) << "the probe window goes on showing the cord's matrix";
    // Removing the cord ends its source's probe.
    object_free(mc);
    // The end call comes now, exactly once, though the pointer left the cord earlier.
    EXPECT_EQ(g_matrix_ends, ends + 1);
}

TEST_F(CanvasFeedback, TheProbeEndsWhenItsCordGoes) {
    preferences_setchar("probeenable", 1);
    t_object *sc = cordFrom("s");
    pc->setHover(kHoverCord, pc->findCordView(sc), 0);
    ASSERT_NE(probe()->getProbed(), nullptr);
    const int ends = g_ends;
    // The cord is freed while it is still hovered and probed. The listener must drop its pointer
    // to it, and the source must still get its end call.
    object_free(sc);
    EXPECT_EQ(probe()->getProbed(), nullptr);
    EXPECT_EQ(g_ends, ends + 1);
}

// ---- Palette target

TEST_F(CanvasFeedback, ThePaletteTargetPulsesBetweenAboutPointTwoAndPointEight) {
    pc->showPaletteTarget(40, 40);
    PaletteTargetComponent *t = pc->getPaletteTarget();
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->getOpacity(), 0.2);
    double top = 0, bottomAfterTop = 1;
    // Twelve steps are enough to climb from 0.2 to the top and come most of the way down again.
    for (int i = 0; i < 12; ++i) {
        t->step();
        top = std::max(top, t->getOpacity());
        // The lowest value is followed only once the top has passed 0.75; otherwise the starting
        // 0.2 would count as the bottom.
        if (top > 0.75) bottomAfterTop = std::min(bottomAfterTop, t->getOpacity());
    }
    EXPECT_NEAR(top, 0.8, 1e-9);
    EXPECT_NEAR(bottomAfterTop, 0.3, 0.11);
    // Together with the line above, the bottom may lie anywhere from 0.19 to 0.41.
    EXPECT_GE(bottomAfterTop, 0.19);
    pc->hidePaletteTarget();
}

// ---- Inspector button and resize handle

TEST_F(CanvasFeedback, TheInspectorButtonAsksForTheInspectorOnlyWhenReleasedInside) {
    const t_rect r = box("c")->patching_rect;
    // Two units in from the left edge at half height is where the button appears.
    overBox("c", r.x + 2, r.y + r.height / 2);
    auto *button = dynamic_cast<InspectorButtonComponent *>(pc->inspectorButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBoxView(), viewOf("c"));
    const long before = rux::jpatcher_lastinspectorrequest().count;
    // In the button's own pixels: (7, 7) lies inside it, (40, 7) well to its right.
    const juce::Point<float> mid(7, 7), outside(40, 7);
    button->mouseDown(eventOn(button, mid));
    EXPECT_TRUE(button->isPressed());
    // Dragging out releases the pressed look, and letting go there must not send a request.
    button->mouseDrag(eventOn(button, outside, {}, mid));
    EXPECT_FALSE(button->isPressed());
    button->mouseUp(eventOn(button, outside, {}, mid));
    EXPECT_EQ(rux::jpatcher_lastinspectorrequest().count, before);
    button->mouseDown(eventOn(button, mid));
    button->mouseUp(eventOn(button, mid));
    const rux::InspectorRequest &req = rux::jpatcher_lastinspectorrequest();
    // The request record is kept between tests, so only the rise of its count shows that this
    // click sent one.
    EXPECT_EQ(req.count, before + 1);
    EXPECT_EQ(req.selector, gensym("inspector"));
    EXPECT_EQ(req.box, &box("c")->header);
    EXPECT_EQ(req.patcher, reinterpret_cast<t_object *>(patcher));
    // Away from the edge, or with a modifier, there is no button.
    overBox("c", r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(pc->inspectorButton, nullptr);
    overBox("c", r.x + 2, r.y + r.height / 2, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(pc->inspectorButton, nullptr);
}

TEST_F(CanvasFeedback, WhileAnObjectBoxIsEditedTheButtonAsksForTheObjectList) {
    auto *bv = dynamic_cast<BoxComponent *>(viewOf("c"));
    ASSERT_NE(bv, nullptr);
    // The same spot on the box gives the same button, but while the box's text is edited a click
    // asks for "objectlist" instead of "inspector".
    ASSERT_TRUE(bv->beginEditing(nullptr));
    ASSERT_EQ(pc->getEditBox(), bv);
    const t_rect r = box("c")->patching_rect;
    overBox("c", r.x + 2, r.y + r.height / 2);
    auto *button = dynamic_cast<InspectorButtonComponent *>(pc->inspectorButton);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->objectListTest());
    const juce::Point<float> mid(7, 7);
    button->mouseDown(eventOn(button, mid));
    // The mode is settled at the press, before the release sends the request.
    EXPECT_TRUE(button->isObjectListMode());
    button->mouseUp(eventOn(button, mid));
    EXPECT_EQ(rux::jpatcher_lastinspectorrequest().selector, gensym("objectlist"));
}

TEST_F(CanvasFeedback, TheResizeHandleFollowsThePointerAndGoesWithItsBoxView) {
    const t_rect r = box("c")->patching_rect;
    // The bottom-right corner, inside the box.
    overBox("c", r.x + r.width - 3, r.y + r.height - 6);
    BoxSizingComponent *h = pc->sizingOverlay;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getHandle(), 3) << "a plain box resizes its width only";
    EXPECT_TRUE(h->isActive());
    // In the middle of the box no handle applies, so the overlay is removed and not just hidden.
    overBox("c", r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(pc->sizingOverlay, nullptr);
    overBox("c", r.x + r.width - 3, r.y + r.height - 6);
    ASSERT_NE(pc->sizingOverlay, nullptr);
    // The handle goes with its box.
    object_free(box("c"));
    // The canvas's pointer must already be null when the box is freed, without waiting for the
    // message loop.
    EXPECT_EQ(pc->sizingOverlay, nullptr);
    settle();
}

// ---- Scale tool

TEST_F(CanvasFeedback, TheScaleToolScalesBoxesAndTheirSpacingAsOneUndoableStep) {
    preferences_setchar("layoutbubbles", 0);
    SelectedComponentSet &sel = pc->getSelectedBoxes();
    sel.addToSelection(viewOf("a"));
    sel.addToSelection(viewOf("c"));
    // The rectangles before the drag; both passes are measured against them, as each ends with an
    // undo.
    const t_rect a0 = box("a")->patching_rect, c0 = box("c")->patching_rect;
    // Adding a component to a JUCE parent doesn't hand over ownership, so the test deletes the
    // frame itself at the end.
    auto *frame = new BoxScalingComponent(pc);
    pc->getLayer(kLayerEditing)->addAndMakeVisible(frame);
    // The bounds come first, as the handle's position below is worked out from the selection's
    // width and height.
    frame->updateSelectionBounds();
    frame->resized();
    const double w = frame->selection[2];
    // The bottom-right handle, in the frame's pixels (zoom 1, margin 6).
    const juce::Point<float> handle(static_cast<float>(6 + w), static_cast<float>(6 + frame->selection[3]));
    ASSERT_EQ(frame->handleAt(static_cast<int>(handle.x), static_cast<int>(handle.y)), 4);
    struct Case {
        bool ctrl;  // spacing only
    } cases[] = {{false}, {true}};
    for (const Case &k : cases) {
        const juce::ModifierKeys mods = k.ctrl ? juce::ModifierKeys::commandModifier : juce::ModifierKeys();
        // Pulling the handle right by the full width w makes the selection twice as wide and
        // leaves its height alone. Boxes a and c start at x 10 and 200, so their distance goes
        // from 190 to 380.
        const juce::Point<float> to = handle + juce::Point<float>(static_cast<float>(w), 0);
        frame->mouseDown(eventOn(frame, handle, mods));
        frame->mouseDrag(eventOn(frame, to, mods, handle));
        const t_rect a1 = box("a")->patching_rect, c1 = box("c")->patching_rect;
        EXPECT_NEAR(c1.x - a1.x, 2 * (c0.x - a0.x), 0.5) << "the spacing doubles";
        if (k.ctrl)
            EXPECT_EQ(c1.width, c0.width) << "spacing mode keeps the sizes";
        else
            EXPECT_NEAR(c1.width, 2 * c0.width, 0.5) << "scale mode doubles the sizes";
        if (!k.ctrl) {
            // Compares only the start of the text: rfind from position 0 finds a match there or
            // nowhere. The height is left open.
            EXPECT_EQ(frame->getFeedback().rfind("width=200.0% height=", 0), 0u) << frame->getFeedback();
        }
        EXPECT_EQ(rux::jclue_lastshown().title, k.ctrl ? "Scale Object Spacing" : "Scale Objects");
        frame->mouseUp(eventOn(frame, to, mods, handle));
        // Letting go closes the undo transaction that the drag opened, which is what makes a
        // single undo enough.
        EXPECT_EQ(pc->gesture.transactionOpen, 0);
        object_method(object_attr_getobj(patcher, gensym("controller")), gensym("undo"));
        EXPECT_EQ(box("c")->patching_rect.x, c0.x) << "one undo takes the whole drag back";
        EXPECT_EQ(box("c")->patching_rect.width, c0.width);
        // After the undo the boxes are small again, so the frame is fitted anew; the second pass
        // presses at the same handle point.
        frame->updateSelectionBounds();
        frame->resized();
    }
    pc->deleteBoxScaling();
    delete frame;
}
