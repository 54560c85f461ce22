// Filling a texture from what is drawn in the current context: its colour or depth buffer, another
// texture drawn through a capture, or the drawing another texture has just captured.
#pragma once

#include "matrix/gl/pxm_gl_texture_internal.h"
#include "rux_atom.h"

namespace pxm::gl {

// Makes the texture hold what "capture_buffer" names ("depth": long depth values; "color": char
// ARGB), adapting to what it grabs and shown unflipped. Without a context the formats wait for
// the texture's next creation.
long pxm_gl_texture_capture_format(t_pxm_gl_texture *x);
// "screen_grab" w h x y: the area from (x, y) to (w, h) of the current draw buffer; with adapt
// the texture takes the area's size (powers of two without rectangles). An area larger than the
// texture gives its middle. Sizes above the context's maximum are refused with 'INVP'.
long pxm_gl_texture_screen_grab(t_pxm_gl_texture *x, long w, long h, long left, long bottom);
// "depth_grab" w h: the depth buffer from (0, 0).
long pxm_gl_texture_depth_grab(t_pxm_gl_texture *x, long w, long h);
// "pxm_gl_texture" name: draws the named texture into this one through a capture.
long pxm_gl_texture_copy(t_pxm_gl_texture *x, long ac, t_atom *av);
// "capture_source" name: follows that object's captures (detaching from the one before).
void pxm_gl_texture_capture_source_set(t_pxm_gl_texture *x, t_symbol *name);
// A notification, acted on when it comes from the capture source: its "capture_complete" grabs
// the buffer "capture_buffer" names at the source's size; its "free" ends the following.
void pxm_gl_texture_capture_notify(t_pxm_gl_texture *x, t_symbol *sender, t_symbol *msg, void *from);

}  // namespace pxm::gl
