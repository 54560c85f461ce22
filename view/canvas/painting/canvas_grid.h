// The tile from which the unlocked canvas draws its grid: as many cells as fill about 512
// pixels, so one image brush covers the visible area.
#pragma once

#include <juce_graphics/juce_graphics.h>

// One side of a grid tile for a zoomed grid spacing in pixels.
struct GridTileSide {
    int pixels = 0;        // the tile's side
    double rounding = 0;   // the tile's side minus the cells it holds, in pixels
    int cells = 0;
};

// The side of the tile for the spacing; false when the spacing draws no grid: not finite,
// below one pixel (the cells would overlap), or wider than the largest cell a tile is made
// for.
bool gridtile_side(double spacing, GridTileSide *side);

// A tile of the given size, clear but for the grid: lines at every multiple of the spacing in
// the background contrasted by 0.1, or dots where they cross in the background contrasted by
// 0.2.
juce::Image gridtile_make(double spacingX, double spacingY, int width, int height, juce::Colour background, bool lines);
