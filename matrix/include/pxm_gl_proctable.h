/* The GL procedure table: one pointer for each of 1048 OpenGL and WGL entry points beyond the
 * OpenGL 1.1 set, in a fixed slot order (pxm_glproc_entries.h). Each GL context has its own
 * table, and every slot starts at a stub that binds the entry point on its first call in the
 * context that is current then. Fetch the table right before each call and call through the
 * slot: _pxm_gl_get_proctable()->glBlendColor(0.f, 0.f, 0.f, 1.f). The wgl types come from
 * the GL platform layer (platform/gl/plat_gl_wgl.h). */
#ifndef PXM_GL_PROCTABLE_H
#define PXM_GL_PROCTABLE_H

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl/plat_gl_wgl.h"
#include "pxm_export.h"

PXM_BEGIN_DECLS

typedef struct t_pxm_glproctable {
#define PXM_GLPROC(slot, name, result, params, args, kind) result(APIENTRYP name) params;
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
} t_pxm_glproctable;

/* The table of the current GL context when that context is current on the calling thread
 * and has one; otherwise, after a console message, the global table. Never null. */
PXM_API t_pxm_glproctable *_pxm_gl_get_proctable(void);

PXM_END_DECLS

#endif
