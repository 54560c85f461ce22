// The records behind the drawing interface: surfaces, paths, drawing states, contexts and
// patterns, and the internal operations that the rest of the runtime shares.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

#include "rux_jgraphics.h"
#include "graphics/text/jfont.h"

// A drawing target: one toolkit image, or only the toolkit Graphics of a paint call.
struct t_jsurface {
    juce::Image image;                    // null for a surface over a paint Graphics
    juce::Graphics *graphics = nullptr;   // made by the first context, or the paint Graphics
    int32_t ownsgraphics = 0;             // 1 when freeing the surface deletes the Graphics
    double extent_width = 0;              // user-unit extent of a surface over a paint Graphics
    double extent_height = 0;
    double device_offset_x = 0;
    double device_offset_y = 0;
    int32_t refcount = 1;
    t_symbol *name = nullptr;             // key in the named-surface table
};

// A path handed to a caller.
struct t_jpath {
    juce::Path path;
};

// One drawing state of a context.
struct t_jgraphics_state {
    t_jsurface *surface = nullptr;             // one reference held
    juce::AffineTransform device;              // canvas to device
    juce::AffineTransform user;                // user to canvas
    juce::AffineTransform user_inverse;        // canvas to user
    juce::AffineTransform pattern;             // the user transform when the source was set
    double colour_transform[8] = {1, 0, 1, 0, 1, 0, 1, 0};  // scale, offset for r, g, b, a
    int32_t fill_rule = JGRAPHICS_FILL_RULE_WINDING;
    int32_t line_cap = JGRAPHICS_LINE_CAP_BUTT;
    int32_t line_join = JGRAPHICS_LINE_JOIN_MITER;
    double line_width = 1;
    int32_t dash_count = 0;
    std::unique_ptr<float[]> dashes;
    double dash_offset = 0;
    t_jfont font;                              // usable wherever a t_jfont is expected
    t_jpattern *source = nullptr;              // one reference held
    juce::Colour source_colour{0xff000000};    // the last colour set through set_source_rgba
};

// A graphics context.
struct t_jgraphics {
    std::unique_ptr<t_jgraphics_state> state;
    juce::Path path;                           // canvas space
    bool path_closed = false;                  // the path ends with a close
    std::vector<std::unique_ptr<t_jgraphics_state>> saved;
    t_jsurface *surface = nullptr;             // the context's own reference
    int32_t refcount = 1;
};

// A source: solid colour, gradient or tiled image. The brush a pattern makes is kept by it.
struct t_jpattern {
    int32_t refcount = 1;
    juce::AffineTransform matrix;              // user space to pattern space
    int32_t extend = JGRAPHICS_EXTEND_NONE;
    std::unique_ptr<juce::FillType> brush;

    explicit t_jpattern(int32_t ext) : extend(ext) {}
    virtual ~t_jpattern() = default;
    virtual t_jgraphics_pattern_type type() const = 0;
    // A brush for the transform from pattern-transform space to device pixels, carrying exactly
    // the opacity asked for, to fill the visible device area.
    virtual const juce::FillType &make_brush(const juce::AffineTransform &transform, double opacity,
                                             const juce::Rectangle<float> &visible) = 0;

    t_jpattern(const t_jpattern &) = delete;
    t_jpattern &operator=(const t_jpattern &) = delete;
};

// Operations with toolkit types: internal to the runtime.

// The Graphics that draws for the current state.
inline juce::Graphics &jgraphics_target(t_jgraphics *g) { return *g->state->surface->graphics; }

// Surfaces.
t_jsurface *jsurface_new_for_image(const juce::Image &image);
t_jsurface *jsurface_new_for_graphics(juce::Graphics &graphics, double width, double height);
// Makes the surface's own Graphics on its image when it has none yet.
void jsurface_ensure_graphics(t_jsurface *s);

// Contexts the runtime makes itself.
t_jgraphics *jgraphics_create_scaled(t_jsurface *surface, double scale);
t_jgraphics *jgraphics_create_for_graphics(juce::Graphics &graphics, const juce::AffineTransform &transform,
                                           double width, double height);
// Frees a context whatever its reference count (the patcher view after a paint).
void jgraphics_free(t_jgraphics *g);
void jgraphics_push_group(t_jgraphics *g);
t_jpattern *jgraphics_pop_group(t_jgraphics *g);
void jgraphics_pop_group_to_source(t_jgraphics *g);

// Colours.
juce::Colour jgraphics_rgba_to_colour(double r, double g, double b, double a);
juce::Colour jrgba_to_colour(const t_jrgba *c);
void jrgba_from_colour(juce::Colour c, t_jrgba *out);

// Transforms.
juce::AffineTransform jgraphics_matrix_to_transform(const t_jmatrix *m);
void jgraphics_transform_to_matrix(const juce::AffineTransform &t, t_jmatrix *m);

namespace rux::graphics {

// The current path. After a close, whatever is added next starts a new sub-path at the closed
// sub-path's first point (the current point), so fills and strokes draw it from the same place.
void path_continue(t_jgraphics *g);
// Empties the current path.
void path_clear(t_jgraphics *g);
// Whether a path holds any point, a lone move included.
bool path_has_point(const juce::Path &p);
// Whether a path's last element is a close.
bool path_ends_closed(const juce::Path &p);
// The path as fills see it: every open sub-path closed. Answers the path itself when nothing is
// open, else a closed copy made in scratch.
const juce::Path &path_fill_form(const juce::Path &p, juce::Path &scratch);

// Gives the toolkit Graphics the source's brush (for the pattern transform followed by the device
// transform) at this opacity; nothing without a source.
void apply_source(t_jgraphics *g, double opacity);

// How far beyond a glyph's cell antialiasing and hinting may touch pixels, in device pixels.
constexpr float kGlyphClipMargin = 4.0f;

// Draws the glyphs through the transform, leaving out those that fall outside the clip (with a
// margin of kGlyphClipMargin) or so far off that the toolkit's fixed-point rasteriser cannot hold
// their coordinates: text placed billions of units away draws nothing instead of overflowing.
void draw_glyphs(juce::Graphics &g, const juce::GlyphArrangement &glyphs, const juce::AffineTransform &t);

// Device coordinates the toolkit's fixed-point rasteriser (a pixel is 256 units in a 32-bit
// integer) holds with room to spare.
constexpr float kDeviceCoordinateLimit = 4.0e6f;

// Fills a path through a transform. The toolkit rasterises a path over its whole clip region,
// so the clip is narrowed to the path first: small shapes on a large surface stay cheap. A path
// with a point at infinity or not a number has no area to fill; one the rasteriser cannot hold
// is filled as a polygon made fit for it (see jgraphics_raster_path.cpp).
void fill_path(juce::Graphics &gfx, const juce::Path &path, const juce::AffineTransform &t);

// Whether every point of the path, control points too, is a finite number through the transform.
// A stroke of a path that is not has no area either, and is not worth outlining.
bool path_is_finite(const juce::Path &path, const juce::AffineTransform &t);

// The length of (0.70710677, 0.70710677) through the transform, less the mapped origin.
float scale_factor(const juce::AffineTransform &t);

// Patterns.
void pattern_release(t_jpattern *p);
// The shared pattern at an index (null when none).
t_jpattern *shared_pattern(long index);
// Makes the checkerboard at index 0 unless it exists.
void shared_patterns_init();

// Premultiplies 32-bit pixels (B, G, R, A in memory) in place.
void premultiply_pixels(unsigned char *data, int32_t width, int32_t height, int32_t stride);

// Module pictures: Linux modules carry no resources, so a module registers its named data.
void resource_register(const void *module, const char *name, const void *data, size_t size);
void resource_unregister_module(const void *module);

}  // namespace rux::graphics

extern "C" {
// Not exported: used by the runtime's own subsystems.
t_jsurface *jgraphics_image_surface_create_for_data_premultiply(int32_t height, unsigned char *data, int32_t width,
                                                               int32_t stride, t_jsurface_freefun freefun,
                                                               void *freearg);
void jgraphics_image_surface_draw_at_origin(t_jgraphics *g, t_jsurface *s);
long jgraphics_rectintersectsrect(t_rect a, t_rect b);
void jgraphics_diagonal_hatch(double linewidth, double top, double scale, double extent, t_jgraphics *g);
}
