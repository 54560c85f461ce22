// Words of the texture's attributes turned into GL values, and the choice of pixel format, data
// type and internal format from a texture's cell type, colour layout and the context's
// capabilities. Lookups compare interned symbols; unknown words and refused combinations are
// posted as errors.
#ifndef PXM_GL_TEXTURE_FORMAT_H
#define PXM_GL_TEXTURE_FORMAT_H

#include <cstdint>

#include "pxm_gl_context.h"
#include "pxm_gl_support.h"
#include "rux_types.h"

// Format flags of a texture's colour layout; one is set at a time.
enum : int32_t {
    PXM_GL_LUMINANCE = 1,
    PXM_GL_INTENSITY = 2,
    PXM_GL_ALPHA = 4,
    PXM_GL_LUMINANCE_ALPHA = 8,
    PXM_GL_RGB = 16,
    PXM_GL_RGBA = 32,
    PXM_GL_DEPTH = 64,
    PXM_GL_UYVY = 128,
};

namespace pxm::gl {

// Word lookups: 0 with the value stored, PXM_ERR_INVALID_PTR for a null out pointer,
// PXM_ERR_GENERIC with the table's message for an unknown word.
long pxm_gl_texture_get_texture_mode_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_compare_func_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_compare_mode_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_mipmap_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_filter_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_operand_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_source_from_symbol(t_symbol *s, int32_t *out);
long pxm_gl_texture_get_correction_from_symbol(t_symbol *s, int32_t *out);
// These test the context's capabilities too: with a valid record lacking what the word needs,
// the value is stored, the refusal posted and PXM_ERR_GENERIC returned.
long pxm_gl_texture_get_function_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out);
long pxm_gl_texture_get_wrap_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out);
long pxm_gl_texture_get_apply_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out);
// Replaces *internal by the compressed format of the word ("none" leaves it); only RGB and RGBA
// layouts compress.
long pxm_gl_texture_get_compress_from_symbol(const t_pxm_gl_support *support, int32_t format_flags, t_symbol *s,
                                             int32_t *internal);

// What a texture uploads with. Choosing keeps the data type and internal format of depth and
// uyvy layouts for an unknown type word, so the previous choice goes in.
struct TextureFormat {
    int32_t glformat = 0;
    int32_t gldatatype = 0;
    int32_t glinternal = 0;
};

// The choice against a capability record; PXM_ERR_GENERIC (mostly with a message) when refused.
long choose_internal_format(const t_pxm_gl_support *support, t_symbol *type, t_symbol *colormode, t_symbol *mode,
                            int32_t format_flags, TextureFormat *result);
// Posts the three choices by their GL names ("format: GL_BGRA"; an unnamed value as a number).
void pxm_gl_texture_post_format(const TextureFormat &f);
// The same against the current context; PXM_ERR_INVALID_PTR without one or its record. With
// texture-verbose on, the choice is posted.
long pxm_gl_texture_choose_internal_format(t_symbol *type, t_symbol *colormode, t_symbol *mode, int32_t format_flags,
                                           TextureFormat *result);

}  // namespace pxm::gl

struct t_pxm_gl_texture;

namespace pxm::gl {

// GL parameter steps on the texture bound in the current context, from the texture's attribute
// words. Each refreshes the texture's capability record first and reports GL errors.
void pxm_gl_texture_enable_compare_mode(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_apply_mode(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_texgen(t_pxm_gl_texture *x);
void pxm_gl_texture_disable_texgen(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_wrap_mode(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_filter_mode(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_priority(t_pxm_gl_texture *x);
void pxm_gl_texture_enable_border(t_pxm_gl_texture *x);
// Fills the colour, float and rectangle fields of a pbuffer request to match the texture.
long pxm_gl_texture_choose_pixelformat(t_pxm_gl_texture *x, t_pxm_gl_pixelformat *request);

// Applies "compress" to the internal format; an unknown or unsupported codec fails creation.
long pxm_gl_texture_check_compress(t_pxm_gl_texture *x);

}  // namespace pxm::gl

#endif
