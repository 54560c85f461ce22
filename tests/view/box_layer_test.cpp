// Cached box layers: begun only when they must be redrawn, painted from the cache, kept at most
// at scale 4 and stretched above it, marked and removed in one view or in all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/toolkit_environment.h"
#include "view/drawing_test_util.h"
#include "rux_attr.h"
#include "rux_boxlayer.h"
#include "rux_newobject.h"
#include "rux_patcherview.h"
#include "view/canvas/boxes/box_layer.h"

namespace {

using rux::t_jpatcher;

// Draws named layers of one box through the jbox layer calls, then looks at the stored images, the
// status codes and the painted pixels. The fixture gives a patcher with two views and one box, but
// a view keeps layers for the box only while a BoxLayerTable for that pair exists, so the tests
// make one before they draw. Drawing goes from start through fill to end. Painting also needs a
// Canvas in scope, because the layer is copied into whatever context the view holds at that
// moment.
class Layers : public ::testing::Test {
protected:
    void SetUp() override {
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        view = drawingtest::add_view(p);
        // The second view is kept in no field; tests that need it fetch it with view_at(1).
        ASSERT_NE(drawingtest::add_view(p), nullptr);
        box = drawingtest::add_box(p, 10, 10, 50, 20);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override { drawingtest::free_patcher(p); }

    t_object *view_at(long i) { return static_cast<t_object *>(linklist_getindex(p->views, i)); }
    void set_zoom(t_object *v, double z) { object_attr_setfloat(v, gensym("zoomfactor"), z); }

    // Draws an opaque red rectangle over the whole layer when it must be drawn; true when it was.
    bool draw(t_object *v, const char *name, double w, double h) {
        t_jgraphics *g = jbox_start_layer(box, v, gensym(name), w, h);
        // Null means either that the cached image still stands or that no layer could be begun, so
        // false alone does not tell which. The end call must be skipped here, as ending a layer
        // that was not begun answers -1.
        if (!g) return false;
        jgraphics_set_source_rgba(g, 1, 0, 0, 1);
        jgraphics_rectangle(g, 0, 0, w, h);
        jgraphics_fill(g);
        EXPECT_EQ(jbox_end_layer(box, v, gensym(name)), 0);
        return true;
    }

    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *box = nullptr;
};

// A context over an image that the view lends while it paints, with the view's zoom.
struct Canvas {
    Canvas(t_object *v, int w, int h, double zoom) : view(v) {
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        g = jgraphics_create(surface);
        // The zoom sits in the context's transform, so paint positions are in canvas units while
        // alpha() reads image pixels: at zoom 8, canvas x 50 is pixel 400.
        jgraphics_scale(g, zoom, zoom);
        patcherview_set_jgraphics(view, g);
    }
    ~Canvas() {
        // The view only borrows the context, so it is taken back before being destroyed; otherwise
        // the view would keep a dangling pointer.
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    double alpha(int x, int y) {
        t_jrgba c;
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c.alpha;
    }
    t_object *view;
    t_jsurface *surface;
    t_jgraphics *g;
};

TEST_F(Layers, AValidUnchangedLayerAnswersNullAndStillPaints) {
    BoxLayerTable table(view, box);
    EXPECT_TRUE(draw(view, "l", 50, 20));
    EXPECT_FALSE(draw(view, "l", 50, 20)) << "the cached image stands";
    Canvas canvas(view, 100, 100, 1);
    EXPECT_EQ(jbox_paint_layer(box, view, gensym("l"), 5, 5), 0);
    // Painted at (5, 5), the 50 by 20 layer covers pixels 5 to 54 across and 5 to 24 down. The
    // points below are therefore its first and last pixels and the nearest ones diagonally
    // outside.
    EXPECT_NEAR(canvas.alpha(5, 5), 1, 1e-6);
    EXPECT_GT(canvas.alpha(54, 24), 0.95);
    EXPECT_NEAR(canvas.alpha(55, 25), 0, 1e-6);
    EXPECT_NEAR(canvas.alpha(4, 4), 0, 1e-6);
    // Marked, it must be drawn again.
    EXPECT_EQ(jbox_invalidate_layer(box, view, gensym("l")), 0);
    EXPECT_TRUE(draw(view, "l", 50, 20));
}

TEST_F(Layers, AZoomChangeRedrawsWithoutInvalidation) {
    BoxLayerTable table(view, box);
    EXPECT_TRUE(draw(view, "l", 50, 20));
    set_zoom(view, 2);
    EXPECT_TRUE(draw(view, "l", 50, 20));
    // Passing false only looks the layer up, so a missing name gives null instead of a new entry.
    t_boxlayer *layer = table.getLayer(gensym("l"), false);
    ASSERT_NE(layer, nullptr);
    // The image is sized in pixels, not canvas units: 50 by 20 at zoom 2 is 100 by 40.
    EXPECT_EQ(jgraphics_image_surface_get_width(layer->surface), 100);
    EXPECT_EQ(jgraphics_image_surface_get_height(layer->surface), 40);
    EXPECT_FALSE(draw(view, "l", 50, 20));
}

TEST_F(Layers, AboveZoomFourTheImageStaysAtScaleFourAndIsStretched) {
    BoxLayerTable table(view, box);
    set_zoom(view, 8);
    EXPECT_TRUE(draw(view, "l", 50, 20));
    t_boxlayer *layer = table.getLayer(gensym("l"), false);
    ASSERT_NE(layer, nullptr);
    // The drawing scale stops at 4 although the zoom is 8, so the sides are 50 * 4 = 200 and 20 *
    // 4 = 80.
    EXPECT_EQ(jgraphics_image_surface_get_width(layer->surface), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(layer->surface), 80);
    Canvas canvas(view, 500, 200, 8);
    EXPECT_EQ(jbox_paint_layer(box, view, gensym("l"), 0, 0), 0);
    // 50 by 20 canvas units at zoom 8.
    EXPECT_NEAR(canvas.alpha(2, 2), 1, 1e-6);
    // On the canvas the layer still spans 400 by 160 pixels. The probes stay three pixels inside
    // and outside that corner, since stretching the image to twice its size can soften the edge.
    EXPECT_GT(canvas.alpha(397, 157), 0.9);
    EXPECT_NEAR(canvas.alpha(403, 163), 0, 1e-6);
    EXPECT_NEAR(canvas.alpha(450, 100), 0, 1e-6);
}

TEST_F(Layers, ANullViewMarksEveryViewAndANullNameEveryLayer) {
    t_object *other = view_at(1);
    BoxLayerTable first(view, box), second(other, box);
    for (t_object *v : {view, other})
        for (const char *name : {"a", "b"}) ASSERT_TRUE(draw(v, name, 10, 10));
    // The lookup is dereferenced unchecked, so this may be used only while the layer exists; after
    // the removals below, getLayer is compared with null directly.
    auto invalid = [&](BoxLayerTable &t, const char *name) { return t.getLayer(gensym(name), false)->invalid; };

    EXPECT_EQ(jbox_invalidate_layer(box, nullptr, gensym("a")), 0);
    EXPECT_EQ(invalid(first, "a"), 1);
    EXPECT_EQ(invalid(second, "a"), 1);
    EXPECT_EQ(invalid(first, "b"), 0);
    EXPECT_EQ(invalid(second, "b"), 0);

    EXPECT_EQ(jbox_invalidate_layer(box, other, nullptr), 0);
    EXPECT_EQ(invalid(first, "b"), 0);
    EXPECT_EQ(invalid(second, "b"), 1);

    // A name no view has: the last view's answer.
    EXPECT_EQ(jbox_invalidate_layer(box, nullptr, gensym("none")), -1);
    EXPECT_EQ(jbox_remove_layer(box, nullptr, gensym("a")), 0);
    EXPECT_EQ(first.getLayer(gensym("a"), false), nullptr);
    EXPECT_EQ(second.getLayer(gensym("a"), false), nullptr);
    // The call with a null view already took "a" out of both tables, so a second removal finds
    // nothing.
    EXPECT_EQ(jbox_remove_layer(box, view, gensym("a")), -1);
}

TEST_F(Layers, EndingWithoutABeginningOrWithoutArgumentsFails) {
    BoxLayerTable table(view, box);
    EXPECT_EQ(jbox_end_layer(box, view, gensym("l")), -1);
    ASSERT_TRUE(draw(view, "l", 10, 10));
    EXPECT_EQ(jbox_end_layer(box, view, gensym("l")), -1) << "already ended";
    EXPECT_EQ(jbox_end_layer(nullptr, view, gensym("l")), -1);
    EXPECT_EQ(jbox_end_layer(box, nullptr, gensym("l")), -1);
    EXPECT_EQ(jbox_end_layer(box, view, nullptr), -1);
    // The layer is complete at this point, so the failure comes from the view having no context to
    // paint into; the next call fails for a name that was never drawn.
    EXPECT_EQ(jbox_paint_layer(box, view, gensym("l"), 0, 0), -1) << "the view paints nothing";
    EXPECT_EQ(jbox_paint_layer(box, view, gensym("never"), 0, 0), -1);
}

TEST_F(Layers, AViewWithoutAViewOfTheBoxGivesNoLayer) {
    EXPECT_EQ(jbox_start_layer(box, view, gensym("l"), 10, 10), nullptr);
    EXPECT_EQ(jbox_invalidate_layer(box, view, gensym("l")), -1);
    // Constructing the table is what makes the view able to hold layers for this box; the same
    // start call that gave null above now succeeds.
    BoxLayerTable table(view, box);
    EXPECT_NE(jbox_start_layer(box, view, gensym("l"), 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(box, view, gensym("l")), 0);
}

TEST_F(Layers, WidthZeroTakesTheBoxsSizeInThatView) {
    BoxLayerTable table(view, box);
    // With zero sizes the helper fills an empty rectangle, which does not matter here because only
    // the layer's recorded size is checked.
    ASSERT_TRUE(draw(view, "l", 0, 0));
    t_boxlayer *layer = table.getLayer(gensym("l"), false);
    double pr[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(box, gensym("patching_rect"), 4, pr), 4);
    EXPECT_EQ(layer->width, static_cast<long>(pr[2]));
    EXPECT_EQ(layer->height, static_cast<long>(pr[3]));
    // A presentation view shows the presentation rectangle, but only of a box in the presentation.
    object_attr_setlong(view, gensym("presentation"), 1);
    // Only the width is left to the box. The box is not yet in the presentation, so the width
    // comes from its patching rectangle, 50, even though the view is in presentation mode.
    ASSERT_TRUE(draw(view, "p", 0, 12));
    EXPECT_EQ(table.getLayer(gensym("p"), false)->width, 50);
    object_attr_setlong(box, gensym("presentation"), 1);
    const double rect[4] = {0, 0, 30, 15};
    object_attr_setdouble_array(box, gensym("presentation_rect"), 4, const_cast<double *>(rect));
    ASSERT_TRUE(draw(view, "q", 0, 0));
    // The box may fit the rectangle to its text: the layer takes what the box kept.
    double qr[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(box, gensym("presentation_rect"), 4, qr), 4);
    EXPECT_EQ(table.getLayer(gensym("q"), false)->width, static_cast<long>(qr[2]));
    EXPECT_EQ(table.getLayer(gensym("q"), false)->height, static_cast<long>(qr[3]));
    // If both rectangles had the same width, the checks above could not show which one the layer
    // used.
    EXPECT_NE(qr[2], pr[2]);
}

// A view of any class that keeps layers and a zoom of its own: zooms a patcher view would refuse.
struct BareView {
    // The object header has to come first, because the struct's address is used as a t_object
    // pointer.
    t_object ob;
    double zoomfactor;
    char presentation;
};

t_class *bare_view_class() {
    // The class is registered once per process and reused by later calls.
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("layertest_view", nullptr, nullptr, sizeof(BareView), nullptr, 0);
    class_addattr(c, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr, offsetof(BareView, zoomfactor)));
    class_addattr(c, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr, offsetof(BareView, presentation)));
    boxlayer_addmethods(c);
    class_register(gensym("nobox"), c);
    return c;
}

TEST_F(Layers, UnusableSizesAndZoomsMakeNoLayer) {
    auto *bare = static_cast<BareView *>(object_alloc(bare_view_class()));
    BoxLayerTable table(&bare->ob, box);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double w, h, zoom;
    } cases[] = {{nan, 10, 1}, {10, inf, 1}, {-5, 10, 1}, {10, -1, 1}, {16385, 10, 1}, {10, 5000, 4},
                 {10, 10, 0}, {10, 10, nan}, {10, 10, -2}, {10, 10, inf}, {1e300, 1e300, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h << " at " << k.zoom);
        // Writing the field directly puts the raw value, NaN and negatives included, in front of
        // the layer code.
        bare->zoomfactor = k.zoom;
        EXPECT_EQ(jbox_start_layer(box, &bare->ob, gensym("l"), k.w, k.h), nullptr);
        t_boxlayer *layer = table.getLayer(gensym("l"), false);
        ASSERT_NE(layer, nullptr);
        // A refused start still leaves an entry under the name, so finding a layer does not mean
        // that it has an image.
        EXPECT_EQ(layer->surface, nullptr);
    }
    // The largest image side allowed still makes a layer (zoom 8 draws at scale 4: 4096 units).
    bare->zoomfactor = 8;
    // 4096 * 4 is 16384 pixels, one less than the side refused in the cases above.
    EXPECT_NE(jbox_start_layer(box, &bare->ob, gensym("l"), 4096, 1), nullptr);
    EXPECT_EQ(jbox_end_layer(box, &bare->ob, gensym("l")), 0);
    object_free(&bare->ob);
}

TEST_F(Layers, TheLayerTableGoesWithTheBoxView) {
    {
        BoxLayerTable table(view, box);
        ASSERT_TRUE(draw(view, "l", 10, 10));
    }
    // Leaving the scope destroyed the table and its layers, so the view answers as if it had never
    // had one, even for a name that was drawn.
    EXPECT_EQ(jbox_start_layer(box, view, gensym("l"), 10, 10), nullptr);
    EXPECT_EQ(jbox_remove_layer(box, view, gensym("l")), -1);
}

}  // namespace
