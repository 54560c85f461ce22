// Matrix input of the mesh: a named matrix is copied into the role's stored matrix, adapted to
// what the role draws (cell type, plane count, at most two dimensions); the caches are filled
// from the copies at the next rebuild.
#include <GL/gl.h>

#include <algorithm>
#include <iterator>

#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

t_symbol *symbol_of(const t_atom *a) { return atom_gettype(a) == A_SYM ? atom_getsym(a) : _pxm_sym_nothing; }

bool is_float(t_symbol *type) { return type == _pxm_sym_float32 || type == _pxm_sym_float64; }

// The GL type of cells of the type: char as bytes, long as signed integers, floats as floats.
int32_t datatype_of(t_symbol *type) {
    if (type == _pxm_sym_char) return GL_UNSIGNED_BYTE;
    if (type == _pxm_sym_long) return GL_INT;
    if (type == _pxm_sym_float64) return GL_DOUBLE;
    return GL_FLOAT;
}

// The description the role stores and the cache type it draws with. Cells of a kind the roles
// do not draw (symbols, objects, pointers) become float32.
void adapt(int32_t role, pxm_matrix_info *info, int32_t *datatype) {
    t_symbol *&type = info->type;
    const bool known = type == _pxm_sym_char || type == _pxm_sym_long || is_float(type);
    if (!known) type = _pxm_sym_float32;
    int32_t &planes = info->planecount;
    switch (role) {
    case PXM_GL_MESH_VERTEX:
    case PXM_GL_MESH_TEXCOORD:
    case PXM_GL_MESH_NORMAL:
        if (type == _pxm_sym_char) type = _pxm_sym_long;
        planes = role == PXM_GL_MESH_VERTEX ? std::clamp(planes, 2, 3)
                                            : (role == PXM_GL_MESH_TEXCOORD ? std::clamp(planes, 1, 4) : 3);
        *datatype = datatype_of(type);
        break;
    case PXM_GL_MESH_COLOR:
        planes = std::clamp(planes, 3, 4);
        *datatype = datatype_of(type);
        break;
    case PXM_GL_MESH_EDGEFLAG:
        type = _pxm_sym_long;
        planes = 1;
        *datatype = kPxmGlMeshEdgeFlagType;
        break;
    case PXM_GL_MESH_TANGENT:
    case PXM_GL_MESH_BITANGENT:
        if (!is_float(type)) type = _pxm_sym_float32;
        planes = 4;
        *datatype = datatype_of(type);
        break;
    case PXM_GL_MESH_INDEX:
        if (is_float(type)) type = _pxm_sym_long;
        planes = 1;
        *datatype = type == _pxm_sym_char ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT;
        break;
    default: *datatype = datatype_of(type); break;
    }
}

}  // namespace

t_pxm_result pxm_gl_mesh_matrix_input(t_pxm_gl_mesh *x, t_symbol *s, long ac, t_atom *av) {
    if (!x || !x->caches || !x->matrices) return PXM_ERR_INVALID_PTR;
    const MeshSyms &y = mesh_syms();
    t_symbol *name = ac > 0 && av ? symbol_of(av) : _pxm_sym_nothing;
    t_symbol *const *found = std::find(std::begin(y.role_message), std::end(y.role_message), s);
    if (found != std::end(y.role_message)) {
        x->input_type = static_cast<int32_t>(found - std::begin(y.role_message));
        if (name == y.pxm_matrix && ac > 1) name = symbol_of(av + 1);
    }
    void *m = pxm_object_findregistered(name);
    if (!m || !pxm_object_method(m, _pxm_sym_class_pxm_matrix)) {
        post("pxm.gl.mesh: couldn't get matrix object!");
        return PXM_ERR_GENERIC;
    }
    const int32_t role = x->input_type;
    pxm_matrix_info info;
    pxm_object_method(m, _pxm_sym_getinfo, &info);
    const bool combined = role == PXM_GL_MESH_VERTEX && info.planecount >= 4;
    t_pxm_gl_cache *c = nullptr;
    if (combined) {
        // Split into the role caches at the next rebuild.
        info.type = _pxm_sym_float32;
    } else {
        if (role < 0 || role >= PXM_GL_MESH_ROLES) {
            pxm_object_error(x, "pxm.gl.mesh: no cache associated with given input type!");
            return PXM_ERR_INVALID_PTR;
        }
        c = x->caches[role];
        if (!c) return PXM_ERR_INVALID_PTR;
        if (const t_pxm_result err = pxm_gl_mesh_reset_cache(c)) return err;
        if (role == PXM_GL_MESH_SPECULAR) {
            pxm_object_error(x, "pxm.gl.mesh: invalid input type");
            return PXM_ERR_NONE;
        }
        adapt(role, &info, &c->datatype);
    }
    info.dimcount = std::min(info.dimcount, 2);
    void *&stored = x->matrices[role];
    if (!stored) stored = pxm_object_new(_pxm_sym_pxm_matrix, nullptr);
    if (!stored) return PXM_ERR_INVALID_PTR;
    pxm_object_method(stored, _pxm_sym_setinfo, &info);
    const t_pxm_result err =
        static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(stored, _pxm_sym_frommatrix, m, nullptr)));
    if (c) c->valid = c->dirty = 1;
    x->rebuild = 1;
    return err;
}

}  // namespace pxm::gl
