// The strip along the top of a patcher window that shows the patcher's first error: the class
// name of the object that posted it in bold, ":", then the text, and a close box at its right
// end. It is 22 pixels high while it has a message and 0 (hidden in the frame) without one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MessageBarComponent;

// Told of a press on the bar (outside the close box) and of a click on the close box.
class MessageBarComponentListener {
public:
    virtual void messageBarClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarCloseClicked(MessageBarComponent *bar) = 0;
    virtual ~MessageBarComponentListener() = default;
};

class MessageBarComponent : public juce::Component, public juce::TooltipClient {
public:
    static constexpr int kShownHeight = 22;

    MessageBarComponent();
    ~MessageBarComponent() override;

    void addListener(MessageBarComponentListener *l);
    void removeListener(MessageBarComponentListener *l);

    // Stores both texts; a message makes the bar its shown height, none makes it 0.
    void setMessage(const juce::String &objectName, const juce::String &message);
    const juce::String &getObjectName() const { return objectName; }
    const juce::String &getMessage() const { return message; }
    // The close box: the square of the bar's height at its right end.
    juce::Rectangle<int> closeBoxBounds() const { return {getWidth() - getHeight(), 0, getHeight(), getHeight()}; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    juce::String getTooltip() override { return message; }

private:
    bool inCloseBox(juce::Point<int> p) const { return closeBoxBounds().contains(p); }

    juce::Array<MessageBarComponentListener *> listeners;
    juce::String objectName;
    juce::String message;
    juce::Font font;
    int shownHeight = kShownHeight;
    char pressed = 0;
    char overCloseBox = 0;
};
