// The image a buffered box view paints from. Unlike the toolkit's own buffer it outlives the
// brief hiding of the canvas while views are placed (see PatcherComponent::QuietPlacement):
// hiding a component drops the images of everything inside it, and painting a thousand boxes
// again after every step of a drag costs more than the drag itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A picture of more pixels than this is not kept: a box as tall as a text of megabytes would keep
// gigabytes of pixels, of which a window shows a screenful. What it shows is painted where it is
// seen, each time it is asked for.
constexpr double kMostKeptPixels = 4194304;  // 16 MiB of 32-bit pixels

inline bool keptimage_fits(double pixelwidth, double pixelheight) {
    return pixelwidth * pixelheight <= kMostKeptPixels;
}

// Buffers the component's painting in a kept image (while that image would fit), or stops
// buffering it.
void keptimage_setbuffered(juce::Component &c, bool buffered);

// To be called from the component's moved(): a move made while the canvas was hidden keeps what
// the image holds (the toolkit drops it for any change of bounds of a hidden component).
void keptimage_moved(juce::Component &c);

// While one lives, hiding a component leaves the kept images inside it in place.
class KeptImagesWhileHidden {
public:
    KeptImagesWhileHidden();
    ~KeptImagesWhileHidden();
    KeptImagesWhileHidden(const KeptImagesWhileHidden &) = delete;
    KeptImagesWhileHidden &operator=(const KeptImagesWhileHidden &) = delete;
};
