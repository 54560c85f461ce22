// A tooltip client that chooses how long the mouse rests before its tip appears.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TooltipClientWithDelay : public juce::TooltipClient {
public:
    // Milliseconds; 0 leaves the tooltip window's own delay.
    virtual int getTooltipDelay() { return 0; }
};
