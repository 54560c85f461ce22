// Making the GL texture from the texture's cache matrix, and filling that cache: from matrices
// (whole or a region), from files, and with the default image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "matrix/gl/pxm_gl_texture_internal.h"
#include "pxm_matrix.h"
#include "rux_atom.h"

namespace pxm::gl {

// dstdimend - dstdimstart of dimension d, worked out without overflow and kept below the top of
// the 32-bit range (so that one more still fits).
inline int32_t pxm_gl_texture_dstspan(const t_pxm_gl_texture *x, int d) {
    const int64_t span = static_cast<int64_t>(x->dstdimend[d]) - x->dstdimstart[d];
    return static_cast<int32_t>(std::clamp<int64_t>(span, INT32_MIN, INT32_MAX - 1));
}

// The most cells of dimension d that a sub-image region starting at dstdimstart puts on the
// texture: from the start (clamped into the texture) to the texture's edge, for the texture as it
// is or as its next creation makes it from "dim" (which may round it up to a power of two). The
// upload keeps no more than this of a region, so no more is worth converting.
int32_t pxm_gl_texture_dstroom(const t_pxm_gl_texture *x, int d);

// n rounded up to a power of two; 0 stays 0 and 1 stays 1.
int32_t pxm_gl_texture_pow2(int32_t n);

// Makes (or remakes) the GL texture in the current context from the cache matrix and the
// texture's attributes, and uploads the whole image. 0 or the failing step's code.
long pxm_gl_texture_create(t_pxm_gl_texture *x, t_pxm_matrix *m);
// Drops the GL texture and its buffers and, when the cache must take the texture's new size,
// re-makes the cache and the GL texture from it.
void pxm_gl_texture_rebuild(t_pxm_gl_texture *x);
// Generates the texture name when there is none.
void pxm_gl_texture_gen(t_pxm_gl_texture *x);
// The data to upload from the cache (its description `info`, its data `data`): a half-precision
// copy for 16-bit float textures, else the data itself; sets the unpack values.
long pxm_gl_texture_prepare_data(t_pxm_gl_texture *x, const pxm_matrix_info *info, char *data, char **out);
// The whole upload (glTexImage*) and the upload of new data into the existing texture
// (glTexSubImage*, at the sub-image region after "subtex_matrix").
long pxm_gl_texture_submit(t_pxm_gl_texture *x, const void *data);
long pxm_gl_texture_submit_subimage(t_pxm_gl_texture *x, const void *data);
// The new data a bind uploads (the sub-image cache, or the cache or borrowed matrix, converted
// where needed) into the bound texture.
long pxm_gl_texture_upload_dirty(t_pxm_gl_texture *x);

// Makes the cache at "dim" and fills it with the default image ("checker", "white", else black).
long pxm_gl_texture_default_image(t_pxm_gl_texture *x);
// Re-makes the cache at the texture's "dim", its content stretched into it.
long pxm_gl_texture_recache(t_pxm_gl_texture *x);

// Copies (or, for "dynamic" textures fed a matrix of unchanged shape, borrows) a matrix into the
// cache. `name` is the matrix's registered name, null for none.
long pxm_gl_texture_domatrix(t_pxm_gl_texture *x, void *matrix, t_symbol *name);
// Adapts a copy of a matrix's description to what the texture and the context hold and fills the
// plane map; `regular` keeps the source's plane order.
long pxm_gl_texture_matrix_format(t_pxm_matrix_conv_info *conv, pxm_matrix_info *info, t_pxm_gl_texture *x,
                                  void *matrix, bool regular);

// "pxm_matrix" name, "subtex_matrix" name, "read" file [arguments].
long pxm_gl_texture_matrix_message(t_pxm_gl_texture *x, long ac, t_atom *av);
long pxm_gl_texture_subtex_matrix(t_pxm_gl_texture *x, long ac, t_atom *av);
long pxm_gl_texture_read(t_pxm_gl_texture *x, long ac, t_atom *av);
// "tomatrix" with a matrix name or object: reads the texture back into it.
long pxm_gl_texture_tomatrix(t_pxm_gl_texture *x, long ac, t_atom *av);

// Ends borrowing from the attached matrix.
void pxm_gl_texture_detach(t_pxm_gl_texture *x);
// Notifications of the attached matrix ("rebuilding", "modified", "free" end the borrowing) and
// of the capture source.
void pxm_gl_texture_notify(t_pxm_gl_texture *x, t_symbol *sender, t_symbol *msg, void *from, void *data);

// Whether a "dynamic" char texture keeps A, R, G, B order (uploaded as packed 8888 words).
bool pxm_gl_texture_keeps_argb(const t_pxm_gl_texture *x);

}  // namespace pxm::gl
