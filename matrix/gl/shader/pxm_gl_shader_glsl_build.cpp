// GLSL back-end: compiling the programs, linking them into one program object, their info logs,
// and deleting the GL objects again.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl_macros.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_post.h"

namespace pxm::gl {

namespace {

// Turns the loaded GLSL texts of a shader into one linked GL program and deletes the GL objects
// again. Linking compiles first when a loaded stage has no shader object; compiling keeps each
// object in its program's globject, and linking attaches these and keeps the result in x->built.
// When the driver rejects a stage or the link, the info log is read, and it is either posted or,
// if it refuses rectangle samplers, makes the shader change over to Cg through x->kind. The delete
// functions act only while kind is glsl, so deleting has to come before changing kind.
std::function<void(std::string &)> g_log_hook;

// The GL shader type of a program type; 0 for a stage never loaded.
GLenum shader_type(const t_pxm_gl_shader_program *p) {
    // A length of 0 still counts as loaded: an empty text gets a shader object like any other,
    // while -1 means there is no text.
    if (p->sourcelength < 0) return 0;
    switch (pxm_gl_shader_program_slot(p->type)) {
    case PXM_GL_SHADER_VERTEX: return GL_VERTEX_SHADER_ARB;
    case PXM_GL_SHADER_GEOMETRY: return GL_GEOMETRY_SHADER_EXT;
    case PXM_GL_SHADER_FRAGMENT:
        // "pixel" and "ps" are fragment words of descriptions, not of GLSL loads.
        return p->type == shader_syms().fragment || p->type == shader_syms().fp ? GL_FRAGMENT_SHADER_ARB : 0;
    default: return 0;
    }
}

// After shader objects were deleted: their check, then the linked program and its check.
void delete_linked(t_pxm_gl_shader *x) {
    pxm_gl_report_error("pxm.gl.shader: error deleting GLSL program object");
    if (x->built) {
        _pxm_gl_get_proctable()->glDeleteObjectARB(static_cast<GLhandleARB>(x->built));
        x->built = 0;
    }
    pxm_gl_report_error("pxm.gl.shader: error deleting GLSL shader object");
}

const char *name_of(const t_symbol *s) { return s && s->name ? s->name : "<null>"; }

// The file a program's text came from: its own, else the description it is written in.
const char *file_of(const t_pxm_gl_shader *x, const t_pxm_gl_shader_program *p) {
    // Symbols that are null, empty or the reset value are passed over, so a program loaded as
    // plain text, whose file begin_load leaves empty, is reported under the shader's own file.
    for (const t_symbol *f : {p->file, x->file})
        if (f && f->name && f->name[0] && f != shader_syms().none) return f->name;
    return "<null>";
}

}  // namespace

// Makes a new shader object for every loaded stage, stopping at the first failure with no GLSL
// object left behind. An error is also returned when the log reader has handed the shader to Cg,
// so callers that need the outcome must look at x->kind.
t_pxm_result pxm_gl_shader_glsl_compile(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (const t_pxm_result err = pxm_gl_shader_glsl_check_support(x)) return err;
    // This runs before kind is set: if the shader was of another kind, the call returns at once
    // and touches nothing.
    pxm_gl_shader_glsl_delete(x);
    x->kind = y.glsl;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        const GLenum type = shader_type(p);
        if (!type) continue;
        // The driver's preprocessor would grow a text of nested macros without end, on this
        // thread: such a text never reaches it.
        if (p->source && p->sourcelength > 0 &&
            !pxm_gl_shader_glsl_expansion_fits(*p->source, static_cast<size_t>(p->sourcelength))) {
            pxm_object_error(x, "pxm.gl.shader: GLSL program %s in %s: its macros expand past %ld tokens", name_of(p->name),
                             file_of(x, p), static_cast<long>(kGlslMostExpandedTokens));
            // Stages earlier in the loop may already have shader objects; they go too, so no
            // half-compiled set remains.
            pxm_gl_shader_glsl_delete(x);
            pxm_object_error(x, "pxm.gl.shader: GLSL program failed to compile.");
            return PXM_ERR_GENERIC;
        }
        const GLhandleARB object = _pxm_gl_get_proctable()->glCreateShaderObjectARB(type);
        if (!object) {
            pxm_object_error(x, "pxm.gl.shader: unable to create GLSL shader object");
            pxm_gl_shader_dispose(x);
            return PXM_ERR_GENERIC;
        }
        // The length is passed along with the text, so the driver reads exactly that many
        // characters and does not look for a NUL.
        const GLcharARB *text = p->source ? *p->source : "";
        const GLint length = p->sourcelength;
        _pxm_gl_get_proctable()->glShaderSourceARB(object, 1, &text, &length);
        _pxm_gl_get_proctable()->glCompileShaderARB(object);
        // Stored before the status is known, so that the delete on the failure path finds this
        // object and frees it.
        p->globject = static_cast<int32_t>(object);
        GLint compiled = 0;
        _pxm_gl_get_proctable()->glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
        if (compiled) {
            pxm_gl_report_error("pxm.gl.shader: error compiling GLSL program");
            continue;
        }
        pxm_gl_shader_glsl_log(x, object, name_of(p->name));
        // If the log reader changed kind to cg, this call does nothing, which leaves the programs
        // as the Cg compile left them; the test of kind below then also keeps the GLSL failure
        // message from being posted.
        pxm_gl_shader_glsl_delete(x);
        if (x->kind == y.glsl) pxm_object_error(x, "pxm.gl.shader: GLSL program failed to compile.");
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

// Hands the geometry program's vertex limit and primitive types to the program object. GL applies
// these parameters at the next link, so the call has to come before glLinkProgramARB.
void pxm_gl_shader_glsl_geometry_params(uint32_t program_object, t_pxm_gl_shader *x) {
    if (!x) return;
    const t_pxm_gl_shader_program *g = x->programs[PXM_GL_SHADER_GEOMETRY];
    if (!g) return;
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    t->glProgramParameteriEXT(program_object, GL_GEOMETRY_VERTICES_OUT_EXT, g->vertices_out);
    t->glProgramParameteriEXT(program_object, GL_GEOMETRY_INPUT_TYPE_EXT,
                              static_cast<GLint>(pxm_gl_shader_primitive_glenum(g->input_type)));
    t->glProgramParameteriEXT(program_object, GL_GEOMETRY_OUTPUT_TYPE_EXT,
                              static_cast<GLint>(pxm_gl_shader_primitive_glenum(g->output_type)));
    pxm_gl_report_error("pxm.gl.shader: error submitting program parameters");
}

// Builds x->built from the compiled stages. A driver that rejects the link gives
// PXM_ERR_INVALID_OBJ, and the shader objects are deleted as well, so a later link compiles all
// stages again.
t_pxm_result pxm_gl_shader_glsl_link(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.glsl) return PXM_ERR_MISMATCH_TYPE;
    // A loaded stage without its shader object is compiled first (which compiles them all).
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (p && shader_type(p) && p->globject < 0) {
            if (pxm_gl_shader_glsl_compile(x)) return PXM_ERR_GENERIC;
            break;
        }
    }
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    // The previous program is released before its number is overwritten; otherwise nothing would
    // refer to it any more.
    if (x->built) {
        t->glDeleteObjectARB(static_cast<GLhandleARB>(x->built));
        x->built = 0;
    }
    const GLhandleARB program = _pxm_gl_get_proctable()->glCreateProgramObjectARB();
    if (!program) {
        pxm_object_error(x, "pxm.gl.shader: unable to create GLSL program object");
        pxm_gl_shader_dispose(x);
        return PXM_ERR_GENERIC;
    }
    // Only stages that were loaded and compiled take part: a program of a fragment stage alone
    // links as well as one of every stage.
    for (int slot = 0; slot < 3; ++slot) {
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p) break;
        // A stage with no text still has globject -1 here, since compiling skipped it.
        if (p->globject < 0) continue;
        _pxm_gl_get_proctable()->glAttachObjectARB(program, static_cast<GLhandleARB>(p->globject));
        if (slot == PXM_GL_SHADER_GEOMETRY) pxm_gl_shader_glsl_geometry_params(program, x);
        if (const long err = pxm_gl_report_error("pxm.gl.shader: error attaching GLSL object for linking")) {
            // The new program is not yet in x->built, so no delete function would find it and it
            // has to be freed here.
            _pxm_gl_get_proctable()->glDeleteObjectARB(program);
            return err;
        }
    }
    _pxm_gl_get_proctable()->glLinkProgramARB(program);
    // Recorded before the link status is read, so that glsl_delete frees the program if linking
    // failed.
    x->built = static_cast<int32_t>(program);
    if (x->verbose) pxm_gl_shader_glsl_log(x, program, "pxm.gl.shader: error linking GLSL program");
    GLint linked = 0;
    _pxm_gl_get_proctable()->glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked) {
        pxm_gl_report_error("pxm.gl.shader: error linking GLSL program.");
        return PXM_ERR_NONE;
    }
    pxm_gl_shader_glsl_log(x, program, x->file && x->file->name[0] ? x->file->name : "<null>");
    pxm_gl_shader_glsl_delete(x);
    return PXM_ERR_INVALID_OBJ;
}

// Reads the info log of a shader or program object and decides what follows: an ordinary log is
// posted between two title lines, one with refused rectangle samplers starts the Cg compile. An
// empty log does neither.
void pxm_gl_shader_glsl_log(t_pxm_gl_shader *x, uint32_t object, const char *title) {
    GLint length = 0;
    _pxm_gl_get_proctable()->glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0) return;
    // One zeroed element more than the reported length keeps the buffer terminated even if the
    // driver fills all of it.
    std::vector<GLcharARB> read(static_cast<size_t>(length) + 1, 0);
    GLsizei got = 0;
    _pxm_gl_get_proctable()->glGetInfoLogARB(object, length, &got, read.data());
    // The driver's count is used only when it lies from 0 to length - 1. With length 10 and got 9,
    // nine characters are taken; with got 10 or -1, all ten are, and the resize below cuts them at
    // the first NUL.
    std::string log(read.data(), static_cast<size_t>(got >= 0 && got < length ? got : length));
    log.resize(std::strlen(log.c_str()));
    // The hook gets the string by reference before the search, so a change it makes also decides
    // between posting and the Cg route.
    if (g_log_hook) g_log_hook(log);
    // A driver whose compiler takes no rectangle samplers hands the shader to the Cg compiler.
    int refusals = 0;
    for (const char *word : {"'sampler1DRect' : Reserved word", "'sampler2DRect' : Reserved word",
                             "'sampler3DRect' : Reserved word"})
        for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++refusals;
    if (!refusals) {
        if (!title) title = "<null>";
        pxm_object_error(x, "-- START GLSL INFO LOG: %s --", title);
        pxm_gl_shader_post_text(log.c_str());
        pxm_object_error(x, "-- END GLSL INFO LOG: %s --", title);
        return;
    }
    if (x->verbose) {
        for (int i = 0; i < refusals; ++i) {
            post("pxm.gl.shader: native driver GLSL compiler failed to compile program");
            post("pxm.gl.shader: attempting to compile GLSL via CG compiler");
        }
    }
    // The GLSL objects must go while kind is still glsl, because glsl_delete refuses any other
    // kind.
    pxm_gl_shader_glsl_delete(x);
    x->kind = shader_syms().cg;
    pxm_gl_shader_cg_compile(x);
}

void pxm_gl_shader_glsl_set_log_hook(std::function<void(std::string &)> hook) { g_log_hook = std::move(hook); }

// Drops one stage's shader object together with the linked program that used it. Other stages keep
// theirs, but the next link finds this one missing if it is loaded and then compiles them all.
// With a null program only the linked one is deleted.
t_pxm_result pxm_gl_shader_glsl_delete_program(t_pxm_gl_shader_program *p, t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().glsl) return PXM_ERR_MISMATCH_TYPE;
    // GL only marks a program for deletion while it is in use, so it is unbound first.
    pxm_gl_shader_glsl_unbind(x);
    if (p && p->globject > 0) _pxm_gl_get_proctable()->glDeleteObjectARB(static_cast<GLhandleARB>(p->globject));
    if (p) p->globject = -1;
    delete_linked(x);
    return PXM_ERR_NONE;
}

// Deletes the shader objects of all stages and the linked program, and can be repeated: globject
// returns to -1 and built to 0, which later calls skip.
t_pxm_result pxm_gl_shader_glsl_delete(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().glsl) return PXM_ERR_MISMATCH_TYPE;
    pxm_gl_shader_glsl_unbind(x);
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) continue;
        if (p->globject > 0) _pxm_gl_get_proctable()->glDeleteObjectARB(static_cast<GLhandleARB>(p->globject));
        p->globject = -1;
    }
    delete_linked(x);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
