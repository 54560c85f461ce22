// The slab class: construction with its textures and shader, the messages it answers or passes
// on to its shader and output, the destination changes, and its drawing.
#include <GL/gl.h>

#include <cstddef>
#include <initializer_list>

#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Null until pxm_gl_slab_init has registered the class; pxm_gl_slab_new answers null before that.
t_class *g_slab_class = nullptr;

void *word(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
// The cast drops the function's signature, so the argument types given at registration must match
// its real parameters.
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

// Passes the slab itself as the only argument. The callers check x->shader first.
void send_with_slab(t_pxm_gl_slab *x, t_symbol *msg) {
    t_atom a;
    atom_setobj(&a, &x->ob);
    pxm_object_method_typed(x->shader, msg, 1, &a, nullptr);
}

// "sendshader" / "sendoutput": the first atom names the message, the rest are its arguments.
void forward_named(void *to, long ac, t_atom *av) {
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) return;
    // With the arguments "param gain 0.5", the message sent is param and its arguments are gain
    // and 0.5.
    pxm_gl_slab_send(to, atom_getsym(av), ac - 1, av + 1);
}

void *m_draw(t_pxm_gl_slab *x) { return word(pxm_gl_slab_draw(x)); }

// The context that owns the list must be current, as GL resolves list numbers in the current
// context. Resetting listid to -1 keeps the same number from being deleted twice.
void delete_list(t_pxm_gl_slab *x) {
    if (x->listid > 0) glDeleteLists(static_cast<GLuint>(x->listid), 1);
    x->listid = -1;
}

// The shader and the textures have their own drawto attribute, so the new destination is handed to
// each of them before the slab's own 3-D part is told. A compiled list marks the slab for an
// update, so that the next draw rebuilds it.
void *m_dest_changed(t_pxm_gl_slab *x) {
    if (x->listid > 0) x->update = 1;
    t_symbol *drawto = pxm_attr_getsym(x, gensym("drawto"));
    if (x->shader) pxm_attr_setsym(x->shader, gensym("drawto"), drawto);
    if (x->outtexture) pxm_attr_setsym(x->outtexture, gensym("drawto"), drawto);
    for (int32_t i = 0; i < x->inputs && i < kPxmSlabInputs; ++i)
        if (x->intextures[i]) pxm_attr_setsym(x->intextures[i], gensym("drawto"), drawto);
    t_atom a;
    atom_setsym(&a, drawto);
    pxm_ob3d_dest_name_set(x, nullptr, 1, &a);
    return nullptr;
}

// The list is dropped with its destination, and the update flag makes the next draw compile a new
// one if display lists are on.
void *m_dest_closing(t_pxm_gl_slab *x) {
    if (x->listid > 0) delete_list(x);
    x->update = 1;
    return nullptr;
}

void *m_matrix(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av) { return word(pxm_gl_slab_matrix_input(x, s, ac, av)); }
void *m_texture(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av) {
    return word(pxm_gl_slab_texture_input(x, s, ac, av));
}
void *m_sendinput(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av) { return word(pxm_gl_slab_sendinput(x, s, ac, av)); }
// Passes the message on under its own name s, so one function can serve all the messages
// registered with it.
void *m_to_shader(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av) {
    if (x->shader) pxm_object_method_typed(x->shader, s, ac, av, nullptr);
    return nullptr;
}
void *m_sendshader(t_pxm_gl_slab *x, t_symbol *, long ac, t_atom *av) {
    forward_named(x->shader, ac, av);
    return nullptr;
}
void *m_sendoutput(t_pxm_gl_slab *x, t_symbol *, long ac, t_atom *av) {
    forward_named(x->outtexture, ac, av);
    return nullptr;
}
// The answer travels in rv, not in the return value. Without a shader rv is left as it was.
long m_getparam(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (x->shader) pxm_object_method_typed(x->shader, s, ac, av, rv);
    return 0;
}

}  // namespace

// Sets the defaults, attaches the 3-D part, then makes the textures and the shader. The defaults
// come first because a failure of pxm_ob3d_new releases the slab through its free method, which
// reads these fields.
t_pxm_gl_slab *pxm_gl_slab_new(t_symbol *drawto) {
    if (!g_slab_class) return nullptr;
    auto *x = static_cast<t_pxm_gl_slab *>(pxm_object_alloc(g_slab_class));
    if (!x) return nullptr;
    if (!drawto) drawto = _pxm_sym_nothing;
    x->shape = gensym("quad");
    x->type = gensym("auto");
    x->colormode = gensym("argb");
    x->adapt = 1;
    x->dim[0] = x->dim[1] = 256;
    x->subdiv[0] = x->subdiv[1] = 1;
    x->rect[2] = x->rect[3] = 1;
    for (int32_t &e : x->edges) e = 1;
    for (int32_t i = 0; i < kPxmSlabInputs; ++i) {
        // Each input owns four consecutive entries: for i = 2 these are 8 to 11, and 10 and 11 are
        // set to 1.
        x->texrect[4 * i + 2] = x->texrect[4 * i + 3] = 1;
        x->inputnames[i] = _pxm_sym_nothing;
    }
    x->listid = -1;
    x->inputs = 2;
    x->firstmatrix = 1;
    x->dimscale[0] = x->dimscale[1] = 1.0;
    if (!pxm_ob3d_new(x, drawto)) {
        pxm_object_free(x);
        return nullptr;
    }
    // Only the inputs in use, two at first, get a texture here; the other slots are left for
    // later.
    for (int32_t i = 0; i < x->inputs; ++i) x->intextures[i] = pxm_gl_slab_new_texture(x);
    x->outtexture = pxm_gl_slab_new_texture(x);
    if (x->outtexture) {
        pxm_attr_setlong(x->outtexture, gensym("flip"), 0);
        pxm_attr_setlong(x->outtexture, gensym("capture_depthbits"), 0);
    }
    // Without the shader class the slab draws its geometry unshaded.
    x->shader = static_cast<t_object *>(pxm_object_new(gensym("pxm_gl_shader"), drawto));
    if (x->shader) pxm_attr_setsym(x->shader, gensym("name"), pxm_symbol_unique());
    float white[4] = {1, 1, 1, 1};
    pxm_attr_setfloat_array(x, gensym("color"), 4, white);
    // Makes the first draw run the update branch, which also compiles the display list when that
    // is on.
    x->update = 1;
    pxm_gl_slab_build_geometry(x);
    pxm_gl_slab_update(x);
    return x;
}

void pxm_gl_slab_free(t_pxm_gl_slab *x) {
    if (!x) return;
    if (x->listid > 0) {
        // The list lives in the destination's context: deleted only when that can be made current.
        void *render = x->ob3d ? x->ob3d->render_ptr : nullptr;
        // A zero answer from setup means that the context is current. Otherwise the list is not
        // deleted, because its number could belong to another list in whatever context is current.
        if (render && !pxm_object_method(render, gensym("setup"))) delete_list(x);
    }
    pxm_gl_slab_free_geometry(x);
    // Walks all eight slots whatever x->inputs says, since a slot above the current count may
    // still hold a texture.
    for (int32_t i = 0; i < kPxmSlabInputs; ++i) {
        if (x->intextures[i]) pxm_object_free(x->intextures[i]);
        x->intextures[i] = nullptr;
        x->inputnames[i] = _pxm_sym_nothing;
        x->matrixinput[i] = 0;
    }
    if (x->outtexture) pxm_object_free(x->outtexture);
    if (x->shader) pxm_object_free(x->shader);
    x->outtexture = nullptr;
    x->shader = nullptr;
    // Comes last because the render pointer needed above is reached through the 3-D part.
    pxm_ob3d_free(x);
}

// Binds the shader, brings inputs and display list up to date if marked, draws, then unbinds. A GL
// error is reported but does not change the result, which fails only for a null slab.
long pxm_gl_slab_draw(t_pxm_gl_slab *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_gl_texture_unit_projection();
    // The shader and the textures are the slab's own parts: they draw where the slab draws, even
    // before their destination has handed them its render object.
    void *render = x->ob3d ? x->ob3d->render_ptr : nullptr;
    // Only an empty render pointer is filled in, so a part that already has one keeps it.
    for (void *part : {static_cast<void *>(x->shader), static_cast<void *>(x->outtexture)})
        if (t_pxm_ob3d *r = part ? pxm_ob3d_get(part) : nullptr; r && render && !r->render_ptr) r->render_ptr = render;
    if (x->shader) send_with_slab(x, gensym("bind"));
    if (x->update) {
        pxm_gl_slab_update(x);
        if (x->displaylist) {
            // The old list is deleted before the new one is made. If there is no geometry or GL
            // gives no list number, listid stays at -1 and no compiled list is used.
            delete_list(x);
            if (x->vertices && x->quadcount > 0) {
                const GLuint list = glGenLists(1);
                if (list) {
                    // GL_COMPILE records the commands without running them, so the slab is drawn
                    // once, by pxm_gl_slab_draw_geometry below.
                    glNewList(list, GL_COMPILE);
                    pxm_gl_slab_draw_arrays(x);
                    glEndList();
                    x->listid = static_cast<int32_t>(list);
                }
            }
        }
        // Cleared even when no list could be made, so compiling is tried again only after
        // something marks the slab anew.
        x->update = 0;
    }
    pxm_gl_slab_draw_geometry(x);
    if (x->shader) send_with_slab(x, gensym("unbind"));
    pxm_gl_report_error("pxm.gl.slab: error drawing");
    return PXM_ERR_NONE;
}

// May be called repeatedly: after the first success it answers the stored class without
// registering anything again.
t_class *pxm_gl_slab_init() {
    if (g_slab_class) return g_slab_class;
    t_class *c = pxm_class_new("pxm_gl_slab", fn(pxm_gl_slab_new), fn(pxm_gl_slab_free), sizeof(t_pxm_gl_slab),
                               A_DEFSYM, 0);
    if (!c) return nullptr;
    // The offset tells the 3-D layer where in the record its pointer lives, so it follows the
    // field if the struct is rearranged.
    pxm_ob3d_setup(c, offsetof(t_pxm_gl_slab, ob3d), 0x8613);
    pxm_class_addmethod(c, fn(m_draw), "ob3d_draw", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_dest_changed), "dest_changed", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_dest_closing), "dest_closing", A_CANT, 0);
    pxm_class_addmethod(c, fn(m_matrix), "pxm_matrix", A_GIMME, 0);
    pxm_class_addmethod(c, fn(m_texture), "pxm_gl_texture", A_GIMME, 0);
    for (const char *m : {"param", "read", "dump", "dispose"})
        pxm_class_addmethod(c, fn(m_to_shader), m, A_DEFER_LOW, 0);
    pxm_class_method_addargsafe(c, "param", "param");
    pxm_class_addmethod(c, fn(m_sendshader), "sendshader", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_sendoutput), "sendoutput", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, fn(m_sendinput), "sendinput", A_DEFER_LOW, 0);
    // These use the type with a return atom, which m_getparam hands on to the shader as rv.
    for (const char *m : {"getparamlist", "getparamtype", "getparamval", "getparamdefault"})
        pxm_class_addmethod(c, fn(m_getparam), m, A_GIMMEBACK, 0);
    pxm_gl_slab_add_attributes(c);
    pxm_class_register(c);
    // Creates the symbols ahead of use; the returned pointers are not kept.
    for (const char *w : {"pxm_gl_slab", "name", "flip", "texture", "shader", "capture", "automatic", "tri", "quad",
                          "grid", "edges", "sendshader", "auto"})
        gensym(w);
    // Stored only after registration, so a failed pxm_class_new leaves it null and a later call
    // can try again.
    g_slab_class = c;
    return c;
}

}  // namespace pxm::gl
