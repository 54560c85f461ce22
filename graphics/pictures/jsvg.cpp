// Vector pictures over the outside SVG renderer. A picture keeps its parsed document, the
// viewport it is laid out in and the extent of its ink; drawing renders it at device pixels,
// through the context's transforms, into an image over the part of the clip it covers, which is
// then composited: sharp at any zoom, clipped, its transparency kept.
#include "rux_jsvg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <librsvg/rsvg.h>

#include "rux_path.h"
#include "rux_post.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/pictures/jsvg_values.h"
#include "graphics/pictures/jsvg_vet.h"
#include "system/files/fileread.h"

struct t_jsvg {
    RsvgHandle *handle = nullptr;
    RsvgRectangle viewport{0, 0, 0, 0};
    RsvgRectangle ink{0, 0, 0, 0};
    double textextent = 0;  // the tallest its text lays out at its own size
    bool toldscale = false;
};

namespace {

// Documents that give their size in neither units nor a view box are laid out in the size the
// web gives an object without one.
constexpr double kDefaultWidth = 300, kDefaultHeight = 150;

// The viewport the document is laid out in: its own size in pixels, else its view box's.
RsvgRectangle viewport_of(RsvgHandle *h) {
    double w = 0, h2 = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &h2) && w > 0 && h2 > 0) return {0, 0, w, h2};
    gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewbox{0, 0, 0, 0};
    rsvg_handle_get_intrinsic_dimensions(h, &has_width, &width, &has_height, &height, &has_viewbox, &viewbox);
    if (has_viewbox && viewbox.width > 0 && viewbox.height > 0) return {0, 0, viewbox.width, viewbox.height};
    return {0, 0, kDefaultWidth, kDefaultHeight};
}

// A picture from the document's bytes; the base is its file, whose folder its references are
// read from (none: it may read nothing else). A document the renderer must not meet is refused
// and told.
t_jsvg *picture_from(const void *data, size_t size, const char *base) {
    if (!data || size == 0) return nullptr;
    rux::graphics::SvgVetting vet;
    const std::string named = base ? base : "";
    const std::string folder = named.substr(0, named.find_last_of('/'));
    if (!rux::graphics::svg_vet(static_cast<const char *>(data), size, base ? folder.c_str() : nullptr, vet)) {
        if (!vet.why.empty()) error("%s: picture refused: %s", base ? base : "jsvg", vet.why.c_str());
        return nullptr;
    }
    GInputStream *stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    GFile *file = base ? g_file_new_for_path(base) : nullptr;
    GError *err = nullptr;
    RsvgHandle *h = rsvg_handle_new_from_stream_sync(stream, file, RSVG_HANDLE_FLAGS_NONE, nullptr, &err);
    if (err) g_error_free(err);
    if (file) g_object_unref(file);
    g_object_unref(stream);
    if (!h) return nullptr;
    auto *svg = new t_jsvg;
    svg->handle = h;
    svg->textextent = vet.textextent;
    svg->viewport = viewport_of(h);
    RsvgRectangle logical{0, 0, 0, 0};
    err = nullptr;
    if (!rsvg_handle_get_geometry_for_layer(h, nullptr, &svg->viewport, &svg->ink, &logical, &err)) {
        if (err) g_error_free(err);
        svg->ink = {0, 0, 0, 0};
    }
    return svg;
}

// Renders the picture through the transform (user units to device pixels) into an image of the
// given device rectangle.
void render_into(t_jsvg *svg, juce::Image &image, const juce::AffineTransform &t) {
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::readWrite);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(bits.data, CAIRO_FORMAT_ARGB32, bits.width,
                                                                   bits.height, bits.lineStride);
    cairo_t *cr = cairo_create(surface);
    const cairo_matrix_t m{t.mat00, t.mat10, t.mat01, t.mat11, t.mat02, t.mat12};
    cairo_set_matrix(cr, &m);
    GError *err = nullptr;
    rsvg_handle_render_document(svg->handle, cr, &svg->viewport, &err);
    if (err) g_error_free(err);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace

extern "C" {

RUX_API t_jsvg *jsvg_create_from_file(const char *filename, short path) {
    if (!filename) return nullptr;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", filename);
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) {
        error("jsvg_create_from_file: can't get pathname");
        return nullptr;
    }
    std::vector<char> bytes;
    if (!rux::file_readwhole(full, rux::kVectorPictureFile, bytes)) return nullptr;
    return picture_from(bytes.data(), bytes.size(), full);
}

RUX_API t_jsvg *jsvg_create_from_xmlstring(const char *xml) {
    return xml ? picture_from(xml, std::strlen(xml), nullptr) : nullptr;
}

RUX_API t_jsvg *jsvg_create_from_resource(const void *module, const char *resname) {
    void *data = nullptr;
    unsigned long size = 0;
    if (!module || jgraphics_get_resource_data(module, resname, 0, nullptr, &data, &size) != 0 || !data || !size)
        return nullptr;
    // The text need not end in a NUL: it is read by its size.
    return picture_from(data, size, nullptr);
}

RUX_API void jsvg_get_size(t_jsvg *svg, double *width, double *height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!svg) return;
    if (width) *width = svg->ink.x + svg->ink.width;
    if (height) *height = svg->ink.y + svg->ink.height;
}

RUX_API void jsvg_render(t_jsvg *svg, t_jgraphics *g) {
    if (!svg || !g || svg->ink.width <= 0 || svg->ink.height <= 0) return;
    juce::Graphics &gfx = jgraphics_target(g);
    const juce::AffineTransform toDevice = g->state->user.followedBy(g->state->device);
    // Device units may be several pixels of the target (a scaled paint): render at its pixels.
    const float scale = gfx.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<float> ink(static_cast<float>(svg->ink.x), static_cast<float>(svg->ink.y),
                                     static_cast<float>(svg->ink.width), static_cast<float>(svg->ink.height));
    // One pixel round the ink for its antialiased edge.
    const juce::Rectangle<float> covered =
        ink.transformedBy(toDevice).expanded(1.0f).getIntersection(gfx.getClipBounds().toFloat());
    if (covered.isEmpty() || !std::isfinite(covered.getWidth()) || !std::isfinite(covered.getHeight())) return;
    const juce::Rectangle<int> pixels = (covered * scale).getSmallestIntegerContainer();
    if (pixels.isEmpty()) return;
    // Text is laid out at the device's scale: past what the renderer can measure nothing is drawn.
    const juce::AffineTransform t = toDevice.scaled(scale);
    const double norm = rux::graphics::svgvalues::matrix_norm(t.mat00, t.mat10, t.mat01, t.mat11);
    if (!(svg->textextent * norm <= rux::graphics::kSvgMaxTextExtent)) {
        if (!svg->toldscale) error("jsvg: picture not drawn: at this scale its text would be too large to lay out");
        svg->toldscale = true;
        return;
    }
    juce::Image image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
    render_into(svg, image,
                toDevice.scaled(scale).translated(static_cast<float>(-pixels.getX()), static_cast<float>(-pixels.getY())));
    gfx.setOpacity(1.0f);
    if (scale == 1.0f)
        gfx.drawImageAt(image, pixels.getX(), pixels.getY());
    else
        gfx.drawImageTransformed(image, juce::AffineTransform::translation(static_cast<float>(pixels.getX()),
                                                                           static_cast<float>(pixels.getY()))
                                            .scaled(1.0f / scale));
}

RUX_API t_rux_err jsvg_destroy(t_jsvg *svg) {
    if (svg) {
        g_object_unref(svg->handle);
        delete svg;
    }
    return 0;
}

}  // extern "C"
