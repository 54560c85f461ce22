// The framebuffer object class: a 3-D object whose attributes attach textures by name, make a
// depth renderbuffer and report how many points have attachments.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <initializer_list>

#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/attributes/pxm_attr_defaults.h"
#include "matrix/gl/pxm_gl_fbo_class.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture_internal.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr long kSettable = 0x8040000;
constexpr int32_t kDepthPoint = GL_DEPTH_ATTACHMENT_EXT;

t_class *g_fbo_class = nullptr;

void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

int slot(int32_t point) { return static_cast<int>(point - kFboFirstPoint); }

t_symbol *first_symbol(long ac, const t_atom *av) {
    return ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
}

// The texture stops capturing into this framebuffer: it is forgotten here, and its readback,
// which draws through this framebuffer, goes (the texture makes its own at its next capture).
void let_go(t_pxm_gl_texture *tex) {
    pxm_gl_fbo_forget_texture(&tex->ob);
    pxm_gl_texture_release_readback(tex);
}

// Attaches the texture registered under `name` at `point` by letting it capture into this
// framebuffer; the name is kept in `stored` on success and cleared on failure. A texture that
// this object attached at the point before lets go of it.
long attach_by_name(t_pxm_gl_fbo *x, t_symbol *name, int32_t point, t_symbol **stored) {
    void *found = pxm_object_findregistered(name);
    if (!found || pxm_object_classname(found) != gensym("pxm_gl_texture")) {
        if (!name->name[0]) *stored = name;
        return PXM_ERR_NONE;
    }
    auto *tex = static_cast<t_pxm_gl_texture *>(found);
    t_object *&held = x->textures[slot(point)];
    if (held && held != &tex->ob) let_go(reinterpret_cast<t_pxm_gl_texture *>(held));
    // A texture attached elsewhere (another object, or another point of this one) leaves there.
    if (tex->capture_fbo && (tex->capture_fbo != &x->ob || tex->capture_point != point)) let_go(tex);
    const int32_t adapt = tex->adapt;
    tex->adapt = 0;
    tex->capture_fbo = &x->ob;
    tex->capture_point = point;
    held = &tex->ob;
    *stored = name;
    long err = x->framebuffer ? 0L : pxm_gl_fbo_generate(x);
    if (!err) {
        // The capture attaches the texture and checks the framebuffer once it has it.
        err = pxm_gl_fbo_bind_unchecked(x);
        if (!err) {
            t_atom mode;
            atom_setlong(&mode, 1);
            err = pxm_gl_texture_begin_capture(tex, 1, &mode);
            // Attaching draws nothing: end the capture at once, which also puts back the
            // viewport, the matrices and the binding the capture took.
            if (!err) err = pxm_gl_texture_end_capture(tex, 0, nullptr);
        }
        pxm_gl_fbo_restore(x);
    }
    if (err) {
        *stored = _pxm_sym_nothing;
        let_go(tex);
    }
    tex->adapt = adapt;
    return err;
}

void *color_attachment_set(t_pxm_gl_fbo *x, void *, long ac, t_atom *av) {
    return word(attach_by_name(x, first_symbol(ac, av), GL_COLOR_ATTACHMENT0_EXT, &x->color_attachment[0]));
}

void *depthtex_set(t_pxm_gl_fbo *x, void *, long ac, t_atom *av) {
    return word(attach_by_name(x, first_symbol(ac, av), kDepthPoint, &x->depthtex));
}

void *depth_set(t_pxm_gl_fbo *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    if (x->attachments[slot(kDepthPoint)]) pxm_gl_fbo_detach(x, kDepthPoint);
    const long bits = static_cast<long>(atom_getlong(av));
    if (bits <= 0) return nullptr;
    RenderBuffer *&r = x->renderbuffers[slot(kDepthPoint)];
    if (!r) r = pxm_gl_rbo_new();
    t_atom_long dim[3] = {256, 256, 0};
    if (void *tex = pxm_object_findregistered(x->color_attachment[0])) pxm_attr_getlong_array(tex, gensym("dim"), 3, dim);
    const int32_t format = bits == 16 ? GL_DEPTH_COMPONENT16 : (bits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24);
    if (const long err = pxm_gl_rbo_create(r, static_cast<int32_t>(dim[1]), static_cast<int32_t>(dim[0]), format))
        return word(err);
    return word(pxm_gl_fbo_attach_renderbuffer(x, kDepthPoint, r->name));
}

void *stencil_set(t_pxm_gl_fbo *x, void *, long ac, t_atom *av) {
    constexpr int32_t kStencilPoint = GL_STENCIL_ATTACHMENT_EXT;
    if (ac >= 1 && av && x->attachments[slot(kStencilPoint)]) pxm_gl_fbo_detach(x, kStencilPoint);
    return nullptr;
}

void *nothing(t_pxm_gl_fbo *) { return nullptr; }

void add(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set, long flags = kSettable) {
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, flags,
                                                                fn(offset_get), set, static_cast<long>(offset))));
}

}  // namespace

t_pxm_gl_fbo *pxm_gl_fbo_new(t_symbol *dest_name) {
    if (!g_fbo_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_fbo *>(pxm_object_alloc(g_fbo_class));
    if (!x) return nullptr;
    if (!pxm_ob3d_new(x, dest_name ? dest_name : _pxm_sym_nothing)) {
        pxm_object_free(x);
        return nullptr;
    }
    x->depthtex = _pxm_sym_nothing;
    for (t_symbol *&s : x->color_attachment) s = _pxm_sym_nothing;
    return x;
}

void pxm_gl_fbo_forget_texture(t_object *texture) {
    auto *tex = reinterpret_cast<t_pxm_gl_texture *>(texture);
    if (!tex || !tex->capture_fbo) return;
    auto *fbo = reinterpret_cast<t_pxm_gl_fbo *>(tex->capture_fbo);
    for (t_object *&held : fbo->textures)
        if (held == texture) held = nullptr;
    tex->capture_fbo = nullptr;
    tex->capture_point = 0;
}

void pxm_gl_fbo_free(t_pxm_gl_fbo *x) {
    if (!x) return;
    // The textures attached by name point here: they let go first, while the framebuffer their
    // readbacks detach from is still whole.
    for (t_object *held : x->textures)
        if (held) let_go(reinterpret_cast<t_pxm_gl_texture *>(held));
    // GL names are given back only in a context that has framebuffer objects; elsewhere the
    // records alone are freed.
    const t_pxm_gl_support *s = pxm_gl_get_support();
    if (s && s->valid && s->framebufferobject) {
        pxm_gl_fbo_destroy(x);
    } else {
        for (auto &r : x->renderbuffers) {
            delete r;
            r = nullptr;
        }
        pxm_gl_fbo_reset(x);
    }
    pxm_ob3d_free(x);
}

t_class *pxm_gl_fbo_init() {
    if (g_fbo_class) return g_fbo_class;
    t_class *c = pxm_class_new("pxm_gl_fbo", fn(pxm_gl_fbo_new), fn(pxm_gl_fbo_free),
                               sizeof(t_pxm_gl_fbo), A_DEFSYM, 0);
    if (!c) return nullptr;
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_fbo, ob3d), 0x3800);
    for (const char *m : {"ob3d_draw", "dest_changed", "dest_closing"})
        pxm_class_addmethod(c, fn(nothing), m, A_CANT, 0);
    t_symbol *sym = _pxm_sym_symbol, *lng = _pxm_sym_long;
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(
                             gensym("pxm_attr_offset_array"), "color_attachment", sym, 16L, kSettable,
                             fn(offset_array_get), fn(color_attachment_set), 0L,
                             static_cast<long>(offsetof(t_pxm_gl_fbo, color_attachment)))));
    add(c, "depthtex", sym, offsetof(t_pxm_gl_fbo, depthtex), fn(depthtex_set));
    add(c, "depth", lng, offsetof(t_pxm_gl_fbo, depth), fn(depth_set));
    add(c, "stencil", lng, offsetof(t_pxm_gl_fbo, stencil), fn(stencil_set));
    add(c, "attachedcount", lng, offsetof(t_pxm_gl_fbo, attachedcount), nullptr, 512);
    pxm_class_register(c);
    g_fbo_class = c;
    return c;
}

void pxm_gl_readback_init() {
    pxm_gl_fbo_init();
    pxm_gl_readback_class_init();
    for (const char *w : {"fbo", "rtt", "ctt"}) gensym(w);
}

}  // namespace pxm::gl
