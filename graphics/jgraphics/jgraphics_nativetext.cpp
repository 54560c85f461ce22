// The text renderer's native-text switch and subpixel limit. The toolkit's own glyph renderer
// draws all text in this build, so the values are kept for the preferences and read by nothing
// else yet.
#include "graphics/jgraphics/jgraphics_nativetext.h"

#include <atomic>

namespace {
std::atomic<char> g_nativetext{0};
std::atomic<float> g_subpixelmaxheight{16.0f};
}  // namespace

extern "C" {

char jgraphics_nativetext_get(void) { return g_nativetext.load(std::memory_order_relaxed); }
void jgraphics_nativetext_set(char on) { g_nativetext.store(on ? 1 : 0, std::memory_order_relaxed); }
float jgraphics_subpixelmaxheight_get(void) { return g_subpixelmaxheight.load(std::memory_order_relaxed); }
void jgraphics_subpixelmaxheight_set(float height) { g_subpixelmaxheight.store(height, std::memory_order_relaxed); }

}  // extern "C"
