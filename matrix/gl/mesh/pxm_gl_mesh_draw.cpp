// Drawing the mesh's caches in the current context, by the cache kind "cache_mode" chose: client
// vertex arrays, a display list compiled from them (again after each rebuild), or vertex buffers
// uploaded from the caches (again after each rebuild).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_gl_context.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace pxm::gl {

namespace {

// The roles drawn through client arrays (the index role through the element buffer).
constexpr int32_t kArrayRoles[] = {PXM_GL_MESH_VERTEX, PXM_GL_MESH_TEXCOORD, PXM_GL_MESH_NORMAL, PXM_GL_MESH_COLOR,
                                   PXM_GL_MESH_SPECULAR, PXM_GL_MESH_EDGEFLAG};
// The extensions vertex buffers need.
const char *const kVertexBufferExtensions[] = {"ARB_vertex_buffer_object"};

// Stricter than holds_data: a valid block with no elements is passed over too, so no empty buffer
// is uploaded and no empty index list is drawn.
bool drawable(const t_pxm_gl_cache *c) { return holds_data(c) && c->count > 0; }

// Enables role r's client array at `pointer` (the cache's block, or an offset into its bound
// buffer). 'EROR' for the specular role, which GL cannot draw.
t_pxm_result set_array(t_pxm_gl_mesh *x, int32_t role, const t_pxm_gl_cache *c, const void *pointer) {
    switch (role) {
    case PXM_GL_MESH_VERTEX:
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(c->components, c->datatype, c->stride, pointer);
        break;
    case PXM_GL_MESH_TEXCOORD:
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(c->components, c->datatype, c->stride, pointer);
        break;
    case PXM_GL_MESH_NORMAL:
        glEnableClientState(GL_NORMAL_ARRAY);
        // GL takes no component count here, because a normal always has three.
        glNormalPointer(c->datatype, c->stride, pointer);
        break;
    case PXM_GL_MESH_COLOR:
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(c->components, c->datatype, c->stride, pointer);
        break;
    case PXM_GL_MESH_SPECULAR:
        pxm_object_error(x, "pxm.gl.mesh: attempting to draw invalid geometry type!");
        return PXM_ERR_GENERIC;
    case PXM_GL_MESH_EDGEFLAG:
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        // Edge flags have neither a count nor a type in GL: each is a one-byte boolean, which is
        // why their cache stores one byte per value.
        glEdgeFlagPointer(c->stride, pointer);
        break;
    default: break;
    }
    return PXM_ERR_NONE;
}

// The primitives: by the index list (at `indices`) when there is one, else run by run. An index
// list that names elements past the vertices draws nothing.
void draw_primitives(const t_pxm_gl_mesh *x, const void *indices) {
    const t_pxm_gl_cache *v = x->caches[PXM_GL_MESH_VERTEX], *ix = x->caches[PXM_GL_MESH_INDEX];
    if (drawable(ix)) {
        // Indices count from 0, so with 4 vertices a largest index of 3 draws and 4 does not;
        // glDrawElements itself would not check and would read past the arrays.
        if (x->index_max < v->count) glDrawElements(x->primitive, ix->count, ix->datatype, indices);
        return;
    }
    // Each run is a separate call so that strips or rows don't join up. A grid matrix of 3 by 4
    // cells gives 3 strips of 6 vertices, starting at elements 0, 6 and 12.
    for (int32_t r = 0; r < v->strip_count; ++r) glDrawArrays(x->primitive, r * v->strip_length, v->strip_length);
}

// Serves both the client-array kind and the compiling of a display list. The arrays are switched
// off even after an error, since the binding may have enabled some before it failed.
t_pxm_result draw_arrays(t_pxm_gl_mesh *x) {
    const t_pxm_result err = pxm_gl_mesh_bind_arrays(x);
    pxm_gl_report_error("pxm.gl.mesh: error drawing vertex array");
    if (!err) draw_primitives(x, x->caches[PXM_GL_MESH_INDEX]->data);
    pxm_gl_report_error("pxm.gl.mesh: unbinding vertex array");
    pxm_gl_mesh_unbind_arrays();
    pxm_gl_report_error("pxm.gl.mesh: unbinding vertex array");
    pxm_gl_report_error("pxm.gl.mesh: drawing geometry");
    return err;
}

t_pxm_result draw_list(t_pxm_gl_mesh *x) {
    if (x->displaylist <= 0 || x->displaylist_stale) {
        if (x->displaylist > 0) glDeleteLists(static_cast<GLuint>(x->displaylist), 1);
        // Cleared before a new name is asked for, so that a failure below leaves no deleted list
        // behind and the next draw tries again.
        x->displaylist = -1;
        const GLuint list = glGenLists(1);
        if (!list) {
            pxm_object_error(x, "pxm.gl.mesh: unable to create display list for geometry cache!");
            return PXM_ERR_GENERIC;
        }
        glNewList(list, GL_COMPILE);
        // GL reads the client arrays while compiling and stores the vertices in the list. Later
        // changes to the caches don't reach it, hence the stale flag that each successful refill
        // sets.
        draw_arrays(x);
        glEndList();
        x->displaylist = static_cast<int32_t>(list);
        x->displaylist_stale = 0;
    }
    glCallList(static_cast<GLuint>(x->displaylist));
    return PXM_ERR_NONE;
}

// The bytes a cache's elements take: edge flags one byte each.
int64_t filled_bytes(const t_pxm_gl_cache *c) {
    // Six vertices of three floats take 6 * 3 * 4 = 72 bytes, while six edge flags take 6, not the
    // 24 that their datasize of 4 would give.
    const int64_t values = int64_t(c->count) * c->components;
    return c->datatype == kPxmGlMeshEdgeFlagType ? values : values * c->datasize;
}

void upload(t_pxm_glproctable *t, t_pxm_gl_cache *c, int32_t role) {
    // A nonzero buffer_bytes means the buffer matches the block. prepare_cache sets it to 0 on
    // each fill, which forces a new upload under the same name.
    if (c->gl_id > 0 && c->buffer_bytes > 0 && c->buffer_target > 0) return;
    if (c->gl_id <= 0) {
        GLuint id = 0;
        t->glGenBuffersARB(1, &id);
        c->gl_id = static_cast<int32_t>(id);
    }
    // This mark lets pxm_gl_mesh_reset_cache keep the buffer's name and drop_other_kinds find the
    // buffer to delete it.
    c->buffer_kind = PXM_GL_CACHE_VERTEXBUFFER;
    c->buffer_target = role == PXM_GL_MESH_INDEX ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
    const int64_t bytes = filled_bytes(c);
    t->glBindBufferARB(c->buffer_target, static_cast<GLuint>(c->gl_id));
    t->glBufferDataARB(c->buffer_target, static_cast<GLsizeiptrARB>(bytes), c->data, c->usage);
    c->buffer_bytes = static_cast<int32_t>(bytes);
}

t_pxm_result draw_buffers(t_pxm_gl_mesh *x) {
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t_pxm_result err = PXM_ERR_NONE;
    for (int32_t role : kArrayRoles) {
        t_pxm_gl_cache *c = x->caches[role];
        if (!drawable(c) || err) continue;
        // Goes to set_array only to raise its error; no buffer is made for a role that can't be
        // drawn. The remaining roles are then skipped.
        if (role == PXM_GL_MESH_SPECULAR) {
            err = set_array(x, role, c, nullptr);
            continue;
        }
        upload(t, c, role);
        // Needed even after upload, which returns without binding when the buffer is current. The
        // pointer calls in set_array record whichever buffer is bound, and the null pointer then
        // means its start.
        t->glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(c->gl_id));
        pxm_gl_report_error("pxm.gl.mesh: binding buffer cache");
        err = set_array(x, role, c, nullptr);
    }
    // The arrays have already recorded their buffers, so unbinding here doesn't detach them.
    t->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    pxm_gl_report_error("pxm.gl.mesh: binding vertex buffer cache");
    t_pxm_gl_cache *ix = x->caches[PXM_GL_MESH_INDEX];
    if (!err) {
        if (drawable(ix)) {
            upload(t, ix, PXM_GL_MESH_INDEX);
            // Unlike the array buffers, this binding must last until the draw call, which reads
            // the indices from it at offset 0.
            t->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(ix->gl_id));
        }
        draw_primitives(x, nullptr);
    }
    pxm_gl_report_error("pxm.gl.mesh: drawing vbo geometry");
    pxm_gl_mesh_unbind_arrays();
    // Left bound, the element buffer would make a later client-array draw take its index address
    // for an offset.
    t->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    pxm_gl_report_error("pxm.gl.mesh: unbinding vertex buffer cache");
    return err;
}

// GL objects of another kind than the one in use are deleted: a change of "cache_mode" leaves
// them behind.
void drop_other_kinds(t_pxm_gl_mesh *x) {
    // Runs from the draw, where the context that owns these objects is current; the attribute
    // setter can't rely on that. Each role must have a cache, as the loop doesn't test for null.
    if (x->cache_kind != PXM_GL_MESH_KIND_DISPLAYLIST && x->displaylist > 0) {
        glDeleteLists(static_cast<GLuint>(x->displaylist), 1);
        x->displaylist = -1;
    }
    if (x->cache_kind == PXM_GL_MESH_KIND_VERTEXBUFFER) return;
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) {
        t_pxm_gl_cache *c = x->caches[r];
        if (c->buffer_kind == PXM_GL_CACHE_VERTEXBUFFER && c->gl_id > 0) pxm_gl_cache_buffer_destroy(c);
    }
}

int32_t kind_from_symbol(t_symbol *s) {
    const MeshSyms &y = mesh_syms();
    if (s == y.dl || s == y.displaylist) return PXM_GL_MESH_KIND_DISPLAYLIST;
    if (s == y.var || s == y.none || s == y.vertexarray) return PXM_GL_MESH_KIND_CLIENTARRAY;
    if (s == y.vbo || s == y.vertexbuffer) return PXM_GL_MESH_KIND_VERTEXBUFFER;
    // Any other symbol leaves the choice to pxm_gl_mesh_choose_cache_kind, which prefers vertex
    // buffers.
    return PXM_GL_MESH_KIND_UNDECIDED;
}

// 0 when the current context's extensions hold every name; 'HUVL' when one is missing.
t_pxm_result check_extensions(const char *const *names, size_t count) {
    const char *have = pxm_gl_get_extensions();
    for (size_t i = 0; i < count; ++i)
        if (!have || !std::strstr(have, names[i])) return PXM_ERR_HW_UNAVAILABLE;
    return PXM_ERR_NONE;
}

}  // namespace

// The arrays point straight into the cache blocks, so these must not be freed or refilled before
// the draw. No array buffer may be bound, or GL would read the addresses as offsets. After an
// error the earlier arrays stay enabled, and the caller must still unbind.
t_pxm_result pxm_gl_mesh_bind_arrays(t_pxm_gl_mesh *x) {
    for (int32_t role : kArrayRoles) {
        const t_pxm_gl_cache *c = x->caches[role];
        if (!holds_data(c)) continue;
        if (const t_pxm_result err = set_array(x, role, c, c->data)) return err;
    }
    return PXM_ERR_NONE;
}

void pxm_gl_mesh_unbind_arrays() {
    for (GLenum a : {GL_INDEX_ARRAY, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY,
                     GL_EDGE_FLAG_ARRAY})
        glDisableClientState(a);
}

void pxm_gl_mesh_choose_cache_kind(t_pxm_gl_mesh *x) {
    const int32_t asked = kind_from_symbol(x->cache_mode);
    // The extensions can be asked for only in a current context, so the decision waits for the
    // draw.
    if (!pxm_gl_get_context()) {
        x->cache_kind = PXM_GL_MESH_KIND_UNDECIDED;
        return;
    }
    switch (asked) {
    case PXM_GL_MESH_KIND_VERTEXARRAY:
    case PXM_GL_MESH_KIND_CLIENTARRAY: x->cache_kind = PXM_GL_MESH_KIND_CLIENTARRAY; break;
    case PXM_GL_MESH_KIND_DISPLAYLIST: x->cache_kind = PXM_GL_MESH_KIND_DISPLAYLIST; break;
    case PXM_GL_MESH_KIND_UNDECIDED:
    case PXM_GL_MESH_KIND_VERTEXBUFFER:
        // A request for vertex buffers and an open choice end alike: buffers where the extension
        // exists, else client arrays. cache_mode itself keeps the symbol that was asked for.
        x->cache_kind = check_extensions(kVertexBufferExtensions, std::size(kVertexBufferExtensions))
                            ? PXM_GL_MESH_KIND_CLIENTARRAY
                            : PXM_GL_MESH_KIND_VERTEXBUFFER;
        break;
    default: pxm_object_error(x, "pxm.gl.mesh: invalid cache type"); return;
    }
    if (x->cache_kind != PXM_GL_MESH_KIND_DISPLAYLIST) pxm_gl_mesh_unbind_arrays();
    pxm_gl_report_error("pxm.gl.mesh: initializing geometry cache");
}

t_pxm_result pxm_gl_mesh_draw(t_pxm_gl_mesh *x) {
    // A mesh without vertices is no error: there is simply nothing to draw.
    if (!x || !x->caches || !holds_data(x->caches[PXM_GL_MESH_VERTEX])) return PXM_ERR_NONE;
    if (x->cache_kind == PXM_GL_MESH_KIND_UNDECIDED) pxm_gl_mesh_choose_cache_kind(x);
    // Must follow the choice of kind: while it is undecided, this would delete the vertex buffers
    // and the display list that the chosen kind could still use.
    drop_other_kinds(x);
    switch (x->cache_kind) {
    case PXM_GL_MESH_KIND_DISPLAYLIST: return draw_list(x);
    case PXM_GL_MESH_KIND_VERTEXBUFFER: return draw_buffers(x);
    default: return draw_arrays(x);
    }
}

}  // namespace pxm::gl
