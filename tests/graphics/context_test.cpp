// Graphics contexts: creation, the stack of drawing states, reference counting and groups.
#include "graphics/graphics_test_util.h"

namespace {

using gtest_graphics::Canvas;

TEST(Context, CreateWithoutSurfaceDrawsOnItsOwnPixel) {
    t_jgraphics *g = jgraphics_create(nullptr);
    ASSERT_NE(g, nullptr);
    t_jsurface *s = g->surface;
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    EXPECT_EQ(s->image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(s->refcount, 2) << "the context and its state hold the only references";
    // The context has to be usable without a surface from the caller: the paint lands on the
    // single pixel it made for itself.
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    jgraphics_paint(g);
    EXPECT_EQ(s->image.getPixelAt(0, 0).getARGB(), 0xff00ff00u);
    jgraphics_destroy(g);  // frees the surface too: the leak checker would see it otherwise
}

TEST(Context, ReferencesOnAGivenSurface) {
    Canvas c(4, 4);
    EXPECT_EQ(c.surface->refcount, 3) << "creator, context and state";
    jgraphics_save(c.g);
    EXPECT_EQ(c.surface->refcount, 4) << "a saved state holds its own";
    jgraphics_restore(c.g);
    EXPECT_EQ(c.surface->refcount, 3);
}

TEST(Context, RestoreBringsBackLineWidthAndSourceButKeepsThePath) {
    Canvas c(8, 8);
    jgraphics_set_line_width(c.g, 3);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_save(c.g);
    jgraphics_set_line_width(c.g, 5);
    jgraphics_set_source_rgba(c.g, 0, 0, 1, 1);
    // The path belongs to the context and not to the saved state, so a line built between save and
    // restore is still there afterwards.
    jgraphics_move_to(c.g, 1, 1);
    jgraphics_line_to(c.g, 6, 6);
    EXPECT_EQ(jgraphics_restore(c.g), 0);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 3);
    EXPECT_FALSE(c.g->path.isEmpty());
    // The state keeps the source both as a colour, used by the fast fill, and as a pattern, used
    // by paint. Restore has to bring back both, so each is drawn with once.
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 8, 8);
    EXPECT_EQ(c.argb(4, 4), 0xffff0000u) << "the source colour is the saved red";
    jgraphics_paint(c.g);
    EXPECT_EQ(c.argb(4, 4), 0xffff0000u) << "the source pattern is the saved red";
}

TEST(Context, RestoreWithNothingSavedChangesNothing) {
    Canvas c(2, 2);
    jgraphics_set_line_width(c.g, 7);
    jgraphics_set_source_rgba(c.g, 0, 1, 0, 1);
    // Compared by pointer below: an unmatched restore must not even swap the pattern for an equal
    // one.
    t_jpattern *source = c.g->state->source;
    EXPECT_EQ(jgraphics_restore(c.g), 0);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 7);
    EXPECT_EQ(c.g->state->source, source);
    EXPECT_TRUE(c.g->saved.empty());
}

TEST(Context, AnExtraReferenceSurvivesOneDestroy) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    t_jgraphics *g = jgraphics_create(s);
    EXPECT_EQ(jgraphics_reference(g), g);
    jgraphics_destroy(g);
    // Reading the count is valid only because one reference is left; after the second destroy `g`
    // must not be touched.
    ASSERT_EQ(g->refcount, 1);
    jgraphics_set_source_rgb(g, 1, 1, 1);  // still usable (the address checker watches)
    jgraphics_paint(g);
    jgraphics_destroy(g);
    // The surface outlives the context because the creator's reference from
    // `jgraphics_image_surface_create` is still held, and is released at the end.
    EXPECT_EQ(s->refcount, 1) << "the context gave back its references";
    EXPECT_EQ(s->image.getPixelAt(1, 1).getARGB(), 0xffffffffu);
    jgraphics_surface_destroy(s);
}

TEST(Context, RoundingHalvesUp) {
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {0.4999999, 0}, {0.5, 1}, {-0.5, 0}, {-0.51, -1}, {7, 7},
                 {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {std::nan(""), 0}};
    for (const auto &c : cases) EXPECT_EQ(jgraphics_round(c.in), c.out) << c.in;
}

TEST(Context, CreateScaledSetsTheDeviceTransform) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    t_jgraphics *g = jgraphics_create_scaled(s, 2);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    // At scale 2 the unit square from 1 to 2 covers device pixels 2 and 3 on each axis, so pixel 4
    // is the first one outside.
    jgraphics_rectangle(g, 1, 1, 1, 1);
    jgraphics_fill(g);
    EXPECT_EQ(s->image.getPixelAt(2, 2).getARGB(), 0xffff0000u);
    EXPECT_EQ(s->image.getPixelAt(3, 3).getARGB(), 0xffff0000u);
    EXPECT_EQ(s->image.getPixelAt(4, 4).getAlpha(), 0);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

// A paint call: a context made over the toolkit's Graphics, as the patcher view makes one.
TEST(Context, GroupOverAPaintGraphicsPaintsItsImageAndLeavesTheOldSurface) {
    juce::Image target(juce::Image::ARGB, 20, 20, true);
    juce::Graphics paint(target);
    t_jgraphics *g = jgraphics_create_for_graphics(paint, juce::AffineTransform(), 20, 20);
    ASSERT_NE(g, nullptr);
    // The surface has no image of its own, since drawing goes through `paint` into `target`. The
    // group therefore has to take its size from the 20 by 20 passed in.
    EXPECT_FALSE(g->surface->image.isValid());

    jgraphics_push_group(g);
    // Pushing redirects only the state's surface; `g->surface` stays put, which is what lets the
    // pop return to it.
    ASSERT_NE(g->state->surface, g->surface);
    EXPECT_EQ(g->state->surface->image.getWidth(), 20);
    EXPECT_EQ(g->state->surface->image.getHeight(), 20);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_rectangle(g, 5, 5, 4, 4);
    jgraphics_fill(g);
    EXPECT_EQ(target.getPixelAt(6, 6).getAlpha(), 0) << "drawing in the group leaves the old surface";

    // Popping puts the old surface back and makes the group's image the source, but draws nothing
    // on `target`; that takes the paint that follows.
    jgraphics_pop_group_to_source(g);
    EXPECT_EQ(g->state->surface, g->surface);
    EXPECT_EQ(jgraphics_pattern_get_type(g->state->source), JGRAPHICS_PATTERN_TYPE_SURFACE);
    jgraphics_paint(g);
    EXPECT_EQ(target.getPixelAt(6, 6).getARGB(), 0xff0000ffu);
    EXPECT_EQ(target.getPixelAt(2, 2).getAlpha(), 0) << "the group's transparent pixels stay transparent";
    jgraphics_free(g);
}

// Under a zoom the group's device pixels land where they were drawn.
TEST(Context, GroupUnderADeviceScaleIsPlacedWhereItWasDrawn) {
    juce::Image target(juce::Image::ARGB, 20, 20, true);
    juce::Graphics paint(target);
    t_jgraphics *g = jgraphics_create_for_graphics(paint, juce::AffineTransform::scale(2), 10, 10);
    jgraphics_push_group(g);
    // The 10 by 10 units are 20 by 20 device pixels under the scale, and the group is kept at
    // device resolution.
    EXPECT_EQ(g->state->surface->image.getWidth(), 20);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    // Units 2 to 4 become device pixels 4 to 7, so 5 is inside while 3 and 9 are outside. Were the
    // scale applied again when the group is painted, the square would start at pixel 8, leaving 5
    // empty and filling 9.
    jgraphics_rectangle(g, 2, 2, 2, 2);
    jgraphics_fill(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint(g);
    EXPECT_EQ(target.getPixelAt(5, 5).getARGB(), 0xffff0000u);
    EXPECT_EQ(target.getPixelAt(9, 9).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(3, 3).getAlpha(), 0);
    jgraphics_free(g);
}

TEST(Context, GroupOnAnImageSurfaceCoversItsPixels) {
    Canvas c(12, 6);
    jgraphics_push_group(c.g);
    EXPECT_EQ(c.g->state->surface->image.getWidth(), 12);
    EXPECT_EQ(c.g->state->surface->image.getHeight(), 6);
    // Unlike `jgraphics_pop_group_to_source`, this hands the pattern to the caller with its only
    // reference, so the test has to destroy it.
    t_jpattern *p = jgraphics_pop_group(c.g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->refcount, 1);
    jgraphics_pattern_destroy(p);
}

}  // namespace
