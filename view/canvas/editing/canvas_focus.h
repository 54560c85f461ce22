// The keyboard focus traverser of a patcher canvas.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PatcherComponent;

// Next and previous follow the focused box's "nextfocus" and "prevfocus" names (a scripting
// name, else a box id) in a locked view; a missing name, a missing box or one that cannot take
// the focus gives the canvas, and so does every step in an unlocked view. No default component.
class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent *owner) : owner(owner) {}
    ~PatcherKeyboardFocusTraverser() override = default;

    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;
    juce::Component *getDefaultComponent(juce::Component *) override { return nullptr; }
    // The box views that take the keyboard focus, in the order of their boxes.
    std::vector<juce::Component *> getAllComponents(juce::Component *parent) override;

private:
    juce::Component *follow(juce::Component *current, const char *attr) const;

    PatcherComponent *owner;
};
