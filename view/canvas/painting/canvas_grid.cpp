// The grid tile of the unlocked canvas.
#include "canvas_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this spacing a tile repeats whole cells to come near 512 pixels; from it upwards a tile
// holds one cell.
constexpr double kTileSpan = 512.0;
// A tile is one cell at least: beyond this side its image would take more memory than any
// visible area needs, for a grid that shows one line at most.
constexpr double kLargestCell = 4096.0;

}  // namespace

bool gridtile_side(double spacing, GridTileSide *side) {
    // The comparisons are negated so that NaN, for which both are false, is refused too. On false
    // the caller's struct stays untouched.
    if (!side || !(spacing >= 1.0) || !(spacing <= kLargestCell)) return false;
    if (spacing < kTileSpan) {
        // Only whole cells fit, so the tile repeats without a seam. A spacing of 18.75 gives 27
        // cells, 506.25 pixels, a side of 506 and a rounding of -0.25.
        const double cells = std::round(kTileSpan / spacing);
        side->pixels = static_cast<int>(std::lround(cells * spacing));
        side->rounding = side->pixels - cells * spacing;
        side->cells = static_cast<int>(cells);
    } else {
        side->pixels = static_cast<int>(std::lround(spacing));
        side->rounding = side->pixels - spacing;
        side->cells = 1;
    }
    return true;
}

juce::Image gridtile_make(double spacingX, double spacingY, int width, int height, juce::Colour background,
                          bool lines) {
    juce::Image tile(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
    // The loops below end only because the position grows; a spacing of zero would keep it at 0
    // for ever.
    if (!(spacingX >= 1.0) || !(spacingY >= 1.0)) return tile;
    if (lines) {
        juce::Graphics g(tile);
        g.setColour(background.contrasting(0.1f));
        for (long i = 0;; ++i) {
            // Each position is rounded from its own multiple, so errors do not add up: 18.75 gives
            // 0, 19, 38, 56.
            const long x = std::lround(static_cast<double>(i) * spacingX);
            if (x >= tile.getWidth()) break;
            g.fillRect(static_cast<int>(x), 0, 1, tile.getHeight());
        }
        for (long j = 0;; ++j) {
            const long y = std::lround(static_cast<double>(j) * spacingY);
            if (y >= tile.getHeight()) break;
            g.fillRect(0, static_cast<int>(y), tile.getWidth(), 1);
        }
        return tile;
    }
    const juce::Colour dot = background.contrasting(0.2f);
    for (long j = 0;; ++j) {
        const long y = std::lround(static_cast<double>(j) * spacingY);
        if (y >= tile.getHeight()) break;
        for (long i = 0;; ++i) {
            const long x = std::lround(static_cast<double>(i) * spacingX);
            if (x >= tile.getWidth()) break;
            tile.setPixelAt(static_cast<int>(x), static_cast<int>(y), dot);
        }
    }
    return tile;
}
