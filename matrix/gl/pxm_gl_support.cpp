// The capability record of a GL context: filled once, with the new context current, from its
// GL strings and limits; the WGL extension string decides the pixel-format and pbuffer fields
// when the platform offers one.
#include <GL/gl.h>

#include <string>

#include "matrix/gl/pxm_gl_internal.h"
#include "matrix/gl/pxm_gl_query_internal.h"
#include "rux_sysmem.h"

namespace {

constexpr GLenum kMaxTextureUnitsArb = 0x84E2;
constexpr GLenum kSampleBuffersArb = 0x80A8;
constexpr GLenum kSamplesArb = 0x80A9;
constexpr GLenum kMax3dTextureSize = 0x8073;
constexpr GLenum kMaxAnisotropyExt = 0x84FF;
constexpr GLenum kRgbaFloatModeArb = 0x8820;
constexpr GLenum kFloatRgbaModeNv = 0x8E40;
constexpr int32_t kTextureRectangle = 0x84F5;

GLint integer(GLenum name) {
    // A query the context doesn't know writes nothing, so the preset 0 becomes the answer.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

bool boolean(GLenum name) {
    GLboolean v = GL_FALSE;
    glGetBooleanv(name, &v);
    return v != GL_FALSE;
}

}  // namespace

using pxm::gl::extension_found;

// The record becomes usable through pxm_gl_support_init, which sets valid as its last field.
t_pxm_gl_support *pxm_gl_support_new(void) {
    return reinterpret_cast<t_pxm_gl_support *>(sysmem_newptr(sizeof(t_pxm_gl_support)));
}

void pxm_gl_support_free(t_pxm_gl_support *support) {
    if (support) sysmem_freeptr(support);
}

// Needs the described context to be current, since the limits are read from GL and the WGL string
// from the current device. A null record or an empty extension string is refused before any field
// is written.
t_pxm_result pxm_gl_support_init(const char *ext, t_pxm_gl_support *s) {
    if (!s || !ext || !*ext) return PXM_CODE('I', 'N', 'V', 'P');
    // Gives 0 or 1 for direct storage in the fields. It inherits the prefix match of
    // extension_found, so a longer name with the same beginning counts as well.
    auto has = [&](const char *name) { return extension_found(ext, name) ? 1 : 0; };
    // With error checking on, this takes up an error left from earlier so that it isn't blamed on
    // the colour buffer. The later reports work alike: each one's label names the group of queries
    // just made.
    pxm_gl_report_error("pxm_gl_support_init: initial");
    s->redbits = integer(GL_RED_BITS);
    s->greenbits = integer(GL_GREEN_BITS);
    s->bluebits = integer(GL_BLUE_BITS);
    s->alphabits = integer(GL_ALPHA_BITS);
    pxm_gl_report_error("pxm_gl_support_init: color buffer");
    s->accumredbits = integer(GL_ACCUM_RED_BITS);
    s->accumgreenbits = integer(GL_ACCUM_GREEN_BITS);
    s->accumbluebits = integer(GL_ACCUM_BLUE_BITS);
    s->accumalphabits = integer(GL_ACCUM_ALPHA_BITS);
    pxm_gl_report_error("pxm_gl_support_init: accumulation buffer");
    s->depthbits = integer(GL_DEPTH_BITS);
    pxm_gl_report_error("pxm_gl_support_init: depth buffer");
    s->stencilbits = integer(GL_STENCIL_BITS);
    pxm_gl_report_error("pxm_gl_support_init: stencil buffer");
    s->auxbuffers = integer(GL_AUX_BUFFERS);
    pxm_gl_report_error("pxm_gl_support_init: aux buffers");
    s->maxlights = integer(GL_MAX_LIGHTS);
    pxm_gl_report_error("pxm_gl_support_init: maximum lights");

    long version[3];
    pxm::gl::read_version(pxm_gl_get_version(), version);
    s->glmajor = static_cast<int32_t>(version[0]);
    s->glminor = static_cast<int32_t>(version[1]);
    s->glrelease = static_cast<int32_t>(version[2]);
    const bool gl12 = pxm::gl::version_at_least(pxm_gl_get_version(), 1, 2, 0);

    s->multitexture = has("GL_ARB_multitexture");
    // The limit is asked for only where the extension defines it; without it there is one texture
    // unit. The sample fields below follow the same pattern with 0.
    s->textureunits = s->multitexture ? integer(kMaxTextureUnitsArb) : 1;
    s->multisample = has("GL_ARB_multisample");
    s->samplebuffers = s->multisample ? integer(kSampleBuffersArb) : 0;
    s->samples = s->multisample ? integer(kSamplesArb) : 0;
    s->maxtexturesize = integer(GL_MAX_TEXTURE_SIZE);
    pxm_gl_report_error("pxm_gl_support_init: maximum texture size");

    const bool rectangle =
        has("GL_NV_texture_rectangle") || has("GL_ARB_texture_rectangle") || has("GL_EXT_texture_rectangle");
    const bool npot = has("GL_ARB_texture_non_power_of_two");
    // Either extension allows textures of free size, but they differ in use. A rectangle extension
    // wins when both are there: its own target and coordinates in texels. With non-power-of-two
    // support alone the target is GL_TEXTURE_2D with normalized coordinates, and with neither the
    // target is -1.
    s->rectangletexture = rectangle || npot;
    s->nonpoweroftwo = npot;
    s->rectangletarget = rectangle ? kTextureRectangle : (npot ? GL_TEXTURE_2D : -1);
    s->normalizedcoords = rectangle ? 0 : 1;

    // The environment family: the ARB forms, else the EXT forms, else none.
    s->texenv_family = has("GL_ARB_texture_env") ? 5 : (has("GL_EXT_texture_env") ? 8 : -1);
    // The bare family name is also found through a mode: a list with only "GL_ARB_texture_env_add"
    // selects family 5.
    s->texenv = s->texenv_family != -1;
    // With no family this holds the EXT prefix, but env then answers 0 without using it.
    const std::string family = s->texenv_family == 5 ? "GL_ARB_texture_env_" : "GL_EXT_texture_env_";
    // Joins prefix and mode, so family 5 with "add" looks for "GL_ARB_texture_env_add". Modes are
    // looked up only in the chosen family, even if the other one offers more.
    auto env = [&](const char *mode) { return s->texenv ? has((family + mode).c_str()) : 0; };
    s->texenv_add = env("add");
    s->texenv_combine = env("combine");
    s->texenv_crossbar = env("crossbar");
    s->texenv_dot3 = env("dot3");

    s->shaderobjects = has("GL_ARB_shader_objects");
    s->vertexshader = has("GL_ARB_vertex_shader");
    s->fragmentshader = has("GL_ARB_fragment_shader");
    s->shadinglanguage100 = has("GL_ARB_shading_language_100");
    s->arbvertexprogram = has("GL_ARB_vertex_program");
    s->arbfragmentprogram = has("GL_ARB_fragment_program");
    s->nvvertexprogram = has("GL_NV_vertex_program");
    // The highest level is tested first. A list holding only "GL_NV_vertex_program2" sets the flag
    // by prefix and the level to 2; the level is 1 when neither numbered form is found. The
    // fragment programs work the same way.
    s->nvvertexprogram_level =
        !s->nvvertexprogram ? 0 : (has("GL_NV_vertex_program3") ? 3 : (has("GL_NV_vertex_program2") ? 2 : 1));
    s->nvfragmentprogram = has("GL_NV_fragment_program");
    s->nvfragmentprogram_level =
        !s->nvfragmentprogram ? 0 : (has("GL_NV_fragment_program3") ? 3 : (has("GL_NV_fragment_program2") ? 2 : 1));
    s->fragmentprogramshadow = has("GL_ARB_fragment_program_shadow");
    s->geometryshader = has("GL_EXT_geometry_shader4");
    s->nvgpuprogram4 = has("GL_NV_gpu_program4");
    s->transformfeedback = has("GL_EXT_transform_feedback");
    s->gpuprogramparameters = has("GL_EXT_gpu_program_parameters");
    s->gpushader4 = has("GL_EXT_gpu_shader4");

    s->cubemap = has("GL_ARB_texture_cube_map");
    s->texturecompression = has("GL_ARB_texture_compression");
    // Each format depends on the one before it: no s3tc without texture compression, and no vtc
    // without s3tc.
    s->s3tc = s->texturecompression ? has("GL_EXT_texture_compression_s3tc") : 0;
    s->vtc = s->s3tc ? has("GL_NV_texture_compression_vtc") : 0;
    s->borderclamp = has("GL_ARB_texture_border_clamp");
    s->mirroredrepeat = has("GL_ARB_texture_mirrored_repeat");
    s->depthtexture = has("GL_ARB_depth_texture");
    s->shadow = has("GL_ARB_shadow");
    s->anisotropic = has("GL_EXT_texture_filter_anisotropic");
    s->maxanisotropy = s->anisotropic ? integer(kMaxAnisotropyExt) : 0;
    // The size limit belongs to GL from version 1.2 on, so the version test must stand before the
    // query to keep it from raising an error on older contexts.
    s->texture3d = has("GL_EXT_texture3D") || (gl12 && integer(kMax3dTextureSize) > 0);
    s->pixelbufferobject = has("GL_EXT_pixel_buffer_object") || has("GL_ARB_pixel_buffer_object");
    s->texturerange = has("GL_APPLE_texture_range");
    s->clientstorage = has("GL_APPLE_client_storage");
    pxm_gl_report_error("pxm_gl_support_init: apple texture features");

    s->float_pixelformats = has("GL_ARB_color_buffer_float");
    // The first match wins, in the order ARB, NV, ATI, APPLE, so a context with both the ARB and
    // the NV extension gets kind 1. list_float_kind translates these numbers, so both places must
    // change together.
    if (has("GL_ARB_texture_float")) {
        s->floattexturekind = 1;
        s->halffloatpixel = has("GL_ARB_half_float_pixel");
    } else if (has("GL_NV_float_buffer")) {
        s->floattexturekind = 3;
        s->halffloatpixel = has("GL_NV_half_float_pixel");
    } else if (has("GL_ATI_texture_float")) {
        s->floattexturekind = 2;
        // Set without a test, as this branch looks for no separate half-float extension.
        s->halffloatpixel = 1;
    } else if (has("GL_APPLE_float_pixels")) {
        s->floattexturekind = 4;
        s->halffloatpixel = 0;
    } else {
        s->floattexturekind = 0;
        s->halffloatpixel = 0;
    }
    s->floattexture = s->floattexture2 = s->floattexturekind != 0;
    pxm_gl_report_error("pxm_gl_support_init: floating point texture targets");
    s->framebufferobject = has("GL_EXT_framebuffer_object");
    pxm_gl_report_error("pxm_gl_support_init: frame buffer objects");
    // The NV float mode is asked only where the NV float buffers are: elsewhere the query
    // itself is an error.
    s->float_colormode = 0;
    if (has("GL_ARB_color_buffer_float")) {
        s->float_colormode = boolean(kRgbaFloatModeArb);
        if (!s->float_colormode && has("GL_NV_float_buffer")) s->float_colormode = boolean(kFloatRgbaModeNv);
    }
    pxm_gl_report_error("pxm_gl_support_init: float pixel formats");

    // The pixel-format and pbuffer fields come from the WGL string when there is one.
    const char *wgl = ext;
    using GetExtensionsString = const char *(*)(HDC);
    // If the function is missing or returns null, the search stays on the GL string passed in, and
    // the fields below are 0 unless that string lists WGL names itself.
    if (auto get = reinterpret_cast<GetExtensionsString>(plat::wglGetProcAddress("wglGetExtensionsStringARB"))) {
        const char *w = get(plat::wglGetCurrentDC());
        if (w) wgl = w;
    }
    auto wgl_has = [&](const char *name) { return extension_found(wgl, name) ? 1 : 0; };
    s->float_pixelformats = wgl_has("WGL_ARB_pixel_format_float") || wgl_has("WGL_ATI_pixel_format_float");
    s->pbuffer = wgl_has("WGL_ARB_pbuffer");
    // Float pbuffers count only where pbuffers exist at all. NV goes before ATI when both are
    // present, giving kind 3, which list_float_kind turns into list kind 2.
    const bool nv_float = s->pbuffer && wgl_has("WGL_NV_float_buffer");
    const bool ati_float = s->pbuffer && wgl_has("WGL_ATI_pixel_format_float");
    s->floatpbuffer = nv_float || ati_float;
    s->floatpbufferkind = nv_float ? 3 : (ati_float ? 2 : 0);
    // Another chain: rendering to a texture needs pbuffers, and the rectangle and depth forms need
    // rendering to a texture. A context without pbuffers thus ends with zeros and a rectangle
    // target of -1.
    s->rendertexture = s->pbuffer ? wgl_has("WGL_ARB_render_texture") : 0;
    const bool nv_rect = s->rendertexture && wgl_has("WGL_NV_render_texture_rectangle");
    const bool ati_rect = s->rendertexture && wgl_has("WGL_ATI_render_texture_rectangle");
    s->rendertexturerectangle = nv_rect || ati_rect;
    s->rendertexturerectangle_target = nv_rect ? WGL_TEXTURE_RECTANGLE_NV : (ati_rect ? WGL_TEXTURE_RECTANGLE_ATI : -1);
    s->renderdepthtexture = s->rendertexture ? wgl_has("WGL_NV_render_depth_texture") : 0;
    s->reserved = 0;
    // Set once the other fields are filled, because pxm_gl_support_valid takes it as the sign that
    // the record can be used.
    s->valid = 1;
    pxm_gl_report_error("pxm_gl_support_init: end");
    return 0;
}

// Hands out the record without looking at valid; pxm_gl_support_valid is the call that tests it.
t_pxm_gl_support *pxm_gl_get_support(void) {
    t_pxm_gl_context *c = pxm::gl::g_current.load(std::memory_order_relaxed);
    return c ? c->support : nullptr;
}

// With a current context the out pointer is written even when the answer is 0, and may then be
// null or point to a record not yet filled. Callers must go by the result, not by the pointer.
long pxm_gl_support_valid(t_pxm_gl_support **out) {
    if (!out) return 0;
    t_pxm_gl_context *c = pxm::gl::g_current.load(std::memory_order_relaxed);
    if (!c) return 0;
    *out = c->support;
    return c->support && c->support->valid ? 1 : 0;
}
