// The check box and the slider of a cell.
#include "graphics/dataview/cell_controls.h"

#include "graphics/dataview/dataview_component.h"

// Two cell controls that show a value read from the client and send the user's changes back to it.
// updateValue() sets the toggle or slider without a notification, so a refresh is not written back
// as if it were an edit. Each control listens to its own child from constructor to destructor.
CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent &view, int row, int columnId, long options)
    : DataTableComponent(view, row, columnId, options) {
    button.setWantsKeyboardFocus(false);
    button.addListener(this);
    addAndMakeVisible(button);
}

CheckBoxCustomComponent::~CheckBoxCustomComponent() { button.removeListener(this); }

void CheckBoxCustomComponent::resized() { button.setBounds(getLocalBounds().reduced(2)); }

void CheckBoxCustomComponent::updateValue() {
    // Any non-zero value counts as checked. state must match the button, as buttonStateChanged()
    // compares the two.
    state = readLong() != 0;
    button.setToggleState(state, juce::dontSendNotification);
}

void CheckBoxCustomComponent::buttonStateChanged(juce::Button *b) {
    const bool now = b->getToggleState();
    // The toolkit also reports hover and press changes here; only a real change of the toggle goes
    // on to the client.
    if (now == state) return;
    state = now;
    juce::Component::SafePointer<CheckBoxCustomComponent> alive(this);
    beginChange();
    writeLong(now ? 1 : 0);
    // The client may have changed its rows, and the table deleted this control, meanwhile.
    if (alive) endChange();
}

long CheckBoxCustomComponent::activate() {
    // A click, at once: the toggle and its notification.
    button.setToggleState(!button.getToggleState(), juce::sendNotificationSync);
    // The client may have deleted this control during the toggle, so nothing of it is used from
    // here on.
    return 1;
}

SliderCustomComponent::SliderCustomComponent(DataViewComponent &view, int row, int columnId, long options)
    : DataTableComponent(view, row, columnId, options) {
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setWantsKeyboardFocus(false);
    if (options & 0x1) slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 makes the slider continuous.
    if (options & 0x2) slider.setRange(0.0, 1.0, 0.0);
    slider.addListener(this);
    addAndMakeVisible(slider);
}

SliderCustomComponent::~SliderCustomComponent() { slider.removeListener(this); }

void SliderCustomComponent::resized() { slider.setBounds(getLocalBounds().reduced(2)); }

// The slider holds the value within its range: with option 0x2 a client value of 3 is shown as 1.
void SliderCustomComponent::updateValue() { slider.setValue(readFloat(), juce::dontSendNotification); }

void SliderCustomComponent::sliderValueChanged(juce::Slider *s) { writeFloat(s->getValue()); }
