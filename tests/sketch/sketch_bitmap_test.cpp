// Sketch bitmaps: creation limits, addressing from the top, pixels, fills and the blit in all its
// resolutions and modes, against a per-pixel model of the rules.
#include <cstring>
#include <random>

#include "sketch_test_util.h"

namespace {

using namespace rux::sketch;
using sketchtest::Pixel;

// A bitmap freed when it goes.
struct Bitmap {
    HBITMAP b;
    Bitmap(long w, long h) : b(sketch_dib_new(w, h)) {}
    ~Bitmap() { sketch_dib_free(b); }
    // Looked up afresh on each call; at() and put() reach their bytes through it, so neither
    // depends on the order of rows in memory.
    Geometry g() const {
        Geometry out;
        sketch_dib_geometry(b, &out);
        return out;
    }
    // The bytes of a pixel lie in memory as blue, green, red, alpha, which is also the order of
    // the fields in Pixel.
    Pixel at(int x, int y) const {
        const unsigned char *p = g().pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    void put(int x, int y, Pixel v) const {
        unsigned char *p = g().pixel(x, y);
        p[0] = static_cast<unsigned char>(v.b);
        p[1] = static_cast<unsigned char>(v.g);
        p[2] = static_cast<unsigned char>(v.r);
        p[3] = static_cast<unsigned char>(v.a);
    }
    // Every pixel a different value.
    void pattern(unsigned seed) const {
        // The same seed gives the same pixels in a bitmap of the same size, so a test can call
        // this again to restore a destination that a blit has changed.
        std::mt19937 rng(seed);
        const Geometry geo = g();
        for (int y = 0; y < geo.height; ++y)
            for (int x = 0; x < geo.width; ++x)
                put(x, y, {int(rng() & 255), int(rng() & 255), int(rng() & 255), int(rng() & 255)});
    }
};

TEST(SketchBitmap, CreationRefusesEmptyNegativeAndHugeSides) {
    // The limits hold for each side as well as for the product: 65536 x 65537 is 2^32 + 65536,
    // which would look like a small 65536 if cut to 32 bits.
    const struct {
        long w, h;
        bool ok;
    } cases[] = {{1, 1, true},         {0, 5, false},       {5, 0, false},          {-3, 4, false},
                 {4, -3, false},       {16384, 16384, true}, {16385, 16384, false}, {65536, 65537, false},
                 {2147483647L, 2, false}};
    for (const auto &c : cases) {
        if (c.ok && c.w * c.h > 1 << 20) continue;  // not made here: a gigabyte
        HBITMAP b = sketch_dib_new(c.w, c.h);
        EXPECT_EQ(b != nullptr, c.ok) << c.w << " x " << c.h;
        // Refused sizes arrive here as null, so freeing has to accept it.
        sketch_dib_free(b);
    }
    EXPECT_EQ(sketch_dib_width(nullptr), -1);
    EXPECT_EQ(sketch_dib_height(nullptr), -1);
    EXPECT_EQ(sketch_dib_rowstep(nullptr), -1);
    EXPECT_EQ(sketch_dib_toprow(nullptr), nullptr);
}

TEST(SketchBitmap, PixelZeroZeroIsTheTopLeftInTheLastRowOfMemory) {
    Bitmap bm(3, 4);
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(sketch_dib_write_pixel(bm.b, 0, 0, red), 0);
    const Geometry g = bm.g();
    // Rows are stored bottom up: with a height of 4, the top row of the picture is row 3 in
    // memory. Colours go in as red, green, blue, alpha floats, so opaque red is stored as 0, 0,
    // 255, 255.
    const unsigned char *last = g.bits + 3 * g.rowbytes;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(sketch_dib_toprow(bm.b), last);
    // Three pixels of four bytes make 12, negative because going down the picture goes back
    // through memory.
    EXPECT_EQ(sketch_dib_rowstep(bm.b), -12);
    EXPECT_EQ(sketch_dib_width(bm.b), 3);
    EXPECT_EQ(sketch_dib_height(bm.b), 4);
    float c[4] = {9, 9, 9, 9};
    ASSERT_EQ(sketch_dib_read_pixel(bm.b, 0, 0, c), 0);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 0, 0, 1}));
    // One position just past each of the four sides; a refused read must leave the caller's colour
    // alone, which the 9s make visible.
    for (std::pair<long, long> p : {std::pair<long, long>{3, 0}, {0, 4}, {-1, 0}, {0, -1}}) {
        float o[4] = {9, 9, 9, 9};
        EXPECT_EQ(sketch_dib_read_pixel(bm.b, p.first, p.second, o), -1);
        EXPECT_EQ(o[0], 9) << "untouched";
        EXPECT_EQ(sketch_dib_write_pixel(bm.b, p.first, p.second, red), -1);
    }
    EXPECT_EQ(sketch_dib_read_pixel(nullptr, 0, 0, c), -1);
}

TEST(SketchBitmap, ColoursAreClampedScaledAndTruncated) {
    Bitmap bm(2, 2);
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    sketch_dib_write_pixel(bm.b, 1, 1, half);
    EXPECT_EQ(bm.at(1, 1), (Pixel{127, 127, 127, 127}));
    // Red -2 clamps to 0 and green 7 to 255; blue 0.999 * 255 is 254.7, stored as 254, and alpha
    // 0.2 gives 51.
    const float wild[4] = {-2, 7, 0.999f, 0.2f};
    sketch_dib_write_pixel(bm.b, 0, 1, wild);
    EXPECT_EQ(bm.at(0, 1), (Pixel{254, 255, 0, 51}));
    const float black[4] = {0, 0, 0, 1};
    ASSERT_EQ(sketch_dib_fill(black, bm.b), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(bm.at(x, y), (Pixel{0, 0, 0, 255}));
}

TEST(SketchBitmap, ChannelFillsTouchOneChannel) {
    Bitmap bm(3, 2);
    // Four different levels, so that a fill of the wrong channel would show in the comparison
    // below.
    const float grey[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    sketch_dib_fill(grey, bm.b);
    const Pixel before = bm.at(2, 1);
    EXPECT_EQ(sketch_dib_fill_channel(4, bm.b, 1), -1);
    EXPECT_EQ(sketch_dib_fill_channel(-1, bm.b, 1), -1);
    EXPECT_EQ(bm.at(2, 1), before);
    // The value is clamped like any colour, so 2 is stored as 255. The index is the byte's place
    // within the pixel, hence blue 0 and red 2 below.
    ASSERT_EQ(sketch_dib_fill_channel(sketch_channel_index(gensym("green")), bm.b, 2), 0);
    EXPECT_EQ(bm.at(2, 1), (Pixel{before.b, 255, before.r, before.a}));
    EXPECT_EQ(sketch_channel_index(gensym("red")), 2);
    EXPECT_EQ(sketch_channel_index(gensym("blue")), 0);
    EXPECT_EQ(sketch_channel_index(gensym("alpha")), 3);
    EXPECT_EQ(sketch_channel_index(gensym("Red")), -1);
}

// The blit's rules pixel by pixel, for comparison.
Pixel model_value(const Bitmap &s, int lx, int ly, bool source_double) {
    // At double resolution a logical pixel is the average of a 2 x 2 block, each channel on its
    // own and rounded down: 1, 2, 2, 2 sum to 7 and give 1.
    if (!source_double) return s.at(lx, ly);
    const Pixel p[4] = {s.at(2 * lx, 2 * ly), s.at(2 * lx + 1, 2 * ly), s.at(2 * lx, 2 * ly + 1), s.at(2 * lx + 1, 2 * ly + 1)};
    return {(p[0].b + p[1].b + p[2].b + p[3].b) >> 2, (p[0].g + p[1].g + p[2].g + p[3].g) >> 2,
            (p[0].r + p[1].r + p[2].r + p[3].r) >> 2, (p[0].a + p[1].a + p[2].a + p[3].a) >> 2};
}
Pixel model_apply(Pixel v, Pixel d, long flags, double factor) {
    const bool constant = flags & kBlitConstantAlpha, blend = flags & kBlitBlend;
    // The factor scales to 255 when it stands as the alpha itself and to 256 when it multiplies
    // the source's alpha: 0.5 gives 127 or 128.
    const int n = constant ? int(factor * 255) : int(factor * 256);
    // Without blending, the factor matters only as the constant alpha written; otherwise the
    // source pixel is taken unchanged.
    if (!blend) {
        if (constant) v.a = n & 255;
        return v;
    }
    int a = constant ? n : (v.a * n) >> 8;
    // Weights are out of 256, so full opacity is raised from 255 to let the source replace the
    // destination exactly. At weight 127, a source of 200 over 100 gives (200 * 127 + 100 * 129)
    // >> 8 = 149. The destination keeps its own alpha.
    if (a == 255) a = 256;
    return {(v.b * a + d.b * (256 - a)) >> 8, (v.g * a + d.g * (256 - a)) >> 8, (v.r * a + d.r * (256 - a)) >> 8, d.a};
}

TEST(SketchBitmap, BlitsMatchTheModelInEveryMode) {
    const long modes[] = {0, kBlitConstantAlpha, kBlitBlend, kBlitBlend | kBlitConstantAlpha};
    // Positions and sizes count logical pixels, whichever side is doubled. The cases cover a plain
    // inner rectangle, clipping at the near and far edges, and zero sizes that stand for the whole
    // source.
    const struct {
        long res;  // 0, source double, destination double
        long dx, dy, w, h, sx, sy;
    } rects[] = {{0, 2, 1, 5, 4, 1, 2},  {0, -3, -2, 6, 6, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 8, 6, 10, 10, 0, 0},
                 {kBlitSourceDouble, 1, 1, 3, 2, 1, 0}, {kBlitSourceDouble, 0, 0, 0, 0, 0, 0},
                 {kBlitDestDouble, 1, 0, 4, 3, 2, 1},   {kBlitDestDouble, -1, -1, 0, 0, 0, 0}};
    for (long mode : modes)
        for (const auto &r : rects)
            for (double factor : {1.0, 0.5}) {
                const bool sd = r.res == kBlitSourceDouble, dd = r.res == kBlitDestDouble;
                // A doubled bitmap has twice the sides, so the logical sizes stay 8 x 6 for the
                // source and 10 x 8 for the destination.
                Bitmap src(sd ? 16 : 8, sd ? 12 : 6), dst(dd ? 20 : 10, dd ? 16 : 8), expect(dd ? 20 : 10, dd ? 16 : 8);
                src.pattern(1);
                dst.pattern(2);
                // The expected picture starts as the destination was before the blit, so the final
                // comparison also catches writes outside the rectangle.
                std::memcpy(expect.g().bits, dst.g().bits, static_cast<size_t>(dst.g().rowbytes) * dst.g().height);
                const long flags = mode | r.res;
                ASSERT_EQ(sketch_dib_blit(src.b, dst.b, flags, r.dx, r.dy, r.w, r.h, r.sx, r.sy, r.w, r.h, factor), 0);
                // The model: the clipped rectangle, pixel by pixel.
                const int slw = 8, slh = 6, dlw = 10, dlh = 8;
                long w = r.w < 1 ? slw : r.w, h = r.h < 1 ? slh : r.h, dx = r.dx, dy = r.dy, sx = r.sx, sy = r.sy;
                // Cutting off the left edge moves the source start by the same amount: dx -3 with
                // width 6 and sx 0 becomes dx 0, width 3 and sx 3. dx is zeroed last because the
                // other two steps use it.
                if (dx < 0) { w += dx; sx -= dx; dx = 0; }
                if (dy < 0) { h += dy; sy -= dy; dy = 0; }
                // The far edges of both bitmaps limit the size: at dx 8 with width 10, the
                // destination has 2 columns left and the source 8, so 2 are copied.
                w = std::min({w, dlw - dx, slw - sx});
                h = std::min({h, dlh - dy, slh - sy});
                for (long j = 0; j < h; ++j)
                    for (long i = 0; i < w; ++i) {
                        const Pixel v = model_value(src, int(sx + i), int(sy + j), sd);
                        const int n = dd ? 2 : 1;
                        // At double destination resolution each logical pixel fills a 2 x 2 block,
                        // and every one of its pixels blends with its own old value.
                        for (int by = 0; by < n; ++by)
                            for (int bx = 0; bx < n; ++bx) {
                                const int X = int(n * (dx + i) + bx), Y = int(n * (dy + j) + by);
                                expect.put(X, Y, model_apply(v, expect.at(X, Y), flags, factor));
                            }
                    }
                const Geometry a = dst.g(), b = expect.g();
                EXPECT_EQ(0, std::memcmp(a.bits, b.bits, static_cast<size_t>(a.rowbytes) * a.height))
                    << "flags " << flags << " at " << r.dx << "," << r.dy << " factor " << factor;
            }
}

TEST(SketchBitmap, BlitEdgeCases) {
    Bitmap src(8, 4), dst(8, 4);
    src.pattern(3);
    dst.pattern(4);
    // A 0 x 0 rectangle copies the whole source.
    ASSERT_EQ(sketch_dib_blit(src.b, dst.b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    // Eight columns, four rows and four bytes a pixel; both bitmaps have the same size, so whole
    // blocks can be compared.
    EXPECT_EQ(0, std::memcmp(src.g().bits, dst.g().bits, 8 * 4 * 4));
    // At (-5, 0) the source is copied from its sixth column to the first.
    dst.pattern(4);
    ASSERT_EQ(sketch_dib_blit(src.b, dst.b, 0, -5, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(dst.at(0, 2), src.at(5, 2));
    EXPECT_EQ(dst.at(2, 3), src.at(7, 3));
    // A blend of factor 1 with a constant alpha replaces the colour and keeps the alpha.
    dst.pattern(4);
    // Read before the blit, which overwrites the pixel.
    const Pixel before = dst.at(1, 1);
    ASSERT_EQ(sketch_dib_blit(src.b, dst.b, kBlitBlend | kBlitConstantAlpha, 0, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    const Pixel s = src.at(1, 1);
    EXPECT_EQ(dst.at(1, 1), (Pixel{s.b, s.g, s.r, before.a}));
    // Wholly outside, or without a bitmap.
    dst.pattern(4);
    Bitmap copy(8, 4);
    std::memcpy(copy.g().bits, dst.g().bits, 8 * 4 * 4);
    // Rectangles that miss the destination or the source succeed and change nothing; only a null
    // bitmap gives -1.
    EXPECT_EQ(sketch_dib_blit(src.b, dst.b, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(sketch_dib_blit(src.b, dst.b, 0, -8, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    // The first size is 0 and the second gives a width of 3, so the rectangle ends at column 0 and
    // nothing is copied. Taking the whole source width of 8 would have written five columns.
    EXPECT_EQ(sketch_dib_blit(src.b, dst.b, 0, -3, 0, 0, 0, 0, 0, 3, 0, 1), 0) << "(w2, h2) stand for the size";
    EXPECT_EQ(sketch_dib_blit(src.b, dst.b, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1), 0);
    EXPECT_EQ(0, std::memcmp(copy.g().bits, dst.g().bits, 8 * 4 * 4));
    EXPECT_EQ(sketch_dib_blit(nullptr, dst.b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), -1);
    EXPECT_EQ(sketch_dib_blit(src.b, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), -1);
    // A bitmap onto itself.
    EXPECT_EQ(sketch_dib_blit(src.b, src.b, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
}

}  // namespace
