// The shared patterns: index 0 is the checkerboard that boxes draw to show transparency, made
// once at start-up and kept for the life of the process.
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

t_jpattern *g_checkerboard = nullptr;

t_jpattern *make_checkerboard() {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    if (!s) return nullptr;
    const t_jrgba white{1, 1, 1, 1};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2 == 1) jgraphics_image_surface_set_pixel(s, x, y, white);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    jgraphics_surface_destroy(s);  // the pattern holds the surface
    return p;
}

}  // namespace

namespace rux::graphics {

void shared_patterns_init() {
    if (g_checkerboard) return;
    g_checkerboard = make_checkerboard();
    // The pattern lives as long as the process. It is let go at exit, before the toolkit counts
    // its images and brushes (this static is made after their counters, so it goes first), so
    // that the count is clean; the brush it will keep has its counter made here.
    { juce::FillType counted; }
    static struct AtExit {
        ~AtExit() {
            pattern_release(g_checkerboard);
            g_checkerboard = nullptr;
        }
    } at_exit;
}

t_jpattern *shared_pattern(long index) { return index == JGRAPHICS_SHARED_CHECKERBOARD ? g_checkerboard : nullptr; }

}  // namespace rux::graphics
