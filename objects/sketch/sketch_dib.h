// The picture kind shared by sketch and sketch_image: a 32-bit bitmap of the platform layer, stored
// bottom-up (pixel (x, y) has y = 0 at the top, which is the last row in memory), bytes blue,
// green, red, alpha. The operations here work on it in memory, without GL.
#pragma once

#include <cstdint>

#include "platform/gl/plat_gl.h"
#include "rux_sketch.h"
#include "rux_symbol.h"

namespace rux::sketch {



// Blit flags.
enum : long {
    kBlitSourceDouble = 1,  // the source is at double resolution (each logical pixel a 2 x 2 block)
    kBlitDestDouble = 2,    // the destination is
    kBlitBlend = 4,         // blend instead of copying
    kBlitConstantAlpha = 8  // the alpha comes from the factor, not from the source
};

// The largest bitmap made: 1 GiB of pixels.
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;

struct Geometry {
    int32_t width = 0, height = 0;
    int32_t rowbytes = 0;
    unsigned char *bits = nullptr;
    // Row y counted from the top.
    unsigned char *row(int32_t y) const {
        return bits + static_cast<ptrdiff_t>(height - 1 - y) * static_cast<ptrdiff_t>(rowbytes);
    }
    unsigned char *pixel(int32_t x, int32_t y) const { return row(y) + static_cast<ptrdiff_t>(x) * 4; }
    bool contains(long x, long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Reads the geometry; false for a null or stale bitmap, or one without bits.
bool sketch_dib_geometry(HBITMAP b, Geometry *out);

// A new bitmap (zero pixels), or null when a side is below 1 or the pixels would take more than
// kMaxBitmapBytes, or the memory cannot be had.
HBITMAP sketch_dib_new(long width, long height);
// Deletes a bitmap (null does nothing).
void sketch_dib_free(HBITMAP b);

// Width and height, -1 for a null bitmap; the row step (minus the bytes per row, -1 for a null
// bitmap); the address of the top row (null for a null bitmap).
long sketch_dib_width(HBITMAP b);
long sketch_dib_height(HBITMAP b);
long sketch_dib_rowstep(HBITMAP b);
unsigned char *sketch_dib_toprow(HBITMAP b);
// The record a "getnative" answers.
void sketch_dib_native(HBITMAP b, t_sketch_native *out);

// r, g, b, a in 0..1; -1 (the colour untouched) outside the picture or without bits.
long sketch_dib_read_pixel(HBITMAP b, long x, long y, float rgba[4]);
// Clamped to 0..1, times 255, truncated; -1 and nothing written outside or without bits.
long sketch_dib_write_pixel(HBITMAP b, long x, long y, const float rgba[4]);
// Every pixel; -1 without bits.
long sketch_dib_fill(const float rgba[4], HBITMAP b);
// One channel (blue 0, green 1, red 2, alpha 3) of every pixel; -1 for another index.
long sketch_dib_fill_channel(long channel, HBITMAP b, double value);
// "red" 2, "green" 1, "blue" 0, "alpha" 3, anything else -1.
long sketch_channel_index(t_symbol *s);

// Copies or blends a rectangle of the source into the destination, converting between normal and
// double resolution (see the flags): w or h below 1 take the source's logical size, (w2, h2)
// stand for the rectangle's size in the test of lying wholly outside when positive. 0, or -1 when
// a bitmap is null or has no bits.
long sketch_dib_blit(HBITMAP src, HBITMAP dst, long flags, long dx, long dy, long w, long h, long sx, long sy,
                     long w2, long h2, double factor);

// A colour component as a byte: clamped to 0..1, times 255, truncated.
inline unsigned char colour_byte(double v) {
    if (!(v > 0)) return 0;
    if (v > 1) v = 1;
    return static_cast<unsigned char>(v * 255.0);
}

// Copies a row of width pixels with each pixel's four bytes in reverse order: alpha, red, green,
// blue (pictures read from files, matrices) to and from the bitmap's blue, green, red, alpha.
inline void sketch_row_reversed(const unsigned char *in, unsigned char *out, int32_t width) {
    for (int32_t i = 0; i < width; ++i, in += 4, out += 4) {
        out[0] = in[3];
        out[1] = in[2];
        out[2] = in[1];
        out[3] = in[0];
    }
}

}  // namespace rux::sketch
