// Geometry chunks: a primitive with a float32 vertex matrix and an optional long index matrix,
// chained; a chunk owns its matrices and the chunks behind it.
#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"
#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_memory.h"

namespace {

// A chunk with no matrices, no names and no link; null when it cannot be allocated.
t_pxm_glchunk *record_new(t_symbol *primitive) {
    auto *c = static_cast<t_pxm_glchunk *>(pxm::gl::geometry_getbytes(sizeof(t_pxm_glchunk)));
    if (!c) return nullptr;
    c->primitive = primitive;
    // Null from the start, so that pxm_glchunk_delete can take a chunk whose matrices were only
    // partly made.
    c->vertex_matrix = c->index_matrix = nullptr;
    // chunk_message reads this symbol as "not registered yet".
    c->vertex_matrix_name = c->index_matrix_name = _pxm_sym_nothing;
    c->flags = 0;
    c->next = nullptr;
    return c;
}

// A dim1 of 0 asks for a one-dimensional matrix: dim0 12 alone gives dimcount 1 and dims 12 by 1.
void *matrix_of(t_symbol *type, long planecount, long dim0, long dim1 = 0) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = type;
    info.planecount = static_cast<int32_t>(planecount);
    info.dimcount = dim1 ? 2 : 1;
    info.dim[0] = static_cast<int32_t>(dim0);
    info.dim[1] = dim1 ? static_cast<int32_t>(dim1) : 1;
    return pxm_object_new(_pxm_sym_pxm_matrix, &info);
}

// A matrix of the source's description holding its cells; null when it cannot be made.
void *matrix_copy(void *source) {
    pxm_matrix_info info;
    pxm_object_method(source, _pxm_sym_getinfo, &info);
    void *m = pxm_object_new(_pxm_sym_pxm_matrix, &info);
    if (m) pxm_object_method(m, _pxm_sym_frommatrix, source, nullptr);
    return m;
}

}  // namespace

extern "C" {

// An indexcount of 0 makes a chunk without an index matrix. The result is whole or null: if either
// matrix fails, the record and the other matrix are freed.
t_pxm_glchunk *pxm_glchunk_new(t_symbol *primitive, long planecount, long vertexcount, long indexcount) {
    t_pxm_glchunk *c = record_new(primitive);
    if (!c) return nullptr;
    c->vertex_matrix = matrix_of(_pxm_sym_float32, planecount, vertexcount);
    bool failed = !c->vertex_matrix;
    if (indexcount) {
        c->index_matrix = matrix_of(_pxm_sym_long, 1, indexcount);
        failed = failed || !c->index_matrix;
    }
    if (failed) {
        pxm_glchunk_delete(c);
        return nullptr;
    }
    return c;
}

// The vertices form a two-dimensional matrix, width columns by height rows, and no index matrix is
// made.
t_pxm_glchunk *pxm_glchunk_grid_new(t_symbol *primitive, long planecount, long width, long height) {
    t_pxm_glchunk *c = record_new(primitive);
    if (!c) return nullptr;
    c->vertex_matrix = matrix_of(_pxm_sym_float32, planecount, width, height);
    if (!c->vertex_matrix) {
        pxm_glchunk_delete(c);
        return nullptr;
    }
    return c;
}

// Copies the whole chain in order. A null chunk succeeds with a null copy; on failure *copy stays
// null.
t_pxm_result pxm_glchunk_copy(t_pxm_glchunk **copy, t_pxm_glchunk *chunk) {
    if (!copy) return PXM_ERR_INVALID_PTR;
    *copy = nullptr;
    // tail is the address of the link to fill next: head at first, then the next field of the
    // newest copy.
    t_pxm_glchunk *head = nullptr, **tail = &head;
    for (const t_pxm_glchunk *from = chunk; from; from = from->next) {
        t_pxm_glchunk *c = record_new(from->primitive);
        // Linked before its matrices are made, so that a failure frees it with the rest.
        if (c) *tail = c;
        bool failed = !c;
        if (c) {
            // The flags are carried over but the matrix names are not, so the copy's matrices get
            // their own names when chunk_message first needs them.
            c->flags = from->flags;
            tail = &c->next;
            if (from->vertex_matrix) failed = !(c->vertex_matrix = matrix_copy(from->vertex_matrix));
            if (!failed && from->index_matrix) failed = !(c->index_matrix = matrix_copy(from->index_matrix));
        }
        if (failed) {
            // Frees the finished copies and the partly filled last one, since all hang on head.
            pxm_glchunk_delete(head);
            return PXM_ERR_OUT_OF_MEM;
        }
    }
    *copy = head;
    return PXM_ERR_NONE;
}

// Frees c and every chunk behind it, so to delete one chunk alone, clear its next first. Null is
// accepted.
void pxm_glchunk_delete(t_pxm_glchunk *c) {
    while (c) {
        if (c->vertex_matrix) pxm_object_free(c->vertex_matrix);
        if (c->index_matrix) pxm_object_free(c->index_matrix);
        // Read before the record is freed, as c cannot be touched afterwards.
        t_pxm_glchunk *next = c->next;
        pxm_freebytes(c, static_cast<long>(sizeof(t_pxm_glchunk)));
        c = next;
    }
}

}  // extern "C"

namespace pxm::gl {

// Writes the vertex matrix name, the index matrix name if there is one, the primitive, then the
// flag symbols. out needs room for seven atoms.
bool chunk_message(t_pxm_glchunk *c, t_atom *out, long *count) {
    // Registers a matrix under a unique name on first use; later calls reuse it. The name is
    // stored only once registering succeeds, so a failed call can be repeated.
    auto name_of = [](void *m, t_symbol **name) {
        if (*name == _pxm_sym_nothing) {
            t_symbol *unique = pxm_symbol_unique();
            if (!pxm_object_register(m, unique)) return false;
            *name = unique;
        }
        return true;
    };
    // Both names are settled before the first atom is written, so a false return leaves out and
    // count untouched.
    if (!c->vertex_matrix || !name_of(c->vertex_matrix, &c->vertex_matrix_name)) return false;
    if (c->index_matrix && !name_of(c->index_matrix, &c->index_matrix_name)) return false;
    long n = 0;
    atom_setsym(out + n++, c->vertex_matrix_name);
    if (c->index_matrix) atom_setsym(out + n++, c->index_matrix_name);
    atom_setsym(out + n++, c->primitive);
    const Ob3dSyms &s = ob3d_syms();
    // Bit i of the flags selects entry i: flags 5 (bits 0 and 2) appends ignore_textures and
    // ignore_colors.
    t_symbol *flags[4] = {s.ignore_textures, s.ignore_normals, s.ignore_colors, s.ignore_edges};
    for (int i = 0; i < 4; ++i)
        if (c->flags & (1 << i)) atom_setsym(out + n++, flags[i]);
    *count = n;
    return true;
}

}  // namespace pxm::gl
