// The program's colour selector with its 56 process-wide swatches, in its least form: the
// toolkit's selector (colour space, hue strip, sliders with alpha) over the swatch table.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "rux_jrgba.h"

class ColourSelectorWithSwatches : public juce::ColourSelector {
public:
    ColourSelectorWithSwatches();

    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int index) const override;
    void setSwatchColour(int index, const juce::Colour &colour) override;
};

namespace rux {

constexpr int kSwatchCount = 56;
// A swatch (0..55) of the process-wide table; opaque black outside it.
t_jrgba colorswatches_get(int index);
void colorswatches_set(int index, const t_jrgba &c);
// Puts the default colours back (tests).
void colorswatches_reset();

}  // namespace rux
