// The texture class: construction with its defaults, class registration, and binding to and
// unbinding from texture units with a bind count per unit.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "matrix/gl/pxm_gl_fbo_class.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_attrs.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/capture/pxm_gl_texture_grab.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "platform/gl/plat_gl.h"
#include "pxm_half.h"
#include "pxm_attr.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Makes texture objects, registers their class and brackets drawing between a bind and an unbind.
// A bind refreshes what the context offers, makes an image and a GL texture where they are
// lacking, then raises the slot's count, enables the target, pushes a texture matrix and sets the
// modes. The unbind lowers the same count and, if it was above 0, pops that matrix and disables
// the target. Both put back the texture unit that was active before them. A texture_name of -1
// means that no GL texture exists, and the needs_create and rebuild flags put off work until the
// next bind. pxm_gl_texture_init has to run before pxm_gl_texture_new, which answers null without
// the class.
constexpr int kBindSlots = 32;

// Written at the end of pxm_gl_texture_init, so a value other than null means the class is
// complete and registered.
t_class *g_texture_class = nullptr;

// Carries a number in the pointer-sized answer of a class method. The step through intptr_t keeps
// the sign where long is narrower than a pointer, so -1 stays -1.
void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The unit a bind or unbind names: -1 for none. Units outside the counted range bind with no unit.
int unit_of(long ac, const t_atom *av) {
    if (ac < 1 || !av) return -1;
    const long u = atom_getlong(av);
    // Unit 31 is the highest kept; 32 or -3 gives -1. This keeps the result usable as an index
    // into the bind counts once -1 is mapped to slot 0.
    return u >= 0 && u < kBindSlots ? static_cast<int>(u) : -1;
}

// Makes the unit active when the context offers it; answers the unit in use (-1: none).
int select_unit(const t_pxm_gl_support *support, int unit) {
    // With 8 units on offer, unit 7 passes and unit 8 gives -1. In that case the active unit stays
    // as it was, and the bind acts on that one.
    if (unit < 0 || !support || !support->multitexture || unit >= support->textureunits) return -1;
    // The GL unit names are consecutive, so unit 3 is GL_TEXTURE0 + 3.
    _pxm_gl_get_proctable()->glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(unit));
    return unit;
}

// Answers the GL name of the unit (GL_TEXTURE0 + n), not its index n, in the form restore_unit
// hands back to GL. Without multitexture the query is left out and GL_TEXTURE0 stands in.
GLint active_unit(const t_pxm_gl_support *support) {
    GLint active = GL_TEXTURE0;
    if (support && support->multitexture) glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    return active;
}

// Tests the same condition as active_unit, so a context without multitexture is neither asked nor
// told about units.
void restore_unit(const t_pxm_gl_support *support, GLint active) {
    if (support && support->multitexture) _pxm_gl_get_proctable()->glActiveTextureARB(static_cast<GLenum>(active));
}

t_symbol *sym(const char *s) { return gensym(s); }

void *m_bind(t_pxm_gl_texture *x, t_symbol *, long ac, t_atom *av) { return word(pxm_gl_texture_bind(x, ac, av)); }
void *m_unbind(t_pxm_gl_texture *x, t_symbol *, long ac, t_atom *av) {
    return word(pxm_gl_texture_unbind(x, ac, av));
}

// Fits a texture function to the method signature by dropping the message symbol. The function is
// a template argument, so each instantiation has an address of its own that can be registered.
template <long (*F)(t_pxm_gl_texture *, long, t_atom *)>
void *m_gimme(t_pxm_gl_texture *x, t_symbol *, long ac, t_atom *av) {
    return word(F(x, ac, av));
}

void *m_setup_capture(t_pxm_gl_texture *x, long mode) { return word(pxm_gl_texture_setup_capture(x, mode)); }
void *m_screen_grab(t_pxm_gl_texture *x, long w, long h, long left, long bottom) {
    return word(pxm_gl_texture_screen_grab(x, w, h, left, bottom));
}
void *m_depth_grab(t_pxm_gl_texture *x, long w, long h) { return word(pxm_gl_texture_depth_grab(x, w, h)); }

void *m_force_create(t_pxm_gl_texture *x) {
    if (pxm::settings().texture_verbose.load(std::memory_order_relaxed))
        post("*** verbose_texture: pxm_gl_texture_force_create");
    // Goes straight to creation from the cache, without the tests that pxm_gl_texture_bind makes
    // first. A failure is both posted and answered.
    const long err = pxm_gl_texture_create(x, x->cache);
    if (err) error("pxm.gl.texture: unable to create texture!");
    return word(err);
}

// The context the texture's destination draws in, made current; null when none is.
void *m_get_gl_context(t_pxm_gl_texture *x, t_pxm_gl_context **out) {
    if (!x || !out) return word(PXM_ERR_INVALID_PTR);
    // The "setup" call comes before the context is looked up, since the test below compares with
    // the context that is current at that moment.
    if (void *render = pxm_object_method(x, gensym("get_render_ptr"))) pxm_object_method(render, gensym("setup"));
    // A context counts only if its rc is the one current in this thread. Otherwise the caller gets
    // null together with PXM_ERR_NONE, so it has to test the pointer as well as the answer.
    t_pxm_gl_context *c = pxm_gl_get_context();
    *out = c && c->rc && plat::wglGetCurrentContext() == c->rc ? c : nullptr;
    return word(PXM_ERR_NONE);
}

void *m_notify(t_pxm_gl_texture *x, t_symbol *sender, t_symbol *msg, void *from, void *data) {
    pxm_gl_texture_notify(x, sender, msg, from, data);
    return nullptr;
}

// The typed "read": the first argument and whether the file was read.
long typed_read(t_pxm_gl_texture *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const long err = pxm_gl_texture_read(x, ac, av);
    // Without a place for the answer the file is still read, and just the list is left out.
    if (rv) {
        t_atom list[2];
        if (ac > 0 && av) list[0] = av[0];
        else atom_setsym(list, _pxm_sym_nothing);
        // The outcome travels in the list, not in the return value: a read of "a.png" answers
        // "a.png 1" on success and "a.png 0" on failure.
        atom_setlong(list + 1, err == 0 ? 1 : 0);
        atom_setobj(rv, static_cast<t_object *>(object_new(gensym("nobox"), gensym("atomarray"), 2L, list)));
    }
    return 0;
}

// The quad runs from -1 to 1 on both axes. Bind and unbind are both called with no unit, so they
// meet in slot 0.
void *m_debug_draw(t_pxm_gl_texture *x) {
    if (!x->debug) return nullptr;
    pxm_gl_texture_bind(x, 0, nullptr);
    pxm_gl_texture_draw_quad(-1, -1, 1, 1);
    pxm_gl_texture_unbind(x, 0, nullptr);
    return nullptr;
}

void *m_dest_changed(t_pxm_gl_texture *x) {
    pxm_gl_texture_dest_changed(x);
    return nullptr;
}
void *m_dest_closing(t_pxm_gl_texture *x) {
    pxm_gl_texture_dest_closing(x);
    return nullptr;
}

}  // namespace

// glDeleteTextures works on the current context, so the caller has to have made the texture's own
// context current. pxm_gl_texture_release_gl does that.
void pxm_gl_texture_destroy_gl(t_pxm_gl_texture *x) {
    if (x->texture_name > 0) {
        const auto name = static_cast<GLuint>(x->texture_name);
        glDeleteTextures(1, &name);
    }
    // Any value of 0 or below makes the next bind create the texture again, and a second call here
    // finds nothing to delete.
    x->texture_name = -1;
    delete[] x->conversion_buffer;
    x->conversion_buffer = nullptr;
    x->conversion_size = 0;
    // The readback draws into that name: it goes with it.
    pxm_gl_texture_release_readback(x);
}

void pxm_gl_texture_release_gl(t_pxm_gl_texture *x) {
    // The name lives in the destination's context: delete it only while that context is current.
    void *render = pxm_object_method(x, gensym("get_render_ptr"));
    // "setup" answers 0 when it succeeds. With no render object or a failed setup nothing is
    // released here and texture_name keeps its value.
    if (render && !pxm_object_method(render, gensym("setup"))) pxm_gl_texture_destroy_gl(x);
}

void pxm_gl_texture_dest_changed(t_pxm_gl_texture *x) {
    pxm_gl_texture_refresh_support(x);
    // A texture without a name needs no flag, because the bind creates it anyway when texture_name
    // is 0 or below.
    if (x->texture_name > 0) x->needs_create = 1;
    pxm_gl_texture_capture_source_set(x, x->capture_source);
}

void pxm_gl_texture_dest_closing(t_pxm_gl_texture *x) {
    // The flag is set before the release, which resets texture_name to -1 and would make this test
    // fail.
    if (x->texture_name > 0) x->needs_create = 1;
    pxm_gl_texture_refresh_support(x);
    pxm_gl_texture_release_gl(x);
}

// The support record belongs to the context that is current, so bind and unbind fetch it anew
// instead of relying on the stored pointer. The callers here allow for null.
const t_pxm_gl_support *pxm_gl_texture_refresh_support(t_pxm_gl_texture *x) {
    x->support = pxm_gl_get_support();
    return x->support;
}

// Answers null if the class is not registered, the allocation fails or the drawing part cannot be
// set up. No GL call is made: the GL texture waits for the first bind.
t_pxm_gl_texture *pxm_gl_texture_new(t_symbol *dest_name) {
    if (!g_texture_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_texture *>(pxm_object_alloc(g_texture_class));
    if (!x) return nullptr;
    if (!pxm_ob3d_new(x, dest_name ? dest_name : _pxm_sym_nothing)) {
        pxm_object_free(x);
        return nullptr;
    }
    x->dim[0] = x->dim[1] = 256;
    x->dim[2] = 0;
    x->file = x->compress = x->texgen = x->attached_name = x->capture_source = _pxm_sym_nothing;
    x->type = x->colormode = sym("auto");
    x->mode = sym("static");
    x->apply = sym("modulate");
    x->correction = sym("nicest");
    for (auto &w : x->wrap) w = sym("clampedge");
    x->filter = sym("linear");
    x->mipmap = sym("none");
    x->function[0] = x->function[1] = sym("replace");
    // The six entries are three pairs, colour first and alpha second. For i = 1, source[2] and
    // source[3] become "texture", operand[2] "color" and operand[3] "alpha".
    for (int i = 0; i < 3; ++i) {
        x->source[2 * i] = x->source[2 * i + 1] = sym("texture");
        x->operand[2 * i] = sym("color");
        x->operand[2 * i + 1] = sym("alpha");
    }
    x->weight[0] = x->weight[1] = 1;
    x->bordercolor[0] = x->bordercolor[1] = x->bordercolor[2] = 0.5f;
    x->bordercolor[3] = 1;
    x->blendcolor[3] = 1;
    x->gltarget = GL_TEXTURE_2D;
    x->adapt = 1;
    x->rectangle = 1;
    x->defaultimage = sym("checker");
    x->flip = x->autoscale = x->share = 1;
    // No GL name exists yet, which is what sends the first bind into creation.
    x->texture_name = -1;
    x->unpack_alignment = x->unpack_rowlength = 1;
    x->capture_depthbits = 16;
    x->capture_buffer = sym("color");
    x->compare_mode = sym("none");
    x->compare_func = sym("lequal");
    x->texture_mode = sym("luminance");
    x->cubemap_face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    // The end corners start at 320 x 240 x 1, the same width and height as the subtexture matrix
    // made below.
    for (int32_t *end : {x->srcdimend, x->dstdimend}) {
        end[0] = 320;
        end[1] = 240;
        end[2] = 1;
    }

    // The subtexture matrix exists from the start: four char planes, 320 by 240. The texture owns
    // it and frees it in pxm_gl_texture_free.
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = _pxm_sym_char;
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = 320;
    info.dim[1] = 240;
    info.flags = 8;  // rows not padded
    x->subtex_cache = pxm_matrix_new(&info);

    pxm_attr_setsym(x, sym("name"), pxm_symbol_unique());
    pxm_attr_setlong(x, sym("automatic"), 0);
    pxm_attr_setlong(x, sym("layer"), -999999);
    return x;
}

// The order matters: links to other objects are cut first, then GL resources go while the drawing
// part can still name its render object, then the matrices, and the drawing part last.
void pxm_gl_texture_free(t_pxm_gl_texture *x) {
    if (!x) return;
    pxm_gl_texture_detach(x);
    // The capture source must not notify a texture that is gone.
    pxm_gl_texture_capture_source_set(x, _pxm_sym_nothing);
    // This may skip its work when the destination's context cannot be made current. The readback
    // and the conversion buffer are therefore released again below; after a full release the
    // buffer pointer is null and delete[] does nothing.
    pxm_gl_texture_release_gl(x);
    pxm_gl_texture_release_readback(x);
    // A framebuffer object that attached the texture must not keep pointing at it.
    pxm_gl_fbo_forget_texture(&x->ob);
    delete[] x->conversion_buffer;
    x->conversion_buffer = nullptr;
    // The matrices are whole objects: freeing only their data would leave the objects behind.
    if (x->cache) pxm_object_free(x->cache);
    if (x->converter) pxm_object_free(x->converter);
    // The wrapper is released with object_free, while the matrices and the converter go through
    // pxm_object_free. The two calls must not be swapped.
    if (x->capture_wrapper) object_free(x->capture_wrapper);
    if (x->subtex_cache) pxm_object_free(x->subtex_cache);
    x->cache = x->subtex_cache = nullptr;
    x->converter = x->capture_wrapper = nullptr;
    pxm_ob3d_free(x);
}

// Goes round the corners starting at (x0, y0). The coordinates pass through the current texture
// matrix, so after pxm_gl_texture_enable_transform the 0..1 values may turn into texels or be
// flipped.
void pxm_gl_texture_draw_quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glEnd();
}

// Overwrites the projection and modelview matrices without pushing them, so a caller that needs
// the old ones has to save them first. The matrix mode is left at modelview.
void pxm_gl_texture_unit_projection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
}

long pxm_gl_texture_bind_target(t_pxm_gl_texture *x) {
    // A capture held by a pbuffer lies in the pbuffer's texture.
    int32_t target = x->gltarget, name = x->texture_name;
    // Target and name start as the texture's own, so they stand unless this call puts a captured
    // image in their place.
    pxm_gl_texture_capture_image(x, &target, &name);
    if (target) glBindTexture(static_cast<GLenum>(target), static_cast<GLuint>(name));
    // Holds the name really bound, which can differ from texture_name during a capture. It is what
    // the read-only "glid" attribute shows.
    x->glid = name;
    pxm_gl_report_error("pxm.gl.texture: error binding texture to target");
    return 0;
}

void pxm_gl_texture_enable_transform(t_pxm_gl_texture *x) {
    // Reports what earlier calls left behind, so that the report at the end covers the matrix
    // calls made here.
    pxm_gl_report_error("pxm.gl.texture: error disabling transform");
    glMatrixMode(GL_TEXTURE);
    // pxm_gl_texture_unbind pops this matrix. Each call needs its pop, or the small texture matrix
    // stack fills up.
    glPushMatrix();
    glLoadIdentity();
    // Rectangle textures are addressed in texels where the context does not normalise them.
    const bool texels = x->rectangle && x->support && x->support->valid && !x->support->normalizedcoords;
    const bool flip = x->flip && x->capturing == 0;
    // GL applies the last matrix call first, so the translation acts before the scale. For a
    // flipped 320 x 240 texture in texels, y becomes -240 * (y - 1): 0 goes to 240 and 1 goes to
    // 0. With normalised coordinates the same steps give 1 - y.
    if (x->autoscale) {
        if (texels) glScalef(static_cast<float>(x->width), flip ? -static_cast<float>(x->height) : x->height, 1);
        else if (flip) glScalef(1, -1, 1);
        if (flip) glTranslatef(0, -1, 0);
    } else if (flip) {
        glScalef(-1, -1, 1);
    }
    glMatrixMode(GL_MODELVIEW);
    pxm_gl_report_error("pxm.gl.texture: error enabling transform");
}

long pxm_gl_texture_bind(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const t_pxm_gl_support *support = pxm_gl_texture_refresh_support(x);
    // A source that could not be attached when it was named is tried again at each bind until it
    // is.
    if (!x->capture_source_attached && x->capture_source && x->capture_source->name[0])
        pxm_gl_texture_capture_source_set(x, x->capture_source);
    // Read before another unit is selected, since this is the value that gets restored.
    const GLint active = active_unit(support);
    const int unit = select_unit(support, unit_of(ac, av));
    pxm_gl_report_error("pxm.gl.texture: setting active texture target.");
    // From here on the function leaves through done, so failures also put the caller's unit back.
    // A new return has to do the same.
    auto done = [&](long result) {
        restore_unit(support, active);
        return result;
    };
    // With no pixels and no capture the default image is used. The result of this creation is not
    // tested, because the check on texture_name below tries again if no name came of it.
    if (!x->cache && x->capturing == 0) {
        if (const long err = pxm_gl_texture_default_image(x)) return done(err);
        pxm_gl_texture_recache(x);
        if (x->cache) pxm_gl_texture_create(x, x->cache);
        x->needs_create = 0;
    }
    if (x->rebuild) pxm_gl_texture_rebuild(x);
    // While capturing is 2 the texture is created anew at each bind, whatever the flags say.
    if (x->capturing == 2 || x->needs_create || x->texture_name <= 0 || x->gltarget < 0) {
        if (const long err = pxm_gl_texture_create(x, x->cache)) {
            error("pxm.gl.texture: unable to create texture!");
            return done(err);
        }
    }
    if (x->texture_name <= 0 || x->gltarget < 0) return done(PXM_ERR_GENERIC);
    if (x->capturing == 0) {
        // Finds the pixels this bind stands for: the subtexture matrix first, then borrowed data,
        // then the cache. With both subtex and borrow set, the subtexture wins. Missing data ends
        // the bind before anything is counted.
        const t_pxm_matrix *from = x->subtex ? x->subtex_cache : x->cache;
        const char *data = x->borrow && !x->subtex ? x->borrowed_data : (from ? from->data : nullptr);
        if (!data) return done(PXM_ERR_INVALID_PTR);
    }
    if (x->gltarget == 0) {
        error("pxm.gl.texture: unable to enable invalid texture target");
        return done(PXM_ERR_GENERIC);
    }
    // Counted after the checks above, so a bind refused by them needs no unbind. A bind without a
    // unit shares slot 0 with unit 0.
    ++x->bind_counts[unit < 0 ? 0 : unit];
    if (pxm::settings().texture_verbose.load(std::memory_order_relaxed)) {
        post("pxm_gl_texture_bind: texture dim = %d %d %d", static_cast<int>(x->dim[0]), static_cast<int>(x->dim[1]),
             static_cast<int>(x->dim[2]));
        if (x->cache)
            post("pxm_gl_texture_bind: matrix dim = %d %d %d; planecount = %d", static_cast<int>(x->cache->info.dim[0]),
                 static_cast<int>(x->cache->info.dim[1]), static_cast<int>(x->cache->info.dim[2]),
                 static_cast<int>(x->cache->info.planecount));
    }
    glEnable(static_cast<GLenum>(x->gltarget));
    pxm_gl_texture_bind_target(x);
    pxm_gl_texture_enable_transform(x);
    // The upload needs the texture bound, so it follows the bind. If it fails, the count, the
    // pushed matrix and the enabled target are already in place, and the caller still has to
    // unbind.
    if (x->dirty)
        if (const long err = pxm_gl_texture_upload_dirty(x)) return done(err);
    pxm_gl_texture_enable_compare_mode(x);
    pxm_gl_texture_enable_apply_mode(x);
    pxm_gl_texture_enable_texgen(x);
    pxm_gl_texture_enable_filter_mode(x);
    // Borrowed data serves one completed bind; the next one looks at the cache again unless borrow
    // is set anew.
    x->borrow = 0;
    return done(0);
}

long pxm_gl_texture_unbind(t_pxm_gl_texture *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->texture_name <= 0 || x->gltarget < 0) return 0;
    // glGetError can hold several flags and hands out one per call. Draining them keeps older
    // errors out of the reports below.
    while (glGetError() != GL_NO_ERROR) {
    }
    const t_pxm_gl_support *support = pxm_gl_texture_refresh_support(x);
    const GLint active = active_unit(support);
    int32_t image_target, image_name;
    // Just the yes or no answer matters here, not the target and name. A failed release returns
    // before the count is lowered, so the bind still counts as open.
    if (pxm_gl_texture_capture_image(x, &image_target, &image_name))
        if (const long err = pxm_gl_readback_release_image(reinterpret_cast<t_pxm_gl_readback *>(x->readback))) {
            restore_unit(support, active);
            return err;
        }
    // Has to be given the same unit as the bind, or another slot is counted down and another unit
    // is changed.
    const int unit = select_unit(support, unit_of(ac, av));
    pxm_gl_report_error("pxm.gl.texture: error disabling texture unit");
    int8_t &count = x->bind_counts[unit < 0 ? 0 : unit];
    // The old value decides: 1 drops to 0 and the GL state is undone, while 0 stays 0 and nothing
    // is touched. Popping without a matching push would underflow the texture matrix stack.
    const int before = count;
    if (count != 0) --count;
    if (before <= 0) {
        restore_unit(support, active);
        return 0;
    }
    // Row length 0 tells GL that rows are as long as the image is wide. A captured texture takes
    // no pixels from a matrix, so its unpack state is left alone.
    if (x->capturing == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        pxm_gl_report_error("pxm.gl.texture: error disabling pixelstore");
    }
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    pxm_gl_report_error("pxm.gl.texture: error disabling transform");
    // An empty texgen word means no coordinate generation was asked for.
    if (x->texgen && x->texgen->name[0]) {
        for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(g);
        pxm_gl_report_error("pxm.gl.texture: disabling texture coordinate generation.");
    }
    if (x->gltarget) glDisable(static_cast<GLenum>(x->gltarget));
    pxm_gl_report_error("pxm.gl.texture: error disabling texture target.");
    restore_unit(support, active);
    return 0;
}

// Later calls answer the class already made, so it can be called from several places.
t_class *pxm_gl_texture_init() {
    if (g_texture_class) return g_texture_class;
    // The outside OpenEXR reader is a plug-in: loading its box class registers the reader's
    // library class, which "read" then makes by name.
    if (!pxm_class_findbyname(gensym("pxm_openexr")) && class_findbyname(gensym("box"), gensym("pxm.openexr")))
        if (void *probe = object_new(gensym("box"), gensym("pxm.openexr"))) object_free(probe);
    t_class *c = pxm_class_new("pxm_gl_texture", reinterpret_cast<t_method>(pxm_gl_texture_new),
                               reinterpret_cast<t_method>(pxm_gl_texture_free), sizeof(t_pxm_gl_texture), A_CANT, 0);
    if (!c) return nullptr;
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_texture, ob3d), 0x478F);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_bind), "bind", A_GIMME, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_unbind), "unbind", A_GIMME, 0);
    // A_CANT marks methods that are called from code with C arguments and cannot be sent as
    // messages.
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_dest_changed), "dest_changed", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_dest_closing), "dest_closing", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_debug_draw), "ob3d_draw", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_force_create), "force_create", A_CANT, 0);
    // Grabs take C arguments; the capture messages come from the drawing cycle as messages.
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_setup_capture), "setup_capture", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_screen_grab), "screen_grab", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_depth_grab), "depth_grab", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_begin_capture>), "begin_capture",
                        A_DEFER_LOW, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_end_capture>), "end_capture",
                        A_DEFER_LOW, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_copy>), "pxm_gl_texture", A_GIMME, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_matrix_message>), "pxm_matrix", A_GIMME,
                        0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_tomatrix>), "tomatrix", A_GIMME, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_subtex_matrix>), "subtex_matrix",
                        A_GIMME, 0);
    // Called from code with its arguments; messages get the typed form, which answers.
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_gimme<pxm_gl_texture_read>), "read", A_CANT, 0);
    pxm_class_addtypedwrapper(c, reinterpret_cast<t_method>(typed_read), "read", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_notify), "notify", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_get_gl_context), "get_gl_context", A_CANT, 0);
    // Attributes and methods are added before the class is registered, which completes it.
    pxm_gl_texture_add_attributes(c);
    pxm_class_register(c);
    for (const char *w : {"getmatrix", "rtt", "ctt", "capture_complete", "depth", "color", "capture_source", "free"})
        gensym(w);
    pxm_half_init();
    // Set last, so after a failed pxm_class_new the pointer is still null and a later call tries
    // again.
    g_texture_class = c;
    return c;
}

}  // namespace pxm::gl
