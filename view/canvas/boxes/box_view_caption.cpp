// The one caption bubble that the "showcaption" notification puts under a component.
#include <memory>

#include "graphics/input/jview_services.h"
#include "box_component.h"
#include "view/canvas/toolbar_caption.h"

namespace {

// Keeps a single caption bubble for the whole process. A request puts the bubble under a
// component, or under a part of it, and replaces the one before. Hiding destroys the bubble but
// leaves its rectangle and text behind, which count only while a bubble exists.
struct Caption {
    std::unique_ptr<ToolbarCaptionComponent> bubble;
    juce::Rectangle<int> requested;
    juce::String text;
};

Caption &caption() {
    static Caption c;
    return c;
}

}  // namespace

void BoxComponent::showCaptionFor(juce::Component *component, const juce::String &text, int x, int y, int width,
                                  int height) {
    if (!component) return;
    Caption &c = caption();
    const juce::Point<int> at = component->getScreenPosition();
    const juce::Rectangle<int> requested(at.x + x, at.y + y, width, height);
    // The same request leaves the bubble as it is.
    if (c.bubble && c.requested == requested && c.text == text) return;
    c.bubble = std::make_unique<ToolbarCaptionComponent>(text, true);
    c.requested = requested;
    c.text = text;
    // Zero stands for the component's own size; the stored request keeps the zero, so a repeated
    // call still compares equal.
    const int w = width ? width : component->getWidth();
    const int h = height ? height : component->getHeight();
    const juce::Rectangle<int> size = c.bubble->preferredSize();
    const int textWidth = size.getWidth() - 5;
    // Centres by textWidth, not the full width: for a target at x 100, 60 wide, and a preferred
    // width of 45, the left edge is 100 + 30 - 20 = 110.
    c.bubble->setBounds(requested.getX() + w / 2 - textWidth / 2, requested.getY() + h + 2, size.getWidth(),
                        size.getHeight());
    c.bubble->setInterceptsMouseClicks(false, false);
    if (rux::graphics::have_display())
        c.bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    c.bubble->setVisible(true);
}

void BoxComponent::hideCaption() { caption().bubble.reset(); }

juce::Component *BoxComponent::currentCaption() { return caption().bubble.get(); }
