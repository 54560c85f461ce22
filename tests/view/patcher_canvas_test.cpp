// The canvas a patcher view owns: its component tree, views coming and going with the
// patcher's notifications, the gate that decides whether a box's object hears the mouse, the
// view's attributes and methods that reach the canvas, and the graphics context the view lends.
#include "canvas_test_util.h"

#include "app/startup/main_idletick.h"
#include "common/toolkit_environment.h"
#include "patcher/document/jpatcher_boxlisteners.h"
#include "patcher/patcher_test_util.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "tools/clue/jclue.h"
#include "view/canvas/toolbar_caption.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using canvastest::CanvasFixture;

using Canvas = CanvasFixture;

TEST_F(Canvas, SixLayersCoverTheWorldWithPatcherOriginAtItsCentre) {
    three();
    juce::Component *world = canvas->getWorld();
    // With its top left at -32768 in its parent, the world's pixel (32768, 32768) falls on the
    // parent's origin. That pixel stands for patcher (0, 0), which leaves room for negative
    // coordinates.
    EXPECT_EQ(world->getBounds(), juce::Rectangle<int>(-32768, -32768, 65536, 65536));
    // Bottom to top: 1, 0, 2, 3, 4, 5.
    const int order[] = {kLayerBackground, kLayerBoxes, kLayerCords, kLayerEditing, kLayerBadges, kLayerPresentation};
    // A layer's number names it and says nothing of its depth. Child 0 is the rearmost, and it is
    // the background, layer 1, below the boxes' layer 0.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(world->getChildComponent(i), canvas->getLayer(order[i])) << i;
        EXPECT_EQ(canvas->getLayer(order[i])->getBounds(), juce::Rectangle<int>(0, 0, 65536, 65536));
    }
    EXPECT_EQ(canvas->getLayer(6), nullptr);
    EXPECT_EQ(canvas->getLayer(-1), nullptr);
    // Box a at patcher (10, 10) sits there in the world, offset by the origin, as high as its text
    // makes it.
    t_rect ra{};
    // The height depends on the font in use, so it is asked of the box and rounded to whole pixels
    // as component bounds need. The rest is fixed: 32768 + 10 = 32778.
    ASSERT_EQ(jbox_get_rect_for_view(&box("a")->header, view, &ra), 0);
    EXPECT_EQ(viewOf("a")->getBounds(), juce::Rectangle<int>(32778, 32778, 60, 0).withHeight(juce::roundToInt(ra.height)))
        << ra.height;
    EXPECT_EQ(viewOf("a")->getParentComponent(), canvas->getLayer(kLayerBoxes));
    EXPECT_NE(canvas->findCordView(cord(0)), nullptr);
    EXPECT_EQ(canvas->findCordView(cord(0))->getParentComponent(), canvas->getLayer(kLayerCords));
    EXPECT_EQ(canvas->getBoxViews().size(), 3u);
}

TEST_F(Canvas, ZoomfactorRePlacesViewsAndTheVisibleRectFollows) {
    three();
    object_attr_setfloat(view, gensym("zoomfactor"), 2.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(view, gensym("zoomfactor")), 2.0);
    // Zoom scales distances from the origin, which itself stays at 32768. Box b at patcher (100,
    // 10), 60 wide, lands 200 and 20 pixels from it and is 120 wide.
    EXPECT_EQ(viewOf("b")->getBounds(), juce::Rectangle<int>(32768 + 200, 32768 + 20, 120, 2 * heightOf("b")));
    // Starting from -1 makes the checks below fail if the method leaves the rectangle unwritten.
    t_rect r = {-1, -1, -1, -1};
    object_method(view, gensym("getvisiblecanvasrect"), &r);
    // The zoom keeps the centre in view as far as the canvas lets it.
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    // The visible rectangle is in patcher units, so the viewport's pixels are divided by the zoom:
    // 400 pixels at zoom 2 show 200 units.
    EXPECT_NEAR(r.width, canvas->getViewport()->getViewWidth() / 2.0, 1e-6);
    EXPECT_NEAR(r.height, canvas->getViewport()->getViewHeight() / 2.0, 1e-6);
    // Zooms that are not positive and finite change nothing.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        // NaN compares false with everything, so a test such as "zoom <= 0" would let it through.
        // The zoom of 2 from above must survive all three values.
        object_attr_setfloat(view, gensym("zoomfactor"), bad);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(view, gensym("zoomfactor")), 2.0) << bad;
    }
}

TEST_F(Canvas, CoordinatesRoundTripThroughTheWorld) {
    three();
    canvas->setZoom(1.5);
    const juce::Point<int> w = canvas->patcherToWorld(10.5, 20);
    // World points are whole pixels: 10.5 * 1.5 = 15.75 becomes 16, while 20 * 1.5 = 30 is exact.
    EXPECT_EQ(w, juce::Point<int>(32768 + 16, 32768 + 30));
    double x = 0, y = 0;
    canvas->worldToPatcher(w, &x, &y);
    // The way back starts from the rounded pixel, so x returns as 10.67 and not as 10.5. Code that
    // converts back and forth repeatedly would drift.
    EXPECT_NEAR(x, 16 / 1.5, 1e-6);
    EXPECT_NEAR(y, 20, 1e-6);
    // Through the screen and back; in the canvas's own pixels the scroll position counts.
    long sx = 0, sy = 0;
    canvas->patcherToScreen(40, 60, &sx, &sy);
    canvas->screenToPatcher(sx, sy, &x, &y);
    // Screen coordinates are whole pixels too, and a pixel at this zoom is two thirds of a unit,
    // hence the tolerance of one unit.
    EXPECT_NEAR(x, 40, 1.0);
    EXPECT_NEAR(y, 60, 1.0);
    EXPECT_EQ(canvas->canvasToWindowPoint(40, 60), juce::Point<int>(60, 90));
    // The content must be larger than the viewport, or the viewport would clamp the scroll
    // position set next.
    canvas->getContent()->setSize(2000, 2000);
    canvas->getViewport()->setViewPosition(30, 15);
    // The scroll offset is subtracted after zooming: 60 - 30 = 30 and 90 - 15 = 75.
    EXPECT_EQ(canvas->canvasToWindowPoint(40, 60), juce::Point<int>(30, 75));
}

TEST_F(Canvas, BoxesAndCordsComeAndGoWithTheNotifications) {
    three();
    t_jbox *a = box("a");
    // The notification is sent by hand and the box itself is not freed. Just its view goes, so the
    // same pointer can be announced again below.
    object_method(view, gensym("boxnotify"), gensym("free"), a);
    EXPECT_EQ(canvas->findBoxView(&a->header), nullptr);
    EXPECT_EQ(canvas->getBoxViews().size(), 2u);
    object_method(view, gensym("boxnotify"), gensym("newobject"), a);
    ASSERT_NE(canvas->findBoxView(&a->header), nullptr);
    object_method(view, gensym("boxnotify"), gensym("newobject"), a);
    EXPECT_EQ(canvas->getBoxViews().size(), 3u) << "a box has one view";
    // A one-atom notification, or one without its object, does nothing.
    object_method(view, gensym("boxnotify"), gensym("free"), nullptr);
    EXPECT_EQ(canvas->getBoxViews().size(), 3u);

    // Keeps the address of the removed view for comparison. It is not dereferenced after the call,
    // as the view does not outlive its removal.
    struct Heard : PatcherComponentListener {
        SelectableComponent *removed = nullptr;
        void cordViewRemoved(PatcherComponent *, SelectableComponent *v) override { removed = v; }
    } listener;
    canvas->addListener(&listener);
    // Taken before the notification, since the lookup finds nothing once the cord's view is gone.
    SelectableComponent *cv = canvas->findCordView(cord(0));
    object_method(view, gensym("linenotify"), gensym("free"), cord(0));
    EXPECT_EQ(listener.removed, cv);
    EXPECT_EQ(canvas->findCordView(cord(0)), nullptr);
    object_method(view, gensym("linenotify"), gensym("newobject"), cord(0));
    EXPECT_NE(canvas->findCordView(cord(0)), nullptr);
    // Wiretaps only repaint the cord; the view still hears them.
    object_method(view, gensym("linenotify"), gensym("addwiretap"), cord(0));
    object_method(view, gensym("linenotify"), gensym("removewiretap"), cord(0));
    // The listener is a local of this test while the canvas belongs to the fixture, so it must
    // leave the canvas's list before the scope ends.
    canvas->removeListener(&listener);
    const auto *h = rux::patcherview_heard(view);
    ASSERT_NE(h, nullptr);
    // The view records a notification as its name and its message joined by a space, which also
    // covers messages that change no component.
    EXPECT_NE(std::find(h->begin(), h->end(), "linenotify addwiretap"), h->end());
    EXPECT_NE(std::find(h->begin(), h->end(), "boxnotify newobject"), h->end());
}

TEST_F(Canvas, TheFindRunsOnceATickForBoxesComingAndGoing) {
    three();
    // Comparing with the count after loading keeps earlier runs out of the result.
    const long before = rux::patcherview_findupdates(view);
    object_method(view, gensym("boxnotify"), gensym("free"), box("a"));
    object_method(view, gensym("boxnotify"), gensym("newobject"), box("a"));
    object_method(view, gensym("updatefind"));
    // Two notifications and an explicit request have just marked the find as due without running
    // it. The idle tick then does the work once for all three.
    EXPECT_EQ(rux::patcherview_findupdates(view), before);
    main_idletick();
    EXPECT_EQ(rux::patcherview_findupdates(view), before + 1);
}

// Builds an event to hand straight to a handler, with no window or message loop. The position is
// local to the component and also serves as the mouse-down position; the event is a single click
// that has not been dragged.
juce::MouseEvent click_on(juce::Component *c, float x, float y, juce::ModifierKeys mods = {}) {
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c,
                            juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// The gate: a box's object hears the mouse while the view is locked or "unlockedinteraction"
// is on; otherwise the canvas keeps the event for editing.
TEST_F(Canvas, GateOpensWhenLockedOrUnlockedInteraction) {
    three();
    SelectableComponent *a = viewOf("a");
    const auto e = click_on(a, 5, 5);
    // Enter and move follow the lock, drag follows the interaction flag, and exit passes with
    // either. A view locked without an interaction therefore gives 1, 1, 0, 1.
    const struct {
        long locked, interaction;
        int enter, move, drag, exit;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}};
    for (const auto &k : cases) {
        setView("locked", k.locked);
        setView("unlockedinteraction", k.interaction);
        EXPECT_EQ(canvas->boxEventGate(), k.locked || k.interaction) << k.locked << k.interaction;
        EXPECT_EQ(canvas->boxMouseEnter(a, e), k.enter) << k.locked << k.interaction;
        EXPECT_EQ(canvas->boxMouseMove(a, e), k.move) << k.locked << k.interaction;
        EXPECT_EQ(canvas->boxMouseDrag(a, e), k.drag) << k.locked << k.interaction;
        EXPECT_EQ(canvas->boxMouseExit(a, e), k.exit) << k.locked << k.interaction;
        // The release must come last in the row. It answers whether an interaction was on and then
        // clears the flag, so an earlier call would change the drag and exit answers.
        EXPECT_EQ(canvas->boxMouseUp(a, e), k.interaction) << "a release ends an interaction" << k.locked;
        EXPECT_EQ(object_attr_getlong(view, gensym("unlockedinteraction")), 0);
    }
}

TEST_F(Canvas, ALockedPressOnTheBoxGivesTheObjectTheWholeGesture) {
    three();
    SelectableComponent *a = viewOf("a");
    // Positions are in the box view's own coordinates, so x = -40 is left of the box although the
    // event is still handed to its view.
    const struct {
        long locked;
        juce::ModifierKeys mods;
        float x, y;
        char ignoreclick;
        int down;
    } cases[] = {
        {1, {}, 5, 5, 0, 1},                                  // on the box
        {0, juce::ModifierKeys::ctrlModifier, 5, 5, 0, 1},    // control-click while unlocked
        {0, {}, 5, 5, 0, 0},                                  // an unlocked press is for editing
        {1, {}, -40, 5, 0, 0},                                // beside the box
        {1, {}, 5, 5, 1, 0},                                  // "ignoreclick"
    };
    for (const auto &k : cases) {
        setView("locked", k.locked);
        box("a")->ignoreclick = k.ignoreclick;
        const auto e = click_on(a, k.x, k.y, k.mods);
        EXPECT_EQ(canvas->boxMouseDown(a, e), k.down) << k.locked << k.x << int(k.ignoreclick);
        // A taken press switches "unlockedinteraction" on. That flag is what lets the drag and
        // release that follow reach the object, even in the control-click row where the view is
        // unlocked.
        EXPECT_EQ(object_attr_getlong(view, gensym("unlockedinteraction")), k.down);
        EXPECT_EQ(canvas->boxMouseDrag(a, e), k.down);
        EXPECT_EQ(canvas->boxMouseUp(a, e), k.down);
        // The release has ended the gesture, so the next row starts with the flag off.
        EXPECT_EQ(object_attr_getlong(view, gensym("unlockedinteraction")), 0);
    }
    // A resize handle's press is always for editing.
    setView("locked", 1);
    // Clears the last row's "ignoreclick", leaving the handle arguments as the sole difference
    // from the first row, whose press was taken.
    box("a")->ignoreclick = 0;
    EXPECT_EQ(canvas->boxMouseDown(a, click_on(a, 5, 5), kHoverSizer, 4), 0);
}

TEST_F(Canvas, ViewAttributes) {
    three();
    t_object *client = patchertest::new_recorder();
    // Attaching makes the recorder a client of the view, so it hears the view's attribute changes.
    object_attach_byptr(client, view);
    patchertest::heard().clear();
    // Any non-zero value would do for "on"; the attribute stores 5 as 1. The badge and
    // presentation layers swap visibility with it.
    setView("presentation", 5);
    EXPECT_EQ(object_attr_getlong(view, gensym("presentation")), 1);
    EXPECT_TRUE(canvas->isPresentation());
    EXPECT_FALSE(canvas->getLayer(kLayerBadges)->isVisible());
    EXPECT_TRUE(canvas->getLayer(kLayerPresentation)->isVisible());
    setView("presentation", 0);
    EXPECT_TRUE(canvas->getLayer(kLayerBadges)->isVisible());
    EXPECT_FALSE(canvas->getLayer(kLayerPresentation)->isVisible());
    setView("unlockedinteraction", 1);
    EXPECT_TRUE(canvas->isUnlockedInteraction());
    // A second view is the first one's next.
    t_atom pa;
    atom_setobj(&pa, patcher);
    // A view is made by passing its patcher as the one argument, and it joins the patcher's views
    // behind those already there.
    auto *second = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &pa));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object_attr_getobj(view, gensym("nextview")), second);
    EXPECT_EQ(object_attr_getobj(second, gensym("nextview")), nullptr);
    // Freeing a view must unlink it from its predecessor, or "nextview" would go on giving out a
    // dead pointer.
    freeobject(second);
    EXPECT_EQ(object_attr_getobj(view, gensym("nextview")), nullptr);
    // The canvas tells the view its size changed.
    patchertest::heard().clear();
    canvas->setSize(500, 400);
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified rect"));
    // Detached before it is freed, so the view is not left with a client that no longer exists.
    object_detach_byptr(client, view);
    freeobject(client);
}

TEST_F(Canvas, ShowtargetPutsOnePulsingTargetIntoTheEditingLayer) {
    three();
    // Untyped method arguments travel as pointers, hence the casts. They are an on flag and the
    // target's patcher x and y.
    object_method(view, gensym("showtarget"), reinterpret_cast<void *>(1L), reinterpret_cast<void *>(40L),
                  reinterpret_cast<void *>(50L));
    PaletteTargetComponent *t = canvas->getPaletteTarget();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getParentComponent(), canvas->getLayer(kLayerEditing));
    // The given point becomes the target's top left corner, not its centre.
    EXPECT_EQ(t->getBounds(), juce::Rectangle<int>(32768 + 40, 32768 + 50, 20, 20));
    object_method(view, gensym("showtarget"), reinterpret_cast<void *>(1L), reinterpret_cast<void *>(0L),
                  reinterpret_cast<void *>(0L));
    EXPECT_EQ(canvas->getLayer(kLayerEditing)->getNumChildComponents(), 1) << "the old target goes";
    // Fetched again because the second call replaced the target, which leaves the earlier pointer
    // dangling.
    t = canvas->getPaletteTarget();
    // From 0.2 up by 0.1 to above 0.7, then down to below 0.3, and up again.
    const double want[] = {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.3};
    for (double w : want) {
        // Stepping by hand makes the sequence independent of time. The small tolerance absorbs the
        // rounding of repeatedly adding 0.1, which has no exact binary form.
        t->step();
        EXPECT_NEAR(t->getOpacity(), w, 1e-9);
    }
    object_method(view, gensym("showtarget"), nullptr, nullptr, nullptr);
    EXPECT_EQ(canvas->getPaletteTarget(), nullptr);
    EXPECT_EQ(canvas->getLayer(kLayerEditing)->getNumChildComponents(), 0);
}

TEST_F(Canvas, APatcherFreedTakesItsViewsWithTheirCanvasesAndHostedComponents) {
    three();
    // A SafePointer becomes null when its component is deleted, so the checks after the free need
    // not touch dead memory.
    juce::Component::SafePointer<PatcherComponent> alive(canvas);
    juce::Component::SafePointer<SelectableComponent> boxView(viewOf("a"));
    // A component a box hands over while the canvas has no view for it is the view's.
    juce::Component::SafePointer<juce::Component> hosted(new juce::Component());
    // The view passes itself where a box is expected, which gives an object that the canvas has no
    // box view for.
    object_method(view, gensym("setcontainedcomponent"), view, hosted.getComponent());
    EXPECT_NE(hosted.getComponent(), nullptr);
    t_atom pa;
    atom_setobj(&pa, patcher);
    auto *second = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &pa));
    ASSERT_NE(second, nullptr);
    juce::Component::SafePointer<PatcherComponent> secondCanvas(patchercomponent_of_view(second));
    ASSERT_NE(secondCanvas.getComponent(), nullptr);
    freeobject(patcher);
    // The patcher and its view are gone by now, so the fixture's pointers are cleared rather than
    // left dangling.
    patcher = nullptr;
    view = nullptr;
    EXPECT_EQ(alive.getComponent(), nullptr);
    EXPECT_EQ(secondCanvas.getComponent(), nullptr);
    EXPECT_EQ(boxView.getComponent(), nullptr);
    EXPECT_EQ(hosted.getComponent(), nullptr);
}

TEST_F(Canvas, WithoutAnInstalledMakerBoxesAndCordsGetStandingViews) {
    // The makers must go before loading, because the views are created as the boxes and cords
    // arrive.
    patchercomponent_set_boxview_maker(nullptr);
    patchercomponent_set_cordview_maker(nullptr);
    three();
    ASSERT_NE(viewOf("a"), nullptr);
    // The view is not of the test's own class, so it came from the canvas's fallback and not from
    // a maker.
    EXPECT_EQ(dynamic_cast<canvastest::StandInBoxView *>(viewOf("a")), nullptr);
    EXPECT_EQ(viewOf("b")->getBounds(), juce::Rectangle<int>(32768 + 100, 32768 + 10, 60, heightOf("b")));
    EXPECT_NE(canvas->findCordView(cord(0)), nullptr);
    // In a presentation view a box in the presentation stands at its presentation rectangle.
    box("b")->presentation = 1;
    box("b")->presentation_rect = t_rect{5, 6, 70, 30};
    // With a time above zero the boxes would travel to their new places and the bounds read next
    // could be on the way.
    object_attr_setlong(patcher, gensym("boxanimatetime"), 0);  // placed at once
    setView("presentation", 1);
    EXPECT_EQ(viewOf("b")->getBounds(), juce::Rectangle<int>(32768 + 5, 32768 + 6, 70, 30));
    setView("presentation", 0);
    EXPECT_EQ(viewOf("b")->getBounds(), juce::Rectangle<int>(32768 + 100, 32768 + 10, 60, heightOf("b")));
    // A box selected before its view came gets one at once.
    canvas->removeBoxView(&box("c")->header);
    t_atom c;
    atom_setobj(&c, box("c"));
    object_attr_setvalueof(view, gensym("selectedboxes"), 1, &c);
    ASSERT_EQ(canvas->getSelectedBoxes().getNumSelected(), 1);
    // The selection holds views and not boxes, so selecting a box without a view has to create one
    // first.
    EXPECT_EQ(canvas->getSelectedBoxes().getSelectedItem(0), viewOf("c"));
    // A cord is no box: it gets no box view.
    EXPECT_EQ(canvas->ensureBoxView(cord(0)), nullptr);
}

TEST_F(Canvas, ScrollingShowsARectangleWithTheLeastMove) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("far", "lprobe far", 900, 700));
    // Box "far" at (900, 700) lies well outside a canvas of 400 by 300, so showing it needs a
    // scroll both ways.
    canvas->setSize(400, 300);
    const t_rect v0 = canvas->getVisibleCanvasRect();
    EXPECT_EQ(v0.x, 0);
    EXPECT_EQ(v0.y, 0);
    canvas->scrollToShow(t_rect{900, 700, 60, 20}, false);
    t_rect v = canvas->getVisibleCanvasRect();
    // The least move brings the rectangle's far edges just to the edges of the view: 900 + 60 =
    // 960 and 700 + 20 = 720. Centring it would scroll further.
    EXPECT_NEAR(v.x + v.width, 960, 1);
    EXPECT_NEAR(v.y + v.height, 720, 1);
    // Already shown: nothing moves.
    canvas->scrollToShow(t_rect{900, 700, 10, 10}, false);
    const t_rect same = canvas->getVisibleCanvasRect();
    EXPECT_EQ(same.x, v.x);
    EXPECT_EQ(same.y, v.y);
    // A tinge with the scroll flag brings its boxes into view.
    t_atom a;
    atom_setobj(&a, box("a"));
    // Box a is now above and to the left of the view, so this scroll goes backwards. The last
    // argument is the scroll flag.
    object_method(view, gensym("tinge"), reinterpret_cast<void *>(1L), &a, reinterpret_cast<void *>(1L), nullptr,
                  reinterpret_cast<void *>(1L));
    v = canvas->getVisibleCanvasRect();
    EXPECT_LE(v.x, 10);
    EXPECT_LE(v.y, 10);
}

TEST_F(Canvas, TheCanvasGrowsWithItsBoxesOnceATick) {
    three();
    const int before = canvas->getContent()->getWidth();
    // Writing the field directly tells nobody, so the view is placed by hand on the next line and
    // the canvas is asked to update after that.
    box("c")->patching_rect.x = 3000;
    viewOf("c")->updateZoomedBounds();
    canvas->setCanvasUpdate();
    canvas->setCanvasUpdate();
    // Both requests are still waiting for the idle tick, so moving many boxes costs one update.
    EXPECT_EQ(canvas->getContent()->getWidth(), before);
    main_idletick();
    // The content reaches to the right edge of the farthest box: 3000 + 60 at zoom 1.
    EXPECT_EQ(canvas->getContent()->getWidth(), 3060);
}

TEST_F(Canvas, APendingScrollIsWhatTheViewShows) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("far", "lprobe far", 900, 700));
    // The last argument asks for an animated scroll. No message loop runs in this test, so the
    // viewport stays at its start.
    canvas->scrollToPoint(300, 200, true);
    ASSERT_TRUE(canvas->getViewport()->isAnimating());
    EXPECT_EQ(canvas->getViewport()->getViewPosition(), juce::Point<int>(0, 0)) << "still moving";
    t_rect r = {};
    object_method(view, gensym("getvisiblecanvasrect"), &r);
    // The view reports where the scroll will end and not where it stands, so code that asks in the
    // middle of an animation works with the final place.
    EXPECT_DOUBLE_EQ(r.x, 300);
    EXPECT_DOUBLE_EQ(r.y, 200);
}

TEST_F(Canvas, TheHoverSizingHandleShowsItsClueAndGoesWhenTheMouseLeaves) {
    three();
    // Preferences are shared by the whole process, so the old value is kept here and put back at
    // the end.
    const char bubbles = preferences_getchar("layoutbubbles");
    preferences_setchar("layoutbubbles", 1);
    SelectableComponent *a = viewOf("a");
    // The last argument makes this a hover handle, which deletes itself when the mouse leaves. The
    // one below is a selection handle, which does not.
    auto *hover = new BoxSizingComponent(4, a, true);
    canvas->getLayer(kLayerBoxes)->addAndMakeVisible(hover);
    // The canvas keeps a plain pointer to the hover handle, so the handle must clear it when it
    // goes.
    canvas->sizingOverlay = hover;
    auto *marker = new BoxSizingComponent(3, a, false);
    canvas->getLayer(kLayerEditing)->addAndMakeVisible(marker);
    // The count is compared relatively, since clues shown earlier in the process are in it too.
    const long shown = rux::jclue_lastelement().shows;
    hover->mouseEnter(click_on(hover, 1, 1));
    EXPECT_EQ(rux::jclue_lastelement().shows, shown + 1);
    EXPECT_EQ(rux::jclue_lastelement().element, "growbox");
    EXPECT_EQ(rux::jclue_lastelement().classname, "jpatcher");
    // Taken before the exits, as the plain pointer to the hover handle is dead after its own exit.
    juce::Component::SafePointer<juce::Component> hoverAlive(hover), markerAlive(marker);
    marker->mouseExit(click_on(marker, 1, 1));
    EXPECT_NE(markerAlive.getComponent(), nullptr) << "a selection handle stays";
    hover->mouseExit(click_on(hover, 1, 1));
    EXPECT_EQ(hoverAlive.getComponent(), nullptr);
    EXPECT_EQ(canvas->sizingOverlay, nullptr);
    EXPECT_TRUE(rux::jclue_lastshown().title.empty());
    EXPECT_TRUE(rux::jclue_lastshown().text.empty());
    // Its box going takes the other handles along.
    canvas->removeBoxView(&box("a")->header);
    EXPECT_EQ(markerAlive.getComponent(), nullptr);
    preferences_setchar("layoutbubbles", bubbles);
}

TEST_F(Canvas, SelectionColourIsAPreference) {
    three();
    long ac = 0;
    t_atom *av = nullptr;
    // The call allocates the atoms when given no array, and the caller must free them, as is done
    // below.
    ASSERT_EQ(preferences_getatoms("box_selectioncolor", &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), 0.5);
    sysmem_freeptr(av);
    // Four atoms give red, green, blue and alpha from 0 to 1: 0.5 becomes 0x80 in a colour
    // channel.
    EXPECT_EQ(PatcherComponent::getSelectionColour(), juce::Colour(0xff808080).withAlpha(0.5f));
    t_atom red[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(red + i, i == 0 || i == 3 ? 1 : 0);
    preferences_setatoms("box_selectioncolor", 4, red);
    // Grey at half alpha is written back, because the changed preference would otherwise reach the
    // tests that follow. The red above took effect at the next read, so the colour is not held
    // from earlier calls.
    EXPECT_EQ(PatcherComponent::getSelectionColour(), juce::Colours::red);
    t_atom grey[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(grey + i, 0.5);
    preferences_setatoms("box_selectioncolor", 4, grey);
    EXPECT_EQ(preferences_getlong("patcher_scrollanimatetime"), 200);
    EXPECT_EQ(preferences_getlong("patcher_boxfadetime"), 200);
}

// ---- The graphics context a view lends

TEST(PatcherViewGraphics, KeptByTheViewForgottenWithIt) {
    EXPECT_EQ(patcherview_get_jgraphics(nullptr), nullptr);
    // The pointer 8 is no context and must not be followed: the null view has to be refused first.
    EXPECT_EQ(patcherview_set_jgraphics(nullptr, reinterpret_cast<t_jgraphics *>(8)), RUX_ERR_GENERIC);
    rux::t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    t_atom a;
    atom_setobj(&a, p);
    auto *v = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(rux::patcherview_jgraphics_slot(v), nullptr);
    EXPECT_EQ(patcherview_get_jgraphics(v), nullptr);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *g = jgraphics_create(s);
    EXPECT_EQ(patcherview_set_jgraphics(v, g), RUX_ERR_NONE);
    EXPECT_EQ(patcherview_get_jgraphics(v), g);
    // The getter and the slot must agree, as code may read the context through either.
    EXPECT_EQ(*rux::patcherview_jgraphics_slot(v), g) << "the view's own field";
    // A second view lends its own.
    auto *v2 = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    EXPECT_EQ(patcherview_get_jgraphics(v2), nullptr);
    EXPECT_EQ(patcherview_set_jgraphics(v, nullptr), RUX_ERR_NONE);
    EXPECT_EQ(patcherview_get_jgraphics(v), nullptr);
    // An object that stands in for a view keeps one too.
    t_object *stand_in = patchertest::new_recorder();
    // This object has no such field, so its context is kept outside it, yet set and get behave as
    // for a view.
    EXPECT_EQ(rux::patcherview_jgraphics_slot(stand_in), nullptr);
    patcherview_set_jgraphics(stand_in, g);
    EXPECT_EQ(patcherview_get_jgraphics(stand_in), g);
    patcherview_set_jgraphics(stand_in, nullptr);
    EXPECT_EQ(patcherview_get_jgraphics(stand_in), nullptr);
    freeobject(stand_in);
    // The context goes before the surface it draws on, and no object refers to it any more. The
    // views are freed before the patcher, which would take them along and leave the later calls
    // with dead pointers.
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    freeobject(v2);
    freeobject(v);
    freeobject(p);
}

// ---- Box listeners

struct t_boxlistener {
    // The object header must come first, because the object functions treat a pointer to the
    // struct as a t_object pointer.
    t_object ob;
    std::vector<std::string> *heard;
};

TEST(BoxListeners, HearTheMouseOverBoxesAndTheListGoesWithItsLast) {
    // Static because the method below is a lambda turned into a plain function pointer. It can
    // capture nothing, but it can reach a static.
    static std::vector<std::string> heard;
    // A class is registered once per process, so repeating the test reuses it instead of
    // registering the name again.
    static t_class *c = nullptr;
    if (!c) {
        c = class_new("canvastest_boxlistener", nullptr, nullptr, sizeof(t_boxlistener), nullptr, 0);
        // A_CANT marks arguments that are passed untyped, so the method receives the box pointer
        // as it was sent.
        for (const char *m : {"boxmouseenter", "boxmousemove", "boxmouseleave"})
            class_addmethod(c, reinterpret_cast<t_method>(+[](t_object *, t_object *box) -> void * {
                                heard.push_back(box ? "box" : "none");
                                return nullptr;
                            }),
                            m, A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    heard.clear();
    rux::t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    auto *l1 = static_cast<t_object *>(object_alloc(c));
    auto *l2 = static_cast<t_object *>(object_alloc(c));
    rux::jpatcher_addboxlistener(p, l1);
    // Adding a listener twice must leave one entry, or it would hear each message twice and one
    // removal would not be enough. Two listeners remain after three calls.
    rux::jpatcher_addboxlistener(p, l1);
    rux::jpatcher_addboxlistener(p, l2);
    ASSERT_NE(p->boxlisteners, nullptr);
    EXPECT_EQ(linklist_getsize(p->boxlisteners), 2);
    // The patcher's own object serves as the box, since the listener's method does no more than
    // test it for null.
    rux::jpatcher_tellboxlisteners(p, gensym("boxmouseenter"), &p->ob);
    EXPECT_EQ(heard.size(), 2u);
    rux::jpatcher_removeboxlistener(p, l1);
    EXPECT_NE(p->boxlisteners, nullptr);
    rux::jpatcher_removeboxlistener(p, l2);
    // Removing the last listener also drops the list and clears the field. Telling the listeners
    // must cope with a null list, which the next call checks by the count staying at 2.
    EXPECT_EQ(p->boxlisteners, nullptr);
    rux::jpatcher_tellboxlisteners(p, gensym("boxmouseleave"), &p->ob);
    EXPECT_EQ(heard.size(), 2u);
    // Listeners still in the list when the patcher goes are not freed with it.
    rux::jpatcher_addboxlistener(p, l1);
    freeobject(p);
    freeobject(l1);
    freeobject(l2);
}

// ---- Toolbar caption

TEST(ToolbarCaption, SizedToItsTextBlackWhenEnabledGreyWhenNot) {
    for (bool enabled : {true, false}) {
        ToolbarCaptionComponent caption("Lock", enabled);
        const juce::Rectangle<int> size = caption.preferredSize();
        EXPECT_EQ(size.getWidth(), caption.font.getStringWidth("Lock") + 5);
        // The font's height is cut to a whole number before the margin is added: 14 + 4 = 18.
        EXPECT_EQ(size.getHeight(), static_cast<int>(caption.font.getHeight()) + 4);
        EXPECT_TRUE(caption.font.isBold());
        EXPECT_FLOAT_EQ(caption.font.getHeight(), 14.0f);
        const juce::Rectangle<int> under = caption.boundsUnder({100, 50, 32, 32});
        // The anchor ends at 50 + 32 = 82 and the caption starts 2 pixels below it. Its centre is
        // that of the anchor, 100 + 16 = 116, give or take rounding.
        EXPECT_EQ(under.getY(), 84);
        EXPECT_NEAR(under.getCentreX(), 116, 3);
        EXPECT_EQ(under.getWidth(), size.getWidth());
        caption.setSize(size.getWidth(), size.getHeight());
        // The image starts fully transparent, so the alpha read back below is that of the caption
        // alone.
        juce::Image img(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        {
            juce::Graphics g(img);
            // Painting the component straight into the image needs no window.
            caption.paintEntireComponent(g, false);
        }
        // Left of the text, inside the rounding: the bubble's own colour.
        const juce::Colour c = img.getPixelAt(2, size.getHeight() / 2);
        const juce::Colour want = enabled ? juce::Colours::black.withAlpha(0.75f) : juce::Colour(128, 128, 128).withAlpha(0.82f);
        // Translucent pixels are stored premultiplied in 8 bits, so a colour read back can be off
        // by a little.
        EXPECT_NEAR(c.getRed(), want.getRed(), 2) << enabled;
        EXPECT_NEAR(c.getFloatAlpha(), want.getFloatAlpha(), 0.01) << enabled;
        // The corner is rounded off.
        EXPECT_LT(img.getPixelAt(0, 0).getFloatAlpha(), want.getFloatAlpha() - 0.1f) << enabled;
        // Somewhere the text is white.
        bool white = false;
        for (int x = 0; x < size.getWidth(); ++x)
            for (int y = 0; y < size.getHeight(); ++y) {
                const juce::Colour p = img.getPixelAt(x, y);
                // Smoothed glyph edges are seldom pure white, hence 230. The bubble is black or
                // grey 128, so its own pixels cannot pass this test.
                white = white || (p.getRed() > 230 && p.getGreen() > 230 && p.getBlue() > 230 && p.getAlpha() > 200);
            }
        EXPECT_TRUE(white) << enabled;
    }
}

}  // namespace
