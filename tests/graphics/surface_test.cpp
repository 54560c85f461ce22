// Image surfaces: creation, sharing of file pictures, pixel access, scrolling, encoding and
// module pictures.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "graphics/graphics_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::file_ref;
using gtest_graphics::FileRef;
using gtest_graphics::solid_rgb;
using gtest_graphics::TempFolder;
using gtest_graphics::write_png;

// Exercises image surfaces by drawing or writing a few pixels, reading them back and comparing
// them with values worked out by hand. A Canvas supplies a surface with a drawing context on it,
// and its argb and alpha read the result as 0xAARRGGBB. Surfaces that a case creates itself go
// back through jgraphics_surface_destroy, and encoded buffers through sysmem_freeptr. The file
// cases write a picture into a temporary folder, turn its path into a name and path number, and
// load through that pair. The resource case registers encoded bytes under a module address and
// takes them out of the registry before the bytes go.
TEST(Surface, EmptySizeBecomesOnePixel) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    jgraphics_surface_destroy(s);
}

TEST(Surface, FormatsMapToTheToolkitsFormats) {
    const struct {
        t_jgraphics_format format;
        juce::Image::PixelFormat toolkit;
    } cases[] = {{JGRAPHICS_FORMAT_ARGB32, juce::Image::ARGB},
                 {JGRAPHICS_FORMAT_RGB24, juce::Image::RGB},
                 {JGRAPHICS_FORMAT_A8, juce::Image::SingleChannel}};
    // The sides differ (3 by 2) and the toolkit image inside the surface is asked directly, so the
    // check does not pass through the API's own format handling.
    for (const auto &c : cases) {
        t_jsurface *s = jgraphics_image_surface_create(c.format, 3, 2);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->image.getFormat(), c.toolkit);
        jgraphics_surface_destroy(s);
    }
    // 7 is none of the three formats in the table, so creation answers null instead of falling
    // back to one of them.
    EXPECT_EQ(jgraphics_image_surface_create(static_cast<t_jgraphics_format>(7), 3, 2), nullptr);
    // The width alone fits an int32, but a row of 2^30 pixels at four bytes each needs 2^32 bytes,
    // which no int32 row size can hold. Creation must refuse it with null.
    EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1 << 30, 2), nullptr);
}

// Null is a legal surface for these calls: queries answer 0 or null, and the calls without a
// result simply return. The clear and the two drawing calls have no expectation of their own, so
// coming back without a crash is what they show.
TEST(Surface, NullSurfacesAreAccepted) {
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
    EXPECT_EQ(jgraphics_surface_destroy(nullptr), 0);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    jgraphics_image_surface_clear(nullptr, 0, 0, 1, 1);
    // Starts as null so that the check after the scroll shows no path was handed out, which would
    // otherwise need a destroy.
    t_jpath *path = nullptr;
    jgraphics_image_surface_scroll(nullptr, 0, 0, 1, 1, 1, 1, &path);
    EXPECT_EQ(path, nullptr);
    Canvas c(2, 2);
    jgraphics_image_surface_draw(c.g, nullptr, t_rect{0, 0, 1, 1}, t_rect{0, 0, 1, 1});
}

TEST(Surface, PixelsRoundTripThroughColourRecords) {
    Canvas c(4, 4);
    jgraphics_image_surface_set_pixel(c.surface, 1, 2, t_jrgba{1, 0.5, 0, 1});
    // A component is stored in eight bits: 0.5 * 255 = 127.5 is rounded up to 128, hence 0x80 in
    // the green place.
    EXPECT_EQ(c.argb(1, 2), 0xffff8000u);
    t_jrgba out;
    jgraphics_image_surface_get_pixel(c.surface, 1, 2, &out);
    EXPECT_DOUBLE_EQ(out.red, 1);
    // Reading back gives the stored step, 128 / 255 or about 0.502, and not the 0.5 that went in.
    // Code that compares colours after a round trip has to allow for this.
    EXPECT_DOUBLE_EQ(out.green, 128 / 255.0);
    EXPECT_DOUBLE_EQ(out.alpha, 1);
}

TEST(Surface, LockPixelsInsideTheImageOnly) {
    Canvas c(10, 6);
    int32_t line = 0, pixel = 0;
    // The arguments are x, y, width and height, and the returned pointer addresses the top-left
    // pixel of that area, so p[0] to p[3] below belong to pixel (2, 1).
    unsigned char *p = jgraphics_image_surface_lockpixels(c.surface, 2, 1, 3, 3, &line, &pixel);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixel, 4);
    // Ten pixels of four bytes make 40, but rows may be padded, so only a lower bound holds.
    // Callers must step from row to row by the returned line size and not by width times four.
    EXPECT_GE(line, 40);
    p[0] = 0x11;  // B, G, R, A in memory
    p[1] = 0x22;
    p[2] = 0x33;
    p[3] = 0xff;
    // The pointer goes back before the pixel is read through the image. The bytes 11 22 33 ff then
    // read as 0xff332211, since blue is lowest in memory and alpha highest.
    jgraphics_image_surface_unlockpixels(c.surface, p);
    EXPECT_EQ(c.argb(2, 1), 0xff332211u);
    // An area that sticks out is refused as a whole, not trimmed: columns 8 to 10 pass the last
    // column, 9. The calls below do the same at the left edge and at the bottom, where rows 5 and
    // 6 pass the last row, 5.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(c.surface, 8, 0, 3, 1, &line, &pixel), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(c.surface, -1, 0, 1, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels_readonly(c.surface, 0, 5, 1, 2, nullptr, nullptr), nullptr);
    // The very last pixel is still inside, which pins the limit: x + width may equal the image
    // width, here 9 + 1 = 10, and y + height may equal its height, 5 + 1 = 6.
    EXPECT_NE(jgraphics_image_surface_lockpixels_readonly(c.surface, 9, 5, 1, 1, nullptr, nullptr), nullptr);
}

int g_freed = 0;
// Adds the integer behind the argument instead of counting calls, so a total of 1 shows both that
// the function ran once and that it was given the caller's own argument.
void count_free(void *arg) { g_freed += *static_cast<int *>(arg); }

TEST(Surface, CallerMemoryIsSharedAndItsFreeFunctionCalledOnce) {
    // The surface made from this is 3 by 2 pixels with 16 bytes to a row. Its pixels fill 12 bytes
    // of each row and leave 4 as padding, so the row size cannot be mistaken for width times four.
    // The last 16 bytes lie past the surface.
    unsigned char pixels[3 * 16] = {};
    int weight = 1;
    // The counter is a global, so it is reset here to keep the totals below independent of earlier
    // runs.
    g_freed = 0;
    t_jsurface *s =
        jgraphics_image_surface_create_for_data(pixels, JGRAPHICS_FORMAT_ARGB32, 3, 2, 16, count_free, &weight);
    ASSERT_NE(s, nullptr);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle_fill_fast(g, 1, 1, 1, 1);
    // The index is row 1 * 16 + column 1 * 4 + byte 2, which is 22. Blue is byte 0, green 1, red 2
    // and alpha 3.
    EXPECT_EQ(pixels[16 + 4 + 2], 0xff) << "red of pixel (1, 1), drawn straight into the caller's memory";
    EXPECT_EQ(pixels[16 + 4 + 3], 0xff);
    EXPECT_EQ(pixels[0], 0);
    jgraphics_destroy(g);
    // Ending the drawing context must not release the memory. The free function waits until the
    // surface itself is destroyed.
    EXPECT_EQ(g_freed, 0);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(g_freed, 1);
}

TEST(Surface, PremultipliedCallerMemory) {
    // B, G, R, A in memory
    unsigned char pixels[12] = {0, 128, 255, 128, 0, 128, 255, 0, 0, 128, 255, 255};
    // The colours are multiplied by alpha in place, so the caller's own array is changed and the
    // loop below can check it directly.
    t_jsurface *s = jgraphics_image_surface_create_for_data_premultiply(1, pixels, 3, 12, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    // At alpha 128 the step divides by 256 and not 255: 255 * 128 / 256 = 127.5 gives 127, and 128
    // * 128 / 256 gives 64. Alpha 0 clears the colour bytes, and an opaque pixel keeps its values
    // exactly, so 255 stays 255 and 128 stays 128.
    const unsigned char expected[12] = {0, 64, 127, 128, 0, 0, 0, 0, 0, 128, 255, 255};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
    jgraphics_surface_destroy(s);
}

TEST(Surface, DeviceOffsetIsRecordedAndMovesTheOrigin) {
    Canvas c(10, 10);
    // Starting at -1 shows that the getter really writes the default offset of 0. Either output
    // pointer may matter alone, and the first call passes null for y.
    double x = -1, y = -1;
    jgraphics_surface_get_device_offset(c.surface, &x, nullptr);
    EXPECT_EQ(x, 0);
    // The offset is kept as given, so 3.9 reads back as 3.9, while drawing uses the whole part:
    // user (0, 0) lands on pixel (3, 2). Rounding would have put it on column 4.
    jgraphics_surface_set_device_offset(c.surface, 3.9, 2);
    jgraphics_surface_get_device_offset(c.surface, &x, &y);
    EXPECT_EQ(x, 3.9);
    EXPECT_EQ(y, 2);
    jgraphics_set_source_rgba(c.g, 1, 1, 1, 1);
    jgraphics_rectangle_fill_fast(c.g, 0, 0, 1, 1);
    EXPECT_EQ(c.argb(3, 2), 0xffffffffu) << "moved by whole pixels, truncated";
    EXPECT_EQ(c.alpha(0, 0), 0);
}

TEST(Surface, ScrollMovesPixelsAndReturnsTheUncoveredBand) {
    Canvas c(10, 10);
    jgraphics_image_surface_set_pixel(c.surface, 2, 1, t_jrgba{1, 0, 0, 1});
    t_jpath *uncovered = nullptr;
    // The four numbers after the surface are the area, then come the shifts to the right and down.
    // Moving down by 3 takes pixel (2, 1) to (2, 4) and uncovers the top three rows, which the
    // returned path describes.
    jgraphics_image_surface_scroll(c.surface, 0, 0, 10, 10, 0, 3, &uncovered);
    ASSERT_NE(uncovered, nullptr);
    EXPECT_EQ(uncovered->path.getBounds(), juce::Rectangle<float>(0, 0, 10, 3));
    // The uncovered path belongs to the caller, who has to destroy it.
    jgraphics_path_destroy(uncovered);
    EXPECT_EQ(c.argb(2, 4), 0xffff0000u);
    // A caller that does not want the uncovered area passes null. The red pixel moves on from (2,
    // 4) to (3, 4).
    jgraphics_image_surface_scroll(c.surface, 0, 0, 10, 10, 1, 0, nullptr);
    EXPECT_EQ(c.argb(3, 4), 0xffff0000u);
}

// Positions, sizes and shifts at the ends of the int range move and clear what the same call cut
// to the image would, and the uncovered area stays a finite path.
TEST(Surface, ScrollAndClearAtTheEndsOfTheIntRangeWorkOnTheImage) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // Sums such as x + w leave the int32 range in some rows, so they show wrapping as well as
    // wrong trimming. For the clear at -5, -5 with height 8, rows -5 to 2 are covered and only 0
    // to 2 exist, giving 10 by 3. For kMin with size kMax the far edge is kMin + kMax = -1, still
    // left of the image, so nothing changes.
    const struct {
        bool clear;
        int32_t x, y, w, h, dx, dy;  // the call at the ends of the range
        int32_t cx, cy, cw, ch, cdx, cdy;  // the same call cut to the 10 x 10 image (w 0: no change)
    } cases[] = {
        {false, 0, 0, kMax, kMax, 2, 1, 0, 0, 10, 10, 2, 1},
        {false, -5, 0, kMax, 10, 3, 0, -5, 0, 15, 10, 3, 0},
        {false, kMax, 0, 5, 5, kMin, 0, 0, 0, 0, 0, 0, 0},
        {false, 2, 2, 4, 4, kMax, kMax, 0, 0, 0, 0, 0, 0},
        {false, kMin, kMin, kMax, kMax, kMax, kMax, 0, 0, 0, 0, 0, 0},
        {false, 0, 0, 10, 10, kMin, kMin, 0, 0, 0, 0, 0, 0},
        {true, kMax - 1, 0, kMax, kMax, 0, 0, 0, 0, 0, 0, 0, 0},
        {true, -5, -5, kMax, 8, 0, 0, 0, 0, 10, 3, 0, 0},
        {true, kMin, kMin, kMax, kMax, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &k : cases) {
        Canvas ends(10, 10), cut(10, 10);
        // Both canvases start from the same picture. Red follows the column and green the row, in
        // steps of about 28 out of 255, so a pixel moved to a wrong place or cleared by mistake
        // differs from its neighbours.
        for (Canvas *c : {&ends, &cut})
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    jgraphics_image_surface_set_pixel(c->surface, x, y, t_jrgba{x / 9.0, y / 9.0, 0.5, 1});
        t_jpath *uncovered = nullptr;
        if (k.clear) {
            jgraphics_image_surface_clear(ends.surface, k.x, k.y, k.w, k.h);
            // A width of 0 in the table means the second canvas is left as painted, so the extreme
            // call has to leave the picture untouched too.
            if (k.cw) jgraphics_image_surface_clear(cut.surface, k.cx, k.cy, k.cw, k.ch);
        } else {
            jgraphics_image_surface_scroll(ends.surface, k.x, k.y, k.w, k.h, k.dx, k.dy, &uncovered);
            if (k.cw) jgraphics_image_surface_scroll(cut.surface, k.cx, k.cy, k.cw, k.ch, k.cdx, k.cdy, nullptr);
            // A scroll returns a path even when no pixel moves, so the caller always has one to
            // destroy when it asked for it.
            ASSERT_NE(uncovered, nullptr);
            const juce::Rectangle<float> b = uncovered->path.getBounds();
            EXPECT_TRUE(std::isfinite(b.getX()) && std::isfinite(b.getRight())) << k.x << " " << k.dx;
            jgraphics_path_destroy(uncovered);
        }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(ends.argb(x, y), cut.argb(x, y)) << k.clear << " " << k.x << " " << k.dx << " at " << x << " " << y;
    }
}

TEST(Surface, ClearMakesTransparentBlack) {
    Canvas c(4, 4);
    // A new context paints in opaque black, so 0xff000000 against 0 tells a painted pixel from a
    // cleared one by its alpha alone.
    jgraphics_paint(c.g);
    jgraphics_image_surface_clear(c.surface, 1, 1, 2, 2);
    EXPECT_EQ(c.argb(1, 1), 0u);
    EXPECT_EQ(c.argb(0, 0), 0xff000000u);
}

TEST(Surface, DrawPlacesAPartOfTheImage) {
    t_jsurface *src = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    jgraphics_image_surface_set_pixel(src, 2, 2, t_jrgba{0, 1, 0, 1});
    jgraphics_image_surface_set_pixel(src, 3, 3, t_jrgba{0, 1, 0, 1});
    Canvas c(10, 10);
    jgraphics_translate(c.g, 5, 5);
    // The first rectangle picks the part of the source and the second its place in user space.
    // With the origin at (5, 5), source pixel (2, 2) goes to (5, 5), (3, 3) to (6, 6), and the
    // empty (3, 2) to (6, 5).
    jgraphics_image_surface_draw(c.g, src, t_rect{2, 2, 2, 2}, t_rect{0, 0, 2, 2});
    EXPECT_EQ(c.argb(5, 5), 0xff00ff00u);
    EXPECT_EQ(c.argb(6, 6), 0xff00ff00u);
    EXPECT_EQ(c.alpha(6, 5), 0);
    jgraphics_set_source_rgba(c.g, 0, 0, 0, 0.5);
    // The whole image now goes to the origin, so source pixel (2, 2) lands on (7, 7), which the
    // first draw did not reach. Only alpha 0.5 of the black source counts, giving 127.5, and the
    // tolerance allows either rounding.
    jgraphics_image_surface_draw_at_origin(c.g, src);
    EXPECT_NEAR(c.alpha(7, 7), 128, 1) << "the source colour's alpha is the image's opacity";
    jgraphics_surface_destroy(src);
}

TEST(Surface, EncodesPngAndJpegAndNothingElse) {
    Canvas c(6, 4);
    jgraphics_set_source_rgba(c.g, 0.2, 0.4, 0.6, 1);
    jgraphics_paint(c.g);
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(c.surface, JGRAPHICS_FILEFORMAT_PNG, &data, &size);
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 8);
    // A PNG starts with the byte 0x89 and then the letters PNG, hence the step of one byte.
    EXPECT_EQ(std::string(static_cast<char *>(data) + 1, 3), "PNG");
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, static_cast<unsigned long>(size));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(back), 6);
    // PNG loses nothing, so an opaque pixel must come back exactly equal. JPEG is lossy, so below
    // only its start marker, ff d8, is checked.
    EXPECT_EQ(back->image.getPixelAt(3, 2).getARGB(), c.image().getPixelAt(3, 2).getARGB());
    jgraphics_surface_destroy(back);
    // The encoder hands its buffer to the caller. It is released before the same variables take
    // the next result.
    sysmem_freeptr(data);

    jgraphics_write_image_surface_to_filedata(c.surface, JGRAPHICS_FILEFORMAT_JPEG, &data, &size);
    ASSERT_GT(size, 2);
    EXPECT_EQ(static_cast<unsigned char *>(data)[0], 0xff);
    EXPECT_EQ(static_cast<unsigned char *>(data)[1], 0xd8);
    sysmem_freeptr(data);

    jgraphics_write_image_surface_to_filedata(c.surface, 2, &data, &size);
    // size still held the JPEG's length before this call, so 0 shows that an unknown format resets
    // it.
    EXPECT_EQ(size, 0);
    sysmem_freeptr(data);
}

// An alpha-only image is written as its ARGB form: the alpha of each pixel comes back.
TEST(Surface, AlphaOnlySurfacesEncodeAsPng) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_A8, 5, 3);
    ASSERT_NE(s, nullptr);
    // The two marked pixels differ in alpha, 255 and 153 (0.6 * 255), and lie in different rows
    // and columns, so swapped axes or a wrong row step would show.
    jgraphics_image_surface_set_pixel(s, 4, 2, t_jrgba{0, 0, 0, 1});
    jgraphics_image_surface_set_pixel(s, 1, 0, t_jrgba{0, 0, 0, 0.6});
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &data, &size);
    ASSERT_GT(size, 8);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, static_cast<unsigned long>(size));
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back->image.getPixelAt(x, y).getAlpha(), s->image.getPixelAt(x, y).getAlpha()) << x << " " << y;
    jgraphics_surface_destroy(back);
    sysmem_freeptr(data);
    jgraphics_surface_destroy(s);
}

// An image placed at the user origin draws there; placed a billion pixels away it draws nothing.
TEST(Surface, DrawAtOriginFarOffDrawsNothing) {
    t_jsurface *image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    jgraphics_image_surface_set_pixel(image, 0, 0, t_jrgba{1, 0, 0, 1});
    // 2 is the control that the pixel is drawn at all. 1e9 still fits an int32, while 3e38 fits a
    // float but no integer type in use here, so a conversion to int has to be guarded.
    for (double shift : {2.0, 1e9, -1e9, 3e38}) {
        Canvas c(6, 6);
        jgraphics_translate(c.g, shift, shift);
        jgraphics_image_surface_draw_at_origin(c.g, image);
        EXPECT_EQ(c.argb(2, 2), shift == 2.0 ? 0xffff0000u : 0u) << shift;
    }
    jgraphics_surface_destroy(image);
}

TEST(Surface, FileDataThatIsNoPictureGivesNull) {
    const char junk[] = "not a picture";
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(junk, sizeof(junk)), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);
    // The pointer is good here and the length is not, the reverse of the call above. Either one
    // alone is enough for null.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(junk, 0), nullptr);
}

TEST(Surface, DamagedPictureDataGivesNull) {
    Canvas c(6, 4);
    jgraphics_set_source_rgba(c.g, 0.2, 0.4, 0.6, 1);
    jgraphics_paint(c.g);
    for (long format : {JGRAPHICS_FILEFORMAT_PNG, JGRAPHICS_FILEFORMAT_JPEG}) {
        SCOPED_TRACE(format);
        void *data = nullptr;
        long size = 0;
        jgraphics_write_image_surface_to_filedata(c.surface, format, &data, &size);
        // The loop below changes bytes 12 to 39, so the data must be longer than 40 bytes for the
        // indexes to hold.
        ASSERT_GT(size, 40);
        std::string bytes(static_cast<char *>(data), static_cast<size_t>(size));
        sysmem_freeptr(data);
        // A damaged header, and a signature with nothing after it.
        std::string damaged = bytes;
        // Exclusive-or with a non-zero value changes each byte it touches, whatever the encoder
        // wrote. The first 12 bytes stay, so the data still begins like its format and the failure
        // comes from the decoder proper.
        for (size_t i = 12; i < 40; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(damaged.data(), damaged.size()), nullptr);
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(bytes.data(), 4), nullptr);
    }
}

TEST(SurfaceFile, TwentyFourBitPngGivesAnOpaqueArgbSurface) {
    TempFolder folder;
    const std::string name = folder.file("rgb.png");
    write_png(solid_rgb(5, 3, juce::Colour(0xff336699)), name);
    FileRef ref = file_ref(name);
    t_jsurface *s = jgraphics_image_surface_create_from_file(ref.name, ref.path);
    ASSERT_NE(s, nullptr);
    // The picture has no alpha channel, yet the surface is ARGB with alpha 255, so callers can
    // treat pixels of loaded files as four bytes.
    EXPECT_EQ(s->image.getFormat(), juce::Image::ARGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(s->image.getPixelAt(x, y).getARGB(), 0xff336699u);
    jgraphics_surface_destroy(s);
}

TEST(SurfaceFile, ReferencedSurfacesAreSharedUntilTheLastDestroy) {
    TempFolder folder;
    const std::string name = folder.file("shared.png");
    write_png(solid_rgb(2, 2, juce::Colour(0xffff0000)), name);
    FileRef ref = file_ref(name);
    t_jsurface *a = jgraphics_image_surface_create_referenced(ref.name, ref.path);
    t_jsurface *b = jgraphics_image_surface_create_referenced(ref.name, ref.path);
    ASSERT_NE(a, nullptr);
    // The second request returns the same surface and adds a reference, so each successful create
    // needs its own destroy.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount, 2);
    // Shared surfaces are named by file name, an underscore and the path number. gensym returns
    // one symbol per text, so comparing pointers compares the names.
    EXPECT_EQ(a->name, gensym((std::string(ref.name) + "_" + std::to_string(ref.path)).c_str()));
    jgraphics_surface_destroy(a);
    jgraphics_surface_destroy(b);
    // The file turns blue after both references are gone. Red would mean the old surface was still
    // being handed out, and a count of 1 confirms a fresh one.
    write_png(solid_rgb(2, 2, juce::Colour(0xff0000ff)), name);
    t_jsurface *c = jgraphics_image_surface_create_referenced(ref.name, ref.path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->refcount, 1);
    EXPECT_EQ(c->image.getPixelAt(0, 0).getARGB(), 0xff0000ffu) << "loaded again";
    jgraphics_surface_destroy(c);
}

TEST(SurfaceFile, FailuresReportAndGiveNull) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(jgraphics_image_surface_create_from_file("/no/such/folder/x.png", 3), nullptr);
    EXPECT_TRUE(console.contains("jgraphics_image_surface_create_from_file: unable to write temp file"));
    // Emptied between steps, so that a message from an earlier failure cannot satisfy the next
    // check.
    console.clear();
    EXPECT_EQ(jgraphics_image_surface_create_from_file("x.png", -7), nullptr);
    EXPECT_TRUE(console.contains("jgraphics_image_surface_create_from_file: can't get pathname"));
    console.clear();
    TempFolder folder;
    const std::string name = folder.file("text.png");
    juce::File(name).replaceWithText("not a picture");
    FileRef ref = file_ref(name);
    EXPECT_EQ(jgraphics_image_surface_create_from_file(ref.name, ref.path), nullptr);
    EXPECT_TRUE(console.lines().empty()) << "a file that is no picture is refused without a message";
    EXPECT_EQ(jgraphics_image_surface_create_referenced(ref.name, ref.path), nullptr);
}

TEST(SurfaceFile, TypeListIsStatic) {
    long count = 0;
    t_fourcc *types = nullptr;
    // Starts non-zero to show that the call writes it. The 0 that comes back tells the caller that
    // the list is not theirs to free.
    char alloc = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &alloc);
    ASSERT_EQ(count, 34);
    EXPECT_EQ(types[0], FOURCC('M', 'o', 'o', 'V'));
    EXPECT_EQ(types[24], FOURCC('P', 'N', 'G', ' '));
    EXPECT_EQ(types[33], FOURCC('s', 'v', 'g', ' '));
    EXPECT_EQ(types[7], types[30]) << "'FLI ' stands twice";
    EXPECT_EQ(alloc, 0);
}

TEST(Resource, RegisteredPicturesAreFoundByModuleAndName) {
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(solid_rgb(3, 2, juce::Colour(0xff00ff00)), png);
    // Only the address serves as the module's key, and a static gives one that stays unique while
    // the program runs.
    static int module_token;
    const void *module = &module_token;
    rux::graphics::resource_register(module, "green", png.getData(), png.getDataSize());

    void *data = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(jgraphics_get_resource_data(module, "green", 0, nullptr, &data, &size), 0);
    // The registry keeps the pointer it was given and makes no copy, so the bytes have to outlive
    // the registration. That is why the module is unregistered below while png still exists.
    EXPECT_EQ(data, png.getData());
    EXPECT_EQ(size, png.getDataSize());
    t_jsurface *s = jgraphics_image_surface_create_from_resource(module, "green");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);
    jgraphics_surface_destroy(s);

    // Known values go in first because the return value is 0 for found and not found alike. A
    // caller has to preset the outputs and look at them to tell the two apart.
    data = nullptr;
    size = 7;
    EXPECT_EQ(jgraphics_get_resource_data(module, "blue", 0, nullptr, &data, &size), 0);
    EXPECT_EQ(data, nullptr) << "a missing resource leaves the outputs";
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(nullptr, "green"), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(module, "blue"), nullptr);
    rux::graphics::resource_unregister_module(module);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(module, "green"), nullptr);
}

}  // namespace
