// The texture object's instance record. The class reaches it by name only; the record is shared
// by the texture's own files (attributes, creation, parameters, uploads, captures).
#ifndef PXM_GL_TEXTURE_INTERNAL_H
#define PXM_GL_TEXTURE_INTERNAL_H

#include <cstdint>

#include "pxm_gl_context.h"
#include "pxm_gl_ob3d.h"
#include "pxm_gl_support.h"
#include "pxm_matrix.h"
#include "rux_types.h"

struct t_pxm_gl_texture {
    t_object ob;
    t_pxm_ob3d *ob3d;
    int32_t dim[3];
    t_symbol *file;
    t_symbol *type;
    t_symbol *colormode;
    t_symbol *compress;
    t_symbol *mode;
    t_pxm_matrix *cache;
    t_object *converter;
    t_symbol *apply;
    t_symbol *correction;
    t_symbol *wrap[3];
    t_symbol *filter;
    t_symbol *mipmap;
    t_symbol *texgen;
    t_symbol *function[2];
    t_symbol *source[6];   // source 0 RGB, source 0 alpha, source 1 RGB, ...
    t_symbol *operand[6];  // interleaved like source
    int32_t weight[2];
    int32_t offset[3];
    float blendcolor[4];
    float bordercolor[4];
    int32_t border;
    int32_t anisotropy;
    int32_t gltarget, gldatatype, gldatasize, glformat, glinternal;
    int32_t adapt;
    int32_t width, height, depth;
    float priority;
    int32_t rectangle;
    t_symbol *defaultimage;
    int32_t debug, flip, autoscale;
    int32_t needs_create;
    int32_t recache;
    int32_t borrow;
    int32_t rebuild;
    int32_t texture_name;  // -1 when none
    int32_t format_flags;
    int64_t data_size;
    uint16_t *conversion_buffer;
    int64_t conversion_size;
    int32_t dirty;
    int32_t unpack_alignment, unpack_rowlength;
    t_symbol *attached_name;
    int32_t borrowed_rowlength;
    int64_t borrowed_size;
    char *borrowed_data;  // the attached matrix's own data while borrowing; never freed here
    int8_t bind_counts[32];
    int32_t capturing;
    int32_t share;
    t_pxm_gl_support *support;
    t_pxm_gl_context *owner_context;
    t_object *capture_wrapper;
    t_object *readback;
    int32_t glid;
    t_object *capture_fbo;
    int32_t capture_point;
    int32_t capture_depthbits;
    t_symbol *capture_buffer, *capture_source;
    int32_t capture_source_attached;
    t_symbol *compare_mode, *compare_func, *texture_mode;
    int32_t cubemap_face;
    int32_t srcdimstart[3], srcdimend[3], dstdimstart[3], dstdimend[3];
    int32_t usesrcdim, usedstdim;
    t_pxm_matrix *subtex_cache;
    int32_t subtex;
};

#endif
