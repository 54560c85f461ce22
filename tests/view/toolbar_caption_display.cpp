// The toolbar caption as a window of its own under its button.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"
#include "view/canvas/toolbar_caption.h"

namespace {

TEST(ToolbarCaptionWindow, ATemporaryWindowUnderTheButtonThatIgnoresTheMouse) {
    // The caption is held by pointer so that the test can delete it while its window is still up.
    auto caption = std::make_unique<ToolbarCaptionComponent>("Lock", true);
    caption->showUnder({200, 100, 32, 32});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::ComponentPeer *peer = caption->getPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(caption->isOnDesktop());
    EXPECT_NE(peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_NE(peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks, 0);
    // The button covers y 100 to 132 and the caption starts 2 pixels below it.
    EXPECT_EQ(caption->getScreenBounds().getY(), 134);
    // The button's middle is 200 + 16 = 216; an odd caption width cannot be centred exactly.
    EXPECT_NEAR(caption->getScreenBounds().getCentreX(), 216, 3);
    // Deleting it hides it.
    caption.reset();
}

}  // namespace
