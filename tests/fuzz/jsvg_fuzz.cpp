// Fuzz target: any bytes as the text of a vector picture. A picture that loads is asked for its
// size and drawn into a 64 x 64 surface, once plainly and once scaled and turned. Nothing may
// crash, hang or read or write outside the surface; a text names no file, so none is read.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "rux_jgraphics.h"
#include "rux_jsvg.h"

// Text in a picture is laid out through the system's font configuration and 2-D library, whose
// caches of font descriptions and glyphs outlive an input (bounded, and reachable only through
// pointers the leak checker does not see).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    const ruxfuzz::Exact text(data, size, true);
    t_jsvg *svg = jsvg_create_from_xmlstring(text.data());
    if (svg) {
        double w = 0, h = 0;
        jsvg_get_size(svg, &w, &h);
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64);
        t_jgraphics *g = jgraphics_create(s);
        jsvg_render(svg, g);
        jgraphics_scale(g, 3, 0.5);
        jgraphics_rotate(g, 0.7);
        jsvg_render(svg, g);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
        jsvg_destroy(svg);
    }
    rux::console_pending_clear();
    return 0;
}
