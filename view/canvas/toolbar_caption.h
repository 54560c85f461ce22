// The caption bubble under a toolbar button: white text, centred, on a rounded rectangle, black
// at 0.75 when the button is enabled, grey at 0.82 when not.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ToolbarCaptionComponent : public juce::Component {
public:
    ToolbarCaptionComponent(const juce::String &text, bool enabled);
    ~ToolbarCaptionComponent() override;

    void paint(juce::Graphics &g) override;
    // The bubble's size for its text: text width + 5 by font height + 4.
    juce::Rectangle<int> preferredSize() const;
    // Where the bubble stands under a button (screen coordinates): centred on it, 2 pixels below.
    juce::Rectangle<int> boundsUnder(const juce::Rectangle<int> &button) const;
    // Shows the bubble there as a temporary window of its own that ignores the mouse (without
    // a display it is only placed).
    void showUnder(const juce::Rectangle<int> &button);

    juce::String text;
    juce::Font font;
    char enabled;
};
