// With a display the key and pointer queries go through the toolkit.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_sysinfo.h"
#include "system/info/sysinfo_keys.h"

namespace {

TEST(SysinfoDisplay, TheToolkitReportsNoKeysAndMovesThePointer) {
    juce::ScopedJuceInitialiser_GUI gui;
    // The initialiser above has to exist before the desktop is asked for its displays.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) GTEST_SKIP() << "no display";
    rux::sysinfo_setkeysource(nullptr);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    EXPECT_EQ(IsKeyDown(SYSKEYCODE_SHIFT), 0);
    EXPECT_FALSE(rux::sysinfo_stopkeydown());
    t_sysrect r{0, 0, 100, 200};
    // The fields run top, left, bottom, right, so the centre lies at x = 200 / 2 and y = 100 / 2.
    MoveToCenter(&r);
    EXPECT_EQ(juce::Desktop::getMousePosition(), juce::Point<int>(100, 50));
    // The high 16 bits carry x and the low ones y.
    movecursor((30 << 16) | 40);
    EXPECT_EQ(juce::Desktop::getMousePosition(), juce::Point<int>(30, 40));
}

}  // namespace
