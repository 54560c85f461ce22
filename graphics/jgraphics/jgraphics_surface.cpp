// Image surfaces: creation, reference counting, pixel access, scrolling and drawing through a
// context.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "rux_sysmem.h"
#include "graphics/enum_number.h"
#include "graphics/pictures/external_data_image.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/surface_table.h"

namespace {

bool valid_format(int32_t format) { return format >= JGRAPHICS_FORMAT_ARGB32 && format <= JGRAPHICS_FORMAT_A8; }

juce::Image::PixelFormat toolkit_format(int32_t format) {
    switch (format) {
        case JGRAPHICS_FORMAT_RGB24: return juce::Image::RGB;
        case JGRAPHICS_FORMAT_A8: return juce::Image::SingleChannel;
        default: return juce::Image::ARGB;
    }
}

// The toolkit computes a row's byte count as an int.
constexpr int32_t kMaxSide = (std::numeric_limits<int>::max() - 3) / 4;

bool has_image(t_jsurface *s) { return s && s->image.isValid(); }

// Whether the rectangle lies inside the image.
bool inside(const juce::Image &image, int32_t x, int32_t y, int32_t w, int32_t h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= image.getWidth() &&
           int64_t{y} + h <= image.getHeight();
}

unsigned char *lock(t_jsurface *s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t *linestride,
                    int32_t *pixelstride, juce::Image::BitmapData::ReadWriteMode mode) {
    if (!has_image(s) || !inside(s->image, x, y, w, h)) return nullptr;
    // Software pixel data stays where it is for the life of the image.
    juce::Image::BitmapData bitmap(s->image, x, y, w, h, mode);
    if (linestride) *linestride = bitmap.lineStride;
    if (pixelstride) *pixelstride = bitmap.pixelStride;
    return bitmap.data;
}

// Rectangles in 64 bits: a caller's position plus a size or a shift may leave the int range.
struct Area {
    int64_t x, y, w, h;
};

// Edges beyond this lie far outside any image.
constexpr int64_t kHeld = int64_t{1} << 30;

// The toolkit's rectangle of an area whose edges are held within +-kHeld: the toolkit's own
// arithmetic on it stays within an int. Empty for an empty area.
juce::Rectangle<int> held(const Area &a) {
    if (a.w <= 0 || a.h <= 0) return {};
    auto hold = [](int64_t v) { return static_cast<int>(std::clamp(v, -kHeld, kHeld)); };
    return juce::Rectangle<int>::leftTopRightBottom(hold(a.x), hold(a.y), hold(a.x + a.w), hold(a.y + a.h));
}

// Brings a start below 0 up to 0, moving the other start of the same axis and shortening the
// size with it.
void start_at_zero(int64_t &start, int64_t &other, int64_t &size) {
    if (start >= 0) return;
    size += start;
    other -= start;
    start = 0;
}

// A section of an image moved from (sx, sy) to (dx, dy), cut to the image as the toolkit's
// moveImageSection cuts it, worked out in 64 bits. False when nothing of it is in the image.
bool cut_move(const juce::Image &image, int64_t &dx, int64_t &dy, int64_t &sx, int64_t &sy, int64_t &w, int64_t &h) {
    start_at_zero(dx, sx, w);
    start_at_zero(dy, sy, h);
    start_at_zero(sx, dx, w);
    start_at_zero(sy, dy, h);
    w = std::min(w, image.getWidth() - std::max(sx, dx));
    h = std::min(h, image.getHeight() - std::max(sy, dy));
    return w > 0 && h > 0;
}

void surface_free(t_jsurface *s) {
    if (s->ownsgraphics) delete s->graphics;
    s->graphics = nullptr;
    s->image = juce::Image();  // pixel data over caller memory calls its free function here
    if (s->name) rux::graphics::surface_table_remove(s->name, s);
    delete s;
}

}  // namespace

t_jsurface *jsurface_new_for_image(const juce::Image &image) {
    auto *s = new (std::nothrow) t_jsurface;
    if (s) s->image = image;
    return s;
}

t_jsurface *jsurface_new_for_graphics(juce::Graphics &graphics, double width, double height) {
    auto *s = new (std::nothrow) t_jsurface;
    if (!s) return nullptr;
    s->graphics = &graphics;
    s->extent_width = width;
    s->extent_height = height;
    return s;
}

void jsurface_ensure_graphics(t_jsurface *s) {
    if (s->graphics || !s->image.isValid()) return;
    s->graphics = new juce::Graphics(s->image);
    s->ownsgraphics = 1;
}

extern "C" {

RUX_API t_jsurface *jgraphics_image_surface_create(t_jgraphics_format format_code, int32_t width, int32_t height) {
    const int32_t format = rux::graphics::enum_number(format_code);
    if (!valid_format(format)) return nullptr;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    if (width > kMaxSide || height > kMaxSide) return nullptr;
    juce::Image image(toolkit_format(format), width, height, true);
    if (!juce::Image::BitmapData(image, juce::Image::BitmapData::readOnly).data) return nullptr;
    return jsurface_new_for_image(image);
}

RUX_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, t_jgraphics_format format_code,
                                                            int32_t width, int32_t height, int32_t stride,
                                                            t_jsurface_freefun freefun, void *freearg) {
    const int32_t format = rux::graphics::enum_number(format_code);
    if (!data || !valid_format(format) || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    juce::ImagePixelData::Ptr pixels =
        new rux::graphics::ExternalDataImage(toolkit_format(format), width, height, data, stride, freefun, freearg);
    t_jsurface *s = jsurface_new_for_image(juce::Image(pixels));
    return s;
}

t_jsurface *jgraphics_image_surface_create_for_data_premultiply(int32_t height, unsigned char *data, int32_t width,
                                                               int32_t stride, t_jsurface_freefun freefun,
                                                               void *freearg) {
    if (data) rux::graphics::premultiply_pixels(data, width, height, stride);
    return jgraphics_image_surface_create_for_data(data, JGRAPHICS_FORMAT_ARGB32, width, height, stride, freefun,
                                                   freearg);
}

RUX_API t_jsurface *jgraphics_surface_reference(t_jsurface *s) {
    if (s) ++s->refcount;
    return s;
}

RUX_API t_rux_err jgraphics_surface_destroy(t_jsurface *s) {
    if (s && --s->refcount <= 0) surface_free(s);
    return 0;
}

RUX_API void jgraphics_surface_set_device_offset(t_jsurface *s, double x_offset, double y_offset) {
    if (!s) return;
    double dx = x_offset - s->device_offset_x;
    double dy = y_offset - s->device_offset_y;
    s->device_offset_x = x_offset;
    s->device_offset_y = y_offset;
    if (s->graphics) {
        // Whole pixels, truncated toward zero; offsets beyond the int range are not moves.
        if (dx > -2147483648.0 && dx < 2147483648.0 && dy > -2147483648.0 && dy < 2147483648.0)
            s->graphics->setOrigin(static_cast<int>(dx), static_cast<int>(dy));
    }
}

RUX_API void jgraphics_surface_get_device_offset(t_jsurface *s, double *x_offset, double *y_offset) {
    if (!s) return;
    if (x_offset) *x_offset = s->device_offset_x;
    if (y_offset) *y_offset = s->device_offset_y;
}

RUX_API int32_t jgraphics_image_surface_get_width(t_jsurface *s) { return has_image(s) ? s->image.getWidth() : 0; }

RUX_API int32_t jgraphics_image_surface_get_height(t_jsurface *s) {
    return has_image(s) ? s->image.getHeight() : 0;
}

RUX_API void jgraphics_image_surface_set_pixel(t_jsurface *s, int32_t x, int32_t y, t_jrgba color) {
    if (!has_image(s)) return;
    s->image.setPixelAt(x, y, jrgba_to_colour(&color));
}

RUX_API void jgraphics_image_surface_get_pixel(t_jsurface *s, int32_t x, int32_t y, t_jrgba *color) {
    if (!has_image(s) || !color) return;
    jrgba_from_colour(s->image.getPixelAt(x, y), color);
}

RUX_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, int32_t x, int32_t y, int32_t width,
                                                         int32_t height, int32_t *linestride,
                                                         int32_t *pixelstride) {
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readWrite);
}

RUX_API void jgraphics_image_surface_unlockpixels(t_jsurface *, unsigned char *) {}

RUX_API const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, int32_t x, int32_t y,
                                                                        int32_t width, int32_t height,
                                                                        int32_t *linestride,
                                                                        int32_t *pixelstride) {
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

RUX_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *, const unsigned char *) {}

RUX_API void jgraphics_image_surface_scroll(t_jsurface *s, int32_t x, int32_t y, int32_t width, int32_t height,
                                            int32_t dx, int32_t dy, t_jpath **path) {
    if (!has_image(s)) return;
    if (path) {
        juce::RectangleList<int> uncovered(held({x, y, width, height}));
        uncovered.subtract(held({int64_t{x} + dx, int64_t{y} + dy, width, height}));
        auto *p = new t_jpath;
        p->path = uncovered.toPath();
        *path = p;
    }
    int64_t tx = int64_t{x} + dx, ty = int64_t{y} + dy, sx = x, sy = y, w = width, h = height;
    if (cut_move(s->image, tx, ty, sx, sy, w, h))
        s->image.moveImageSection(static_cast<int>(tx), static_cast<int>(ty), static_cast<int>(sx),
                                  static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h));
}

RUX_API void jgraphics_image_surface_clear(t_jsurface *s, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!has_image(s)) return;
    s->image.clear(held({x, y, width, height}).getIntersection(s->image.getBounds()));
}

RUX_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect srcRect, t_rect destRect) {
    if (!has_image(s)) return;
    t_jgraphics_state *st = g->state.get();
    const juce::AffineTransform t = st->user.followedBy(st->device);
    float x1 = static_cast<float>(destRect.x), y1 = static_cast<float>(destRect.y);
    float x2 = static_cast<float>(destRect.x + destRect.width), y2 = static_cast<float>(destRect.y + destRect.height);
    t.transformPoint(x1, y1);
    t.transformPoint(x2, y2);
    juce::Graphics &gfx = jgraphics_target(g);
    const Area dest{jgraphics_round(x1), jgraphics_round(y1), jgraphics_round(double{x2} - x1),
                    jgraphics_round(double{y2} - y1)};
    const Area src{jgraphics_round(srcRect.x), jgraphics_round(srcRect.y), jgraphics_round(srcRect.width),
                   jgraphics_round(srcRect.height)};
    // An empty or reversed rectangle draws nothing, nor does a picture wholly off the clip.
    const juce::Rectangle<int> clip = gfx.getClipBounds();
    if (dest.w <= 0 || dest.h <= 0 || src.w <= 0 || src.h <= 0 || dest.x >= clip.getRight() ||
        dest.y >= clip.getBottom() || dest.x + dest.w <= clip.getX() || dest.y + dest.h <= clip.getY())
        return;
    auto beyond = [](int64_t v) { return std::llabs(v) >= static_cast<int64_t>(rux::graphics::kDeviceCoordinateLimit); };
    if (!beyond(dest.x) && !beyond(dest.y) && !beyond(dest.x + dest.w) && !beyond(dest.y + dest.h) &&
        !beyond(src.x) && !beyond(src.y) && !beyond(src.x + src.w) && !beyond(src.y + src.h)) {
        gfx.setColour(st->source_colour);  // its alpha is the image's opacity
        gfx.drawImage(s->image, static_cast<int>(dest.x), static_cast<int>(dest.y), static_cast<int>(dest.w),
                      static_cast<int>(dest.h), static_cast<int>(src.x), static_cast<int>(src.y),
                      static_cast<int>(src.w), static_cast<int>(src.h), false);
        return;
    }
    // A picture placed or magnified beyond the rasteriser's coordinates: the part of it over the
    // clip is filled with the picture as the brush, placed as the toolkit places a drawn picture
    // (what of the source rectangle lies on the image, from the destination's corner).
    const juce::Rectangle<int> on_image = held(src).getIntersection(s->image.getBounds());
    if (on_image.isEmpty()) return;
    const double kx = static_cast<double>(dest.w) / static_cast<double>(src.w);
    const double ky = static_cast<double>(dest.h) / static_cast<double>(src.h);
    const double left = std::max<double>(static_cast<double>(dest.x), clip.getX());
    const double top = std::max<double>(static_cast<double>(dest.y), clip.getY());
    const double right = std::min<double>(static_cast<double>(dest.x) + on_image.getWidth() * kx, clip.getRight());
    const double bottom = std::min<double>(static_cast<double>(dest.y) + on_image.getHeight() * ky, clip.getBottom());
    if (!(left < right && top < bottom)) return;
    const juce::AffineTransform place = juce::AffineTransform::scale(static_cast<float>(kx), static_cast<float>(ky))
                                            .translated(static_cast<float>(dest.x), static_cast<float>(dest.y));
    gfx.saveState();
    gfx.setFillType(juce::FillType(s->image.getClippedImage(on_image), place));
    gfx.setOpacity(st->source_colour.getFloatAlpha());
    gfx.fillRect(juce::Rectangle<double>::leftTopRightBottom(left, top, right, bottom).toFloat());
    gfx.restoreState();
}

void jgraphics_image_surface_draw_at_origin(t_jgraphics *g, t_jsurface *s) {
    if (!has_image(s)) return;
    t_jgraphics_state *st = g->state.get();
    float x = 0, y = 0;
    st->user.followedBy(st->device).transformPoint(x, y);
    juce::Graphics &gfx = jgraphics_target(g);
    gfx.setColour(st->source_colour);
    // An image placed wholly off the clip shows nothing; one placed that far is beyond the
    // toolkit's fixed-point placement of images.
    const int32_t left = jgraphics_round(x), top = jgraphics_round(y);
    const juce::Rectangle<int> clip = gfx.getClipBounds();
    if (int64_t{left} >= clip.getRight() || int64_t{top} >= clip.getBottom() ||
        int64_t{left} + s->image.getWidth() <= clip.getX() || int64_t{top} + s->image.getHeight() <= clip.getY())
        return;
    gfx.drawImageAt(s->image, left, top, false);
}

RUX_API void jgraphics_write_image_surface_to_filedata(t_jsurface *surf, long fmt, void **data, long *size) {
    juce::MemoryOutputStream stream;
    if (has_image(surf)) {
        if (fmt == JGRAPHICS_FILEFORMAT_PNG) {
            // The toolkit's PNG writer reads every image with alpha as 32-bit pixels: an alpha-only
            // image is written as the ARGB image it converts to.
            const juce::Image &image = surf->image;
            juce::PNGImageFormat png;
            png.writeImageToStream(image.getFormat() == juce::Image::SingleChannel ? image.convertedToFormat(juce::Image::ARGB)
                                                                                 : image,
                                   stream);
        } else if (fmt == JGRAPHICS_FILEFORMAT_JPEG) {
            juce::JPEGImageFormat jpeg;
            jpeg.writeImageToStream(surf->image, stream);
        }
    }
    const size_t bytes = stream.getDataSize();
    void *block = sysmem_newptr(static_cast<t_ptr_size>(bytes));
    if (block && bytes) std::memcpy(block, stream.getData(), bytes);
    if (data) *data = block;
    if (size) *size = block ? static_cast<long>(bytes) : 0;
}

}  // extern "C"
