// The 3-D record of an object: its class record, making, finding, attaching and freeing it, the
// accessors of drawing code, and the layer's start-up.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "matrix/gl/buffer/pxm_gl_buffer.h"
#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "matrix/gl/pxm_gl_fbo_class.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_memory.h"

namespace pxm::gl {

// Keeps the drawing state of a 3-D object in a separately allocated record and finds that record
// again from the object. The object holds only a pointer to it, at an offset kept in the class
// record: pxm_ob3d_set writes the pointer, record_of reads it through the class record, and
// pxm_ob3d_get asks the object for the offset by a method call. pxm_ob3d_new fills in defaults,
// attaches the record and only then names a destination; pxm_ob3d_free leaves the client list,
// gives up the current place, detaches and releases. The current record is one atomic pointer
// shared by the whole process.
const Ob3dSyms &ob3d_syms() {
    // Values are matched to the members of Ob3dSyms by position, so a new symbol must go in at the
    // same place in both lists.
    static const Ob3dSyms s = {
        gensym("setup"), gensym("draw"), gensym("drawto"), gensym("ob3d_draw"), gensym("get_ob3d"),
        gensym("ob3d_ui"), gensym("pxm_gl_render"), gensym("render_ptr"), gensym("get_render_ptr"),
        gensym("draw_chunk"), gensym("get_chunk"), gensym("ignore_textures"), gensym("ignore_normals"),
        gensym("ignore_colors"), gensym("ignore_edges"), gensym("getoffset"), gensym("getoffsetcount"),
        gensym("dest_closing"), gensym("pxm_gl_texture"), gensym("pxm_gl_cubemap"), gensym("bind_texture"),
        gensym("none"), gensym("capturing"), gensym("shared_context"), gensym("bind"), gensym("unbind"),
        gensym("begin_capture"), gensym("end_capture"), gensym("capture"), gensym("this_is_the_pxm_class3d"),
        gensym("pxm_gl_shader"), gensym("pxm_glchunk"), gensym("rebuild_geometry"),
        gensym("texture"), gensym("ob3d_get_offset"), gensym("name"), gensym("pxm_matrix"),
    };
    return s;
}

std::atomic<t_pxm_ob3d *> &current_ob3d() {
    static std::atomic<t_pxm_ob3d *> current{nullptr};
    return current;
}

// The class record is registered in the method table as if it were a method. This looks the entry
// up without calling it and casts the pointer back.
t_pxm_class3d *class3d_of(void *x) {
    if (!x) return nullptr;
    const t_method m = pxm_object_getmethod(x, ob3d_syms().this_is_the_pxm_class3d);
    // A class without the method answers what any missing method gives.
    static const t_method missing = pxm_object_getmethod(x, gensym("pxm_ob3d_no_such_method"));
    if (!m || m == missing) return nullptr;
    return reinterpret_cast<t_pxm_class3d *>(m);
}

t_pxm_ob3d *record_of(void *x) {
    const t_pxm_class3d *c3d = class3d_of(x);
    // An offset of 0 means that the class has no place for a record.
    if (!c3d || !c3d->oboffset) return nullptr;
    t_pxm_ob3d *r;
    // The slot holds a pointer, so its bytes are copied out, not the record itself. The result is
    // null once pxm_ob3d_free has cleared the slot.
    std::memcpy(&r, static_cast<char *>(x) + c3d->oboffset, sizeof r);
    return r;
}

bool names_something(t_symbol *s) { return s && s != _pxm_sym_nothing && s != ob3d_syms().none; }

void *registered_of_class(t_symbol *name, t_symbol *class1, t_symbol *class2) {
    if (!names_something(name)) return nullptr;
    void *o = pxm_object_findregistered(name);
    if (!o) return nullptr;
    t_symbol *cn = pxm_object_classname(o);
    return cn == class1 || (class2 && cn == class2) ? o : nullptr;
}

namespace {

// Fills the array from its start; the list must not be longer than the array.
template <size_t N> void setf(float (&dst)[N], std::initializer_list<float> v) {
    size_t i = 0;
    for (float f : v) dst[i++] = f;
}

// Everything is zeroed first, so only the defaults that differ from zero are set below.
void set_defaults(t_pxm_ob3d *r, void *x) {
    std::memset(r, 0, sizeof *r);
    r->pxmob = x;
    r->enable = 1;
    r->dest_dim[0] = r->dest_dim[1] = 1;
    setf(r->scale, {1, 1, 1});
    setf(r->rotate, {0, 0, 0, 1});
    setf(r->color, {0.5f, 0.5f, 0.5f, 1});
    setf(r->aux_color, {1, 1, 1, 1});
    r->point_size = r->line_width = 1;
    r->blend_mode[0] = 6;
    r->blend_mode[1] = 7;
    r->two_sided = 1;
    setf(r->tex_plane_s, {1, 0, 0, 0});
    setf(r->tex_plane_t, {0, 1, 0, 0});
    r->auto_material = 1;
    r->shininess = 10;
    setf(r->mat_ambient, {0.5f, 0.5f, 0.5f, 1});
    setf(r->mat_diffuse, {0.5f, 0.5f, 0.5f, 1});
    setf(r->mat_specular, {0.5f, 0.5f, 0.5f, 1});
    setf(r->mat_emission, {0, 0, 0, 1});
    r->depth_enable = 1;
    setf(r->fog_params, {0.5f, 0.5f, 0.5f, 0, 1, 1, 100});
    setf(r->camera, {0, 0, 2});
    setf(r->up, {0, 1, 0});
    r->lens_angle = 45;
    r->near_clip = 0.1f;
    r->far_clip = 100;
    setf(r->light_global_ambient, {0.2f, 0.2f, 0.2f, 1});
    setf(r->light_ambient, {0, 0, 0, 1});
    setf(r->light_diffuse, {1, 1, 1, 1});
    setf(r->light_specular, {1, 1, 1, 1});
    setf(r->light_position, {1, 1, 1, 0});
    r->automatic = 1;
    t_method ui = pxm_object_getmethod(x, ob3d_syms().ob3d_ui);
    static const t_method missing = pxm_object_getmethod(x, gensym("pxm_ob3d_no_such_method"));
    // A class that lacks "ob3d_ui" may still answer with the shared missing-method pointer, so the
    // flag needs both tests.
    r->ui = ui && ui != missing ? 1 : 0;
    r->shader = _pxm_sym_nothing;
    // Unused names hold the empty symbol and not null, so later code can compare them with
    // _pxm_sym_nothing.
    for (int i = 0; i < PXM_OB3D_MAX_TEXTURES; ++i) r->capture[i] = r->texture[i] = _pxm_sym_nothing;
    r->reserved = -1;
    r->dest_name = r->name = r->dest_sym = _pxm_sym_nothing;
}

}  // namespace

}  // namespace pxm::gl

using namespace pxm::gl;

extern "C" {

t_pxm_ob3d *pxm_ob3d_get(void *x) {
    if (!x) return nullptr;
    const intptr_t offset = reinterpret_cast<intptr_t>(pxm_object_method(x, ob3d_syms().ob3d_get_offset));
    if (!offset) return nullptr;
    t_pxm_ob3d *r;
    std::memcpy(&r, static_cast<char *>(x) + offset, sizeof r);
    return r;
}

// Attaching also points the record back at its object and class record. Null only clears the slot;
// a record that was there before is not freed, so its owner must keep hold of it.
t_pxm_result pxm_ob3d_set(void *x, t_pxm_ob3d *ob3d) {
    t_pxm_class3d *c3d = class3d_of(x);
    if (!x || !c3d || !c3d->oboffset) return PXM_ERR_INVALID_OBJ;
    std::memcpy(static_cast<char *>(x) + c3d->oboffset, &ob3d, sizeof ob3d);
    if (ob3d) {
        ob3d->pxmob = x;
        ob3d->class3d = c3d;
    }
    return PXM_ERR_NONE;
}

// Returns x on success and failure alike, so a caller learns whether a record was made only by
// asking for it with pxm_ob3d_get.
void *pxm_ob3d_new(void *x, t_symbol *dest_name) {
    if (!x) return x;
    auto *r = static_cast<t_pxm_ob3d *>(pxm_newptr(static_cast<long>(sizeof(t_pxm_ob3d))));
    if (!r) return x;
    set_defaults(r, x);
    // The record belongs to the object only once it is attached; until then a failure has to
    // release it here.
    if (pxm_ob3d_set(x, r) != PXM_ERR_NONE) {
        pxm_disposeptr(r);
        return x;
    }
    // The "drawto" setter works on the attached record, so this must come after pxm_ob3d_set.
    if (dest_name && dest_name != _pxm_sym_nothing) pxm_attr_setsym(x, ob3d_syms().drawto, dest_name);
    return x;
}

void pxm_ob3d_free(void *x) {
    t_pxm_ob3d *r = pxm_ob3d_get(x);
    if (!r) return;
    // The client list must let go of the record before its memory is released.
    if (r->dest_sym && r->dest_sym != _pxm_sym_nothing) pxm_ob3d_leave_client_list(r, &r->dest_sym->thing);
    // A record freed while it is the current object must not stay current.
    t_pxm_ob3d *expected = r;
    // The exchange happens only if this record is still the current one; another current record is
    // left alone.
    current_ob3d().compare_exchange_strong(expected, r->prev_ob3d);
    // Clearing the slot first makes later lookups on the object return null and not the released
    // record.
    pxm_ob3d_set(x, nullptr);
    pxm_disposeptr(r);
}

void *ob3d_pxmob_get(t_pxm_ob3d *r) { return r ? r->pxmob : nullptr; }
long ob3d_enable_get(t_pxm_ob3d *r) { return r ? r->enable : 0; }
// Either output may be null, and without a record the sizes read as 0.
void ob3d_dest_dim_get(t_pxm_ob3d *r, long *width, long *height) {
    if (width) *width = r ? r->dest_dim[0] : 0;
    if (height) *height = r ? r->dest_dim[1] : 0;
}
void ob3d_dest_dim_set(t_pxm_ob3d *r, long width, long height) {
    if (!r) return;
    r->dest_dim[0] = static_cast<int32_t>(width);
    r->dest_dim[1] = static_cast<int32_t>(height);
}
long ob3d_dirty_get(t_pxm_ob3d *r) { return r ? r->dirty : 0; }
void ob3d_dirty_set(t_pxm_ob3d *r, long dirty) {
    if (r) r->dirty = static_cast<int32_t>(dirty);
}
void *ob3d_render_ptr_get(t_pxm_ob3d *r) { return r ? r->render_ptr : nullptr; }
void ob3d_render_ptr_set(t_pxm_ob3d *r, void *p) {
    if (r) r->render_ptr = p;
}
void *ob3d_outlet_get(t_pxm_ob3d *r) { return r ? r->outlet : nullptr; }
long ob3d_ui_get(t_pxm_ob3d *r) { return r ? r->ui : 0; }
long ob3d_auto_get(t_pxm_ob3d *r) { return r ? r->automatic : 0; }
t_pxm_ob3d *ob3d_next_get(t_pxm_ob3d *r) { return r ? r->next : nullptr; }

t_pxm_ob3d *pxm_gl_current_ob3d_get(void) { return current_ob3d().load(); }
// Returns the record that was current before, so a caller can put it back afterwards.
t_pxm_ob3d *pxm_gl_current_ob3d_set(t_pxm_ob3d *r) { return current_ob3d().exchange(r); }

void pxm_gl_init(void) {
    current_ob3d().store(nullptr);
    // The GL classes in their order; the others register here as they come.
    pxm::gl::pxm_gl_mesh_init();
    pxm::gl::pxm_gl_shader_init();
    pxm::gl::pxm_gl_texture_init();
    pxm::gl::pxm_gl_pbo_init();
    pxm::gl::pxm_gl_vbo_init();
    pxm::gl::pxm_gl_slab_init();
    pxm::gl::pxm_gl_readback_init();
    ob3d_syms();
}

}  // extern "C"
