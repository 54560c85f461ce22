// Without a display, the canvas's own picture of examples/hello.ruxpat (makeImage of the patcher's
// area that the window shows) matches the reference taken from the window on the test display.
#include <gtest/gtest.h>

#include <string>

#include "rux.h"
#include "rux_linklist.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "common/program_run.h"
#include "common/toolkit_environment.h"
#include "patcher/document/jpatcher.h"
#include "view/canvas/patcher_component.h"
#include "window/hello_loaded.h"
#include "window/window_fixture.h"

namespace {

using namespace windowtest;

TEST(WindowSnapshot, TheCanvasPictureMatchesTheWindowsReference) {
    const PatchFile file = read_patch(hello_file());
    rux::t_jpatcher *patcher = load_hello();
    ASSERT_NE(patcher, nullptr);
    // Without a display the loaded patcher is not shown: its view is made here, as "vis" would.
    t_atom a;
    atom_setobj(&a, patcher);
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = patchercomponent_of_view(view);
    ASSERT_NE(canvas, nullptr);
    // As the window's frame would give it the window's size.
    canvas->setSize(static_cast<int>(file.rect.width), static_cast<int>(file.rect.height));
    const t_rect area{0, 0, file.rect.width, file.rect.height};
    const juce::Image picture = canvas->makeImage(&area);
    // In the window the canvas lies over the window's fill, the patcher's background colour.
    double bg[4] = {1, 1, 1, 1};
    object_attr_getdouble_array(view, gensym("bgcolor"), 4, bg);
    juce::Image image(juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour::fromFloatRGBA(static_cast<float>(bg[0]), static_cast<float>(bg[1]),
                                              static_cast<float>(bg[2]), 1.0f));
        g.drawImageAt(picture, 0, 0);
    }
    ASSERT_EQ(image.getWidth(), static_cast<int>(file.rect.width));
    ASSERT_EQ(image.getHeight(), static_cast<int>(file.rect.height));
    expect_boxes_and_cords(image, file);

    ruxtest::TempFolder work;
    const std::string shot = work.path() + "/snapshot.png";
    ASSERT_TRUE(write_png(image, shot));
    std::string message;
    const long differing = differing_pixels(shot, reference_file(), &message);
    EXPECT_GE(differing, 0) << message;
    EXPECT_LE(differing, kPixelBudget) << message << " (the picture made is kept as hello_snapshot.seen.png)";
    if (differing != 0) std::system(("cp '" + shot + "' hello_snapshot.seen.png").c_str());
    freeobject(&patcher->ob);
}

}  // namespace
