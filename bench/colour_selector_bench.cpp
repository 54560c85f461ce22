// Painting the colour selector, 300 x 420 with its 56 swatches, whole into an image: the
// program's own beside the toolkit's selector of that size (which has no swatches). Each
// iteration first changes the hue, as dragging the hue strip does, so that the colour space is
// painted anew. The goal is within 1.5 times the toolkit's selector.
#include <benchmark/benchmark.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include "graphics/colour/colour_selector.h"

namespace {

template <typename Selector>
void paint_changing_hue(benchmark::State &state, Selector &selector) {
    selector.setSize(300, 420);
    juce::Image image(juce::Image::ARGB, 300, 420, true);
    int i = 0;
    for (auto _ : state) {
        selector.setCurrentColour(juce::Colour(static_cast<float>(i++ % 97) / 97.0f, 0.7f, 0.8f, 1.0f),
                                  juce::dontSendNotification);
        juce::Graphics g(image);
        selector.paintEntireComponent(g, false);
    }
}

void BM_SelectorWithSwatches(benchmark::State &state) {
    ColourSelectorWithSwatches selector;
    paint_changing_hue(state, selector);
}
BENCHMARK(BM_SelectorWithSwatches)->Unit(benchmark::kMillisecond);

void BM_ToolkitSelector(benchmark::State &state) {
    juce::ColourSelector selector;
    paint_changing_hue(state, selector);
}
BENCHMARK(BM_ToolkitSelector)->Unit(benchmark::kMillisecond);

}  // namespace
