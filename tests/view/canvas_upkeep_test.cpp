// The upkeep of box and cord views: views placed in their layers and stacking order, following
// the notifications of their boxes and cords and the switches between the locked, unlocked and
// presentation displays, and a box deleted while it is pressed.
#include "canvas_test_util.h"

#include "app/startup/main_idletick.h"

#include "patcher/cords/jpatchline.h"
#include "rux_jbox.h"
#include "rux_linklist.h"
#include "rux_sysmem.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/jdrag.h"

namespace {

using canvastest::CanvasFixture;

class CanvasUpkeep : public CanvasFixture {
protected:
    void boxnotify(const char *what, const char *id) {
        object_method(view, gensym("boxnotify"), gensym(what), box(id));
    }
    // The place of a view among its layer's children, bottom first.
    int stackIndex(const char *id) const {
        juce::Component *v = viewOf(id);
        return v->getParentComponent()->getIndexOfChildComponent(v);
    }
    juce::Component *layerOf(const char *id) const { return viewOf(id)->getParentComponent(); }
    rux::t_jpatchline *line(long i) const { return reinterpret_cast<rux::t_jpatchline *>(cord(i)); }
};

TEST_F(CanvasUpkeep, AHiddenCordVanishesLockedReturnsUnlockedAndNoCordShowsInPresentation) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 80),
         ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("a", 0, "b", 1));
    SelectableComponent *hidden = canvas->findCordView(cord(0));
    SelectableComponent *plain = canvas->findCordView(cord(1));
    line(0)->hidden = 1;
    object_method(view, gensym("linenotify"), gensym("hidden"), cord(0));
    EXPECT_TRUE(hidden->isVisible()) << "unlocked, a hidden cord shows";
    setView("locked", 1);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(plain->isVisible());
    setView("locked", 0);
    EXPECT_TRUE(hidden->isVisible());
    // Hiding a cord while locked.
    setView("locked", 1);
    line(1)->hidden = 1;
    object_method(view, gensym("linenotify"), gensym("hidden"), cord(1));
    EXPECT_FALSE(plain->isVisible());
    line(1)->hidden = 0;
    object_method(view, gensym("linenotify"), gensym("hidden"), cord(1));
    EXPECT_TRUE(plain->isVisible());
    setView("locked", 0);
    setView("presentation", 1);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(plain->isVisible());
    // A cord made while the presentation shows stays hidden too.
    object_method(view, gensym("linenotify"), gensym("free"), cord(1));
    EXPECT_EQ(canvas->findCordView(cord(1)), nullptr);
    object_method(view, gensym("linenotify"), gensym("newobject"), cord(1));
    ASSERT_NE(canvas->findCordView(cord(1)), nullptr);
    EXPECT_FALSE(canvas->findCordView(cord(1))->isVisible());
    setView("presentation", 0);
    EXPECT_TRUE(canvas->findCordView(cord(1))->isVisible());
    EXPECT_TRUE(hidden->isVisible());
}

TEST_F(CanvasUpkeep, DeletingAPressedBoxEndsThePress) {
    three();
    SelectableComponent *a = viewOf("a");
    // A press on box a that moves it and its neighbour.
    const juce::Point<float> p(5, 5);
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), p,
                                juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, a, a, now, p, now, 1, false);
    canvas->boxMouseDown(a, down);
    canvas->gesture.pressedView = a;
    canvas->gesture.pressKind = kHoverBox;
    canvas->gesture.hoverTarget = a;
    canvas->gesture.hoverKind = kHoverBox;
    canvas->gesture.tracked = {a, viewOf("b")};
    canvas->gesture.movingBoxes = 1;
    canvas->getSelectedBoxes().addToSelection(a);
    ASSERT_EQ(canvas->gesture.buttonDown, 1);
    struct Hover : PatcherComponentListener {
        int ended = 0;
        void boxHoverEnded(PatcherComponent *) override { ++ended; }
    } hover;
    canvas->addListener(&hover);
    juce::Component::SafePointer<SelectableComponent> alive(a);
    boxnotify("free", "a");
    canvas->removeListener(&hover);
    EXPECT_EQ(hover.ended, 1) << "the listeners hear the hover end";
    EXPECT_EQ(alive.getComponent(), nullptr);
    EXPECT_EQ(canvas->gesture.buttonDown, 0) << "the press has ended";
    EXPECT_EQ(canvas->gesture.pressedView, nullptr);
    EXPECT_EQ(canvas->gesture.pressKind, kHoverNothing);
    EXPECT_EQ(canvas->gesture.hoverTarget, nullptr) << "and the hover with it";
    EXPECT_EQ(canvas->gesture.hoverKind, kHoverNothing);
    // A moved box that goes ends the move: nothing is tracked any more.
    EXPECT_TRUE(canvas->gesture.tracked.empty());
    EXPECT_EQ(canvas->gesture.movingBoxes, 0);
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 0);
    EXPECT_EQ(canvas->getBoxViews().size(), 2u);
    // The canvas takes the next press as usual.
    SelectableComponent *b = viewOf("b");
    canvas->boxMouseDown(b, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, b, b, now, p, now, 1, false));
    EXPECT_EQ(canvas->gesture.buttonDown, 1);
}

TEST_F(CanvasUpkeep, BoxViewsStackByTheNextBoxOfTheirKind) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 10) + "," +
         ruxtest::newobj_json("c", "lprobe c", 200, 10) + "," + ruxtest::newobj_json("d", "lprobe d", 300, 10));
    juce::Component *fg = canvas->getLayer(kLayerBoxes);
    juce::Component *bg = canvas->getLayer(kLayerBackground);
    // The views stack as the patcher's list does, bottom first.
    std::vector<int> order;
    for (auto *b : rux::jpatcher_items<t_jbox>(patcher->boxes)) order.push_back(stackIndex(b->id->name));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // The patcher restacks as a, b, c, d from the bottom; the views follow from the top down.
    for (const char *id : {"a", "b", "c", "d"}) {
        linklist_chuckobject(patcher->boxes, box(id));
        linklist_append(patcher->boxes, box(id));
    }
    for (const char *id : {"d", "c", "b", "a"}) boxnotify("zorder", id);
    for (const char *id : {"a", "b", "c", "d"}) EXPECT_EQ(stackIndex(id), id[0] - 'a') << id;
    // c goes to the background; a foreground box looks past it to the next foreground box.
    box("c")->background = 1;
    boxnotify("background", "c");
    EXPECT_EQ(layerOf("c"), bg);
    boxnotify("zorder", "b");
    EXPECT_EQ(stackIndex("b") + 1, stackIndex("d")) << "b lies right below d";
    // A background box takes only a background box right above it.
    box("a")->background = 1;
    boxnotify("background", "a");
    EXPECT_EQ(layerOf("a"), bg);
    EXPECT_EQ(stackIndex("a"), bg->getNumChildComponents() - 1) << "a's next box b is in the foreground";
    box("b")->background = 1;
    boxnotify("background", "b");
    EXPECT_EQ(stackIndex("b") + 1, stackIndex("c")) << "b's next box c is in the background";
    EXPECT_EQ(fg->getNumChildComponents(), 1);
    // Back to the foreground, and to the front of the patcher.
    box("b")->background = 0;
    boxnotify("background", "b");
    EXPECT_EQ(layerOf("b"), fg);
    EXPECT_EQ(stackIndex("b") + 1, stackIndex("d"));
    linklist_chuckobject(patcher->boxes, box("b"));
    linklist_append(patcher->boxes, box("b"));
    boxnotify("zorder", "b");
    EXPECT_EQ(stackIndex("b"), fg->getNumChildComponents() - 1);
}

TEST_F(CanvasUpkeep, BoxNotificationsTheViewsFollow) {
    three();
    SelectableComponent *b = viewOf("b");
    // "hidden": hidden in a locked view only.
    box("b")->hidden = 1;
    boxnotify("hidden", "b");
    EXPECT_TRUE(b->isVisible());
    setView("locked", 1);
    EXPECT_FALSE(b->isVisible());
    box("b")->hidden = 0;
    boxnotify("hidden", "b");
    EXPECT_TRUE(b->isVisible());
    // "ignoreclick" counts in the locked display.
    box("b")->ignoreclick = 1;
    boxnotify("ignoreclick", "b");
    bool self = true, children = true;
    b->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    // "canhilite": a locked view wants the focus only for a box that can hilite.
    boxnotify("canhilite", "b");
    EXPECT_FALSE(b->getWantsKeyboardFocus());
    box("b")->canhilite = 1;
    boxnotify("canhilite", "b");
    EXPECT_TRUE(b->getWantsKeyboardFocus());
    // Unlocked, every box takes clicks again.
    setView("locked", 0);
    b->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    // "opaque" and "useimagebuffer" follow the box.
    box("b")->opaque = 1;
    boxnotify("opaque", "b");
    EXPECT_TRUE(b->isOpaque());
    box("b")->useimagebuffer = 1;
    boxnotify("useimagebuffer", "b");
    EXPECT_NE(b->getCachedComponentImage(), nullptr);
    box("b")->useimagebuffer = 0;
    boxnotify("useimagebuffer", "b");
    EXPECT_EQ(b->getCachedComponentImage(), nullptr);
    // "patching_rect" places the view at once and the canvas once a tick.
    box("b")->patching_rect.x = 2000;
    boxnotify("patching_rect", "b");
    EXPECT_EQ(b->getX(), 32768 + 2000);
    // "presentation": a view hidden by it leaves the selection.
    setView("presentation", 1);
    box("c")->presentation = 1;
    boxnotify("presentation", "c");
    EXPECT_TRUE(viewOf("c")->isVisible());
    canvas->getSelectedBoxes().addToSelection(viewOf("c"));
    box("c")->presentation = 0;
    boxnotify("presentation", "c");
    EXPECT_FALSE(viewOf("c")->isVisible());
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 0);
    // Names the views do not follow, and boxes without a view, change nothing.
    EXPECT_FALSE(canvas->boxNotify(gensym("varname_set"), &box("a")->header));
    EXPECT_FALSE(canvas->boxNotify(gensym("hidden"), cord(0)));
}

TEST_F(CanvasUpkeep, ANewBoxClearsTheSelectionsAndIsPlacedForTheDisplay) {
    three();
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    canvas->getSelectedCords().addToSelection(canvas->findCordView(cord(0)));
    canvas->removeBoxView(&box("c")->header);
    box("c")->hidden = 1;
    setView("locked", 1);
    boxnotify("newobject", "c");
    ASSERT_NE(viewOf("c"), nullptr);
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 0);
    EXPECT_EQ(canvas->getSelectedCords().getNumSelected(), 0);
    EXPECT_FALSE(viewOf("c")->isVisible()) << "hidden on lock";
    EXPECT_EQ(viewOf("c")->getBounds().getPosition(), juce::Point<int>(32768 + 200, 32768 + 10));
    setView("locked", 0);
    EXPECT_TRUE(viewOf("c")->isVisible());
    // A cord is no box, and a box of another patcher gets no view here.
    object_method(view, gensym("boxnotify"), gensym("newobject"), cord(0));
    EXPECT_EQ(canvas->findBoxView(cord(0)), nullptr);
    EXPECT_EQ(canvas->getBoxViews().size(), 3u);
}

TEST_F(CanvasUpkeep, ThePresentationShowsOnlyItsBoxesAndKeepsTheVisibleArea) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 10) + "," +
             ruxtest::newobj_json("far", "lprobe far", 3000, 2000),
         ruxtest::line_json("a", 0, "b", 0));
    box("b")->presentation = 1;
    box("b")->presentation_rect = t_rect{5, 6, 70, 30};
    // The switches here are at once.
    object_attr_setlong(patcher, gensym("boxanimatetime"), 0);
    canvas->scrollToPoint(500, 400, false);
    setView("presentation", 1);
    EXPECT_FALSE(viewOf("a")->isVisible());
    EXPECT_TRUE(viewOf("b")->isVisible());
    EXPECT_EQ(viewOf("b")->getBounds(), juce::Rectangle<int>(32768 + 5, 32768 + 6, 70, 30));
    EXPECT_FALSE(canvas->getLayer(kLayerBadges)->isVisible());
    EXPECT_TRUE(canvas->getLayer(kLayerPresentation)->isVisible());
    EXPECT_TRUE(canvas->getLayer(kLayerCords)->isVisible());
    // The presentation's canvas is only as large as the component: the view comes back to it.
    const t_rect v = canvas->getVisibleCanvasRect();
    EXPECT_DOUBLE_EQ(v.x, 0);
    setView("presentation", 0);
    EXPECT_TRUE(viewOf("a")->isVisible());
    EXPECT_TRUE(viewOf("far")->isVisible());
    canvas->scrollToPoint(500, 400, false);
    setView("locked", 1);
    const t_rect kept = canvas->getVisibleCanvasRect();
    EXPECT_DOUBLE_EQ(kept.x, 500) << "a switch keeps the visible area";
    EXPECT_DOUBLE_EQ(kept.y, 400);
}

TEST_F(CanvasUpkeep, AnAnimatedSwitchGlidesTheBoxesWithTheBoxAnimateTime) {
    three();
    box("b")->presentation = 1;
    box("b")->presentation_rect = t_rect{5, 6, 70, 30};
    auto &animator = canvas->getZoomState()->animator;
    // Without animation the switch places the views at once.
    setView("presentation", 1);
    animator.cancelAllAnimations(true);
    box("b")->presentation_rect = t_rect{15, 16, 70, 30};
    canvas->applyDisplay(false);
    EXPECT_FALSE(animator.isAnimating(viewOf("b")));
    EXPECT_EQ(viewOf("b")->getPosition(), juce::Point<int>(32768 + 15, 32768 + 16));
    object_attr_setlong(patcher, gensym("boxanimatetime"), 300);
    box("b")->presentation_rect = t_rect{5, 6, 70, 30};
    canvas->applyDisplay(true);
    EXPECT_TRUE(animator.isAnimating(viewOf("b")));
    EXPECT_EQ(animator.getComponentDestination(viewOf("b")), juce::Rectangle<int>(32768 + 5, 32768 + 6, 70, 30));
    EXPECT_FALSE(viewOf("a")->isVisible());
    EXPECT_EQ(canvas->getZoomState()->animationTime, 0) << "later placements are at once again";
    // With no animate time the switch is at once.
    object_attr_setlong(patcher, gensym("boxanimatetime"), 0);
    animator.cancelAllAnimations(true);
    box("b")->presentation_rect = t_rect{25, 26, 70, 30};
    canvas->applyDisplay(true);
    EXPECT_FALSE(animator.isAnimating(viewOf("b")));
    EXPECT_EQ(viewOf("b")->getPosition(), juce::Point<int>(32768 + 25, 32768 + 26));
}

TEST_F(CanvasUpkeep, BackgroundBoxesTakeClicksWhenLockedOrNotBglocked) {
    three();
    juce::Component *bg = canvas->getLayer(kLayerBackground);
    const struct {
        long locked, bglocked;
        bool clicks;
    } cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 0, true}};
    for (const auto &k : cases) {
        setView("locked", k.locked);
        object_attr_setlong(patcher, gensym("bglocked"), k.bglocked);
        object_method(view, gensym("patchernotify"), gensym("bglocked"), patcher);
        canvas->updateBackgroundClicks();
        bool self = true, children = false;
        bg->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_EQ(children, k.clicks) << k.locked << k.bglocked;
    }
}

TEST_F(CanvasUpkeep, ADroppedItemLearnsWhereOnTheScreenItFell) {
    three();
    t_object *drag = jdrag_new();
    ASSERT_NE(drag, nullptr);
    canvas->setTopLeftPosition(30, 20);
    const juce::DragAndDropTarget::SourceDetails details(juce::String(jdrag_tostring(drag)), nullptr, {50, 40});
    canvas->itemDropped(details);
    const juce::Point<int> screen = canvas->localPointToGlobal(juce::Point<int>(50, 40));
    EXPECT_EQ(rux::jdrag_cast(drag)->screenX, screen.x);
    EXPECT_EQ(rux::jdrag_cast(drag)->screenY, screen.y);
    freeobject(drag);
}

// A view object that records the files dropped on its canvas.
struct t_dropview {
    t_object ob;
};
struct Dropped {
    double x = 0, y = 0;
    long count = 0;
    std::vector<std::string> names;
};
Dropped &dropped() {
    static Dropped d;
    return d;
}

TEST(CanvasDrops, FilesDroppedGoToTheViewAsSymbols) {
    static t_class *c = nullptr;
    if (!c) {
        c = class_new("canvastest_dropview", nullptr, nullptr, sizeof(t_dropview), nullptr, 0);
        class_addmethod(c, reinterpret_cast<t_method>(+[](t_dropview *, double x, double y, long n, t_atom *av) -> void * {
                            dropped() = {x, y, n, {}};
                            for (long i = 0; i < n; ++i) dropped().names.push_back(atom_getsym(av + i)->name);
                            return nullptr;
                        }),
                        "dropfiles", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto *dropView = static_cast<t_object *>(object_alloc(c));
    {
        PatcherComponent pc(nullptr, dropView);
        EXPECT_TRUE(pc.isInterestedInFileDrag({"/a"}));
        pc.filesDropped({"/tmp/one.ruxpat", "/tmp/two words.txt"}, 12, 34);
        EXPECT_DOUBLE_EQ(dropped().x, 12);
        EXPECT_DOUBLE_EQ(dropped().y, 34);
        EXPECT_EQ(dropped().count, 2);
        EXPECT_EQ(dropped().names, (std::vector<std::string>{"/tmp/one.ruxpat", "/tmp/two words.txt"}));
    }
    freeobject(dropView);
}

}  // namespace

namespace {

// Many changes of one box's rectangle in one tick: the view follows the first at once and the
// last when the tick's work is done, not each one.
class CanvasPlacement : public canvastest::CanvasFixture {};

TEST_F(CanvasPlacement, ManyRectangleChangesInATickPlaceTheViewOnceMoreAtItsEnd) {
    three();
    juce::Component *b = viewOf("b");
    ASSERT_NE(b, nullptr);
    main_idletick();
    int moves = 0;
    struct Counter : juce::ComponentListener {
        int *moves;
        void componentMovedOrResized(juce::Component &, bool moved, bool) override { *moves += moved ? 1 : 0; }
    } counter;
    counter.moves = &moves;
    b->addComponentListener(&counter);
    for (int i = 1; i <= 10; ++i) {
        t_atom r[4];
        atom_setfloat(r, 100 + i * 10);
        atom_setfloat(r + 1, 10);
        atom_setfloat(r + 2, box("b")->patching_rect.width);
        atom_setfloat(r + 3, box("b")->patching_rect.height);
        object_attr_setvalueof(box("b"), gensym("patching_rect"), 4, r);
    }
    EXPECT_EQ(b->getX(), 32768 + 110) << "the first change places the view at once";
    main_idletick();
    EXPECT_EQ(b->getX(), 32768 + 200) << "the last change places it at the end of the tick";
    EXPECT_EQ(moves, 2);
    b->removeComponentListener(&counter);
}

}  // namespace
