// Type-1 contexts draw offscreen into a char matrix through a bitmap.
// (Waiting for the matrix object: until then no object passes as a matrix.)
#include "matrix/gl/pxm_gl_internal.h"
#include "rux_post.h"

namespace pxm::gl {

HDC offscreen_begin(void *, HBITMAP *bitmap) {
    *bitmap = nullptr;
    post("pxm.gl.context: invalid matrix for offscreen context");
    return nullptr;
}

}  // namespace pxm::gl

void copyDIBtoMatrix(t_pxm_gl_context *) {}
