// Drawing on a 1920 x 1080 ARGB surface: box frames, whole-pixel rectangles, a full-surface
// gradient and a full-surface image.
#include <benchmark/benchmark.h>

#include "rux.h"

namespace {

// Each benchmark builds its own Screen, prepares colours, patterns and pictures before the timed
// loop, and times only the drawing calls. The two sizes also bound the moving shapes, so nothing
// drawn is clipped at the edges.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

class Screen {
public:
    Screen()
        : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight)),
          g(jgraphics_create(surface)) {}
    ~Screen() {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    // Declared before g because members are initialised in declaration order and g is created from
    // this surface; the destructor releases them in reverse.
    t_jsurface *surface;
    t_jgraphics *g;
};

// A box frame as boxes draw themselves: a rounded 100 x 22 fill and a 1-pixel outline. Items
// are frames; the goal is 1,000 frames within 16 ms.
void BM_BoxFrame(benchmark::State &state) {
    Screen s;
    jgraphics_set_line_width(s.g, 1);
    int i = 0;
    for (auto _ : state) {
        // The half pixel centres the 1-pixel outline on a pixel column: a line at 9.5 covers 9 to
        // 10. Frame 17 gives 1819 % 1810 = 9, so x = 9.5; the largest x, 1809.5, ends at 1909.5.
        const double x = 0.5 + (i * 107) % (kWidth - 110);
        const double y = 0.5 + (i * 29) % (kHeight - 30);
        jgraphics_set_source_rgba(s.g, 0.9, 0.9, 0.9, 1);
        jgraphics_rectangle_rounded(s.g, x, y, 100, 22, 8, 8);
        jgraphics_fill(s.g);
        jgraphics_set_source_rgba(s.g, 0.3, 0.3, 0.3, 1);
        // The path is built again for the outline, so one item costs two paths, a fill and a
        // stroke.
        jgraphics_rectangle_rounded(s.g, x, y, 100, 22, 8, 8);
        jgraphics_stroke(s.g);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxFrame);

// 20 x 20 rectangles in whole pixels; the goal is a million a second.
void BM_RectangleFillFast(benchmark::State &state) {
    Screen s;
    jgraphics_set_source_rgba(s.g, 0.2, 0.4, 0.6, 1);
    int i = 0;
    for (auto _ : state) {
        jgraphics_rectangle_fill_fast(s.g, (i * 37) % (kWidth - 20), (i * 13) % (kHeight - 20), 20, 20);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RectangleFillFast);

void BM_GradientFullSurface(benchmark::State &state) {
    Screen s;
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, kWidth, kHeight);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_set_source(s.g, p);
    // The loop still fills with this pattern, so the context's source must outlive the handle
    // released here.
    jgraphics_pattern_destroy(p);
    for (auto _ : state) {
        jgraphics_rectangle(s.g, 0, 0, kWidth, kHeight);
        jgraphics_fill(s.g);
    }
    // Items are pixels, 2,073,600 per pass.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GradientFullSurface)->Unit(benchmark::kMillisecond);

void BM_ImageDrawFullSurface(benchmark::State &state) {
    Screen s;
    t_jsurface *picture = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    {
        t_jgraphics *pg = jgraphics_create(picture);
        t_jpattern *p = jgraphics_pattern_create_radial(960, 540, 0, 1500, 540, 600);
        jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 0, 1);
        // Alpha falls to 0.5, so the picture is partly translucent and drawing it involves
        // blending.
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0.5, 0, 0.5);
        jgraphics_set_source(pg, p);
        jgraphics_pattern_destroy(p);
        jgraphics_paint(pg);
        jgraphics_destroy(pg);
    }
    // Source and destination are the same rectangle, so no scaling is timed.
    const t_rect all{0, 0, kWidth, kHeight};
    for (auto _ : state) jgraphics_image_surface_draw(s.g, picture, all, all);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    jgraphics_surface_destroy(picture);
}
BENCHMARK(BM_ImageDrawFullSurface)->Unit(benchmark::kMillisecond);

}  // namespace
