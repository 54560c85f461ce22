/*
 * Draws a one-line message strip and reports clicks on it to its listeners. Setting a message
 * changes the strip's own height, and the close box is a square measured from that height, so the
 * two stay in step. A press outside the box is reported at once, while the box reports on release
 * and only if the mouse is still over it. Listeners are plain pointers that the bar does not own,
 * so each must be removed before it is destroyed.
 */
#include "view/windows/message_bar_component.h"

#include "view/windows/rux_lookandfeel.h"

MessageBarComponent::MessageBarComponent() : font(RuxLookAndFeel::systemFont(14.0f, false)) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

MessageBarComponent::~MessageBarComponent() = default;

void MessageBarComponent::addListener(MessageBarComponentListener *l) {
    if (l) listeners.addIfNotAlreadyThere(l);
}

void MessageBarComponent::removeListener(MessageBarComponentListener *l) { listeners.removeFirstMatchingValue(l); }

void MessageBarComponent::setMessage(const juce::String &name, const juce::String &text) {
    objectName = name;
    message = text;
    const int h = message.isEmpty() ? 0 : shownHeight;
    if (getHeight() != h) setSize(getWidth(), h);
    // Needed for a new text at an unchanged height, when no resize would cause a redraw.
    repaint();
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e) {
    if (e.x >= getWidth() - getHeight()) {
        pressed = overCloseBox = 1;
        repaint();
        return;
    }
    // A listener may take the bar down (a click opens another window): walk a copy, last first.
    const juce::Component::SafePointer<MessageBarComponent> alive(this);
    const juce::Array<MessageBarComponentListener *> told = listeners;
    for (int i = told.size(); --i >= 0;) {
        if (!alive) return;
        // A listener that an earlier one removed may already be destroyed, so the live list is
        // checked before each call.
        if (listeners.contains(told[i])) told[i]->messageBarClicked(this);
    }
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!pressed) return;
    const char over = inCloseBox(e.getPosition()) ? 1 : 0;
    if (over == overCloseBox) return;
    overCloseBox = over;
    repaint();
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &e) {
    if (!pressed) return;
    // The answer is taken and the press state cleared before any listener runs, since a listener
    // may delete the bar.
    const bool close = inCloseBox(e.getPosition());
    pressed = overCloseBox = 0;
    repaint();
    if (!close) return;
    const juce::Component::SafePointer<MessageBarComponent> alive(this);
    const juce::Array<MessageBarComponentListener *> told = listeners;
    for (int i = told.size(); --i >= 0;) {
        if (!alive) return;
        if (listeners.contains(told[i])) told[i]->messageBarCloseClicked(this);
    }
}

void MessageBarComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    g.fillAll(getLookAndFeel().findColour(juce::TooltipWindow::backgroundColourId));
    int start = 0;
    if (objectName.isNotEmpty()) {
        const juce::Font bold = font.boldened();
        const int nameWidth = bold.getStringWidth(objectName);
        g.setColour(juce::Colours::black);
        g.setFont(bold);
        g.drawText(objectName, 10, 0, w - h, h, juce::Justification::centredLeft, false);
        g.setFont(font);
        g.drawText(":", 10 + nameWidth, 0, 100, h, juce::Justification::centredLeft, false);
        start += nameWidth + font.getStringWidth(":");
    }
    g.setColour(juce::Colours::black);
    g.setFont(font);
    // With a name 60 wide and a colon 4 wide, start is 64 and the message begins at 80, 6 pixels
    // after the colon ends at 74. Without a name it begins at 16.
    g.drawText(message, start + 16, 0, w - h, h, juce::Justification::centredLeft, false);

    // At height 22 the circle is at y 5 and x w - 17; pressed, it is at y 6 and still x w - 17, so
    // it sinks by one pixel.
    const int gy = overCloseBox ? h / 2 - 5 : h / 2 - 6;
    const int x = overCloseBox ? w - gy - 11 : w - gy - 12;
    g.setColour(juce::Colour(128, 128, 128));
    g.fillEllipse(static_cast<float>(x), static_cast<float>(gy), 12.0f, 12.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    const auto fx = static_cast<float>(x), fy = static_cast<float>(gy);
    g.drawLine(fx + 3, fy + 3, fx + 9, fy + 9, 1.5f);
    g.drawLine(fx + 3, fy + 9, fx + 9, fy + 3, 1.5f);
    g.setColour(juce::Colour(85, 85, 85));
    g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(w));
}
