// Reference pictures for the drawing tests.
#include "graphics/graphics_test_util.h"

#include <cstdlib>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"

namespace gtest_graphics {

::testing::AssertionResult matches_reference(const juce::Image &image, const std::string &name, int tolerance) {
    // Setting RUX_UPDATE_REFERENCES to any value, even an empty one, takes the writing branch,
    // which returns success without comparing anything.
    const juce::File file(data_path(name));
    if (std::getenv("RUX_UPDATE_REFERENCES")) {
        // An output stream on an existing file starts at its end, so the old picture is deleted
        // first; otherwise the new PNG would follow the old bytes.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(image, out))
            return ::testing::AssertionFailure() << "cannot write " << name;
        return ::testing::AssertionSuccess();
    }
    const juce::Image reference = juce::ImageFileFormat::loadFrom(file);
    if (!reference.isValid()) return ::testing::AssertionFailure() << "no reference picture " << name;
    // The loop below takes its bounds from the image alone, so both pictures must have the same
    // size before any pixel is compared.
    if (reference.getWidth() != image.getWidth() || reference.getHeight() != image.getHeight())
        return ::testing::AssertionFailure() << name << ": size differs";
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            // These pixels are premultiplied, so colour counts only as far as it shows: full red
            // at alpha 1 differs from clear by 1, not 255.
            const juce::PixelARGB a = image.getPixelAt(x, y).getPixelARGB();
            const juce::PixelARGB b = reference.getPixelAt(x, y).getPixelARGB();
            const int d = juce::jmax(std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                                     juce::jmax(std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue())));
            // Strictly greater, so among equally bad pixels the first in row order is reported.
            if (d > worst) {
                worst = d;
                wx = x;
                wy = y;
            }
        }
    // A difference equal to the tolerance passes: with the default of 6, 6 is accepted and 7
    // fails.
    if (worst > tolerance)
        return ::testing::AssertionFailure() << name << ": pixel (" << wx << ", " << wy << ") differs by " << worst;
    return ::testing::AssertionSuccess();
}

}  // namespace gtest_graphics
