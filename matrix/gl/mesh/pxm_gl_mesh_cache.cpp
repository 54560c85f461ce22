// Resetting a role cache of the mesh, which keeps the name of its vertex buffer (the buffer is
// filled again before it is drawn, and deleted only where its context is current) and, when
// asked, its block for the fill that follows.
#include "matrix/gl/mesh/pxm_gl_mesh.h"

namespace pxm::gl {

t_pxm_result pxm_gl_mesh_reset_cache(t_pxm_gl_cache *c, bool keep_block) {
    if (!c) return PXM_ERR_INVALID_PTR;
    const int32_t kind = c->buffer_kind, id = c->gl_id, target = c->buffer_target;
    void *data = c->data;
    const int32_t size = c->size, owns = c->owns_data;
    c->buffer_kind = -1;
    if (keep_block) c->owns_data = 0;
    const t_pxm_result err = pxm_gl_cache_reset(c);
    if (keep_block && owns) {
        c->data = data;
        c->size = size;
        c->owns_data = 1;
    }
    if (kind == PXM_GL_CACHE_VERTEXBUFFER && id > 0) {
        c->buffer_kind = kind;
        c->gl_id = id;
        c->buffer_target = target;
    }
    return err;
}

}  // namespace pxm::gl
