// Library functions bound on first call: the arguments reach the function whole (doubles in
// vector registers, pointers in the others), later calls go straight to it, and the image
// decoders and the compression library work through them, their error jumps and callbacks
// included.
#include <GL/glu.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "graphics/image_decode.h"

#include <array>
#include <string>
#include <thread>
#include <vector>

extern "C" void *rux_lazyslot_gluProject;
extern "C" void *rux_lazyslot_png_create_write_struct;
extern "C" void *rux_lazyslot_inflate;

namespace {

// The slot of a bound function holds the library's own function: later calls go straight to it.
void expect_bound(void *slot, const char *library, const char *name) {
    void *lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << library << " is not loaded";
    EXPECT_EQ(slot, dlsym(lib, name)) << name;
    dlclose(lib);
}

// The point (1, 2, 3) through a scale by 2, an identity projection and a 100 by 50 viewport
// at (10, 20) lands at x = 10 + (2 + 1) * 50, y = 20 + (4 + 1) * 25, z = (6 + 1) / 2.
void project(GLdouble out[3]) {
    const GLdouble model[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const GLdouble projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint viewport[4] = {10, 20, 100, 50};
    ASSERT_EQ(gluProject(1.0, 2.0, 3.0, model, projection, viewport, &out[0], &out[1], &out[2]), GL_TRUE);
}

TEST(LazyLibraries, ArgumentsReachTheFunctionAndTheSlotThenHoldsIt) {
    // The first calls race from several threads: each binds or finds the slot bound.
    std::vector<std::thread> threads;
    std::vector<std::array<GLdouble, 3>> results(4);
    for (auto &r : results) threads.emplace_back([&r] { project(r.data()); });
    for (std::thread &t : threads) t.join();
    for (const auto &r : results) {
        EXPECT_DOUBLE_EQ(r[0], 160.0);
        EXPECT_DOUBLE_EQ(r[1], 145.0);
        EXPECT_DOUBLE_EQ(r[2], 3.5);
    }
    expect_bound(rux_lazyslot_gluProject, "libGLU.so.1", "gluProject");
}

TEST(LazyLibraries, ImagesGoThroughTheBoundDecoders) {
    juce::Image image(juce::Image::RGB, 16, 8, true);
    image.clear(image.getBounds(), juce::Colour(200, 40, 10));
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat writer;
    writer.setQuality(1.0f);
    ASSERT_TRUE(writer.writeImageToStream(image, jpeg));
    const juce::Image back = rux::graphics::image_decode(jpeg.getData(), jpeg.getDataSize());
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getWidth(), 16);
    EXPECT_NEAR(back.getPixelAt(3, 3).getRed(), 200, 8);
    // A damaged JPEG ends in the decoder's error jump, not in a crash.
    juce::MemoryBlock damaged(jpeg.getData(), 40);
    EXPECT_FALSE(rux::graphics::image_decode(damaged.getData(), damaged.getSize()).isValid());

    // A 1 by 1 GIF of one red pixel.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    const juce::Image pixel = rux::graphics::image_decode(gif, sizeof gif);
    ASSERT_TRUE(pixel.isValid());
    EXPECT_EQ(pixel.getPixelAt(0, 0).getRed(), 255);

    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, png));
    const juce::Image fromPng = rux::graphics::image_decode(png.getData(), png.getDataSize());
    ASSERT_TRUE(fromPng.isValid());
    EXPECT_EQ(fromPng.getHeight(), 8);
    EXPECT_EQ(fromPng.getPixelAt(15, 7), juce::Colour(200, 40, 10));
    // A PNG cut after its header is refused, not read past its end.
    EXPECT_FALSE(rux::graphics::image_decode(png.getData(), 60).isValid());
    expect_bound(rux_lazyslot_png_create_write_struct, "libpng16.so.16", "png_create_write_struct");
}

TEST(LazyLibraries, CompressedDataGoesThroughTheBoundLibrary) {
    juce::MemoryOutputStream packed;
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "box " + std::to_string(i % 37) + "; ";
    {
        juce::GZIPCompressorOutputStream zip(packed, 9);
        ASSERT_TRUE(zip.write(text.data(), text.size()));
    }
    EXPECT_LT(packed.getDataSize(), text.size() / 4);
    juce::MemoryInputStream source(packed.getData(), packed.getDataSize(), false);
    juce::GZIPDecompressorInputStream unzip(source);
    const juce::String back = unzip.readEntireStreamAsString();
    EXPECT_EQ(back.toStdString(), text);
    expect_bound(rux_lazyslot_inflate, "libz.so.1", "inflate");
}

}  // namespace
