// What a box view draws around its box: the marks of an unlocked view, the drag highlight, and
// frame layers that are drawn once and then only painted.
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

#include "view/drawing_test_util.h"
#include "view/canvas/boxes/box_drawing.h"

namespace {

using rux::t_jpatcher;

// The colour that a colour at an alpha leaves on white.
juce::Colour over_white(uint32_t rgb, double alpha) {
    auto mix = [&](int shift) {
        const double c = ((rgb >> shift) & 0xff) * alpha + 255 * (1 - alpha);
        return static_cast<juce::uint8>(c + 0.5);
    };
    return juce::Colour(mix(16), mix(8), mix(0));
}

testing::AssertionResult near(juce::Colour got, juce::Colour want) {
    const int tolerance = 3;
    if (std::abs(got.getRed() - want.getRed()) <= tolerance && std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
        std::abs(got.getBlue() - want.getBlue()) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << got.toDisplayString(true) << ", want " << want.toDisplayString(true);
}

class BoxDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        view = drawingtest::add_view(p);
        ASSERT_NE(view, nullptr);
        // Patchers open locked; the marks belong to editing.
        object_attr_setlong(view, gensym("locked"), 0);
        box = drawingtest::add_box(p, 10, 10, 60, 30);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override { drawingtest::free_patcher(p); }

    // Paints over the box view's children onto white at a zoom; pixels are those of the box view,
    // whose top-left lies the margin above and left of the box.
    juce::Image paint_over(BoxDrawing &drawing, double zoom) {
        const int m = BoxDrawing::pixelMargin(zoom);
        object_attr_setfloat(view, gensym("zoomfactor"), zoom);
        BoxPaintState state;
        state.zoom = zoom;
        state.width = static_cast<int>(60 * zoom) + 2 * m;
        state.height = static_cast<int>(30 * zoom) + 2 * m;
        juce::Image image(juce::Image::ARGB, state.width, state.height, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        drawing.paintOverChildrenZoomed(g, juce::AffineTransform::scale(static_cast<float>(zoom)), state);
        return image;
    }

    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *box = nullptr;
};

TEST_F(BoxDrawingTest, MarksOfAnUnlockedView) {
    const struct {
        const char *what;
        const char *attribute;
        int x, y;  // pixel of the box view at zoom 1 (margin 3)
        uint32_t rgb;
        double alpha;
    } cases[] = {
        // The annotation mark's fill, between its three lines.
        {"annotation", "annotation", 3 + 60 - 9, 3 + 4, 0xeee8aa, 0.75},
        // Just outside the box, where only the presentation mark's wide stroke reaches.
        {"presentation", "presentation", 3 - 2, 3 + 15, 0xfa8072, 0.25},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        BoxDrawing drawing(view, box);
        const juce::Colour before = paint_over(drawing, 1).getPixelAt(k.x, k.y);
        EXPECT_TRUE(near(before, juce::Colours::white));
        if (k.attribute == std::string("annotation"))
            object_attr_setsym(box, gensym("annotation"), gensym("a note"));
        else
            object_attr_setlong(box, gensym("presentation"), 1);
        drawing.invalidateLayers();
        EXPECT_TRUE(near(paint_over(drawing, 1).getPixelAt(k.x, k.y), over_white(k.rgb, k.alpha)));
        // Neither mark shows in a locked view.
        object_attr_setlong(view, gensym("locked"), 1);
        drawing.invalidateLayers();
        EXPECT_TRUE(near(paint_over(drawing, 1).getPixelAt(k.x, k.y), juce::Colours::white));
        object_attr_setlong(view, gensym("locked"), 0);
        object_attr_setsym(box, gensym("annotation"), gensym(""));
        object_attr_setlong(box, gensym("presentation"), 0);
    }
}

TEST_F(BoxDrawingTest, DragHighlightRedrawsTheFrameByItself) {
    BoxDrawing drawing(view, box);
    // Inside the left edge, past the border, at mid height: only the highlight's stroke.
    const int x = 3 + 5, y = 3 + 15;
    EXPECT_TRUE(near(paint_over(drawing, 1).getPixelAt(x, y), juce::Colours::white));
    reinterpret_cast<t_jbox *>(box)->draghilite = 1;
    // No invalidation: the changed highlight state is noticed when the frame is painted.
    EXPECT_TRUE(near(paint_over(drawing, 1).getPixelAt(x, y), over_white(0x0000cd, 0.25)));
    reinterpret_cast<t_jbox *>(box)->draghilite = 0;
    EXPECT_TRUE(near(paint_over(drawing, 1).getPixelAt(x, y), juce::Colours::white));
}

TEST_F(BoxDrawingTest, TheFrameLayerIsDrawnOnceAndPaintedAfterwards) {
    BoxDrawing drawing(view, box);
    const juce::Image first = paint_over(drawing, 1);
    t_boxlayer *layer = drawing.layers().getLayer(gensym("#framelayer"), false);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->surface, nullptr);
    EXPECT_EQ(layer->invalid, 0);
    t_jsurface *cached = layer->surface;
    const juce::Image second = paint_over(drawing, 1);
    EXPECT_EQ(layer->surface, cached) << "the same image, not redrawn";
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x) ASSERT_EQ(first.getPixelAt(x, y), second.getPixelAt(x, y)) << x << "," << y;
    // At zoom 2 the layer is drawn again at twice the size: the first inlet (canvas 5 to 14 wide,
    // 0 to 3 high) covers twice the pixels.
    EXPECT_FALSE(near(first.getPixelAt(3 + 10, 3 + 2), juce::Colours::white));
    EXPECT_TRUE(near(first.getPixelAt(3 + 10, 3 + 5), juce::Colours::white));
    const juce::Image zoomed = paint_over(drawing, 2);
    EXPECT_NE(layer->surface, cached);
    EXPECT_FALSE(near(zoomed.getPixelAt(6 + 20, 6 + 5), juce::Colours::white));
    EXPECT_TRUE(near(zoomed.getPixelAt(6 + 20, 6 + 7), juce::Colours::white));
}

TEST_F(BoxDrawingTest, SelectionTintOnlyForASelectedBoxOutsideThePresentation) {
    BoxDrawing drawing(view, box);
    BoxPaintState state;
    auto centre = [&](bool selected) {
        state.zoom = 1;
        state.width = 66;
        state.height = 36;
        state.selected = selected;
        juce::Image image(juce::Image::ARGB, 66, 36, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        drawing.paintOverChildrenZoomed(g, {}, state);
        return image.getPixelAt(33, 18);
    };
    EXPECT_TRUE(near(centre(false), juce::Colours::white));
    EXPECT_TRUE(near(centre(true), over_white(0x808080, 0.5)));
    object_attr_setlong(view, gensym("presentation"), 1);
    EXPECT_TRUE(near(centre(true), juce::Colours::white));
}

}  // namespace
