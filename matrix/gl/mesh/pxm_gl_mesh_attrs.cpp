// The mesh's attributes. A new draw mode or generator setting rebuilds the caches; a new cache
// mode also resets them and chooses how they are drawn; a colour mode outside the list is
// refused and the value stays.
#include <initializer_list>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr long kSettable = 0x8040000;
constexpr long kCodeOnly = 0x300;

using T = t_pxm_gl_mesh;

// A long argument, a float truncated, anything else 0.
int32_t long_arg(long ac, const t_atom *av) {
    if (ac < 1 || !av) return 0;
    if (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT) return static_cast<int32_t>(atom_getlong(av));
    return 0;
}

// A symbol argument, anything else the empty symbol.
t_symbol *symbol_arg(long ac, const t_atom *av) {
    return ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
}

// The offset is the byte position that add() recorded with offsetof, so one setter can serve
// several attributes. The field found there must be an int32_t.
int32_t &long_field(T *x, const t_pxm_attr_offset *a) { return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(x) + a->offset); }

// "auto_normals", "auto_colors", "auto_tangents", "auto_bitangents".
void *switch_set(T *x, t_pxm_attr_offset *a, long ac, t_atom *av) {
    const int32_t v = long_arg(ac, av);
    int32_t &field = long_field(x, a);
    // An unchanged value returns here, since the update below walks all stored matrices again.
    if (v == field) return nullptr;
    field = v;
    pxm_gl_mesh_update(x);
    return nullptr;
}

// Any symbol is taken, because an unlisted one still has a primitive, GL_LINES. The mode shapes
// the caches as well as the draw call: a grid mode writes two rows per strip, so the matrices must
// be walked again.
void *draw_mode_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = symbol_arg(ac, av);
    if (s == x->draw_mode) return nullptr;
    x->draw_mode = s;
    x->grid = pxm_gl_mesh_is_grid(s) ? 1 : 0;
    pxm_gl_mesh_update(x);
    return nullptr;
}

void *cache_mode_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = symbol_arg(ac, av);
    if (s == x->cache_mode) return nullptr;
    x->cache_mode = s;
    // The reset makes no GL call, as no context need be current here. A vertex buffer keeps its
    // name in the cache, and drop_other_kinds deletes it at a later draw if the new kind doesn't
    // use it.
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r)
        if (pxm_gl_mesh_reset_cache(x->caches[r])) break;
    // Without a current context the kind becomes undecided and pxm_gl_mesh_draw settles it.
    pxm_gl_mesh_choose_cache_kind(x);
    pxm_gl_mesh_update(x);
    return nullptr;
}

void *color_mode_set(T *x, t_pxm_attr_offset *, long ac, t_atom *av) {
    t_symbol *s = symbol_arg(ac, av);
    if (s == x->color_mode) return nullptr;
    const MeshSyms &y = mesh_syms();
    bool known = false;
    for (t_symbol *w : {y.vertex, y.position, y.texcoord, y.normal, y.tangent, y.bitangent, y.edgeflag, y.none})
        known = known || s == w;
    // The check comes before the assignment, so a refused symbol leaves both the old mode and the
    // caches as they were.
    if (!known) {
        pxm_object_error(x, "pxm.gl.mesh: invalid color mode: '%s'", s && s->name[0] ? s->name : "<null>");
        return nullptr;
    }
    x->color_mode = s;
    // The rebuild generates colours from the new source only while auto_colors is nonzero.
    pxm_gl_mesh_update(x);
    return nullptr;
}

// The cast drops the signature, so the compiler no longer checks it: a setter passed here must
// keep the object, attribute, count, atoms form of those above.
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

// The type symbol has to suit the field at the offset: here long goes with int32_t fields and
// symbol with t_symbol pointers.
void add(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set, long flags = kSettable) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, flags,
                                                                fn(offset_get), set, static_cast<long>(offset))));
}

}  // namespace

void pxm_gl_mesh_add_attributes(t_class *c) {
    t_symbol *lng = _pxm_sym_long, *sym = _pxm_sym_symbol;
    add(c, "cache_mode", sym, offsetof(T, cache_mode), fn(cache_mode_set));
    add(c, "draw_mode", sym, offsetof(T, draw_mode), fn(draw_mode_set));
    add(c, "auto_normals", lng, offsetof(T, auto_normals), fn(switch_set));
    add(c, "auto_colors", lng, offsetof(T, auto_colors), fn(switch_set));
    add(c, "color_mode", sym, offsetof(T, color_mode), fn(color_mode_set));
    add(c, "auto_tangents", lng, offsetof(T, auto_tangents), fn(switch_set));
    add(c, "auto_bitangents", lng, offsetof(T, auto_bitangents), fn(switch_set));
    // This one uses the plain offset_set and rebuilds nothing, because the value only picks the
    // role that a later "pxm_matrix" message feeds.
    add(c, "input_type", lng, offsetof(T, input_type), fn(offset_set), kCodeOnly);
}

}  // namespace pxm::gl
