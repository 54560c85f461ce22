/*
 * Links one pinned font into a fresh temporary folder while statics are initialised and points
 * JUCE_FONT_PATH at it, then compares rendered sketches with stored PNGs. A picture is first
 * copied into a JUCE image, so that both sides of the comparison are read through the same
 * getPixelAt. With RUX_UPDATE_SKETCH_REFERENCE set, the same path writes the picture out instead
 * of comparing it.
 */
#include "sketch_picture.h"

#include <juce_graphics/juce_graphics.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace sketchtest {

namespace {

// mkdtemp fills in the X characters in place, so the name must be a writable array. On failure the
// result is empty and JUCE_FONT_PATH keeps its earlier value.
std::string pin_font() {
    char name[] = "/tmp/rux-sketch-font-XXXXXX";
    if (!mkdtemp(name)) return std::string();
    const std::string folder(name), file(RUX_PINNED_FONT);
    // The substring keeps its slash, so a font at /fonts/A.ttf is linked as folder + "/A.ttf". The
    // pinned path must therefore contain a slash.
    if (symlink(file.c_str(), (folder + file.substr(file.find_last_of('/'))).c_str()) != 0) return std::string();
    setenv("JUCE_FONT_PATH", folder.c_str(), 1);
    // atexit takes a plain function pointer, so the lambda cannot capture the folder and reads it
    // back from the environment. The link goes first because rmdir removes only an empty folder.
    std::atexit([] {
        if (const char *p = getenv("JUCE_FONT_PATH")) {
            const std::string f(p);
            unlink((f + "/" + std::string(RUX_PINNED_FONT).substr(std::string(RUX_PINNED_FONT).find_last_of('/') + 1)).c_str());
            rmdir(f.c_str());
        }
    });
    return folder;
}

// Before main: the runtime's start-up may load fonts.
const std::string g_folder = pin_font();

juce::Image to_image(const t_sketch_native &n) {
    juce::Image img(juce::Image::ARGB, n.width, n.height, true);
    for (int y = 0; y < n.height; ++y)
        for (int x = 0; x < n.width; ++x) {
            const Pixel p = pixel_of(n, x, y);
            img.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                              static_cast<juce::uint8>(p.b), static_cast<juce::uint8>(p.a)));
        }
    return img;
}

}  // namespace

const std::string &pinned_font_folder() { return g_folder; }

::testing::AssertionResult matches_reference(const t_sketch_native &n, const std::string &name) {
    const juce::File file(juce::String(RUX_SKETCH_TEST_DATA) + "/" + name + ".png");
    const juce::Image got = to_image(n);
    if (getenv("RUX_UPDATE_SKETCH_REFERENCE")) {
        // A JUCE FileOutputStream appends to an existing file, so the old reference has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(got, out)) return ::testing::AssertionFailure() << "cannot write " << name;
        return ::testing::AssertionSuccess();
    }
    const juce::Image want = juce::ImageFileFormat::loadFrom(file);
    if (!want.isValid()) return ::testing::AssertionFailure() << "no reference " << file.getFullPathName();
    if (want.getWidth() != got.getWidth() || want.getHeight() != got.getHeight())
        return ::testing::AssertionFailure() << "size " << got.getWidth() << " x " << got.getHeight() << ", reference "
                                             << want.getWidth() << " x " << want.getHeight();
    // Room for a rasteriser's rounding, not for a missing shape or a moved glyph.
    long differing = 0;
    std::ostringstream first;
    for (int y = 0; y < got.getHeight(); ++y)
        for (int x = 0; x < got.getWidth(); ++x) {
            const juce::Colour a = got.getPixelAt(x, y), b = want.getPixelAt(x, y);
            // The largest of the four channel differences decides, so a change in alpha alone
            // counts too.
            const int d = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                    std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
            if (d > 8) {
                if (differing++ == 0) first << " first at (" << x << ", " << y << ")";
            }
        }
    // One pixel in 500 may differ: a 50 x 50 picture allows 5 and fails at 6, and one below 500
    // pixels allows none.
    const long budget = got.getWidth() * got.getHeight() / 500;
    if (differing > budget)
        return ::testing::AssertionFailure() << differing << " pixels differ from " << name << ".png" << first.str();
    return ::testing::AssertionSuccess();
}

}  // namespace sketchtest
