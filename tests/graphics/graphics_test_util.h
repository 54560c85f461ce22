// Helpers for the drawing tests: a surface with a context over it, pixel reads, pictures
// compared with reference files, and picture files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rux.h"
#include "graphics/jgraphics/jgraphics_internal.h"

namespace gtest_graphics {

// An ARGB surface of the given size with a context drawing into it.
class Canvas {
public:
    Canvas(int width, int height)
        : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height)),
          g(jgraphics_create(surface)) {}
    ~Canvas() {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // The pixel as stored (premultiplied), 0xAARRGGBB.
    uint32_t argb(int x, int y) const {
        int32_t stride = 0;
        const unsigned char *p = jgraphics_image_surface_lockpixels_readonly(surface, x, y, 1, 1, &stride, nullptr);
        if (!p) return 0xdeadbeef;
        return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    int alpha(int x, int y) const { return static_cast<int>(argb(x, y) >> 24); }
    const juce::Image &image() const { return surface->image; }

    t_jsurface *surface;
    t_jgraphics *g;
};

inline std::string data_path(const std::string &name) { return std::string(RUX_GRAPHICS_TEST_DATA) + "/" + name; }

// Compares a picture with a reference PNG in the data folder: same size, and no channel of any
// pixel further off than the tolerance. With RUX_UPDATE_REFERENCES set the reference is written.
::testing::AssertionResult matches_reference(const juce::Image &image, const std::string &name, int tolerance = 6);

// A private folder for picture files, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/rux_graphics_XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { juce::File(path_).deleteRecursively(); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_png(const juce::Image &image, const std::string &path) {
    juce::File f(path);
    f.deleteFile();
    juce::FileOutputStream out(f);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(image, out));
}

inline juce::Image solid_rgb(int w, int h, juce::Colour c) {
    juce::Image image(juce::Image::RGB, w, h, false);
    image.clear(image.getBounds(), c);
    return image;
}

// A file is named by the path id of its folder and its name in that folder.
struct FileRef {
    short path = 0;
    char name[MAX_FILENAME_CHARS] = {};
};

inline FileRef file_ref(const std::string &fullname) {
    FileRef ref;
    EXPECT_EQ(path_frompathname(fullname.c_str(), &ref.path, ref.name), 0) << fullname;
    return ref;
}

}  // namespace gtest_graphics
