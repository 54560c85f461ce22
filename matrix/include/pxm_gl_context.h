/* GL contexts of pxmlib: made for a window object (target type 0), drawn offscreen into a char
 * matrix (type 1) or in a child window laid over a patcher box (type 2); selected, moved,
 * swapped and destroyed here; and the pixel formats they and the library's pbuffers are made
 * on. Each context carries its own GL procedure table and capability record. */
#ifndef PXM_GL_CONTEXT_H
#define PXM_GL_CONTEXT_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_gl_proctable.h"
#include "pxm_object.h"

PXM_BEGIN_DECLS

struct t_pxm_gl_support;

/* Target types. */
#define PXM_GL_TARGET_WINDOW 0
#define PXM_GL_TARGET_MATRIX 1
#define PXM_GL_TARGET_PWINDOW 2
#define PXM_GL_TARGET_PBUFFER 3

/* Request flags. */
#define PXM_GL_FLAG_DOUBLEBUFFER 0x1
#define PXM_GL_FLAG_DEPTH 0x2
#define PXM_GL_FLAG_ACCELERATED 0x4
#define PXM_GL_FLAG_MULTISAMPLE 0x8
#define PXM_GL_FLAG_SPARE 0x10
#define PXM_GL_FLAG_STEREO 0x20

typedef struct t_pxm_gl_context {
    HGLRC rc;                          /* null once destroyed */
    HDC dc;
    int32_t *pixelformat;              /* the chosen pixel-format index */
    t_pxm_glproctable *proctable;      /* this context's own table */
    struct t_pxm_gl_support *support;  /* capability record */
    const char *extensions;            /* GL_EXTENSIONS of the context */
    void *target;                      /* window object, matrix, or owner of a patcher box */
    int32_t target_type;
    int32_t reserved1;
    int32_t reserved2;
    void *native;                      /* type 1: the bitmap (HBITMAP); type 2: the child window (HWND) */
} t_pxm_gl_context;

/* A pixel-format request. */
typedef struct t_pxm_gl_pixelformat {
    int32_t kind;        /* 0 window, 1 bitmap, 2 pbuffer */
    int32_t colorformat; /* 0 colour index, 1 one channel, 2 two, 3 RGB, 4 RGBA, 5 depth */
    int32_t colorbits;
    int32_t floatpixels;
    int32_t floatkind;   /* 1 ARB/ATI float pixels, 2 NV float components, 4 ATI texture float, 8 APPLE */
    int32_t redbits, greenbits, bluebits, alphabits;
    int32_t depthbits;   /* -1 and 0 leave a size unconstrained */
    int32_t stencilbits;
    int32_t accumbits;
    int32_t accumredbits, accumgreenbits, accumbluebits, accumalphabits;
    int32_t samples;
    int32_t samplebuffers;
    int32_t auxbuffers;
    int32_t stereo;
    int32_t spare;
    int32_t doublebuffer;
    int32_t accelerated;
    int32_t rectangletexture;
    int32_t reserved;
    uint32_t options;    /* 0x20 depth texture binding, 0x40 bindable to a texture */
} t_pxm_gl_pixelformat;

typedef struct t_pxm_gl_context_request {
    uint32_t flags;      /* PXM_GL_FLAG_... */
    int32_t target_type;
    int32_t result;      /* cleared by pxm_gl_create_context */
    t_pxm_gl_context *share;
    t_pxm_gl_pixelformat *pixelformat; /* a ready request, or null to build one from the flags */
} t_pxm_gl_context_request;

PXM_API t_pxm_gl_context *pxm_gl_create_context(void *target, t_pxm_gl_context_request *request);
PXM_API long pxm_gl_destroy_context(t_pxm_gl_context *context);
PXM_API long pxm_gl_update_context(t_pxm_gl_context *context);
PXM_API long pxm_gl_set_context(t_pxm_gl_context *context);
PXM_API t_pxm_gl_context *pxm_gl_get_context(void);
PXM_API void pxm_gl_set_target(t_pxm_gl_context *context, void *target, long target_type);
PXM_API long pxm_gl_swap_buffers(t_pxm_gl_context *context);
PXM_API long pxm_gl_set_swap_interval(t_pxm_gl_context *context, long interval);
PXM_API long pxm_gl_configure(void);

PXM_API t_pxm_gl_pixelformat *pxm_gl_pixelformat_new(void);
PXM_API void pxm_gl_pixelformat_free(t_pxm_gl_pixelformat *format);
PXM_API t_pxm_result pxm_gl_pixelformat_reset(t_pxm_gl_pixelformat *format);
PXM_API t_pxm_result pxm_gl_pixelformat_create_attributes(t_pxm_gl_pixelformat *format, int32_t **list,
                                                          long *count);

/* Native pixel formats: a block of one int32, the index of the pixel format chosen on a device by
 * the current context's wglChoosePixelFormatARB, from a request or from a zero-terminated list of
 * (attribute, value) pairs; null after a message when none is found. Freed by
 * pxm_gl_pixelformat_destroy_native (0, or 'INVP' for null). */
PXM_API int32_t *pxm_gl_pixelformat_create_native(t_pxm_gl_pixelformat *format, HDC device);
PXM_API int32_t *pxm_gl_pixelformat_create_native_from_attributes(const int32_t *attributes, HDC device);
PXM_API t_pxm_result pxm_gl_pixelformat_destroy_native(int32_t *native);

PXM_END_DECLS

#endif
