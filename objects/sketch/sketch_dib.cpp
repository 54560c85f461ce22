// Sketch bitmaps: creation, geometry, pixels, fills.
#include "objects/sketch/sketch_dib.h"

#include <cstring>

namespace rux::sketch {

// The output is reset before any test, so a failure leaves zero sizes and null bits;
// sketch_dib_native relies on this.
bool sketch_dib_geometry(HBITMAP b, Geometry *out) {
    *out = Geometry{};
    if (!b) return false;
    plat::BITMAP bm{};
    if (!plat::GetObjectA(b, sizeof bm, &bm) || !bm.bmBits) return false;
    out->width = bm.bmWidth;
    out->height = bm.bmHeight;
    out->rowbytes = bm.bmWidthBytes;
    out->bits = static_cast<unsigned char *>(bm.bmBits);
    return true;
}

HBITMAP sketch_dib_new(long width, long height) {
    if (width < 1 || height < 1) return nullptr;
    // Widened before multiplying, since 32768 x 32768 x 4 is already 2^32. A size of exactly the
    // limit passes: 16384 x 16384 x 4 is 2^30.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > kMaxBitmapBytes) return nullptr;
    plat::BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = static_cast<int32_t>(width);
    header.biHeight = static_cast<int32_t>(height);  // positive: the rows are stored bottom-up
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = plat::BI_RGB;
    return plat::CreateDIBSection(nullptr, &header, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
}

void sketch_dib_free(HBITMAP b) {
    if (b) plat::DeleteObject(b);
}

long sketch_dib_width(HBITMAP b) {
    Geometry g;
    return sketch_dib_geometry(b, &g) ? g.width : -1;
}

long sketch_dib_height(HBITMAP b) {
    Geometry g;
    return sketch_dib_geometry(b, &g) ? g.height : -1;
}

// Negative because rows are stored bottom-up: added to the address from sketch_dib_toprow, it
// leads to the next row down the picture.
long sketch_dib_rowstep(HBITMAP b) {
    Geometry g;
    return sketch_dib_geometry(b, &g) ? -static_cast<long>(g.rowbytes) : -1;
}

// The top row is the last in memory: with 3 rows of 400 bytes it starts at bits + 800.
unsigned char *sketch_dib_toprow(HBITMAP b) {
    Geometry g;
    return sketch_dib_geometry(b, &g) ? g.row(0) : nullptr;
}

// The result of the geometry call can be ignored, as a failure yields a record of zeros and null.
// The bits point into the bitmap itself and last only as long as it does.
void sketch_dib_native(HBITMAP b, t_sketch_native *out) {
    Geometry g;
    sketch_dib_geometry(b, &g);
    out->width = g.width;
    out->height = g.height;
    out->bytesperrow = g.rowbytes;
    out->bits = g.bits;
}

long sketch_dib_read_pixel(HBITMAP b, long x, long y, float rgba[4]) {
    Geometry g;
    // The bounds are tested on the long values, before the casts to 32 bits below could turn a
    // huge coordinate into a valid one.
    if (!sketch_dib_geometry(b, &g) || !g.contains(x, y)) return -1;
    const unsigned char *p = g.pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    // Red and blue change places, as the bitmap stores blue first.
    rgba[0] = p[2] / 255.f;
    rgba[1] = p[1] / 255.f;
    rgba[2] = p[0] / 255.f;
    rgba[3] = p[3] / 255.f;
    return 0;
}

// Bytes are truncated, so a value may read back slightly lower: 0.5 is stored as 127 and read as
// 0.498.
long sketch_dib_write_pixel(HBITMAP b, long x, long y, const float rgba[4]) {
    Geometry g;
    if (!sketch_dib_geometry(b, &g) || !g.contains(x, y)) return -1;
    unsigned char *p = g.pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    p[0] = colour_byte(rgba[2]);
    p[1] = colour_byte(rgba[1]);
    p[2] = colour_byte(rgba[0]);
    p[3] = colour_byte(rgba[3]);
    return 0;
}

long sketch_dib_fill(const float rgba[4], HBITMAP b) {
    Geometry g;
    if (!sketch_dib_geometry(b, &g)) return -1;
    const unsigned char px[4] = {colour_byte(rgba[2]), colour_byte(rgba[1]), colour_byte(rgba[0]),
                                 colour_byte(rgba[3])};
    uint32_t word;
    // Copying the bytes in and out of the word keeps their order on any machine.
    std::memcpy(&word, px, 4);
    for (int32_t y = 0; y < g.height; ++y) {
        unsigned char *row = g.row(y);
        for (int32_t x = 0; x < g.width; ++x) std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), &word, 4);
    }
    return 0;
}

long sketch_dib_fill_channel(long channel, HBITMAP b, double value) {
    if (channel < 0 || channel > 3) return -1;
    Geometry g;
    if (!sketch_dib_geometry(b, &g)) return -1;
    const unsigned char v = colour_byte(value);
    for (int32_t y = 0; y < g.height; ++y) {
        // Starting at the channel's byte and stepping by 4 leaves the other three channels
        // untouched.
        unsigned char *p = g.row(y) + channel;
        for (int32_t x = 0; x < g.width; ++x) p[4 * static_cast<ptrdiff_t>(x)] = v;
    }
    return 0;
}

// The index is the byte's offset within a pixel, so it can go straight to sketch_dib_fill_channel,
// which refuses the -1 of an unknown name.
long sketch_channel_index(t_symbol *s) {
    // Looked up once, on the first call; comparing pointers is enough because gensym gives one
    // symbol per name.
    static t_symbol *const red = gensym("red"), *const green = gensym("green"), *const blue = gensym("blue"),
                           *const alpha = gensym("alpha");
    if (s == red) return 2;
    if (s == green) return 1;
    if (s == blue) return 0;
    if (s == alpha) return 3;
    return -1;
}

}  // namespace rux::sketch
