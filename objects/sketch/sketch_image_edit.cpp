// Editing the picture of a sketch image: channels, chroma keys, copies and blends from other
// pictures, mirroring, transposing and resampling.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/pictures/bitwrap.h"
#include "objects/sketch/sketch_image.h"
#include "rux_post.h"

namespace rux::sketch {

namespace {

// Edits the picture of a sketch image, held as four bytes a pixel in the order blue, green, red,
// alpha. Handlers that touch the bytes themselves first get a Geometry for the bitmap, give up
// when there is none, and then walk it row by row. Edits that keep the size write straight into
// x->bitmap, while transposing and resampling fill a second bitmap and hand it to
// sketch_image_replace. Pictures of other objects come in through source_bitmap.
void image_clearchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    const long channel = sketch_channel_index(has_arg(ac, 0) ? sym_arg(ac, av, 0) : gensym("red"));
    if (channel < 0) return;
    sketch_dib_fill_channel(channel, x->bitmap, float_arg(ac, av, 1, 1));
}

void image_adjustchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    const long channel = sketch_channel_index(has_arg(ac, 0) ? sym_arg(ac, av, 0) : gensym("red"));
    Geometry g;
    if (channel < 0 || !sketch_dib_geometry(x->bitmap, &g)) return;
    const double scale = float_arg(ac, av, 1, 1), offset = float_arg(ac, av, 2, 0);
    // Scale becomes 8-bit fixed point and offset a byte amount. The bounds keep a huge argument
    // castable and its product with a byte within 64 bits.
    const int64_t mul = static_cast<int64_t>(std::clamp(scale * 256, -1e12, 1e12));
    const int64_t add = static_cast<int64_t>(std::clamp(offset * 255, -1e12, 1e12));
    for (int32_t y = 0; y < g.height; ++y) {
        unsigned char *p = g.row(y) + channel;
        for (int32_t i = 0; i < g.width; ++i, p += 4) {
            // Scale -1 with offset 1 inverts the channel: mul is -256 and add is 255, so a byte of
            // 100 gives -100 + 255 = 155. Results outside 0 to 255 stick at the nearer end instead
            // of wrapping.
            const int64_t v = add + ((static_cast<int64_t>(*p) * mul) >> 8);
            *p = static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
        }
    }
}

void image_alphachroma(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    Geometry g;
    if (!sketch_dib_geometry(x->bitmap, &g)) return;
    // NaN has to be replaced first, since clamp would pass it through and its cast to an integer
    // is undefined.
    auto unit = [](double v) { return std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0); };
    auto positive = [](double v) { return std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1e6); };
    const long kr = static_cast<long>(unit(float_arg(ac, av, 0)) * 255), kg = static_cast<long>(unit(float_arg(ac, av, 1)) * 255),
               kb = static_cast<long>(unit(float_arg(ac, av, 2)) * 255);
    // Distances are sums over three channels, so they reach 765; a tolerance of 1 stands for 256
    // of that and 3 takes in every colour.
    const long tol = static_cast<long>(positive(float_arg(ac, av, 3)) * 256),
               fuzz = static_cast<long>(positive(float_arg(ac, av, 4)) * 256);
    const long in = static_cast<long>(unit(float_arg(ac, av, 5)) * 255), out = static_cast<long>(unit(float_arg(ac, av, 6, 1)) * 255);
    for (int32_t y = 0; y < g.height; ++y) {
        unsigned char *p = g.row(y);
        for (int32_t i = 0; i < g.width; ++i, p += 4) {
            const long d = std::labs(p[2] - kr) + std::labs(p[1] - kg) + std::labs(p[0] - kb);
            long a;
            // The ramp from in to out divides by fuzz, which cannot be zero there: with no fuzz
            // one of the first two tests already holds. With tol 25, fuzz 51, in 0 and out 255, a
            // distance of 50 gives 25 * 256 / 51 = 125, then 125 * 255 >> 8 = 124.
            if (d <= tol) a = in;
            else if (d >= tol + fuzz) a = out;
            else a = in + (((((d - tol) * 256) / fuzz) * (out - in)) >> 8);
            p[3] = static_cast<unsigned char>(a);
        }
    }
}

// copypixels and blendpixels: source, [factor,] dx dy sx sy w h.
void copy_or_blend(t_sketch_image *x, long ac, t_atom *av, bool blend) {
    t_sketch *sketch = nullptr;
    t_sketch_image *image = nullptr;
    HBITMAP src = source_bitmap(obj_arg(ac, av, 0), &sketch, &image);
    if (!src) return;
    // The factor is read only when blending, which moves the six numbers: dx is argument 1 for
    // copypixels and argument 2 for blendpixels.
    long i = 1;
    const double factor = blend ? float_arg(ac, av, i++, 1) : 1;
    long v[6];
    for (long k = 0; k < 6; ++k) v[k] = long_arg(ac, av, i + k);
    long flags = 0;
    if (sketch) flags |= kBlitConstantAlpha | (sketch_fsaa(sketch) ? long(kBlitSourceDouble) : 0L);
    if (blend) flags |= kBlitBlend;
    // Width and height are passed for both sides, so the arguments ask for no scaling; a sketch
    // with doubled pixels is told apart by its flag alone.
    sketch_dib_blit(src, x->bitmap, flags, v[0], v[1], v[4], v[5], v[2], v[3], v[4], v[5], factor);
}
void image_copypixels(t_sketch_image *x, t_symbol *, long ac, t_atom *av) { copy_or_blend(x, ac, av, false); }
void image_blendpixels(t_sketch_image *x, t_symbol *, long ac, t_atom *av) { copy_or_blend(x, ac, av, true); }

// copychannel and blendchannel: source image, [factor,] source channel, destination channel,
// invert flag.
long channel_op(t_sketch_image *x, long ac, t_atom *av, bool blend) {
    t_sketch_image *image = nullptr;
    HBITMAP src = source_bitmap(obj_arg(ac, av, 0), nullptr, &image);
    // Only a source that comes back as a sketch image is accepted here, unlike in copy_or_blend,
    // which also takes a sketch.
    if (!image || !src) return -1;
    long i = 1;
    const double factor = blend ? std::clamp(float_arg(ac, av, i++, 1), -1e6, 1e6) : 1;
    t_symbol *red = gensym("red");
    const long from = sketch_channel_index(has_arg(ac, i) ? sym_arg(ac, av, i) : red);
    const long to = sketch_channel_index(has_arg(ac, i + 1) ? sym_arg(ac, av, i + 1) : red);
    const bool invert = long_arg(ac, av, i + 2) != 0;
    Geometry s, d;
    if (from < 0 || to < 0 || !sketch_dib_geometry(src, &s) || !sketch_dib_geometry(x->bitmap, &d)) return -1;
    const long l = static_cast<long>(factor * 256);
    // The pictures are lined up at row 0, column 0, and only their overlap changes; the rest of a
    // larger destination keeps its bytes.
    const int32_t w = std::min(s.width, d.width), h = std::min(s.height, d.height);
    for (int32_t y = 0; y < h; ++y) {
        const unsigned char *sp = s.row(y) + from;
        unsigned char *dp = d.row(y) + to;
        for (int32_t k = 0; k < w; ++k, sp += 4, dp += 4) {
            const long v = invert ? 255 - *sp : *sp;
            // The weights l and 256 - l add up to 256. A factor of 0.25 gives l = 64, so source
            // 200 over destination 100 becomes (12800 + 19200) >> 8 = 125.
            const long out = blend ? (l * v + (256 - l) * *dp) >> 8 : v;
            *dp = static_cast<unsigned char>(out);
        }
    }
    return 0;
}
void *image_copychannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(channel_op(x, ac, av, false)));
}
void *image_blendchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(channel_op(x, ac, av, true)));
}

void image_flip(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    Geometry g;
    if (!sketch_dib_geometry(x->bitmap, &g)) return;
    // Both directions default to on, so a bare flip turns the picture by 180 degrees.
    const bool horizontal = long_arg(ac, av, 0, 1) != 0, vertical = long_arg(ac, av, 1, 1) != 0;
    if (horizontal) {
        for (int32_t y = 0; y < g.height; ++y) {
            // Reversing whole 32-bit pixels keeps the channel order inside each one.
            auto *row = reinterpret_cast<uint32_t *>(g.row(y));
            std::reverse(row, row + g.width);
        }
    }
    if (vertical) {
        // Stopping at half the height keeps rows from being swapped back. With 5 rows, 0 trades
        // with 4 and 1 with 3, while 2 stays.
        for (int32_t y = 0; y < g.height / 2; ++y) std::swap_ranges(g.row(y), g.row(y) + 4 * static_cast<ptrdiff_t>(g.width), g.row(g.height - 1 - y));
    }
}

void image_swapxy(t_sketch_image *x, t_symbol *, long, t_atom *) {
    Geometry s;
    if (!sketch_dib_geometry(x->bitmap, &s)) return;
    HBITMAP b = sketch_dib_new(s.height, s.width);
    Geometry d;
    if (!sketch_dib_geometry(b, &d)) {
        error("sketch_image: could not create image");
        return;
    }
    // Column and row trade places, so a 3 by 2 picture becomes 2 by 3 and its pixel (2, 0) lands
    // at (0, 2).
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t i = 0; i < d.width; ++i) std::memcpy(d.pixel(i, y), s.pixel(y, i), 4);
    // The replacement comes last because s points into the old bitmap's memory until the copy is
    // done.
    sketch_image_replace(x, b);
}

void image_scale(t_sketch_image *x, t_symbol *, long ac, t_atom *av) {
    Geometry s;
    long w = long_arg(ac, av, 0);
    // One number asks for a square. Sides below 4 are raised to 4, so "scale 2" makes a 4 by 4
    // picture.
    long h = has_arg(ac, 1) ? long_arg(ac, av, 1) : w;
    w = std::max(w, 4L);
    h = std::max(h, 4L);
    if (!sketch_dib_geometry(x->bitmap, &s)) return;
    HBITMAP b = sketch_dib_new(w, h);
    Geometry d;
    if (!sketch_dib_geometry(b, &d)) {
        error("sketch_image: could not create image");
        return;
    }
    // Both pictures are described from their top rows, stepping back through memory.
    const t_bitwrap_image from{s.row(0), s.width, s.height, -s.rowbytes, 4, 8, {0, 0}};
    const t_bitwrap_image to{d.row(0), d.width, d.height, -d.rowbytes, 4, 8, {0, 0}};
    bitwrap_interp(&from, &to, bitwrap_mitchell_filter, nullptr);
    sketch_image_replace(x, b);
}

}  // namespace

void sketch_image_edit_setup(t_class *c) {
    class_addmethod(c, m(image_clearchannel), "clearchannel", A_GIMME, 0);
    class_addmethod(c, m(image_adjustchannel), "adjustchannel", A_GIMME, 0);
    class_addmethod(c, m(image_alphachroma), "alphachroma", A_GIMME, 0);
    class_addmethod(c, m(image_copypixels), "copypixels", A_GIMME, 0);
    class_addmethod(c, m(image_blendpixels), "blendpixels", A_GIMME, 0);
    class_addmethod(c, m(image_copychannel), "copychannel", A_GIMME, 0);
    class_addmethod(c, m(image_blendchannel), "blendchannel", A_GIMME, 0);
    class_addmethod(c, m(image_flip), "flip", A_GIMME, 0);
    class_addmethod(c, m(image_swapxy), "swapxy", A_GIMME, 0);
    class_addmethod(c, m(image_scale), "scale", A_GIMME, 0);
}

}  // namespace rux::sketch
