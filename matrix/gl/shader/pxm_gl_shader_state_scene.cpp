// Texture sizes, lights, materials and the camera as state parameters.
#include <GL/gl.h>

#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_attr.h"
#include "pxm_library.h"

namespace pxm::gl {

// Looks up the drawing object's texture names, takes the one at index - 1 and reads the sizes from
// the texture registered under it. The results are written only on success, and a null result
// pointer is skipped.
t_pxm_result pxm_gl_shader_texdim(t_pxm_gl_shader *x, long index, long *width, long *height, long *depth) {
    if (!x || !x->drawobject || index < 1 || index > 8) return PXM_ERR_GENERIC;
    const ShaderSyms &y = shader_syms();
    t_symbol *names[8] = {nullptr};
    const long n = pxm_attr_getsym_array(x->drawobject, y.texture, 8, names);
    // The array may hold fewer than eight names: with two textures set, index 3 fails here.
    if (n < index) return PXM_ERR_GENERIC;
    t_symbol *name = names[index - 1];
    if (!name || !name->name || !name->name[0]) return PXM_ERR_GENERIC;
    void *tex = pxm_object_findregistered(name);
    // The class is checked because the registered name could belong to another kind of object.
    if (!tex || pxm_object_classname(tex) != y.pxm_gl_texture) return PXM_ERR_GENERIC;
    if (width) *width = static_cast<long>(pxm_attr_getlong(tex, y.width));
    if (height) *height = static_cast<long>(pxm_attr_getlong(tex, y.height));
    if (depth) *depth = static_cast<long>(pxm_attr_getlong(tex, y.depth));
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_light_state(t_pxm_gl_shader_param *p, t_pxm_gl_shader *x) {
    if (!p || !p->state) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    t_symbol *s = p->state;
    // Starts at zero because some sources fill fewer than four values. A spot cutoff sets only
    // v[0], so a four-float parameter receives the cutoff and three zeros.
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    bool filled = false;
    if (s == y.CAMERA_POSITION || s == y.CAMERA_DIRECTION) {
        if (!x || !x->drawobject) return PXM_ERR_NONE;
        float got[3];
        // Anything but three values from the attribute keeps the parameter's old contents and
        // counts as success.
        if (pxm_attr_getfloat_array(x->drawobject, s == y.CAMERA_POSITION ? y.camera : y.lookat, 3, got) != 3)
            return PXM_ERR_NONE;
        v[0] = got[0];
        v[1] = got[1];
        v[2] = got[2];
        filled = true;
    } else if (s == y.AMBIENT || s == y.DIFFUSE || s == y.SPECULAR || s == y.EMISSION) {
        const GLenum what = s == y.AMBIENT ? GL_AMBIENT : s == y.DIFFUSE ? GL_DIFFUSE : s == y.SPECULAR ? GL_SPECULAR : GL_EMISSION;
        glGetMaterialfv(GL_FRONT, what, v);
        filled = true;
    } else {
        // The order must match the first index of the LIGHT symbol table, since prop indexes both.
        static const GLenum props[7] = {GL_POSITION, GL_SPOT_DIRECTION, GL_AMBIENT,      GL_DIFFUSE,
                                        GL_SPECULAR, GL_SPOT_CUTOFF,    GL_SPOT_EXPONENT};
        for (int prop = 0; prop < 7 && !filled; ++prop) {
            for (int n = 0; n < 9; ++n) {
                if (y.LIGHT[prop][n] != s) continue;
                // The ninth column reads light 0, just as the first does; columns 0 to 7 read the
                // light of their own number.
                glGetLightfv(GL_LIGHT0 + (n == 8 ? 0 : n), props[prop], v);
                filled = true;
                break;
            }
        }
    }
    if (!filled || !p->floats) return PXM_ERR_NONE;
    const int32_t n = p->elemsize < 4 ? p->elemsize : 4;
    // Bounded by both the element size and the storage: an elemsize of 3 copies three values, and
    // 16 copies only the four there are.
    for (int32_t i = 0; i < n && i < p->floatcount; ++i) p->floats[i] = v[i];
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
