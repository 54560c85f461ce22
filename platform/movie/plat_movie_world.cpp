// Offscreen worlds: pixels of 32-bit A,R,G,B or 16-bit U,Y,V,Y with their pixel map and port
// rectangle, and drawing a picture into the part of a world that a box covers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

namespace plat::movie {

namespace {

// Zero marks a format that worlds cannot hold; callers test for it before they divide rows into
// pixels.
int bytes_per_pixel(FourCC format) { return format == k2vuy ? 2 : format == k32ARGB ? 4 : 0; }

// Fills the format, port and pixel map for both kinds of world. It does not touch the ownership of
// the pixels, which world_new records separately.
void describe(WorldRec &w, FourCC format, const Rect16 &bounds, void *base, int32_t rowbytes) {
    w.format = format;
    w.port = bounds;
    PixMap &pm = w.pixmap;
    pm.base = base;
    // Length and flag share one 16-bit field, so the length must fit in kRowBytesMask; both
    // constructors check that beforehand, and readers mask the flag off.
    pm.rowbytes = static_cast<int16_t>(rowbytes | kPixMapFlag);
    pm.bounds = bounds;
    // 72 dots per inch as 16.16 fixed point.
    pm.hres = pm.vres = 72 << 16;
    pm.pixeltype = 16;
    pm.pixelsize = static_cast<int16_t>(bytes_per_pixel(format) * 8);
    pm.cmpcount = 3;
    pm.cmpsize = 8;
    pm.pixelformat = format;
}

bool valid_bounds(const Rect16 &b) { return b.right > b.left && b.bottom > b.top; }

// Rounds a row up to a multiple of 16 bytes: 5 pixels of 4 bytes are 20 bytes and take a row of
// 32.
int64_t padded_row(int bpp, int64_t width) { return (width * bpp + 15) & ~int64_t{15}; }

}  // namespace

// Tells whether world_new could describe such a picture: a known format, sides from 1 to
// INT16_MAX, and a padded row that the pixel map's row field can express. The 64-bit arguments let
// callers ask about sizes beyond int.
bool world_holds(FourCC format, int64_t width, int64_t height) {
    const int bpp = bytes_per_pixel(format);
    return bpp && width >= 1 && height >= 1 && width <= INT16_MAX && height <= INT16_MAX &&
           padded_row(bpp, width) <= kRowBytesMask;
}

Err FfmpegFramework::world_new(World *out, FourCC format, const Rect16 &bounds) {
    if (!out) return kErrParam;
    *out = nullptr;
    const int bpp = bytes_per_pixel(format);
    if (!bpp || !valid_bounds(bounds)) return kErrParam;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (!world_holds(format, width, height)) return kErrParam;
    const auto rowbytes = static_cast<int32_t>(padded_row(bpp, width));
    auto *w = new (std::nothrow) WorldRec;
    if (!w) return kErrMemory;
    void *pixels = nullptr;
    // Aligned to 64 bytes; memory from posix_memalign is released with free, as world_dispose
    // does.
    if (posix_memalign(&pixels, 64, static_cast<size_t>(rowbytes) * static_cast<size_t>(height)) != 0) {
        delete w;
        return kErrMemory;
    }
    // A new world starts as zero bytes in every channel, row padding included.
    std::memset(pixels, 0, static_cast<size_t>(rowbytes) * static_cast<size_t>(height));
    w->own = static_cast<uint8_t *>(pixels);
    describe(*w, format, bounds, pixels, rowbytes);
    *out = w;
    return kOk;
}

// Makes a world over the caller's pixels. Since they are not recorded in `own`, the caller has to
// keep them alive as long as the world is used and free them itself. Rows may be longer than the
// pixels need, but not shorter.
Err FfmpegFramework::world_new_on(World *out, FourCC format, const Rect16 &bounds, void *base, int32_t rowbytes) {
    if (!out) return kErrParam;
    *out = nullptr;
    const int bpp = bytes_per_pixel(format);
    if (!bpp || !base || !valid_bounds(bounds) || rowbytes > kRowBytesMask ||
        rowbytes < (bounds.right - bounds.left) * bpp)
        return kErrParam;
    auto *w = new (std::nothrow) WorldRec;
    if (!w) return kErrMemory;
    describe(*w, format, bounds, base, rowbytes);
    *out = w;
    return kOk;
}

void FfmpegFramework::world_dispose(World w) {
    if (!w) return;
    std::free(w->own);
    delete w;
}

PixMap *FfmpegFramework::world_pixmap(World w) { return w ? &w->pixmap : nullptr; }

Rect16 *FfmpegFramework::world_port_rect(World w) { return w ? &w->port : nullptr; }

bool FfmpegFramework::pixels_lock(PixMap *pm) {
    if (!pm) return false;
    // Callers hold just the pixel map, which is embedded in its world; stepping back by the
    // member's offset gives the world. A PixMap that is not part of a WorldRec must not be passed.
    WorldRec *w = reinterpret_cast<WorldRec *>(reinterpret_cast<char *>(pm) - offsetof(WorldRec, pixmap));
    ++w->locks;
    return true;
}

void FfmpegFramework::pixels_unlock(PixMap *pm) {
    if (!pm) return;
    WorldRec *w = reinterpret_cast<WorldRec *>(reinterpret_cast<char *>(pm) - offsetof(WorldRec, pixmap));
    // An unlock without a lock leaves the count at zero.
    if (w->locks > 0) --w->locks;
}

void *FfmpegFramework::pixels_base(PixMap *pm) { return pm ? pm->base : nullptr; }

// Hands `paint` a destination of the box's full size, with its row length, width and height. A box
// inside the world is painted in place; one that reaches out goes through a temporary picture, so
// `paint` does not have to clip.
Err world_draw(WorldRec &w, const Rect16 &box, const std::function<Err(uint8_t *, int, int, int)> &paint) {
    const int bpp = bytes_per_pixel(w.format);
    const int bw = box.right - box.left;
    const int bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0 || !bpp || !w.pixmap.base) return kErrParam;
    const int rowbytes = w.pixmap.rowbytes & kRowBytesMask;
    auto *base = static_cast<uint8_t *>(w.pixmap.base);
    // The part of the box that the world shows, in the same coordinates as the port.
    const int top = std::max(box.top, w.port.top), bottom = std::min(box.bottom, w.port.bottom);
    const int left = std::max(box.left, w.port.left), right = std::min(box.right, w.port.right);
    if (top >= bottom || left >= right) return kOk;  // nothing of the box is in the world
    // U,Y,V,Y pixels come in pairs that a box at an odd column would split.
    if (bpp == 2 && (box.left - w.port.left) % 2 != 0) return kErrParam;
    if (top == box.top && bottom == box.bottom && left == box.left && right == box.right) {
        // The port's top left corner is the first pixel in memory, so box coordinates are taken
        // relative to it.
        uint8_t *dst = base + static_cast<ptrdiff_t>(box.top - w.port.top) * rowbytes +
                       static_cast<ptrdiff_t>(box.left - w.port.left) * bpp;
        return paint(dst, rowbytes, bw, bh);
    }
    // The box reaches past the world: paint it whole aside and copy what the world shows.
    const int tmprow = bw * bpp;
    std::vector<uint8_t> tmp;
    try {
        tmp.resize(static_cast<size_t>(tmprow) * static_cast<size_t>(bh));
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    // The world is untouched when painting aside fails.
    if (Err err = paint(tmp.data(), tmprow, bw, bh)) return err;
    int from = left, to = right;
    if (bpp == 2) {
        // Shrinks the copy to whole pixel pairs: in a world 5 wide, a box over columns 2 to 8 has
        // `to` = 5, which becomes 4, so columns 2 and 3 are copied.
        from += (from - w.port.left) % 2;
        to -= (to - w.port.left) % 2;
        if (from >= to) return kOk;
    }
    for (int y = top; y < bottom; ++y) {
        std::memcpy(base + static_cast<ptrdiff_t>(y - w.port.top) * rowbytes + static_cast<ptrdiff_t>(from - w.port.left) * bpp,
                    tmp.data() + static_cast<ptrdiff_t>(y - box.top) * tmprow + static_cast<ptrdiff_t>(from - box.left) * bpp,
                    static_cast<size_t>(to - from) * static_cast<size_t>(bpp));
    }
    return kOk;
}

}  // namespace plat::movie
