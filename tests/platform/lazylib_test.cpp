// Library functions bound on first call: the arguments reach the function whole (doubles in
// vector registers, pointers in the others), later calls go straight to it, and the image
// decoders and the compression library work through them, their error jumps and callbacks
// included, and so does the font library built into the runtime when a font file is compressed.
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "graphics/pictures/image_decode.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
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

uint32_t read32(const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

void put32(std::string &b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b += char(v >> shift);
}

void put16(std::string &b, uint16_t v) {
    b += char(v >> 8);
    b += char(v);
}

// A TrueType file in the web font wrapping, every table compressed with the compression library.
std::string woff_of(const std::string &sfnt) {
    const uint16_t count = uint16_t(uint8_t(sfnt[4]) << 8 | uint8_t(sfnt[5]));
    std::string directory, tables;
    uint32_t sfntSize = 12 + 16 * uint32_t(count);
    const uint32_t dataStart = 44 + 20 * uint32_t(count);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = 12 + 16 * size_t(i);
        const uint32_t offset = read32(sfnt, entry + 8), length = read32(sfnt, entry + 12);
        juce::MemoryOutputStream packed;
        {
            juce::GZIPCompressorOutputStream zip(packed, 9);
            zip.write(sfnt.data() + offset, length);
        }
        const bool smaller = packed.getDataSize() < length;
        const std::string body = smaller ? std::string(static_cast<const char *>(packed.getData()), packed.getDataSize())
                                         : sfnt.substr(offset, length);
        directory += sfnt.substr(entry, 4);
        put32(directory, dataStart + uint32_t(tables.size()));
        put32(directory, uint32_t(body.size()));
        put32(directory, length);
        directory += sfnt.substr(entry + 4, 4);  // the table's checksum
        tables += body;
        tables.resize((tables.size() + 3) & ~size_t(3), '\0');
        sfntSize += (length + 3) & ~3u;
    }
    std::string woff = "wOFF" + sfnt.substr(0, 4);
    put32(woff, dataStart + uint32_t(tables.size()));
    put16(woff, count);
    put16(woff, 0);
    put32(woff, sfntSize);
    put16(woff, 1);
    put16(woff, 0);
    for (int i = 0; i < 5; ++i) put32(woff, 0);  // no metadata, no private data
    return woff + directory + tables;
}

// The advance and outline size of "g" in a face, at 40 pixels.
std::array<long, 3> glyph_of(FT_Library lib, const std::string &file) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte *>(file.data()), FT_Long(file.size()), 0, &face) != 0)
        return {-1, -1, -1};
    std::array<long, 3> out{-1, -1, -1};
    if (FT_Set_Pixel_Sizes(face, 0, 40) == 0 && FT_Load_Char(face, 'g', FT_LOAD_NO_HINTING) == 0)
        out = {face->glyph->advance.x, face->glyph->metrics.width, face->glyph->metrics.height};
    FT_Done_Face(face);
    return out;
}

TEST(LazyLibraries, ACompressedFontFileGoesThroughTheBoundLibrary) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(in) << "the test needs the DejaVu fonts";
    const std::string ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string woff = woff_of(ttf);
    ASSERT_LT(woff.size(), ttf.size() * 3 / 4);
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    const std::array<long, 3> plain = glyph_of(lib, ttf), packed = glyph_of(lib, woff);
    EXPECT_GT(plain[0], 0);
    EXPECT_EQ(packed, plain);
    // A table cut short is refused, not read past its end.
    EXPECT_EQ(glyph_of(lib, woff.substr(0, woff.size() / 2))[0], -1);
    FT_Done_FreeType(lib);
    expect_bound(rux_lazyslot_inflate, "libz.so.1", "inflate");
}

}  // namespace
