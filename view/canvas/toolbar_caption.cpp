// The caption bubble of a toolbar button.
#include "view/canvas/toolbar_caption.h"

#include "view/windows/rux_lookandfeel.h"

ToolbarCaptionComponent::ToolbarCaptionComponent(const juce::String &text, bool enabled)
    : text(text), font(RuxLookAndFeel::systemFont(14.0f, true)), enabled(enabled ? 1 : 0) {
    // Neither the bubble nor a child of it takes clicks.
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent() { setVisible(false); }

juce::Rectangle<int> ToolbarCaptionComponent::preferredSize() const {
    // The font height is cut to a whole number before the 4 is added: 14.6 gives 18.
    return {0, 0, font.getStringWidth(text) + 5, static_cast<int>(font.getHeight()) + 4};
}

juce::Rectangle<int> ToolbarCaptionComponent::boundsUnder(const juce::Rectangle<int> &button) const {
    // The left edge comes from the text width without the 5 extra pixels. For a button at x 100,
    // 40 wide, and a text of 60, it is 100 + 20 - 30 = 90.
    const int textWidth = font.getStringWidth(text);
    return preferredSize().withPosition(button.getX() + button.getWidth() / 2 - textWidth / 2, button.getBottom() + 2);
}

void ToolbarCaptionComponent::showUnder(const juce::Rectangle<int> &button) {
    // The bounds are set before the window is made, so it opens in its place.
    setBounds(boundsUnder(button));
    setVisible(true);
    // Without a display the bubble is only placed.
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) return;
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
}

void ToolbarCaptionComponent::paint(juce::Graphics &g) {
    // The fill is translucent and the corners are round, which is why the component is not opaque.
    g.setColour(enabled ? juce::Colours::black.withAlpha(0.75f) : juce::Colour(128, 128, 128).withAlpha(0.82f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
}
