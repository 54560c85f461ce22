// Bubbles on a real desktop: a temporary window that ignores clicks, kept inside the monitor's
// work area beside its point.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"
#include "view/canvas/boxes/bubble_component.h"

namespace {

// Shows a real message bubble on the desktop twice, once 100 pixels in from the work area's left
// edge and once 20 pixels from its right edge, and checks its window flags, arrow side and body
// position. The message loop runs for 60 ms after each show and each dismissal, so pending window
// messages are handled before the next check.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

TEST(BubbleOnDesktop, ABubbleIsATemporaryWindowBesideItsPointInsideTheWorkArea) {
    ASSERT_TRUE(MyBubbleComponent::desktopAvailable());
    const juce::Rectangle<int> area = MyBubbleComponent::workAreaAt({100, 100});
    ASSERT_FALSE(area.isEmpty());
    struct Case {
        juce::Point<int> p;
        int side;
    } cases[] = {
        {{area.getX() + 100, area.getY() + 100}, MyBubbleComponent::kLeft},
        {{area.getRight() - 20, area.getY() + 100}, MyBubbleComponent::kRight},
    };
    for (const Case &c : cases) {
        auto *b = new MyBubbleMessageComponent(nullptr);
        ASSERT_TRUE(b->addToDesktopAsBubble(true));
        juce::ComponentPeer *peer = b->getPeer();
        ASSERT_NE(peer, nullptr);
        EXPECT_NE(peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
        EXPECT_NE(peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks, 0);
        b->setMessage("a bubble on the desktop");
        // The target is a 32 by 32 square centred on the point.
        b->positionNearPoint(c.p, {c.p.x - 16, c.p.y - 16, 32, 32});
        b->showBubble();
        settle();
        EXPECT_TRUE(b->isOnDesktop());
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->getSide(), c.side);
        EXPECT_TRUE(area.contains(b->getScreenBody())) << b->getScreenBody().toString();
        // The test doesn't delete the bubble; dismissing it is what ends it.
        b->dismissBubble();
        settle();
    }
}

}  // namespace
