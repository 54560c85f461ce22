// The sketch image: construction, size, pixels and channels, chroma keys, copies and blends from
// sketches and images, mirroring, transposing, resampling, and reading picture files.
#include <juce_graphics/juce_graphics.h>
#include <unistd.h>

#include <cstdlib>

#include "sketch_test_util.h"

namespace {

using namespace sketchtest;

std::pair<long, long> size_of(const Obj &i) { return {im(i)->width, im(i)->height}; }
// Reads through the message, so colours come back red first and from 0 to 1, and a position
// outside the picture gives the message's default answer.
std::vector<double> px(const Obj &o, long x, long y) { return ask(o, "getpixel", {L(x), L(y)}).values; }
// Reads the stored bytes instead. A Pixel lists blue, green, red and alpha in this order.
Pixel at(const Obj &o, int x, int y) { return pixel_of(native(o), x, y); }
// setpixel truncates value x 255, so a byte turned into a fraction could come back one too low.
// The added 1e-4 is worth about 0.03 of a step: 10 arrives as about 10.03 and is stored as 10.
void put(const Obj &o, long x, long y, Pixel p) {
    send(o, "setpixel", {L(x), L(y), F(p.r / 255.0 + 1e-4), F(p.g / 255.0 + 1e-4), F(p.b / 255.0 + 1e-4), F(p.a / 255.0 + 1e-4)});
}

// At construction a side below 1 becomes 1 and a single number sets both sides. The size attribute
// takes one number the same way but refuses a side of 0, which leaves the object without a
// picture.
TEST(SketchImage, ConstructionSizesAndTheBlankPicture) {
    const struct {
        Atoms args;
        long w, h;
    } cases[] = {{{}, 32, 32}, {{L(0), L(5)}, 1, 5}, {{L(7)}, 7, 7}, {{L(-3), L(2)}, 1, 2}};
    for (const auto &c : cases) {
        Obj i = make_image(c.args);
        ASSERT_TRUE(i);
        EXPECT_EQ(size_of(i), std::make_pair(c.w, c.h));
        const t_sketch_native n = native(i);
        EXPECT_EQ(n.width, c.w);
        EXPECT_EQ(at(i, int(c.w - 1), int(c.h - 1)), (Pixel{0, 0, 0, 255})) << "opaque black";
    }
    Obj i = make_image();
    set_attr(i, "size", {10});
    EXPECT_EQ(attr(i, "size"), (std::vector<long>{10, 10}));
    EXPECT_EQ(at(i, 9, 9), (Pixel{0, 0, 0, 255}));
    ConsoleCapture console;
    set_attr(i, "size", {0, 3});
    EXPECT_TRUE(console.contains("sketch_image: could not create image"));
    EXPECT_EQ(ask(i, "getpixel").values, (std::vector<double>{0, 0, 0, 1}));
    // Without a picture these messages must simply return.
    send(i, "flip");
    send(i, "scale", {L(8)});
}

TEST(SketchImage, PixelsClearAndChannels) {
    Obj i = make_image({L(4), L(3)});
    // Fractions are truncated, not rounded: 0.5 x 255 = 127.5 is stored as 127. The missing alpha
    // is 1.
    send(i, "setpixel", {L(1), L(2), F(1), F(0.5), F(0)});
    EXPECT_EQ(at(i, 1, 2), (Pixel{0, 127, 255, 255}));
    EXPECT_EQ(px(i, 9, 0), (std::vector<double>{0, 0, 0, 1}));
    send(i, "clear", {F(0), F(0), F(1), F(0.5)});
    EXPECT_EQ(at(i, 3, 2), (Pixel{255, 0, 0, 127}));
    send(i, "clearchannel", {S("green"), F(0.2)});
    EXPECT_EQ(at(i, 0, 0), (Pixel{255, 51, 0, 127}));
    send(i, "clearchannel");
    EXPECT_EQ(at(i, 0, 0), (Pixel{255, 51, 255, 127})) << "red, 1 by default";
    // An unknown channel name changes nothing, unlike a missing one, which means red.
    send(i, "clearchannel", {S("purple"), F(0)});
    EXPECT_EQ(at(i, 0, 0), (Pixel{255, 51, 255, 127}));
    // v becomes trunc(offset x 255) + ((v x trunc(scale x 256)) >> 8), clamped.
    send(i, "adjustchannel", {S("green"), F(2), F(0.1)});
    // The offset gives trunc(0.1 x 255) = 25 and the scale (51 x 512) >> 8 = 102, 127 together.
    EXPECT_EQ(at(i, 0, 0).g, 25 + 102);
    // The negative scale would take 255 to -255, which is clamped to 0; alpha 127 x 3 = 381 is
    // clamped to 255 below.
    send(i, "adjustchannel", {S("blue"), F(-1)});
    EXPECT_EQ(at(i, 0, 0).b, 0);
    send(i, "adjustchannel", {S("alpha"), F(3)});
    EXPECT_EQ(at(i, 0, 0).a, 255);
}

// The arguments are the key colour, tolerance, fuzz, and the alphas inside and outside. With
// tolerance and fuzz at 0 only the exact colour is keyed out: a blue of 250 instead of 255 already
// gets the outside alpha.
TEST(SketchImage, AlphachromaKeysOutByDistance) {
    Obj i = make_image({L(3), L(1)});
    put(i, 0, 0, {255, 255, 255, 255});
    put(i, 1, 0, {250, 255, 255, 255});
    put(i, 2, 0, {0, 0, 0, 255});
    send(i, "alphachroma", {F(1), F(1), F(1), F(0), F(0), F(0), F(1)});
    EXPECT_EQ(at(i, 0, 0).a, 0) << "pure white";
    EXPECT_EQ(at(i, 1, 0).a, 255);
    EXPECT_EQ(at(i, 2, 0).a, 255);
    // Tolerance 0, fuzz 0.5: a distance of 64 is half way from the inside to the outside alpha.
    put(i, 0, 0, {255 - 64, 255, 255, 255});
    send(i, "alphachroma", {F(1), F(1), F(1), F(0), F(0.5), F(0), F(1)});
    EXPECT_EQ(at(i, 0, 0).a, (128 * 255) >> 8);
    send(i, "alphachroma", {F(1), F(1), F(1), F(0), F(0.5), F(0.2), F(0.6)});
    // Alpha runs from 0.2 x 255 = 51 to 0.6 x 255 = 153, and half way is 51 + 51 = 102. The alpha
    // left by the key before plays no part.
    EXPECT_EQ(at(i, 0, 0).a, 51 + ((128 * (153 - 51)) >> 8));
    EXPECT_EQ(at(i, 0, 0).b, 255 - 64) << "colours are kept";
}

TEST(SketchImage, CopypixelsFromAnFsaaSketchCopiesItsLogicalSize) {
    Obj s = make_sketch({L(20), L(10)});
    send(s, "glclearcolor", {F(1), F(0), F(0), F(1)});
    send(s, "glclear");
    Obj i = make_image({L(30), L(30)});
    send(i, "copypixels", {O(s.get())});
    // The sketch is 20 x 10 although its bitmap is 40 x 20, so (19, 9) is the last pixel copied
    // and its neighbours right and below keep the blank black.
    EXPECT_EQ(at(i, 19, 9), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(i, 20, 9), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(i, 19, 10), (Pixel{0, 0, 0, 255}));
    // Blended at a quarter, the copied pixels take the alpha of the factor.
    send(i, "clear", {F(0), F(0), F(1), F(1)});
    send(i, "blendpixels", {O(s.get()), F(0.25), L(2), L(3)});
    // The weights 63 and 256 - 63 = 193 mix red over blue: blue becomes (255 x 193) >> 8 = 192 and
    // red (255 x 63) >> 8 = 62. The pixel at x = 1 lies left of the offset and stays blue.
    EXPECT_EQ(at(i, 2, 3), (Pixel{(255 * 193) >> 8, 0, (255 * 63) >> 8, 255})) << "weight trunc(0.25 x 255)";
    EXPECT_EQ(at(i, 1, 3), (Pixel{255, 0, 0, 255}));
    // Anything else does nothing.
    send(i, "copypixels", {L(4)});
    send(i, "copypixels");
}

TEST(SketchImage, ConstructionFromASketchOrAnImage) {
    Obj s = make_sketch({L(12), L(9)});
    send(s, "glclearcolor", {F(0), F(1), F(0), F(1)});
    send(s, "glclear");
    Obj i = make_image({O(s.get())});
    EXPECT_EQ(size_of(i), std::make_pair(12L, 9L));
    EXPECT_EQ(at(i, 11, 8), (Pixel{0, 255, 0, 255}));
    Obj j = make_image({O(i.get())});
    EXPECT_EQ(size_of(j), std::make_pair(12L, 9L));
    // Switching fsaa off rebuilds the target, which leaves it white. The third image is therefore
    // white instead of green, with the same logical size as before.
    object_method(s.get(), gensym("nofsaa"), 1L);
    Obj k = make_image({O(s.get())});
    EXPECT_EQ(size_of(k), std::make_pair(12L, 9L));
    EXPECT_EQ(at(k, 0, 0), (Pixel{255, 255, 255, 255}));
    Obj bad = make_image({O(make_image().get())});  // freed before it is read: not a source
    EXPECT_EQ(size_of(bad), std::make_pair(32L, 32L));
}

// The 2 x 2 and 3 x 1 images share an area of 2 x 1, and nothing outside it is written. The last
// argument of copychannel inverts the value: alpha 51 is stored as 204.
TEST(SketchImage, CopychannelAndBlendchannel) {
    Obj a = make_image({L(2), L(2)}), b = make_image({L(3), L(1)});
    send(a, "clear", {F(0), F(0), F(0), F(0.2)});
    send(b, "copychannel", {O(a.get()), S("alpha"), S("red"), L(1)});
    EXPECT_EQ(at(b, 0, 0).r, 255 - 51) << "255 minus the alpha";
    EXPECT_EQ(at(b, 1, 0).r, 255 - 51);
    EXPECT_EQ(at(b, 2, 0).r, 0) << "outside the common area";
    send(b, "blendchannel", {O(a.get()), F(0.5), S("alpha"), S("green")});
    // A factor of 0.5 is weight 128, and green was 0 before, so it becomes (128 x 51) >> 8 = 25.
    EXPECT_EQ(at(b, 0, 0).g, (128 * 51) >> 8);
    auto result = [&](Atoms args) {
        // Calls the method directly to see its return value. The name appears twice: first to find
        // the method, then as the message symbol the method itself receives ahead of its
        // arguments.
        return reinterpret_cast<intptr_t>(object_method(b.get(), gensym("copychannel"), gensym("copychannel"),
                                                        static_cast<long>(args.size()), args.data()));
    };
    EXPECT_EQ(result({O(a.get()), S("alpha"), S("pink")}), -1);
    Obj s = make_sketch();
    EXPECT_EQ(result({O(s.get())}), -1) << "the source must be an image";
    EXPECT_EQ(result({O(a.get())}), 0);
}

// Two marked pixels in opposite corners follow the picture through each step, so mirroring on the
// wrong axis would be seen.
TEST(SketchImage, FlipSwapxyAndScale) {
    Obj i = make_image({L(3), L(2)});
    put(i, 0, 0, {10, 0, 0, 255});
    put(i, 2, 1, {20, 0, 0, 255});
    send(i, "flip", {L(1), L(0)});
    EXPECT_EQ(at(i, 2, 0).b, 10);
    EXPECT_EQ(at(i, 0, 1).b, 20);
    send(i, "flip", {L(0), L(1)});
    EXPECT_EQ(at(i, 2, 1).b, 10);
    // Without arguments both axes are mirrored, which undoes the two single flips above.
    send(i, "flip");
    EXPECT_EQ(at(i, 0, 0).b, 10);
    send(i, "swapxy");
    EXPECT_EQ(size_of(i), std::make_pair(2L, 3L));
    EXPECT_EQ(at(i, 0, 0).b, 10);
    // Transposing moves (2, 1) to (1, 2) as the size changes from 3 x 2 to 2 x 3.
    EXPECT_EQ(at(i, 1, 2).b, 20);
    send(i, "scale", {L(2), L(2)});
    EXPECT_EQ(size_of(i), std::make_pair(4L, 4L)) << "at least 4";
    send(i, "clear", {F(0.2), F(0.4), F(0.6), F(1)});
    send(i, "scale", {L(9), L(5), L(100)});
    EXPECT_EQ(size_of(i), std::make_pair(9L, 5L));
    EXPECT_EQ(at(i, 4, 2), (Pixel{153, 102, 51, 255})) << "a flat picture stays flat";
    // The width of 0 becomes 1, which leaves the resampling no second column to interpolate with.
    Obj thin = make_image({L(0), L(5)});
    send(thin, "clear", {F(1), F(0), F(0), F(1)});
    send(thin, "scale", {L(6)});
    EXPECT_EQ(size_of(thin), std::make_pair(6L, 6L));
    EXPECT_EQ(at(thin, 5, 5), (Pixel{0, 0, 255, 255})) << "a source one pixel wide";
}

TEST(SketchImage, ReadingPictureFiles) {
    // mkdtemp writes the folder's real name over the X characters, so this has to be an array that
    // can be changed.
    char folder[] = "/tmp/rux-sketch-image-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/two.png";
    {
        juce::Image img(juce::Image::ARGB, 5, 3, true);
        img.setPixelAt(0, 0, juce::Colour(255, 0, 0));
        img.setPixelAt(4, 2, juce::Colour::fromRGBA(0, 0, 255, 128));
        // A JUCE file stream appends to an existing file, so an old one is removed first. The
        // inner block closes the stream before the image reads the file.
        juce::File(file).deleteFile();
        juce::FileOutputStream out{juce::File(file)};
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(img, out));
    }
    Obj i = make_image({S(file.c_str())});
    EXPECT_EQ(size_of(i), std::make_pair(5L, 3L));
    EXPECT_EQ(at(i, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_NEAR(at(i, 4, 2).b, 255, 2) << "through the writer's premultiplied pixels";
    EXPECT_EQ(at(i, 4, 2).a, 128);
    {
        ConsoleCapture console;
        send(i, "read", {S("/no/such/picture.png")});
        EXPECT_EQ(console.lines(), std::vector<std::string>{"sketch_image: can't find file /no/such/picture.png"});
        EXPECT_EQ(size_of(i), std::make_pair(5L, 3L)) << "the picture is kept";
    }
    {
        const std::string junk = std::string(folder) + "/junk.png";
        juce::File(junk).replaceWithText("not a picture");
        ConsoleCapture console;
        // The file exists but cannot be decoded, so the number after its name gives the size of a
        // blank picture. A name that cannot be found, as in the last block, leaves no picture at
        // all.
        Obj j = make_image({S(junk.c_str()), L(4)});
        EXPECT_EQ(console.lines(), std::vector<std::string>{"sketch_image: " + junk + " error -2048 opening file"});
        EXPECT_EQ(size_of(j), std::make_pair(4L, 4L)) << "a blank picture";
        unlink(junk.c_str());
    }
    {
        ConsoleCapture console;
        Obj k = make_image({S("/no/such/picture.png")});
        EXPECT_TRUE(console.contains("sketch_image: can't find file /no/such/picture.png"));
        EXPECT_EQ(native(k).bits, nullptr) << "no picture at all";
        send(k, "clear");
        EXPECT_EQ(ask(k, "getpixel").values, (std::vector<double>{0, 0, 0, 1}));
    }
    // rmdir removes empty folders only, so the file has to go first.
    unlink(file.c_str());
    rmdir(folder);
}

TEST(SketchImage, CopyFromItselfKeepsThePicture) {
    Obj i = make_image({L(4), L(4)});
    send(i, "clear", {F(1), F(0), F(0), F(1)});
    // Source and target are the same bitmap and overlap at offset (1, 1). In a picture of one
    // colour the result has to be that colour again.
    send(i, "copypixels", {O(i.get()), L(1), L(1)});
    EXPECT_EQ(at(i, 3, 3), (Pixel{0, 0, 255, 255}));
}

}  // namespace
