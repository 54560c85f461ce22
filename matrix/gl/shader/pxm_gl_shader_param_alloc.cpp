// Parameter value blocks.
#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"

#include <cstdlib>

namespace pxm::gl {

namespace {
// Set by tests only; the drawing thread is the only caller.
int g_skip = 0;
int g_fail = 0;
}  // namespace

void *param_alloc(size_t n) {
    if (g_fail > 0) {
        if (g_skip > 0) {
            --g_skip;
        } else {
            --g_fail;
            return nullptr;
        }
    }
    return std::malloc(n);
}

void param_free(void *block) { std::free(block); }

void param_alloc_fail(int skip, int count) {
    g_skip = skip;
    g_fail = count;
}

}  // namespace pxm::gl
