// The shader object's life in GL: binding while another object draws, building, releasing what
// is loaded, the destination's changes, and freeing. GL work outside the drawing cycle runs in
// the destination's context and leaves the context that was current before.
#include "matrix/gl/shader/pxm_gl_shader_object.h"

#include <cstdint>

#include "matrix/gl/shader/pxm_gl_shader_lang.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Takes a shader through its life in GL. Binding runs a pending read, builds the programs on first
// use and hands over to the back-end that x->kind selects; destroy, dispose and free take down
// more and more of the object. The fields kind, reload, built and paramsdirty carry the state
// between these calls, and the back-end is looked up afresh in each call because the kind can
// change. Work on GL objects needs the destination's context, so the releasing calls go through
// ShaderContext, which puts the earlier context back when it ends.
struct Words {
    t_symbol *get_render_ptr, *setup, *bind, *unbind;
};
const Words &words() {
    static const Words w = {gensym("get_render_ptr"), gensym("setup"), gensym("bind"), gensym("unbind")};
    return w;
}

// The result code travels in a pointer-sized return value, so it is narrowed by way of an integer
// of that size.
t_pxm_result result_of(void *w) { return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(w)); }

// Sends each description texture that is registered under a name the message with its unit.
void texture_message(t_pxm_gl_shader *x, t_symbol *msg) {
    for (int i = 0; i < PXM_GL_SHADER_MAX_TEXTURES; ++i) {
        t_object *t = x->textures[i];
        // Empty and unregistered slots are passed over without shifting the others: the texture in
        // slot 3 is told unit 3 even when slots 0 to 2 are empty.
        if (!t || !pxm_object_findregisteredbyptr(t)) continue;
        t_atom unit;
        atom_setlong(&unit, i);
        pxm_object_method_typed(t, msg, 1, &unit, nullptr);
    }
}

// Frees the textures the shader made and empties every texture slot.
void release_textures(t_pxm_gl_shader *x) {
    for (int i = 0; i < PXM_GL_SHADER_MAX_TEXTURES; ++i) {
        // A texture without the owned flag is only forgotten. Clearing the slot and its flag lets
        // this run twice, as it does when free calls it after a successful dispose.
        if (x->textures[i] && x->textureowned[i]) pxm_object_free(x->textures[i]);
        x->textures[i] = nullptr;
        x->textureowned[i] = 0;
    }
    x->texturecount = 0;
}

t_pxm_result read_again(t_pxm_gl_shader *x) {
    t_atom a;
    // One atom is passed even when no file is set, since a read without an atom opens the file
    // dialog.
    atom_setsym(&a, x->file ? x->file : _pxm_sym_nothing);
    return pxm_gl_shader_read(x, nullptr, 1, &a);
}

}  // namespace

void KeepContext::restore() {
    // After an early restore() the destructor does nothing, so a context made current in between
    // stays current.
    if (restored_) return;
    restored_ = true;
    pxm_gl_set_context(before_);
}

ShaderContext::ShaderContext(t_pxm_gl_shader *x) : result_(PXM_ERR_GENERIC) {
    // The keep_ member has recorded the current context by now, before "setup" can change it. The
    // generic error stays as the result when x is null or no render answers.
    void *render = x ? pxm_object_method(x, words().get_render_ptr) : nullptr;
    if (render) result_ = result_of(pxm_object_method(render, words().setup));
}

t_pxm_result pxm_gl_shader_bind(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->reload)
        if (const t_pxm_result err = read_again(x)) return err;
    // A call without atoms leaves the previous drawing object in place.
    if (ac > 0 && av) x->drawobject = atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
    texture_message(x, words().bind);
    if (!x->built) {
        // The context that is drawing is remembered across the build, so that the back-end's bind
        // below runs in it whatever the build made current.
        KeepContext keep;
        t_pxm_result err = pxm_gl_shader_compile(x);
        pxm_gl_report_error("pxm.gl.shader: error compiling");
        if (!err) {
            err = pxm_gl_shader_link(x);
            pxm_gl_report_error("pxm.gl.shader: error linking");
        }
        keep.restore();
        if (err) return err;
    }
    // The lookup waits until here because a read or a compile above can change x->kind.
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    return b ? b->bind(x) : PXM_ERR_MISMATCH_TYPE;
}

t_pxm_result pxm_gl_shader_unbind(t_pxm_gl_shader *x, t_symbol *, long, t_atom *) {
    if (!x) return PXM_ERR_INVALID_PTR;
    texture_message(x, words().unbind);
    x->drawobject = nullptr;
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    return b ? b->unbind(x) : PXM_ERR_MISMATCH_TYPE;
}

t_pxm_result pxm_gl_shader_compile(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    // Noted before compile runs, because compile may change x->kind; the test after a failure
    // compares the kind before and after.
    const bool glsl = x->kind == shader_syms().glsl;
    const t_pxm_result err = b ? b->compile(x) : PXM_ERR_MISMATCH_TYPE;
    if (!err) return PXM_ERR_NONE;
    // The GLSL compiler handed the programs over to the Cg compiler, which went on with them.
    if (glsl && x->kind && x->kind != shader_syms().glsl) return PXM_ERR_NONE;
    pxm_gl_shader_dispose(x);
    return err;
}

t_pxm_result pxm_gl_shader_link(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    return b ? b->link(x) : PXM_ERR_MISMATCH_TYPE;
}

t_pxm_result pxm_gl_shader_destroy(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    const t_pxm_result err = b ? b->destroy(x) : PXM_ERR_NONE;
    x->paramsdirty = 1;
    return err;
}

t_pxm_result pxm_gl_shader_dispose(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    ShaderContext context(x);
    // GL names can only be deleted where they are valid, so without the destination's context the
    // shader keeps its state and the error goes back.
    if (const t_pxm_result err = context.result()) return err;
    // This must come before x->kind is cleared, since destroy finds the back-end through it.
    pxm_gl_shader_destroy(x);
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p) pxm_gl_shader_program_reset(p);
    x->reload = 0;
    x->file = nullptr;
    x->drawobject = nullptr;
    x->kind = nullptr;
    x->language = nullptr;
    x->unused1 = 0;
    x->cgcontext = nullptr;
    x->built = 0;
    x->paramsdirty = 1;
    release_textures(x);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_dest_changed(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->reload)
        if (const t_pxm_result err = read_again(x)) return err;
    x->paramsdirty = 1;
    // The link result is not passed on: a shader with nothing loaded still answers 0 to a change
    // of destination.
    pxm_gl_shader_link(x);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_dest_closing(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    ShaderContext context(x);
    if (const t_pxm_result err = context.result()) return err;
    pxm_gl_shader_destroy(x);
    return PXM_ERR_NONE;
}

void pxm_gl_shader_free(t_pxm_gl_shader *x) {
    if (!x) return;
    // Declared first, so its destructor runs last and the earlier context returns after
    // pxm_ob3d_free as well. It holds no pointer to x.
    KeepContext keep;
    pxm_gl_shader_dispose(x);
    // Without a destination nothing was disposed; the textures the shader made are its own to
    // free all the same (their GL names went with the destination's context).
    release_textures(x);
    if (x->xmldoc) pxm_object_free(x->xmldoc);
    x->xmldoc = nullptr;
    // The program objects may go only now, because dispose still resets them and hands the shader
    // to its back-end.
    for (auto &p : x->programs) {
        if (p) pxm_object_free(p);
        p = nullptr;
    }
    for (int i = 0; i < x->userparamcount && i < PXM_GL_SHADER_MAX_USERPARAMS; ++i) {
        if (x->userparams[i]) pxm_object_free(x->userparams[i]);
        x->userparams[i] = nullptr;
    }
    x->userparamcount = 0;
    for (int i = 0; i < x->programsettingcount && i < PXM_GL_SHADER_MAX_SETTINGS; ++i) {
        if (x->programsettings[i]) pxm_object_free(x->programsettings[i]);
        x->programsettings[i] = nullptr;
    }
    x->programsettingcount = 0;
    // This comes last because dispose above still asks x for its render.
    pxm_ob3d_free(x);
}

}  // namespace pxm::gl
