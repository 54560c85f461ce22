// Text: one-line box texts laid out and drawn into an ARGB image, font measurements, and a zoom
// change over many zoomable components.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "graphics/text/jfont.h"
#include "graphics/text/jfont_typeface.h"
#include "view/canvas/painting/zoomable_component.h"

namespace {

const char *kTexts[] = {"metro 500 @active 1", "route bang stop", "pack 0 0. sym", "line 0. 20 @grain",
                        "counter 0 1 16 loop", "select 60 62 64 67"};

// Items are box texts; the goal is 1,000 of them within 16 ms.
void BM_BoxTextLayoutAndDraw(benchmark::State &state) {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1920, 1080);
    t_jgraphics *g = jgraphics_create(surface);
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jtextlayout *layout = jtextlayout_create();
    const t_jrgba black{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &black);
    int i = 0;
    for (auto _ : state) {
        const double x = 4 + (i * 107) % 1800, y = 4 + (i * 29) % 1050;
        jtextlayout_set(layout, kTexts[i % 6], font, x, y, 110, 18, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                        JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
        jtextlayout_draw(layout, g);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}
BENCHMARK(BM_BoxTextLayoutAndDraw);

void BM_FontTextMeasure(benchmark::State &state) {
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    double w = 0, h = 0;
    int i = 0;
    for (auto _ : state) {
        jfont_text_measure(font, kTexts[i++ % 6], &w, &h);
        benchmark::DoNotOptimize(w);
    }
    state.SetItemsProcessed(state.iterations());
    jfont_destroy(font);
}
BENCHMARK(BM_FontTextMeasure);

// The first measurement of the 95 printable ASCII characters in a face nothing has measured
// yet: each glyph is loaded then. Beside it the toolkit's own typeface of the same face, which
// looks each new glyph's kerning up against every character of the face. Items are glyphs.
template <bool Ours> void BM_FirstGlyphLoads(benchmark::State &state) {
    rux::graphics::fonts_prewarm();
    rux::graphics::fonts_wait();
    const juce::Font font(rux::graphics::toolkit_face("Arial"), 12.0f, juce::Font::plain);
    juce::String all;
    for (juce::juce_wchar c = 32; c < 127; ++c) all += juce::String::charToString(c);
    for (auto _ : state) {
        const juce::Typeface::Ptr typeface =
            Ours ? rux::graphics::kerned_typeface_for(font) : juce::Font::getDefaultTypefaceForFont(font);
        benchmark::DoNotOptimize(typeface->getStringWidth(all));
    }
    state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_FirstGlyphLoads<true>)->Name("BM_FirstGlyphLoads/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGlyphLoads<false>)->Name("BM_FirstGlyphLoads/toolkit")->Unit(benchmark::kMillisecond);

class Box : public ZoomableComponent {
public:
    Box(ZoomState *zs, double x, double y) : ZoomableComponent(zs), x_(x), y_(y) {}
    void getCanvasBounds(double *x, double *y, double *w, double *h) override {
        *x = x_;
        *y = y_;
        *w = 60;
        *h = 20;
    }

private:
    double x_, y_;
};

// One zoom change re-placing 5,000 box views.
void BM_ZoomChange5000(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component world;
    world.setBounds(0, 0, 65536, 65536);
    ZoomState zoom;
    zoom.root = &world;
    zoom.reference = &world;
    std::vector<std::unique_ptr<Box>> boxes;
    for (int i = 0; i < 5000; ++i) {
        boxes.push_back(std::make_unique<Box>(&zoom, (i % 100) * 70.5, (i / 100) * 25.25));
        world.addAndMakeVisible(*boxes.back());
    }
    int i = 0;
    for (auto _ : state) zoom.setZoom(++i % 2 ? 1.25 : 0.8);
    state.SetItemsProcessed(state.iterations() * 5000);
    world.removeAllChildren();
}
BENCHMARK(BM_ZoomChange5000)->Unit(benchmark::kMillisecond);

}  // namespace
