// The font record of the drawing interface: a reference count and a toolkit font. A drawing
// state embeds one, so the state's font can be passed wherever a t_jfont is expected.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct t_jfont {
    int32_t refcount = 1;
    juce::Font font;   // the toolkit's default font until one is set
};
