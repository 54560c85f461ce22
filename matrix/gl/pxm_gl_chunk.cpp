// Geometry chunks: a primitive with a float32 vertex matrix and an optional long index matrix,
// chained; a chunk owns its matrices and the chunks behind it.
#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_memory.h"

namespace {

void *matrix_of(t_symbol *type, long planecount, long dim) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = type;
    info.planecount = static_cast<int32_t>(planecount);
    info.dimcount = 1;
    info.dim[0] = static_cast<int32_t>(dim);
    return pxm_object_new(_pxm_sym_pxm_matrix, &info);
}

}  // namespace

extern "C" {

t_pxm_glchunk *pxm_glchunk_new(t_symbol *prim, long planecount, long vertexcount, long indexcount) {
    auto *c = static_cast<t_pxm_glchunk *>(pxm_getbytes(static_cast<long>(sizeof(t_pxm_glchunk))));
    if (!c) return nullptr;
    c->prim = prim;
    c->m_vertex_name = c->m_index_name = _pxm_sym_nothing;
    c->m_index = nullptr;
    c->m_flags = 0;
    c->next_chunk = nullptr;
    c->m_vertex = matrix_of(_pxm_sym_float32, planecount, vertexcount);
    bool failed = !c->m_vertex;
    if (indexcount) {
        c->m_index = matrix_of(_pxm_sym_long, 1, indexcount);
        failed = failed || !c->m_index;
    }
    if (failed) {
        pxm_glchunk_delete(c);
        return nullptr;
    }
    return c;
}

void pxm_glchunk_delete(t_pxm_glchunk *c) {
    while (c) {
        if (c->m_vertex) pxm_object_free(c->m_vertex);
        if (c->m_index) pxm_object_free(c->m_index);
        t_pxm_glchunk *next = c->next_chunk;
        pxm_freebytes(c, static_cast<long>(sizeof(t_pxm_glchunk)));
        c = next;
    }
}

}  // extern "C"

namespace pxm::gl {

bool chunk_message(t_pxm_glchunk *c, t_atom *out, long *count) {
    auto name_of = [](void *m, t_symbol **name) {
        if (*name == _pxm_sym_nothing) {
            t_symbol *unique = pxm_symbol_unique();
            if (!pxm_object_register(m, unique)) return false;
            *name = unique;
        }
        return true;
    };
    if (!c->m_vertex || !name_of(c->m_vertex, &c->m_vertex_name)) return false;
    if (c->m_index && !name_of(c->m_index, &c->m_index_name)) return false;
    long n = 0;
    atom_setsym(out + n++, c->m_vertex_name);
    if (c->m_index) atom_setsym(out + n++, c->m_index_name);
    atom_setsym(out + n++, c->prim);
    const Ob3dSyms &s = ob3d_syms();
    t_symbol *flags[4] = {s.ignore_textures, s.ignore_normals, s.ignore_colors, s.ignore_edges};
    for (int i = 0; i < 4; ++i)
        if (c->m_flags & (1 << i)) atom_setsym(out + n++, flags[i]);
    *count = n;
    return true;
}

}  // namespace pxm::gl
