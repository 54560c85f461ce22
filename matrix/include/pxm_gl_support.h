/* The capability record of a GL context, filled once when the context is made, and the small
 * queries of the GL layer: strings, the extension and version tests, the GL error report, the
 * blend factors and the sizes of pixel data types. */
#ifndef PXM_GL_SUPPORT_H
#define PXM_GL_SUPPORT_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_gl_context.h"
#include "pxm_object.h"

PXM_BEGIN_DECLS

typedef struct t_pxm_gl_support {
    int32_t valid;
    int32_t float_pixelformats;
    int32_t float_colormode;
    int32_t redbits, greenbits, bluebits, alphabits;
    int32_t reserved;
    int32_t accumredbits, accumgreenbits, accumbluebits, accumalphabits;
    int32_t stencilbits;
    int32_t depthbits;
    int32_t auxbuffers;
    int32_t multitexture;
    int32_t multisample;
    int32_t samplebuffers;
    int32_t samples;
    int32_t maxlights;
    int32_t textureunits;
    int32_t maxtexturesize;
    int32_t texture3d;
    int32_t cubemap;
    int32_t depthtexture;
    int32_t shadow;
    int32_t floattexture;
    int32_t texenv;
    int32_t texenv_add, texenv_combine, texenv_crossbar, texenv_dot3;
    int32_t texenv_family;       /* 5 ARB, 8 EXT, -1 none */
    int32_t borderclamp;
    int32_t mirroredrepeat;
    int32_t anisotropic;
    int32_t maxanisotropy;
    int32_t rectangletexture;
    int32_t rectangletarget;     /* GL_TEXTURE_RECTANGLE, GL_TEXTURE_2D or -1 */
    int32_t normalizedcoords;
    int32_t texturecompression;
    int32_t s3tc;
    int32_t vtc;
    int32_t texturerange;
    int32_t clientstorage;
    int32_t halffloatpixel;
    int32_t floattexture2;
    int32_t floattexturekind;    /* 1 ARB, 3 NV, 2 ATI, 4 APPLE, 0 none */
    int32_t pixelbufferobject;
    int32_t framebufferobject;
    int32_t pbuffer;
    int32_t floatpbuffer;
    int32_t floatpbufferkind;    /* 3 NV, 2 ATI, 0 none */
    int32_t rendertexture;
    int32_t rendertexturerectangle;
    int32_t rendertexturerectangle_target;
    int32_t renderdepthtexture;
    int32_t shaderobjects, vertexshader, fragmentshader, shadinglanguage100;
    int32_t arbvertexprogram;
    int32_t arbfragmentprogram;
    int32_t nvvertexprogram;
    int32_t nvvertexprogram_level;
    int32_t nvfragmentprogram;
    int32_t nvfragmentprogram_level;
    int32_t fragmentprogramshadow;
    int32_t geometryshader;
    int32_t nvgpuprogram4;
    int32_t transformfeedback;
    int32_t gpuprogramparameters;
    int32_t gpushader4;
    int32_t glmajor, glminor, glrelease;
    /* Textures of any size on every 2-D target (GL_ARB_texture_non_power_of_two). Kept apart
     * from "rectangle textures", which also counts the rectangle extensions. */
    int32_t nonpoweroftwo;
} t_pxm_gl_support;

PXM_API t_pxm_gl_support *pxm_gl_support_new(void);
PXM_API void pxm_gl_support_free(t_pxm_gl_support *support);
PXM_API t_pxm_result pxm_gl_support_init(const char *extensions, t_pxm_gl_support *support);
PXM_API t_pxm_gl_support *pxm_gl_get_support(void);
PXM_API long pxm_gl_support_valid(t_pxm_gl_support **out);

PXM_API long pxm_gl_is_extension_supported(t_pxm_gl_context *context, const char *name);
PXM_API const char *pxm_gl_get_extensions(void);
PXM_API const char *pxm_gl_get_version(void);
PXM_API const char *pxm_gl_get_renderer(void);
PXM_API const char *pxm_gl_get_vendor(void);
PXM_API const char *pxm_gl_get_glu_version(void);
PXM_API long pxm_gl_is_min_version(long major, long minor, long release);
PXM_API long pxm_gl_report_error(const char *label);
PXM_API long pxm_gl_get_blend_mode(long index);
PXM_API long pxm_gl_set_floats(float *destination, long count, ...);
PXM_API long pxm_gl_available(void);
PXM_API long pxm_gl_get_datasize_from_datatype(long type);

PXM_END_DECLS

#endif
