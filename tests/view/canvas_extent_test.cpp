// The extent, zoom and scrolling of a patcher canvas: how far the content reaches, where the
// world sits, what a zoom keeps in view, how scrolls glide and how a drag outside the view
// scrolls it, and images made of the canvas.
#include <cmath>
#include <limits>

#include "canvas_test_util.h"

#include "patcher/patcher_test_util.h"

#include "patcher/cords/jpatchline.h"
#include "rux_jbox.h"
#include "view/canvas/editing/canvas_preferences.h"

namespace {

using canvastest::CanvasFixture;

class CanvasExtent : public CanvasFixture {
protected:
    // Where patcher (0, 0) lies in the content.
    juce::Point<int> origin() const {
        return canvas->getContent()->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(0, 0));
    }
    juce::Point<int> position() const { return canvas->getViewport()->getViewPosition(); }
    void far() {
        load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("far", "lprobe far", 2900, 1900) +
             "," + ruxtest::newobj_json("edge", "lprobe edge", 5000, 4000));
    }
};

juce::MouseEvent drag_at(juce::Component *c, int x, int y) {
    const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, p, now, 1, false);
}

TEST_F(CanvasExtent, AnEmptyCanvasCoversTheComponentFromPatcherOrigin) {
    load("");
    EXPECT_EQ(canvas->getContent()->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    EXPECT_EQ(origin(), juce::Point<int>(0, 0));
    canvas->setSize(640, 480);
    EXPECT_EQ(canvas->getContent()->getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
    // Zoomed, the component's size still is all there is.
    canvas->setZoom(2.0);
    EXPECT_EQ(canvas->getContent()->getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
    EXPECT_EQ(origin(), juce::Point<int>(0, 0));
}

TEST_F(CanvasExtent, BoxesLeftAndAboveTheOriginMoveTheWorldNotTheView) {
    three();
    EXPECT_EQ(origin(), juce::Point<int>(0, 0));
    const juce::Rectangle<int> before = viewOf("a")->getBounds();
    box("a")->patching_rect.x = -100;
    box("a")->patching_rect.y = -50;
    object_method(view, gensym("boxnotify"), gensym("patching_rect"), box("a"));
    canvas->updateCanvasBounds();
    // The patcher's negative part lies left of and above the origin, inside the content.
    EXPECT_EQ(origin(), juce::Point<int>(100, 50));
    EXPECT_GE(canvas->getContent()->getWidth(), 400 + 100);
    EXPECT_GE(canvas->getContent()->getHeight(), 300 + 50);
    // The box view keeps its place in the world; the world moved.
    EXPECT_EQ(viewOf("a")->getPosition(), before.getPosition() - juce::Point<int>(110, 60));
    // The patcher point that was at the visible top-left is still there.
    const t_rect v = canvas->getVisibleCanvasRect();
    EXPECT_DOUBLE_EQ(v.x, 0);
    EXPECT_DOUBLE_EQ(v.y, 0);
    // The part left of and above the origin shows in cornsilk, the patcher in its colour.
    patcher->gridsize[0] = patcher->gridsize[1] = 0;
    const juce::Image image = canvas->makeImage(nullptr);
    const juce::Colour cornsilk(0xFFFFF8DC);
    EXPECT_EQ(image.getPixelAt(40, 200), cornsilk);
    EXPECT_EQ(image.getPixelAt(300, 20), cornsilk);
    EXPECT_NE(image.getPixelAt(300, 200), cornsilk);
    EXPECT_NE(image.getPixelAt(120, 70), cornsilk);
    // Back at positive coordinates the canvas shrinks to the origin again.
    box("a")->patching_rect.x = 10;
    box("a")->patching_rect.y = 10;
    object_method(view, gensym("boxnotify"), gensym("patching_rect"), box("a"));
    canvas->updateCanvasBounds();
    EXPECT_EQ(origin(), juce::Point<int>(0, 0));
}

TEST_F(CanvasExtent, RectanglesBeyondTheWorldOrNoNumberStayInIt) {
    three();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each coordinate lands on the world's edge, a point that is no number on the origin.
    const struct {
        double x, y;
        juce::Point<int> world;
    } cases[] = {
        {1e12, -1e12, {65536, 0}},
        {nan, nan, {32768, 32768}},
        {inf, -inf, {65536, 0}},
        {-40000, 40000, {0, 65536}},
        {10, 20, {32778, 32788}},
    };
    for (const auto &k : cases) EXPECT_EQ(canvas->patcherToWorld(k.x, k.y), k.world) << k.x << " " << k.y;
    box("c")->patching_rect = t_rect{1e15, nan, 60, 20};
    box("b")->patching_rect = t_rect{nan, -1e15, inf, 20};
    for (const char *id : {"b", "c"}) object_method(view, gensym("boxnotify"), gensym("patching_rect"), box(id));
    canvas->updateCanvasBounds();
    EXPECT_LE(canvas->getContent()->getWidth(), 65536);
    EXPECT_LE(canvas->getContent()->getHeight(), 65536);
    EXPECT_GE(canvas->getContent()->getWidth(), 400);
}

TEST_F(CanvasExtent, ZoomNearOneIsOneAndTinyChangesMoveNothing) {
    far();
    canvas->setZoom(1.005);
    EXPECT_EQ(canvas->getZoom(), 1.0);
    canvas->setZoom(2.0);
    EXPECT_EQ(canvas->getZoom(), 2.0);
    canvas->getViewport()->setViewPosition(1234, 567);
    const juce::Point<int> where = position();
    const juce::Rectangle<int> content = canvas->getContent()->getBounds();
    for (double z : {2.0005, 1.9991, 2.0009}) {
        canvas->setZoom(z);
        EXPECT_EQ(canvas->getZoom(), 2.0) << z;
        EXPECT_EQ(position(), where) << "not even the scroll position moves, " << z;
        EXPECT_EQ(canvas->getContent()->getBounds(), content) << z;
    }
    // Zooms that are no positive number are refused.
    for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        canvas->setZoom(bad);
        EXPECT_EQ(canvas->getZoom(), 2.0) << bad;
    }
}

TEST_F(CanvasExtent, AZoomKeepsTheSelectionElseTheCentreInTheMiddle) {
    far();
    // No selection: the patcher point at the centre stays at the centre.
    canvas->scrollToPoint(1000, 800, false);
    t_rect v = canvas->getVisibleCanvasRect();
    const double cx = v.x + v.width / 2, cy = v.y + v.height / 2;
    canvas->setZoom(2.0);
    v = canvas->getVisibleCanvasRect();
    EXPECT_NEAR(v.x + v.width / 2, cx, 1.0);
    EXPECT_NEAR(v.y + v.height / 2, cy, 1.0);
    EXPECT_NEAR(v.width, canvas->getViewport()->getViewWidth() / 2.0, 1e-6);
    // With a selection its middle comes to the centre.
    canvas->getSelectedBoxes().addToSelection(viewOf("far"));
    canvas->setZoom(1.5);
    v = canvas->getVisibleCanvasRect();
    const t_rect far = box("far")->patching_rect;
    EXPECT_NEAR(v.x + v.width / 2, far.x + far.width / 2, 1.0);
    EXPECT_NEAR(v.y + v.height / 2, far.y + far.height / 2, 1.0);
    // The world still holds the views at their zoomed places.
    EXPECT_EQ(viewOf("far")->getX(), 32768 + juce::roundToInt(2900 * 1.5));
}

TEST_F(CanvasExtent, ScrollsStayInsideTheCanvas) {
    far();
    const juce::Component *c = canvas->getContent();
    const int maxX = c->getWidth() - canvas->getViewport()->getViewWidth();
    const int maxY = c->getHeight() - canvas->getViewport()->getViewHeight();
    canvas->scrollToPoint(100000, 100000, false);
    EXPECT_EQ(position(), juce::Point<int>(maxX, maxY));
    canvas->scrollToPoint(-500, -500, false);
    EXPECT_EQ(position(), juce::Point<int>(0, 0));
    // The least move shows a rectangle; the rectangle's left and top win over its right.
    canvas->scrollToPoint(0, 0, false);
    canvas->scrollToShow(t_rect{2900, 1900, 60, 20}, false);
    t_rect v = canvas->getVisibleCanvasRect();
    EXPECT_NEAR(v.x + v.width, 2960, 1);
    EXPECT_NEAR(v.y + v.height, 1920, 1);
    canvas->scrollToShow(t_rect{100, 100, 2000, 2000}, false);
    v = canvas->getVisibleCanvasRect();
    EXPECT_NEAR(v.x, 100, 1);
    EXPECT_NEAR(v.y, 100, 1);
}

TEST_F(CanvasExtent, TheViewHearsTheVisibleAreaMove) {
    far();
    t_object *client = patchertest::new_recorder();
    object_attach_byptr(client, view);
    patchertest::heard().clear();
    canvas->scrollToPoint(300, 200, false);
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified visiblecanvasrect"));
    object_detach_byptr(client, view);
    freeobject(client);
}

TEST_F(CanvasExtent, AnInterruptedScrollAnimationIsRetargeted) {
    far();
    PatcherViewport *vp = canvas->getViewport();
    canvas->scrollToPoint(600, 400, true);
    ASSERT_TRUE(vp->isAnimating());
    const uint32_t end = vp->animationEnd;
    EXPECT_EQ(position(), juce::Point<int>(0, 0));
    // 200 ms in 33 ms ticks: the first step goes a sixth of the way.
    vp->animationStep(end - 200 + 1);
    EXPECT_EQ(position(), juce::Point<int>(100, 67));
    vp->animationStep(end - 150);
    const juce::Point<int> midway = position();
    EXPECT_GT(midway.x, 100);
    EXPECT_LT(midway.x, 600);
    // A new request goes on from where the view is, to the new target.
    canvas->scrollToPoint(200, 1000, true);
    EXPECT_EQ(position(), midway);
    EXPECT_EQ(vp->getEffectiveViewPosition(), juce::Point<int>(200, 1000));
    const uint32_t end2 = vp->animationEnd;
    vp->animationStep(end2 - 100);
    EXPECT_LT(position().x, midway.x) << "heading for the new target at once";
    EXPECT_GT(position().y, midway.y);
    // While gliding, the visible rectangle already is the target's.
    const t_rect r = canvas->getVisibleCanvasRect();
    EXPECT_DOUBLE_EQ(r.x, 200);
    EXPECT_DOUBLE_EQ(r.y, 1000);
    vp->animationStep(end2);
    EXPECT_EQ(position(), juce::Point<int>(200, 1000));
    EXPECT_FALSE(vp->isAnimating());
    // Without animation the move is at once.
    canvas->scrollToPoint(50, 60, false);
    EXPECT_EQ(position(), juce::Point<int>(50, 60));
    EXPECT_FALSE(vp->isAnimating());
}

TEST_F(CanvasExtent, AutoscrollStepsAtMost100RightAndAFifthLeft) {
    far();
    PatcherViewport *vp = canvas->getViewport();
    juce::Component *content = canvas->getContent();
    vp->setViewPosition(1000, 1000);
    const int w = vp->getViewWidth(), h = vp->getViewHeight();
    // Without the flag a drag scrolls nothing.
    vp->mouseDrag(drag_at(content, 1000 + w + 1000, 1010));
    EXPECT_EQ(position(), juce::Point<int>(1000, 1000));
    vp->autoscroll = 1;
    const struct {
        int x, y;
        juce::Point<int> step;
    } cases[] = {
        {1000 + 50, 1000 + 50, {0, 0}},              // inside: nothing
        {1000 + w + 1000, 1010, {100, 0}},           // far right: 100
        {1000 + w + 30, 1010, {6, 0}},               // near right: a fifth
        {1000 - 1000, 1010, {-200, 0}},              // far left: the whole fifth
        {1010, 1000 - 600, {0, -120}},               // far up: the whole fifth
        {1010, 1000 + h + 900, {0, 100}},            // far down: 100
    };
    for (const auto &k : cases) {
        vp->setViewPosition(1000, 1000);
        vp->mouseDrag(drag_at(content, k.x, k.y));
        EXPECT_EQ(position() - juce::Point<int>(1000, 1000), k.step) << k.x << " " << k.y;
    }
    // Never past the canvas.
    vp->setViewPosition(30, 0);
    vp->mouseDrag(drag_at(content, 30 - 1000, 10));
    EXPECT_EQ(position(), juce::Point<int>(0, 0));
}

TEST_F(CanvasExtent, TheCordLayerIsCachedWhileTheDisplayShowsACord) {
    three();
    auto *cords = canvas->getLayer(kLayerCords);
    canvas->updateCanvasBounds();
    EXPECT_TRUE(cords->isCached());
    reinterpret_cast<rux::t_jpatchline *>(cord(0))->hidden = 1;
    canvas->updateCanvasBounds();
    EXPECT_TRUE(cords->isCached()) << "a hidden cord shows while unlocked";
    setView("locked", 1);
    canvas->updateCanvasBounds();
    EXPECT_FALSE(cords->isCached());
    setView("locked", 0);
    setView("presentation", 1);
    canvas->updateCanvasBounds();
    EXPECT_FALSE(cords->isCached());
}

TEST_F(CanvasExtent, WithoutCordsTheCordLayerIsNotCached) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10));
    EXPECT_FALSE(canvas->getLayer(kLayerCords)->isCached());
}

TEST_F(CanvasExtent, AnImageShowsTheCanvasWithoutTheCordCache) {
    three();
    canvas->updateCanvasBounds();
    ASSERT_TRUE(canvas->getLayer(kLayerCords)->isCached());
    const juce::Image whole = canvas->makeImage(nullptr);
    EXPECT_EQ(whole.getBounds(), canvas->getContent()->getLocalBounds());
    EXPECT_TRUE(canvas->getLayer(kLayerCords)->isCached()) << "the cache is back";
    EXPECT_EQ(canvas->snapshot, 0);
    // A patcher rectangle, zoomed.
    canvas->setZoom(2.0);
    t_rect r{10, 10, 50, 40};
    EXPECT_EQ(canvas->makeImage(&r).getBounds(), juce::Rectangle<int>(0, 0, 100, 80));
    // No size is the whole canvas; a rectangle beyond the world never outgrows the canvas.
    t_rect none{10, 10, 0, 40};
    EXPECT_EQ(canvas->makeImage(&none).getBounds(), canvas->getContent()->getLocalBounds());
    t_rect huge{0, 0, 1e12, 1e12};
    EXPECT_EQ(canvas->makeImage(&huge).getBounds(), canvas->getContent()->getLocalBounds());
}

TEST_F(CanvasExtent, AScrollBarThatShowsTakesItsRoomFromTheOtherDirection) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("wide", "lprobe wide", 1000, 10));
    PatcherViewport *vp = canvas->getViewport();
    const int t = vp->getScrollBarThickness();
    // Wider than the view, not taller: only the horizontal bar shows, and the canvas is as
    // high as the room it leaves.
    EXPECT_EQ(canvas->getContent()->getHeight(), 300 - t);
    EXPECT_EQ(canvas->getContent()->getWidth(), 1060);
    EXPECT_TRUE(vp->getHorizontalScrollBar().isVisible());
    EXPECT_FALSE(vp->getVerticalScrollBar().isVisible());
    // Without the horizontal bar the canvas keeps the component's height.
    vp->setScrollBarsShown(true, false);
    canvas->updateCanvasBounds();
    EXPECT_EQ(canvas->getContent()->getHeight(), 300);
    // Zoomed in, nothing is taken.
    vp->setScrollBarsShown(true, true);
    canvas->setZoom(2.0);
    EXPECT_GE(canvas->getContent()->getHeight(), 300);
}

TEST_F(CanvasExtent, TheSelectionScrollsIntoView) {
    far();
    canvas->scrollSelectionIntoView(false);
    EXPECT_EQ(position(), juce::Point<int>(0, 0)) << "nothing selected";
    canvas->getSelectedBoxes().addToSelection(viewOf("far"));
    canvas->scrollSelectionIntoView(false);
    const t_rect v = canvas->getVisibleCanvasRect();
    const t_rect far = box("far")->patching_rect;
    EXPECT_NEAR(v.x + v.width, far.x + far.width, 1);
    EXPECT_NEAR(v.y + v.height, far.y + far.height, 1);
}

TEST_F(CanvasExtent, HidingDropsTheCordCacheImage) {
    three();
    canvas->updateCanvasBounds();
    PatcherLayerComponent *cords = canvas->getLayer(kLayerCords);
    ASSERT_TRUE(cords->isCached());
    cords->cacheImage = juce::Image(juce::Image::ARGB, 8, 8, true);
    canvas->releaseImages();
    EXPECT_TRUE(cords->cacheImage.isNull());
    EXPECT_TRUE(cords->isCached()) << "made again with the next paint";
}

// A view object whose "minimumviewspan" is a fixed rectangle.
struct t_spanview {
    t_object ob;
};

TEST(CanvasSpan, TheMinimumViewSpanWidensTheCanvas) {
    static t_class *c = nullptr;
    if (!c) {
        c = class_new("canvastest_spanview", nullptr, nullptr, sizeof(t_spanview), nullptr, 0);
        auto get = +[](t_spanview *, t_object *, long *ac, t_atom **av) -> t_rux_err {
            char alloc = 0;
            if (atom_alloc_array(4, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
            const double span[4] = {-200, -100, 1000, 800};
            for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, span[i]);
            *ac = 4;
            return RUX_ERR_NONE;
        };
        class_addattr(c, attribute_new("minimumviewspan", gensym("float64"), 0, reinterpret_cast<t_method>(get), nullptr));
        class_register(gensym("nobox"), c);
    }
    auto *spanView = static_cast<t_object *>(object_alloc(c));
    {
        PatcherComponent pc(nullptr, spanView);
        pc.setSize(400, 300);
        const juce::Point<int> origin = pc.getContent()->getLocalPoint(pc.getWorld(), pc.patcherToWorld(0, 0));
        EXPECT_EQ(origin, juce::Point<int>(200, 100));
        EXPECT_EQ(pc.getContent()->getWidth(), 1000);
        EXPECT_EQ(pc.getContent()->getHeight(), 800);
    }
    freeobject(spanView);
}

}  // namespace
