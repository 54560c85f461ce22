// The mesh "pxm_gl_mesh": a 3-D object that draws geometry given as matrices, one per vertex
// role or one whose planes carry several roles, through geometry caches. Its files share this
// record and these operations; nothing here is exported.
#ifndef PXM_GL_MESH_H
#define PXM_GL_MESH_H

#include <cstdint>

#include "pxm_gl_cache.h"
#include "pxm_gl_ob3d.h"
#include "pxm_matrix.h"
#include "rux_atom.h"
#include "rux_class.h"

// Vertex roles: the cache and stored matrix of each.
enum : int32_t {
    PXM_GL_MESH_VERTEX = 0,
    PXM_GL_MESH_TEXCOORD = 1,
    PXM_GL_MESH_NORMAL = 2,
    PXM_GL_MESH_COLOR = 3,
    PXM_GL_MESH_SPECULAR = 4,
    PXM_GL_MESH_EDGEFLAG = 5,
    PXM_GL_MESH_TANGENT = 6,
    PXM_GL_MESH_BITANGENT = 7,
    PXM_GL_MESH_INDEX = 8,
    PXM_GL_MESH_VERTEX_ATTR = 9,
    PXM_GL_MESH_ROLES = 10
};

// Cache kinds: how the caches are drawn. Undecided is chosen from "cache_mode" at the next
// draw (or by the setter when a context is current).
enum : int32_t {
    PXM_GL_MESH_KIND_VERTEXARRAY = 0,
    PXM_GL_MESH_KIND_UNDECIDED = 1,
    PXM_GL_MESH_KIND_DISPLAYLIST = 2,
    PXM_GL_MESH_KIND_CLIENTARRAY = 3,
    PXM_GL_MESH_KIND_VERTEXBUFFER = 4
};

// The data type of edge-flag caches: one byte per value (its size counts 4).
constexpr int32_t kPxmGlMeshEdgeFlagType = 0x9999;

struct t_pxm_gl_mesh {
    t_object ob;
    t_pxm_ob3d *ob3d;
    t_pxm_gl_cache **caches;  // by role
    void **matrices;          // the stored matrix of each role, or null
    int32_t input_type;       // the role a plain "pxm_matrix" feeds
    t_symbol *cache_mode;
    t_symbol *draw_mode;
    t_symbol *color_mode;
    double reserved;
    int32_t auto_normals;
    int32_t auto_colors;
    int32_t auto_tangents;
    int32_t auto_bitangents;
    int32_t cache_kind;
    int32_t primitive;
    int32_t grid;
    int32_t rebuild;
    int32_t displaylist;       // -1 none
    int32_t displaylist_stale; // 1: compiled before the last rebuild
    int64_t index_max;         // the largest index value of the last rebuild, -1 without indices
};

namespace pxm::gl {

// The symbols the mesh compares by identity, interned when the class registers.
struct MeshSyms {
    t_symbol *role_message[PXM_GL_MESH_ROLES];  // "vertex_matrix" ... "vertex_attr_matrix"
    t_symbol *pxm_matrix, *vertex, *position, *texcoord, *normal, *color, *diffuse, *specular, *edgeflag, *tangent,
        *bitangent, *index, *none, *POSITION, *NORMAL, *TANGENT, *BITANGENT, *TEXCOORD, *VERTEX_ATTR;
    t_symbol *auto_, *var, *vbo, *dl, *vertexarray, *vertexbuffer, *displaylist;
    t_symbol *tri_grid, *quad_grid, *get_render_ptr, *setup;
};
const MeshSyms &mesh_syms();

// Registers "pxm_gl_mesh" once; answers the class.
t_class *pxm_gl_mesh_init();

// Draw modes: the GL primitive of a draw-mode symbol (any other symbol GL_LINES), whether it is
// a grid mode, and the vertices per primitive recorded in prepared caches.
int32_t pxm_gl_mesh_draw_mode_from_symbol(t_symbol *s);
bool pxm_gl_mesh_is_grid(t_symbol *s);
int32_t pxm_gl_mesh_verts_per_primitive(int32_t primitive);
// The primitive and grid flag again from draw_mode.
void pxm_gl_mesh_recompute(t_pxm_gl_mesh *x);

// A cache holds data: valid, with a block.
inline bool holds_data(const t_pxm_gl_cache *c) { return c && c->valid && c->data; }

// Resets a role cache without touching GL: a vertex buffer it keeps stays for reuse (uploaded
// again before it is drawn). With `keep_block` its block stays too, for a fill that follows at
// once (the cache is not valid meanwhile).
t_pxm_result pxm_gl_mesh_reset_cache(t_pxm_gl_cache *c, bool keep_block = false);

// Matrix input into the role of `input_type` ("pxm_matrix") or of a role message.
t_pxm_result pxm_gl_mesh_matrix_input(t_pxm_gl_mesh *x, t_symbol *s, long ac, t_atom *av);
// Refills the caches from the stored matrices and runs the generators; clears the rebuild flag
// when it succeeds.
t_pxm_result pxm_gl_mesh_rebuild(t_pxm_gl_mesh *x);
// Recomputes the primitive, rebuilds and clears the flag on success.
t_pxm_result pxm_gl_mesh_update(t_pxm_gl_mesh *x);
// Fills a cache from planes start .. end - 1 of a stored matrix, in drawing order.
t_pxm_result pxm_gl_mesh_fill_cache(long end, const pxm_matrix_info *info, t_pxm_gl_mesh *x, t_pxm_gl_cache *c,
                                    const char *data, long start);

// Generators over the role caches.
t_pxm_result pxm_gl_mesh_auto_normals(t_pxm_gl_mesh *x);
t_pxm_result pxm_gl_mesh_auto_tangents(t_pxm_gl_mesh *x, long tangents, long bitangents);
t_pxm_result pxm_gl_mesh_auto_colors(t_pxm_gl_mesh *x);

// Drawing in the current context: the caches by the cache kind.
t_pxm_result pxm_gl_mesh_draw(t_pxm_gl_mesh *x);
// Client arrays of the valid caches on and off.
t_pxm_result pxm_gl_mesh_bind_arrays(t_pxm_gl_mesh *x);
void pxm_gl_mesh_unbind_arrays();
// The kind "cache_mode" asks for: chosen now when a context is current, else undecided.
void pxm_gl_mesh_choose_cache_kind(t_pxm_gl_mesh *x);
// Deletes the display list and the vertex buffers (the destination's context is current).
void pxm_gl_mesh_delete_gl(t_pxm_gl_mesh *x);

// Adds the attributes to the class.
void pxm_gl_mesh_add_attributes(t_class *c);

}  // namespace pxm::gl

#endif
