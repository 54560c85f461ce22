// What the sources of the 3-D object record, its drawing cycle and its client lists share.
#pragma once

#include <atomic>

#include "pxm_gl_ob3d.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

// The symbols the GL layer compares by identity, interned by pxm_gl_init (and on first use).
struct Ob3dSyms {
    t_symbol *setup, *draw, *drawto, *ob3d_draw, *get_ob3d, *ob3d_ui, *pxm_gl_render, *render_ptr,
        *get_render_ptr, *draw_chunk, *get_chunk, *ignore_textures, *ignore_normals, *ignore_colors,
        *ignore_edges, *getoffset, *getoffsetcount, *dest_closing, *pxm_gl_texture, *pxm_gl_cubemap,
        *bind_texture, *none, *capturing, *shared_context, *bind, *unbind, *begin_capture, *end_capture,
        *capture, *this_is_the_pxm_class3d, *pxm_gl_shader, *pxm_glchunk, *rebuild_geometry;
    // Used beside the 33 above.
    t_symbol *texture, *ob3d_get_offset, *name, *pxm_matrix;
};
const Ob3dSyms &ob3d_syms();

// The class record of the object's class, or null when the class has none.
t_pxm_class3d *class3d_of(void *x);
// The record through the class record (the generic accessors' way), or null.
t_pxm_ob3d *record_of(void *x);

// The current 3-D object: one process-wide value.
std::atomic<t_pxm_ob3d *> &current_ob3d();

// Whether a texture or shader name names something: neither null, nor empty, nor "none".
bool names_something(t_symbol *s);
// The registered object of the name when its class is one of the given class names.
void *registered_of_class(t_symbol *name, t_symbol *class1, t_symbol *class2 = nullptr);

// The "layer" setter's mark on the destination's client list.
void mark_client_list_changed(t_pxm_ob3d *ob3d);

// The atoms of one chunk's "pxm_matrix" message (names registered on demand); false when a
// matrix cannot be registered and the chunk is skipped.
bool chunk_message(t_pxm_glchunk *chunk, t_atom *out, long *count);

// The messages and attributes that pxm_ob3d_setup adds.
void add_ob3d_methods(t_class *c, t_pxm_class3d *c3d);
void add_ob3d_attributes(t_class *c, long flags);

}  // namespace pxm::gl

namespace pxm::gl {

// "draw" (set-up 1) and "drawimmediate" (set-up 0), and "drawraw".
void draw_object(void *x, long setup);
void draw_raw(void *x);
// The private "world_to_screen" and "screen_to_world".
t_pxm_result world_screen(void *x, const float *in, float *out, bool to_screen);

}  // namespace pxm::gl

namespace pxm::gl {

// The library object a box holds, as the box wrapper keeps it.
void box_pxmob_set(void *box, void *pxmob);
void *box_pxmob_get(void *box);
// The box's "notify": a "draw_chunk" of its library object sends the object's chunks out of the
// record's outlet as "pxm_matrix" messages.
void *box_notify(void *box, t_symbol *sender_name, t_symbol *msg, void *sender, void *data);

}  // namespace pxm::gl
