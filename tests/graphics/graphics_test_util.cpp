// Reference pictures for the drawing tests.
#include "graphics/graphics_test_util.h"

#include <cstdlib>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace gtest_graphics {

namespace {

// The toolkit runs for the whole program and shuts down at its end, as in the program itself.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
};

[[maybe_unused]] ::testing::Environment *const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace

::testing::AssertionResult matches_reference(const juce::Image &image, const std::string &name, int tolerance) {
    const juce::File file(data_path(name));
    if (std::getenv("RUX_UPDATE_REFERENCES")) {
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(image, out))
            return ::testing::AssertionFailure() << "cannot write " << name;
        return ::testing::AssertionSuccess();
    }
    const juce::Image reference = juce::ImageFileFormat::loadFrom(file);
    if (!reference.isValid()) return ::testing::AssertionFailure() << "no reference picture " << name;
    if (reference.getWidth() != image.getWidth() || reference.getHeight() != image.getHeight())
        return ::testing::AssertionFailure() << name << ": size differs";
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::PixelARGB a = image.getPixelAt(x, y).getPixelARGB();
            const juce::PixelARGB b = reference.getPixelAt(x, y).getPixelARGB();
            const int d = juce::jmax(std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                                     juce::jmax(std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue())));
            if (d > worst) {
                worst = d;
                wx = x;
                wy = y;
            }
        }
    if (worst > tolerance)
        return ::testing::AssertionFailure() << name << ": pixel (" << wx << ", " << wy << ") differs by " << worst;
    return ::testing::AssertionSuccess();
}

}  // namespace gtest_graphics
