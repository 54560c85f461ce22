// Painting of the editing canvas, read back from images: the unlocked background with its
// negative part, grid, axes and empty-patcher hint, the locked background and a holder that
// paints it, the overlays of gestures, the grid tile, and the layer cache.
#include "canvas_test_util.h"

#include <cmath>
#include <limits>

#include "view/canvas/painting/canvas_grid.h"

namespace {

using canvastest::CanvasFixture;

const juce::Colour kWhite(0xFFFFFFFF);
const juce::Colour kCornsilk(0xFFFFF8DC);
const juce::Colour kSlateGrey(0xFF708090);

// The whole canvas as the screen would show it.
juce::Image paint_canvas(juce::Component *c, juce::Rectangle<int> clip = {}) {
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    if (!clip.isEmpty()) g.reduceClipRegion(clip);
    c->paintEntireComponent(g, true);
    return image;
}

// Colours equal within 2 per channel (blending rounds).
bool near(juce::Colour c, juce::Colour want) {
    return std::abs(c.getRed() - want.getRed()) <= 2 && std::abs(c.getGreen() - want.getGreen()) <= 2 &&
           std::abs(c.getBlue() - want.getBlue()) <= 2 && std::abs(c.getAlpha() - want.getAlpha()) <= 2;
}

// Pixels of an image that have the colour, in a rectangle.
int count_colour(const juce::Image &image, juce::Colour want, juce::Rectangle<int> area) {
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) n += near(image.getPixelAt(x, y), want);
    return n;
}

class CanvasPaint : public CanvasFixture {
protected:
    // One box far away, so that the patcher is not empty and nothing of the box shows; patcher
    // (0, 0) lies at (50, 40) of the canvas, as for boxes left of and above the origin.
    void loadShifted() {
        load(ruxtest::newobj_json("far", "lprobe far", 3000, 3000));
        shiftOrigin();
        // Dots, whatever the grid preference for new patchers says.
        setView("grid", 0);
    }
    void shiftOrigin() { canvas->getWorld()->setTopLeftPosition(-32768 + 50, -32768 + 40); }
    void grid(double gx, double gy) {
        patcher->gridsize[0] = gx;
        patcher->gridsize[1] = gy;
    }
};

TEST_F(CanvasPaint, UnlockedShowsCornsilkStripsAxesAndDotsAtTheGridFromTheOrigin) {
    loadShifted();
    grid(15, 15);
    const juce::Image img = paint_canvas(canvas);
    ASSERT_TRUE(canvas->getContent()->gridTile.isValid());
    // The negative part: the strip left of x = 50, and above y = 40 right of it.
    EXPECT_EQ(img.getPixelAt(10, 200), kCornsilk);
    EXPECT_EQ(img.getPixelAt(49, 5), kCornsilk);
    EXPECT_EQ(img.getPixelAt(300, 20), kCornsilk);
    // The axes through the origin.
    EXPECT_EQ(img.getPixelAt(50, 200), kSlateGrey);
    EXPECT_EQ(img.getPixelAt(300, 40), kSlateGrey);
    // Dots at 15-pixel steps from the origin, in white contrasted by 0.2; white between them.
    const juce::Colour dot = kWhite.contrasting(0.2f);
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3, 40 + 15 * 5), dot);
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3 + 5, 40 + 15 * 5), kWhite);
    EXPECT_EQ(count_colour(img, dot, {51, 41, 15 * 10, 15 * 10}), 10 * 10);
    // No cornsilk right of and below the origin.
    EXPECT_EQ(count_colour(img, kCornsilk, {51, 41, 340, 250}), 0);
}

TEST_F(CanvasPaint, TheViewsGridAttributeDrawsLinesOverTheDots) {
    loadShifted();
    grid(15, 15);
    setView("grid", 1);
    juce::Image img = paint_canvas(canvas);
    const juce::Colour line = kWhite.contrasting(0.1f);
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3, 40 + 15 * 5 + 7), line) << "a vertical line";
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3 + 7, 40 + 15 * 5), line) << "a horizontal line";
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3 + 7, 40 + 15 * 5 + 7), kWhite);
    setView("grid", 0);
    img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3, 40 + 15 * 5 + 7), kWhite);
    EXPECT_EQ(img.getPixelAt(50 + 15 * 3, 40 + 15 * 5), kWhite.contrasting(0.2f));
}

TEST_F(CanvasPaint, BoxesLeftOfAndAboveTheOriginShowOnCornsilk) {
    load(ruxtest::newobj_json("neg", "lprobe neg", -80, -60));
    setView("grid", 0);
    canvas->updateCanvasBounds();
    canvas->getViewport()->setViewPosition(0, 0);
    const juce::Point<int> o =
        canvas->getContent()->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(0, 0));
    ASSERT_GE(o.x, 80);
    ASSERT_GE(o.y, 60);
    const juce::Image img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(o.x - 1, o.y + 100), kCornsilk);
    EXPECT_EQ(img.getPixelAt(o.x + 100, o.y - 1), kCornsilk);
    EXPECT_EQ(img.getPixelAt(o.x, o.y + 100), kSlateGrey);
    EXPECT_EQ(img.getPixelAt(o.x + 1, o.y + 1), kWhite);
}

TEST_F(CanvasPaint, GridSizeZeroOrBelowOnePixelOnTheScreenShowsNoGrid) {
    loadShifted();
    const juce::Rectangle<int> inside(51, 41, 340, 250);
    struct Case {
        double gx, gy, zoom;
    } cases[] = {{0, 15, 1.0}, {15, 0, 1.0}, {0, 0, 1.0}, {2, 2, 0.25}, {3, 3, 0.3}};
    for (const Case &c : cases) {
        grid(c.gx, c.gy);
        canvas->setZoom(c.zoom);
        shiftOrigin();
        const juce::Image img = paint_canvas(canvas);
        EXPECT_EQ(count_colour(img, kWhite, inside), inside.getWidth() * inside.getHeight())
            << c.gx << " " << c.gy << " at " << c.zoom;
        EXPECT_FALSE(canvas->getContent()->gridTile.isValid());
    }
    // A grid of a pixel or more shows again.
    grid(4, 4);
    canvas->setZoom(0.25);
    shiftOrigin();
    EXPECT_LT(count_colour(paint_canvas(canvas), kWhite, inside), inside.getWidth() * inside.getHeight());
}

TEST_F(CanvasPaint, TheHintShowsInAnEmptyUnlockedPatcherOnly) {
    load("");
    const juce::Colour hint = kWhite.contrasting(0.3f);
    const juce::Rectangle<int> all(0, 0, 400, 300);
    EXPECT_GT(count_colour(paint_canvas(canvas), hint, all), 100);
    // Locked, it never shows, not even in an image of the canvas.
    object_attr_setlong(patcher, gensym("locked"), 1);
    EXPECT_EQ(count_colour(paint_canvas(canvas), hint, all), 0);
    EXPECT_EQ(count_colour(canvas->makeImage(nullptr), hint, all), 0);
}

TEST_F(CanvasPaint, NoHintOnceThePatcherHasABox) {
    loadShifted();
    EXPECT_EQ(count_colour(paint_canvas(canvas), kWhite.contrasting(0.3f), {0, 0, 400, 300}), 0);
}

TEST_F(CanvasPaint, ALockedCanvasLeavesItsBackgroundToAHolderThatPaintsItButNotInAnImage) {
    loadShifted();
    object_attr_setlong(patcher, gensym("locked"), 1);
    t_atom red[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(red + i, i == 0 || i == 3 ? 1.0 : 0.0);
    object_attr_setvalueof(patcher, gensym("bgcolor"), 4, red);
    t_object *holder = nullptr;
    object_method(view, gensym("getholder"), &holder);
    ASSERT_NE(holder, nullptr) << "a view of the kind \"jwind\" has its container";
    ASSERT_NE(object_method(holder, gensym("paintsbackground")), nullptr);
    // The window's fill shows through: nothing is painted, neither strips nor grid nor axes.
    const juce::Image screen = paint_canvas(canvas);
    EXPECT_EQ(screen.getPixelAt(10, 10).getAlpha(), 0);
    EXPECT_EQ(screen.getPixelAt(200, 200).getAlpha(), 0);
    // An image of the canvas has no window behind it: the background is painted into it.
    const juce::Image image = canvas->makeImage(nullptr);
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(200, 200), juce::Colours::red);
    EXPECT_EQ(canvas->snapshot, 0);
}

TEST_F(CanvasPaint, RubberBandAndDragFrameLieOverTheViews) {
    loadShifted();
    grid(0, 0);
    // Rubber band in world coordinates: patcher (100, 100) to (200, 150).
    canvas->gesture.rubberBand = 1;
    const juce::Point<int> tl = canvas->patcherToWorld(100, 100);
    canvas->gesture.rubberBandRect = juce::Rectangle<int>(tl.x, tl.y, 100, 50);
    object_method(view, gensym("dragactive"), 1L);
    EXPECT_EQ(canvas->gesture.dragActive, 1);
    juce::Image img = paint_canvas(canvas);
    const juce::Colour band = kWhite.overlaidWith(juce::Colour(0xFFADD8E6).withAlpha(0.5f));
    const juce::Colour frame = kCornsilk.overlaidWith(juce::Colour(0xFF0000CD).withAlpha(0.25f));
    EXPECT_EQ(count_colour(img, band, {50 + 110, 40 + 110, 80, 30}), 80 * 30);
    EXPECT_LT(img.getPixelAt(50 + 100, 40 + 120).getBrightness(), 0.5f) << "the band's black outline";
    // A frame 6 pixels wide along the visible area's edge.
    EXPECT_TRUE(near(img.getPixelAt(2, 150), frame));
    EXPECT_TRUE(near(img.getPixelAt(5, 150), frame));
    EXPECT_EQ(img.getPixelAt(6, 150), kCornsilk);
    canvas->gesture.rubberBand = 0;
    object_method(view, gensym("dragactive"), 0L);
    img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(2, 150), kCornsilk);
    EXPECT_EQ(img.getPixelAt(50 + 150, 40 + 120), kWhite);
}

TEST_F(CanvasPaint, GreyAroundTheViewportAndScrollBarsInTheColourBehindTheBoxes) {
    loadShifted();
    canvas->getViewport()->setBounds(0, 0, 300, 200);
    canvas->getContent()->setSize(1000, 1000);
    const juce::Image img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(350, 100), juce::Colour(0xFFD3D3D3));
    EXPECT_EQ(img.getPixelAt(100, 250), juce::Colour(0xFFD3D3D3));
    juce::ScrollBar &bar = canvas->getViewport()->getVerticalScrollBar();
    EXPECT_EQ(bar.findColour(juce::ScrollBar::backgroundColourId), kWhite);
    t_atom blue[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(blue + i, i >= 2 ? 1.0 : 0.0);
    object_attr_setvalueof(patcher, gensym("editing_bgcolor"), 4, blue);
    paint_canvas(canvas);
    EXPECT_EQ(bar.findColour(juce::ScrollBar::backgroundColourId), juce::Colours::blue);
}

TEST(GridTile, SidesHoldWholeCellsOfAboutFiveHundredTwelvePixels) {
    struct Case {
        double spacing;
        bool grid;
        int pixels, cells;
    } cases[] = {
        {7, true, 511, 73},
        {600, true, 600, 1},
        {15, true, 510, 34},
        {16.5, true, 512, 31},
        {1, true, 512, 512},
        {0.99, false, 0, 0},  // below one pixel: the cells would overlap
        {0, false, 0, 0},
        {-15, false, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
        {std::numeric_limits<double>::infinity(), false, 0, 0},
        {100000, false, 0, 0},  // a tile for one such cell would take gigabytes
    };
    for (const Case &c : cases) {
        GridTileSide side;
        ASSERT_EQ(gridtile_side(c.spacing, &side), c.grid) << c.spacing;
        if (!c.grid) continue;
        EXPECT_EQ(side.pixels, c.pixels) << c.spacing;
        EXPECT_EQ(side.cells, c.cells) << c.spacing;
        EXPECT_DOUBLE_EQ(side.rounding, side.pixels - c.cells * c.spacing) << c.spacing;
    }
}

TEST(GridTile, LinesOrDotsAtEveryCell) {
    const juce::Colour bg(0xFF202020);
    // Lines: a column of line colour at every multiple of 7 in the 511-pixel tile, 73 in all.
    const juce::Image lines = gridtile_make(7, 7, 511, 511, bg, true);
    const juce::Colour line = bg.contrasting(0.1f);
    int columns = 0;
    for (int x = 0; x < lines.getWidth(); ++x) columns += lines.getPixelAt(x, 3) == line;
    EXPECT_EQ(columns, 73);
    EXPECT_EQ(lines.getPixelAt(7 * 72, 500), line);
    EXPECT_EQ(lines.getPixelAt(3, 3).getAlpha(), 0);
    // Dots where the lines would cross, in a stronger contrast; nothing else.
    const juce::Image dots = gridtile_make(7, 7, 511, 511, bg, false);
    const juce::Colour dot = bg.contrasting(0.2f);
    EXPECT_EQ(count_colour(dots, dot, dots.getBounds()), 73 * 73);
    EXPECT_EQ(dots.getPixelAt(14, 21), dot);
    EXPECT_EQ(dots.getPixelAt(14, 20).getAlpha(), 0);
}

// A square that counts its paints, in the cord layer.
class CountingSquare : public juce::Component {
public:
    void paint(juce::Graphics &g) override {
        ++paints;
        g.fillAll(juce::Colours::red);
    }
    int paints = 0;
};

TEST(LayerCache, FewerThanTwentyRectanglesAreClearedOneByOneElseTheirBounds) {
    auto region_of = [](int n) {
        juce::RectangleList<int> region;
        for (int i = 0; i < n; ++i) region.add(juce::Rectangle<int>(i * 10, (i % 3) * 10, 5, 5));
        return region;
    };
    const juce::RectangleList<int> nineteen = region_of(19);
    ASSERT_EQ(nineteen.getNumRectangles(), 19);
    const auto one_by_one = layercache_rectangles_to_clear(nineteen);
    ASSERT_EQ(one_by_one.size(), 19u);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(one_by_one[i], nineteen.getRectangle(i));
    const juce::RectangleList<int> twenty = region_of(20);
    ASSERT_EQ(twenty.getNumRectangles(), 20);
    const auto bounds = layercache_rectangles_to_clear(twenty);
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0], juce::Rectangle<int>(0, 0, 195, 25));
    EXPECT_TRUE(layercache_rectangles_to_clear(juce::RectangleList<int>()).empty());
}

class LayerCacheFixture : public CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        load(ruxtest::newobj_json("far", "lprobe far", 3000, 3000));
        canvas->getContent()->setSize(2000, 2000);
        layer = canvas->getLayer(kLayerCords);
        layer->setCached(true);
        // Patcher (100, 60) to (120, 80).
        const juce::Point<int> at = canvas->patcherToWorld(100, 60);
        square.setBounds(at.x, at.y, 20, 20);
        layer->addAndMakeVisible(square);
    }
    void TearDown() override {
        layer->removeChildComponent(&square);
        CanvasFixture::TearDown();
    }
    PatcherLayerComponent *layer = nullptr;
    CountingSquare square;
};

TEST_F(LayerCacheFixture, RepaintsCopyTheImageAndOnlyARepaintThroughTheLayerOrAZoomRedrawsIt) {
    const juce::Colour red = juce::Colours::red;
    juce::Image img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(110, 70), red);
    EXPECT_EQ(square.paints, 1);
    EXPECT_EQ(layer->cacheImage.getWidth(), canvas->getViewport()->getViewWidth());
    // The boxes above change: the cords come from the image.
    img = paint_canvas(canvas);
    EXPECT_EQ(img.getPixelAt(110, 70), red);
    EXPECT_EQ(square.paints, 1);
    // A cord asks for a repaint: the whole image is redrawn once.
    square.repaint();
    paint_canvas(canvas);
    paint_canvas(canvas);
    EXPECT_EQ(square.paints, 2);
    // A new zoom redraws it too. (The zoom state alone: the canvas's own zoom would also lay the
    // canvas out again and decide the cord cache from the cords, of which this patcher has none.)
    canvas->getZoomState()->setZoom(2.0);
    paint_canvas(canvas);
    EXPECT_EQ(square.paints, 3);
    // Uncached, every paint paints the layer's children and the image goes.
    layer->setCached(false);
    paint_canvas(canvas);
    paint_canvas(canvas);
    EXPECT_EQ(square.paints, 5);
    EXPECT_FALSE(layer->cacheImage.isValid());
}

TEST_F(LayerCacheFixture, AChildMovedOrTakenAwayOffTheScreenIsNotLeftInTheImage) {
    // The canvas is on no screen: the toolkit repaints nothing for moves and removals.
    ASSERT_FALSE(canvas->isShowing());
    EXPECT_EQ(paint_canvas(canvas).getPixelAt(110, 70), juce::Colours::red);
    square.setTopLeftPosition(square.getX() + 100, square.getY());
    juce::Image img = paint_canvas(canvas);
    EXPECT_NE(img.getPixelAt(110, 70), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(210, 70), juce::Colours::red);
    layer->removeChildComponent(&square);
    EXPECT_NE(paint_canvas(canvas).getPixelAt(210, 70), juce::Colours::red);
}

TEST_F(LayerCacheFixture, ScrollingMovesTheImagesPixelsAndPaintsOnlyWhatComesIntoView) {
    paint_canvas(canvas);
    ASSERT_EQ(square.paints, 1);
    PatcherViewport *vp = canvas->getViewport();
    // 30 pixels right: the toolkit repaints the whole visible area, yet only the strip that came
    // into view is painted, and the square is not in it.
    vp->setViewPosition(30, 0);
    juce::Image img = paint_canvas(canvas);
    EXPECT_EQ(square.paints, 1);
    EXPECT_NE(img.getPixelAt(100 - 30 - 1, 70), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(100 - 30, 70), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(119 - 30, 70), juce::Colours::red);
    EXPECT_NE(img.getPixelAt(120 - 30, 70), juce::Colours::red);
    // Out of view and back: the square comes into view in the exposed strip and is painted there.
    vp->setViewPosition(130, 0);
    paint_canvas(canvas);
    EXPECT_EQ(square.paints, 1);
    vp->setViewPosition(100, 0);
    img = paint_canvas(canvas);
    EXPECT_EQ(square.paints, 2);
    EXPECT_EQ(img.getPixelAt(110 - 100, 70), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(119 - 100, 70), juce::Colours::red);
    // A jump farther than the image reaches redraws it whole, whatever the toolkit repaints.
    vp->setViewPosition(1000, 1000);
    paint_canvas(canvas);
    const int before = square.paints;
    vp->setViewPosition(0, 0);
    paint_canvas(canvas, {300, 200, 10, 10});
    EXPECT_EQ(square.paints, before + 1);
    EXPECT_EQ(paint_canvas(canvas).getPixelAt(110, 70), juce::Colours::red);
}

}  // namespace
