// What typing into a box does to its rectangle, and how a completion extends what was typed:
// plain calculations, kept apart from the components that use them.
#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "rux_jgraphics.h"

// What the text needs at a proposed size: its width and height, and the smallest box that shows
// one character (margins included).
struct BoxTextLayout {
    double width = 0, height = 0, minWidth = 0, minHeight = 0;
};
using BoxTextMeasure = std::function<BoxTextLayout(double proposedWidth, double proposedHeight)>;

// The widest a box grows from typing when its width is fixed automatically.
constexpr double kAutoFixMaxWidth = 600.0;
// How far short of the visible edge such a box stops.
constexpr double kAutoFixEdgeGap = 5.0;

// The rectangle of a box after its text changed. With `fix`, the text wraps at the visible
// edge less the gap (at most 600 units, and never less than the minimum width, even for a box
// right of the edge); without, at the box's own width. The box widens to what the text needs
// plus 3 and takes the height the text needs.
t_rect fitEditedBox(const t_rect &rect, bool fix, double visibleRight, const BoxTextMeasure &measure);

// The part of `name` that completes `typed`, counted in characters; false when the name does
// not begin with what was typed (nothing to complete with).
bool completionRest(const juce::String &typed, const juce::String &name, juce::String *rest);
