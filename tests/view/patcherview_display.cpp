// Finding the patcher view under a screen point, with its canvas in a window on the test display.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/patcher_test_util.h"
#include "rux_patcherview.h"
#include "view/canvas/patcher_component.h"

namespace {

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(80); }

TEST(PatcherViewOnScreen, TheViewUnderAPointIsFoundThroughItsCanvasAndNothingElsewhere) {
    rux::t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    t_atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, gensym("no_container_here"));
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = patchercomponent_of_view(view);
    ASSERT_NE(canvas, nullptr);
    // A plain window of our own holds the canvas, below a strip that is no canvas.
    juce::Component window;
    juce::Component strip;
    window.setBounds(200, 150, 300, 240);
    strip.setBounds(0, 0, 300, 40);
    canvas->setBounds(0, 40, 300, 200);
    window.addAndMakeVisible(strip);
    window.addAndMakeVisible(canvas);
    window.addToDesktop(0);
    window.setVisible(true);
    settle();
    const juce::Point<int> inCanvas = canvas->localPointToGlobal(juce::Point<int>(150, 100));
    const juce::Point<int> inStrip = strip.localPointToGlobal(juce::Point<int>(150, 20));
    EXPECT_EQ(patcherview_findpatcherview(inCanvas.x, inCanvas.y), view);
    EXPECT_EQ(patcherview_findpatcherview(inStrip.x, inStrip.y), nullptr);
    EXPECT_EQ(patcherview_findpatcherview(5, 5), nullptr);
    window.removeChildComponent(canvas);
    window.removeFromDesktop();
    freeobject(p);  // and its view
}

}  // namespace
