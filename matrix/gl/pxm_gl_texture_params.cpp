// The GL parameter steps a texture runs when it is created and bound.
#include <GL/gl.h>

#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Turns the words and numbers kept in the texture record into fixed-function GL state. The GL
// steps look a word up, send the value when the lookup succeeds and report any GL error, so an
// unknown word leaves the earlier GL setting alone. Steps that depend on hardware features first
// store the current support record in the texture through this helper. Parameter calls act on
// whatever is bound to gltarget, so the texture must be bound beforehand, and the wrap step must
// run before the border step because it decides whether a border colour is needed. The compression
// and pixel format functions make no GL calls: they fill in values for later use.
const t_pxm_gl_support *refresh(t_pxm_gl_texture *x) {
    x->support = pxm_gl_get_support();
    return x->support;
}

// Null and the empty symbol both count as no word, so callers need only this one test before they
// use a setting.
bool has_word(t_symbol *s) { return s && s->name && s->name[0]; }

// These enumerants are newer than GL 1.1, where the Windows GL/gl.h stops, so they are spelled out
// here.
constexpr GLenum kTexture3d = 0x806F, kGenerateMipmap = 0x8191, kMaxAnisotropy = 0x84FE;
constexpr GLenum kCompareMode = 0x884C, kCompareFunc = 0x884D, kDepthTextureMode = 0x884B;
constexpr GLenum kCombine = 0x8570, kCombineRgb = 0x8571, kCombineAlpha = 0x8572, kRgbScale = 0x8573;
// Arguments 1 and 2 are reached by adding to these bases: 0x8580 + 2 gives 0x8582, source 2 RGB.
// That works because GL numbers the three arguments consecutively.
constexpr GLenum kSource0Rgb = 0x8580, kSource0Alpha = 0x8588, kOperand0Rgb = 0x8590, kOperand0Alpha = 0x8598;
constexpr GLenum kClampToBorder = 0x812D;

}  // namespace

// The three settings are independent: a word that fails its lookup skips its own parameter and the
// others are still sent. Without shadow support no GL call is made at all.
void pxm_gl_texture_enable_compare_mode(t_pxm_gl_texture *x) {
    const t_pxm_gl_support *s = refresh(x);
    if (!s || !s->shadow) return;
    int32_t v;
    if (pxm_gl_texture_get_compare_mode_from_symbol(x->compare_mode, &v) == PXM_ERR_NONE) {
        glTexParameteri(x->gltarget, kCompareMode, v);
        pxm_gl_report_error("pxm.gl.texture: setting compare mode.");
    }
    if (pxm_gl_texture_get_compare_func_from_symbol(x->compare_func, &v) == PXM_ERR_NONE) {
        glTexParameteri(x->gltarget, kCompareFunc, v);
        pxm_gl_report_error("pxm.gl.texture: setting compare func.");
    }
    if (pxm_gl_texture_get_texture_mode_from_symbol(x->texture_mode, &v) == PXM_ERR_NONE) {
        glTexParameteri(x->gltarget, kDepthTextureMode, v);
        pxm_gl_report_error("pxm.gl.texture: setting texture mode.");
    }
}

void pxm_gl_texture_enable_apply_mode(t_pxm_gl_texture *x) {
    int32_t v;
    // The hint comes before the support check because it needs no texture environment feature; it
    // is set even when the function returns early below.
    if (pxm_gl_texture_get_correction_from_symbol(x->correction, &v) == PXM_ERR_NONE)
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, v);
    pxm_gl_report_error("pxm.gl.texture: setting correction mode.");
    const t_pxm_gl_support *s = refresh(x);
    if (!s || !s->valid || !s->texenv) return;
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, x->blendcolor);
    pxm_gl_report_error("pxm.gl.texture: setting blend color.");
    // Starts at 0 because the test below reads it even after a failed lookup; a nonzero value
    // there shows that the word was recognised.
    int32_t mode = 0;
    const long err = pxm_gl_texture_get_apply_from_symbol(s, x->apply, &mode);
    // A mode the hardware lacks has been posted and is still tried; an unknown word sets nothing.
    if (err == PXM_ERR_NONE || (err == PXM_ERR_GENERIC && mode != 0)) {
        // Plain modes need one call. Combine needs its own feature as well, and where that is
        // absent neither branch sends anything, so the environment mode already in effect stays.
        if (static_cast<GLenum>(mode) != kCombine) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
            pxm_gl_report_error("pxm.gl.texture: Setting apply MODE.");
        } else if (s->texenv_combine) {
            // The functions, sources, operands and scales sent below have an effect only while the
            // environment mode is combine.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kCombine);
            pxm_gl_report_error("pxm.gl.texture: Setting combine MODE.");
            int32_t f;
            if (pxm_gl_texture_get_function_from_symbol(s, x->function[0], &f) == PXM_ERR_NONE)
                glTexEnvi(GL_TEXTURE_ENV, kCombineRgb, f);
            pxm_gl_report_error("pxm.gl.texture: Setting combine FUNCTION RGB.");
            if (pxm_gl_texture_get_function_from_symbol(s, x->function[1], &f) == PXM_ERR_NONE)
                glTexEnvi(GL_TEXTURE_ENV, kCombineAlpha, f);
            pxm_gl_report_error("pxm.gl.texture: Setting combine FUNCTION ALPHA.");
            // Sources and operands, RGB then alpha, each of the three arguments in turn.
            struct Argument {
                // One row per GL parameter. The function pointer lets source words and operand
                // words, which have different lookups, go through the same loop.
                GLenum pname;
                t_symbol *word;
                long (*lookup)(t_symbol *, int32_t *);
                const char *report;
            };
            // The record interleaves RGB and alpha, so argument n sits at index 2n for RGB and 2n
            // + 1 for alpha: source 1 alpha is source[3] and goes to kSource0Alpha + 1.
            const Argument arguments[] = {
                {kSource0Rgb, x->source[0], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 0 RGB."},
                {kSource0Rgb + 1, x->source[2], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 1 RGB."},
                {kSource0Rgb + 2, x->source[4], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 2 RGB."},
                {kSource0Alpha, x->source[1], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 0 ALPHA."},
                {kSource0Alpha + 1, x->source[3], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 1 ALPHA."},
                {kSource0Alpha + 2, x->source[5], pxm_gl_texture_get_source_from_symbol, "pxm.gl.texture: Setting combine SOURCE 2 ALPHA."},
                {kOperand0Rgb, x->operand[0], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 0 RGB."},
                {kOperand0Rgb + 1, x->operand[2], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 1 RGB."},
                {kOperand0Rgb + 2, x->operand[4], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 2 RGB."},
                {kOperand0Alpha, x->operand[1], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 0 ALPHA."},
                {kOperand0Alpha + 1, x->operand[3], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 1 ALPHA."},
                {kOperand0Alpha + 2, x->operand[5], pxm_gl_texture_get_operand_from_symbol, "pxm.gl.texture: Setting combine OPERAND 2 ALPHA."},
            };
            // A word without a value skips its row only, and GL keeps what that argument had
            // before.
            for (const Argument &a : arguments)
                if (a.lookup(a.word, &f) == PXM_ERR_NONE) {
                    glTexEnvi(GL_TEXTURE_ENV, a.pname, f);
                    pxm_gl_report_error(a.report);
                }
            // GL accepts only 1, 2 or 4 as a combine scale, so both weights have to be one of
            // these.
            glTexEnvi(GL_TEXTURE_ENV, kRgbScale, x->weight[0]);
            pxm_gl_report_error("pxm.gl.texture: Setting combine RGB scale.");
            glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, x->weight[1]);
            pxm_gl_report_error("pxm.gl.texture: setting combine ALPHA scale.");
        }
    }
    pxm_gl_report_error("pxm.gl.texture: setting apply mode.");
}

// Chooses the generation mode by comparing symbol pointers, which works because gensym returns the
// same symbol for the same text. A null or unlisted word lands in the last branch and turns
// generation off.
void pxm_gl_texture_enable_texgen(t_pxm_gl_texture *x) {
    // Each plane picks out one coordinate. With object linear generation a vertex at (2, 5, 7)
    // gets s = 2, t = 5 and r = 7.
    static const GLfloat kS[] = {1, 0, 0, 0}, kT[] = {0, 1, 0, 0}, kR[] = {0, 0, 1, 0}, kQ[] = {0, 0, 0, 1};
    t_symbol *w = x->texgen;
    auto linear = [](GLenum mode, GLenum plane, bool with_q) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        glTexGenfv(GL_S, plane, kS);
        glTexGenfv(GL_T, plane, kT);
        glTexGenfv(GL_R, plane, kR);
        // Generated q matters only for projection, where s and t are divided by it. Otherwise q is
        // left out, and a vertex that gives none has q = 1.
        if (with_q) {
            glEnable(GL_TEXTURE_GEN_Q);
            glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, mode);
            glTexGenfv(GL_Q, plane, kQ);
        }
    };
    if (w && w == gensym("objectspace")) {
        linear(GL_OBJECT_LINEAR, GL_OBJECT_PLANE, false);
    } else if (w && w == gensym("eyespace")) {
        // GL transforms an eye plane by the inverse of the modelview matrix in effect at the time
        // of the call, so the result depends on which matrix is loaded when this step runs.
        linear(GL_EYE_LINEAR, GL_EYE_PLANE, false);
    } else if (w && w == gensym("environment")) {
        // Sphere mapping yields s and t only, so r and q are not enabled here.
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    } else if (w && w == gensym("projected")) {
        linear(GL_EYE_LINEAR, GL_EYE_PLANE, true);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // GL applies the last matrix call first: a coordinate is halved, then shifted by 0.5.
        // After division by q, -1 becomes 0 and 1 becomes 1, which carries the projected range
        // onto the texture.
        glTranslatef(0.5f, 0.5f, 0.0f);
        glScalef(0.5f, 0.5f, 1.0f);
        // Modelview is selected on the way out whatever mode was active on entry, so callers must
        // not count on another matrix mode surviving.
        glMatrixMode(GL_MODELVIEW);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    pxm_gl_report_error("pxm.gl.texture: setting texture coordinate generation.");
}

void pxm_gl_texture_disable_texgen(t_pxm_gl_texture *x) {
    // With no word the enable step has already switched generation off, so nothing needs undoing.
    // For any other word all four are disabled, which is harmless for those never enabled.
    if (!has_word(x->texgen)) return;
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
}

void pxm_gl_texture_enable_wrap_mode(t_pxm_gl_texture *x) {
    const t_pxm_gl_support *s = refresh(x);
    // Recomputed on each run: it ends as 1 only if an accepted wrap mode is clamp to border, and
    // pxm_gl_texture_enable_border reads it.
    x->border = 0;
    int32_t v;
    // Holds v by reference, so it sends whatever the latest lookup wrote; call it only straight
    // after a lookup that succeeded.
    auto apply = [x, &v](GLenum pname, const char *report) {
        glTexParameteri(x->gltarget, pname, v);
        pxm_gl_report_error(report);
        if (static_cast<GLenum>(v) == kClampToBorder) x->border = 1;
    };
    if (pxm_gl_texture_get_wrap_from_symbol(s, x->wrap[0], &v) == PXM_ERR_NONE)
        apply(GL_TEXTURE_WRAP_S, "pxm.gl.texture: setting texture wrap mode s");
    if (pxm_gl_texture_get_wrap_from_symbol(s, x->wrap[1], &v) == PXM_ERR_NONE) {
        apply(GL_TEXTURE_WRAP_T, "pxm.gl.texture: setting texture wrap mode t");
        // The r axis exists only for 3-D targets, and its word is consulted only when the t word
        // was accepted. The lookup reuses v, which is fine because t has already been sent.
        if (static_cast<GLenum>(x->gltarget) == kTexture3d &&
            pxm_gl_texture_get_wrap_from_symbol(s, x->wrap[2], &v) == PXM_ERR_NONE)
            apply(0x8072 /* GL_TEXTURE_WRAP_R */, "pxm.gl.texture: setting texture wrap mode r");
    }
}

void pxm_gl_texture_enable_filter_mode(t_pxm_gl_texture *x) {
    const t_pxm_gl_support *s = refresh(x);
    int32_t filter;
    if (x->filter && pxm_gl_texture_get_filter_from_symbol(x->filter, &filter) == PXM_ERR_NONE) {
        int32_t mip;
        // The word "none" is ruled out before the lookup, so it takes the plain branch just as an
        // unset or unknown word does.
        if (has_word(x->mipmap) && x->mipmap != gensym("none") &&
            pxm_gl_texture_get_mipmap_from_symbol(x->mipmap, &mip) == PXM_ERR_NONE) {
            // Automatic generation rebuilds the smaller levels when level 0 is specified, so it
            // has to be on before the image is sent. Magnification never uses mipmaps and takes
            // the plain filter.
            glTexParameteri(x->gltarget, kGenerateMipmap, 1);
            glTexParameteri(x->gltarget, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(x->gltarget, GL_TEXTURE_MIN_FILTER, mip);
        } else {
            glTexParameteri(x->gltarget, GL_TEXTURE_MAG_FILTER, filter);
            // The GL default minification filter expects mipmaps. Leaving it on a texture with
            // only level 0 would make the texture incomplete, so the plain filter must be set here
            // too.
            glTexParameteri(x->gltarget, GL_TEXTURE_MIN_FILTER, filter);
        }
        pxm_gl_report_error("pxm.gl.texture: setting texture filter mode.");
    }
    if (x->anisotropy >= 0 && s && s->valid && s->anisotropic) {
        const int32_t a = x->anisotropy;
        // Rounds down to a power of two and caps at 16: 3 becomes 2, 11 becomes 8 and 40 becomes
        // 16, while 1 and 0 stay as they are.
        int32_t level = a >= 16 ? 16 : a >= 8 ? 8 : a >= 4 ? 4 : a >= 2 ? 2 : a;
        // A 1-D texture has no second axis for anisotropic filtering to work along, and the
        // software GL driver crashes drawing one whose anisotropy is above 1.
        if (static_cast<GLenum>(x->gltarget) == GL_TEXTURE_1D && level > 1) level = 1;
        // Level 0 is not sent, because GL rejects a maximum anisotropy below 1.
        if (level > 0) glTexParameterf(x->gltarget, kMaxAnisotropy, static_cast<GLfloat>(level));
        pxm_gl_report_error("pxm.gl.texture: setting texture anisotropy mode.");
    }
}

void pxm_gl_texture_enable_priority(t_pxm_gl_texture *x) {
    // GL clamps the priority to the range 0 to 1 and treats it as a hint for which textures to
    // keep resident.
    glTexParameterf(x->gltarget, GL_TEXTURE_PRIORITY, x->priority);
    pxm_gl_report_error("pxm.gl.texture: setting texture priority.");
}

void pxm_gl_texture_enable_border(t_pxm_gl_texture *x) {
    // The colour is sent only if the wrap step found a clamp to border mode.
    if (x->border) glTexParameterfv(x->gltarget, GL_TEXTURE_BORDER_COLOR, x->bordercolor);
    pxm_gl_report_error("pxm.gl.texture: setting texture border.");
}

// Replaces glinternal with a compressed format when a compress word is set and the hardware has
// compression. It reads format_flags, so the format must be chosen first. Having no word or no
// support counts as success and leaves glinternal unchanged.
long pxm_gl_texture_check_compress(t_pxm_gl_texture *x) {
    const t_pxm_gl_support *s = refresh(x);
    if (!s || !s->valid || !s->texturecompression || !has_word(x->compress)) return PXM_ERR_NONE;
    if (!(x->format_flags & (PXM_GL_RGB | PXM_GL_RGBA))) {
        post("pxm.gl.texture: compression can only be used with RGB or RGBA formats.");
        return PXM_ERR_NONE;
    }
    return pxm_gl_texture_get_compress_from_symbol(s, x->format_flags, x->compress, &x->glinternal);
}

}  // namespace pxm::gl

namespace pxm::gl {

// Describes a pixel format that suits this texture. The fields not cleared or set here keep the
// caller's values, for instance depthbits outside depth mode and colorformat for uyvy, and an
// error return can leave the request partly filled.
long pxm_gl_texture_choose_pixelformat(t_pxm_gl_texture *x, t_pxm_gl_pixelformat *request) {
    if (!x || !request) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *s = refresh(x);
    const bool half_pixels = s && s->halffloatpixel;
    const bool float_textures = s && s->floattexture;
    request->redbits = request->greenbits = request->bluebits = request->alphabits = 0;
    request->floatpixels = 0;
    request->floatkind = 0;

    auto is = [](t_symbol *w, const char *name) { return w == gensym(name); };
    const bool float32 = is(x->type, "float") || is(x->type, "float32");
    const bool float_data = x->gldatatype == GL_FLOAT || is(x->type, "half") || is(x->type, "float16");
    int32_t bits = 8;
    // The GL data type and the type word are tested together and the first match wins, so an
    // unsigned byte data type gives 8 bits whatever the word says.
    if (x->gldatatype == GL_UNSIGNED_BYTE || is(x->type, "char")) {
        bits = 8;
    } else if (x->gldatatype == GL_UNSIGNED_INT || is(x->type, "long")) {
        bits = 32;
    } else if (float32 || float_data) {
        // A 32-bit float texture asks for 32-bit pixels where it can, even though its data
        // type is the same GL_FLOAT a half-precision one may use.
        if (!half_pixels && !float_textures) {
            error("pxm.gl.texture: floating point textures not supported by hardware!");
            return PXM_ERR_GENERIC;
        }
        // At least one float feature exists at this point, so each choice falls back to the other
        // size. The word "half" gives 16 bits with half-float pixels and 32 without; "float32"
        // gives 32 with float textures and 16 without.
        if (float32) bits = float_textures ? 32 : 16;
        else bits = half_pixels ? 16 : 32;
    }
    request->rectangletexture = x->rectangle && s && s->rectangletexture ? 1 : 0;
    if (x->gldatatype == GL_FLOAT && float_textures) {
        request->floatpixels = 1;
        static const int32_t kTarget[] = {0, 1, 4, 2, 8};  // by kind: none, ARB, ATI, NV, APPLE
        // The support pointer needs no test because float_textures is true only when it is set.
        // Kind 2 gives 4 and kind 3 gives 2; a kind outside 1 to 4 gives 0.
        request->floatkind = s->floattexturekind >= 1 && s->floattexturekind <= 4 ? kTarget[s->floattexturekind] : 0;
    }
    t_symbol *c = x->colormode;
    if (is(c, "alpha") || is(c, "intensity") || is(c, "luminance")) {
        // Single-channel modes count their bits as red, and two-channel ones as red and green.
        request->colorformat = 1;
        request->redbits = bits;
    } else if (is(c, "lumalpha")) {
        request->colorformat = 2;
        request->redbits = request->greenbits = bits;
    } else if (is(c, "rgb")) {
        request->colorformat = 3;
        request->redbits = request->greenbits = request->bluebits = bits;
    } else if (is(c, "auto") || is(c, "argb")) {
        request->colorformat = 4;
        request->redbits = request->greenbits = request->bluebits = request->alphabits = bits;
    } else if (is(c, "depth")) {
        request->colorformat = 5;
        // The floatpixels test relies on the block above having run, so the colour mode must be
        // examined after the data type.
        if (request->floatpixels) {
            error("pxm.gl.texture: depth textures for current datatype not supported by hardware!");
            return PXM_ERR_GENERIC;
        }
        if (!s || !s->depthtexture) {
            error("pxm.gl.texture: depth textures not supported by hardware!");
            return PXM_ERR_GENERIC;
        }
        // Depth precision comes from the hardware record, not from the type word, and the colour
        // bits stay at 0.
        request->depthbits = s->depthbits;
    } else if (!is(c, "uyvy")) {
        // The word uyvy passes without an error and leaves the colour bits at 0.
        error("pxm.gl.texture: unknown colormode for pixel format.");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
