// Every gl slot of the procedure table has the type that the system's GL headers give its
// entry point: checked here at compile time against the prototypes of glext.h.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <type_traits>
#include <utility>

#include "pxm_gl_proctable.h"

// GL_WIN_swap_hint has left the headers; its entry point as the extension declares it.
extern "C" void APIENTRY glAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height);

#define PXM_WGLPROC(slot, name, result, params, args, kind)
#define PXM_GLPROC(slot, name, result, params, args, kind)                                          \
    static_assert(std::is_same<decltype(&::name), decltype(std::declval<t_pxm_glproctable &>().name)>::value, \
                  #name " has the type of its prototype");
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
#undef PXM_WGLPROC
