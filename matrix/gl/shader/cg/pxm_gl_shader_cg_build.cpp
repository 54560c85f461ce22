// Cg back-end: compiling the programs with the runtime (their compiled text kept and cached),
// loading them into GL, and destroying the runtime's objects again.
#include <cstdlib>
#include <cstring>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg_internal.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "pxm_library.h"
#include "rux_post.h"

namespace pxm::gl {

using namespace plat::cg;

namespace {

// Turns program text or object files into runtime programs, loads them into GL and tears them down
// again. Compilation makes the context and picks a profile on demand, then stores the runtime
// program and a copy of its compiled text in the slot. Loading compiles first if anything is
// missing, and marks the shader built once every used slot is loaded. For GLSL, compilation ends
// by converting the compiled text to ARB programs, which changes the shader's kind, so callers
// must test the kind again afterwards.
CgProgram program_of(const t_pxm_gl_shader_program *p) { return static_cast<CgProgram>(p->cgprogram); }
CgContext context_of(const t_pxm_gl_shader *x) { return static_cast<CgContext>(x->cgcontext); }

// The name handed to the runtime: null for the empty symbol.
const char *or_null(const t_symbol *s) { return shader_has_name(s) ? s->name : nullptr; }

// Keeps a copy of the compiled text in place of the program's old one. 0 or 'INVP'.
t_pxm_result keep_compiled(t_pxm_gl_shader_program *p, const char *text) {
    // The size counts the terminating NUL: the text "abc" is kept as 4 bytes with compiledsize 4.
    const size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (!copy) return PXM_ERR_INVALID_PTR;
    std::memcpy(copy, text, n);
    // The old text is freed only once the copy exists, so a failed allocation leaves the former
    // text and size in place.
    std::free(p->compiled);
    p->compiled = copy;
    p->compiledsize = static_cast<int32_t>(n);
    return PXM_ERR_NONE;
}

// One program made by the runtime, its compiled text kept and cached.
t_pxm_result compile_one(t_pxm_gl_shader *x, int slot, bool glsl) {
    t_pxm_gl_shader_program *p = x->programs[slot];
    CgRuntime &cg = cg_runtime();
    const char **options = const_cast<const char **>(p->cgargs);
    if (glsl) {
        // A cache hit ends the work before a context, a profile or a runtime program is made.
        if (pxm_gl_shader_cache_lookup(p) == PXM_ERR_NONE) return PXM_ERR_NONE;
        options = const_cast<const char **>(pxm_gl_shader_glslcg_args());
    }
    if (pxm_gl_shader_cg_create_context(x) || !x->cgcontext) return PXM_ERR_GENERIC;
    if (pxm_gl_shader_cg_choose_profile(slot, x) || !p->profileid) return PXM_ERR_GENERIC;
    CgProgram made = nullptr;
    // An object file wins over source text. When neither is present nothing is made, and the null
    // program is treated as a failure further down.
    if (p->isobject && shader_has_name(p->file))
        made = cg.cgCreateProgramFromFile(context_of(x), kObject, p->file->name, *p->profileid, or_null(p->entry), options);
    else if (p->source && p->sourcelength > 0)
        made = cg.cgCreateProgram(context_of(x), kSource, *p->source, *p->profileid, or_null(p->entry), options);
    // Checked before the new program is stored, so on an error the slot still holds its former one
    // and the new one is destroyed here.
    if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error creating CG program")) {
        if (made) cg.cgDestroyProgram(made);
        pxm_gl_shader_dispose(x);
        return err;
    }
    if (!made) {
        pxm_gl_shader_dispose(x);
        return PXM_ERR_GENERIC;
    }
    // A program compiled again lets its former runtime program go.
    if (p->cgprogram) {
        cg.cgDestroyProgram(program_of(p));
        for (int i = 0; i < p->paramcount && p->params[i]; ++i) p->params[i]->cghandle = nullptr;
    }
    p->cgprogram = made;
    const char *compiled = cg.cgGetProgramString(made, kCompiledProgram);
    if (compiled && compiled[0])
        if (const t_pxm_result err = keep_compiled(p, compiled)) return err;
    // A program loaded by message has no key: there is nothing to share it under.
    if (p->key && pxm_gl_shader_cache_store(p)) error("pxm.gl.shader: error storing program in shader cache.");
    return PXM_ERR_NONE;
}

}  // namespace

// A true result also guarantees that the slot's program is not null, which the callers rely on
// when they dereference it. The slot must be 0 to 2; it is not checked.
bool cg_slot_used(const t_pxm_gl_shader *x, int slot) {
    const t_pxm_gl_shader_program *p = x->programs[slot];
    if (!p || (slot == PXM_GL_SHADER_GEOMETRY && !p->key)) return false;
    return (p->source && p->sourcelength > 0) || (p->isobject && shader_has_name(p->file));
}

t_pxm_result pxm_gl_shader_cg_compile(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    x->kind = y.cg;
    const bool glsl = x->language == y.glsl;
    for (int slot = 0; slot < 3; ++slot) {
        // A null slot ends the loop, so programs in later slots are not compiled.
        if (!x->programs[slot]) break;
        if (!cg_slot_used(x, slot)) continue;
        if (const t_pxm_result err = compile_one(x, slot, glsl)) return err;
    }
    return glsl ? pxm_gl_shader_glslcg_convert(x) : PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_load(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    if (x->kind != y.cg) return PXM_ERR_MISMATCH_TYPE;
    if (!x->cgcontext)
        if (const t_pxm_result err = pxm_gl_shader_cg_compile(x)) return err;
    if (x->kind != y.cg) return PXM_ERR_NONE;
    for (int slot = 0; slot < 3; ++slot) {
        // One call compiles every used slot, so the search stops at the first one that lacks a
        // program.
        if (cg_slot_used(x, slot) && !x->programs[slot]->cgprogram) {
            if (const t_pxm_result err = pxm_gl_shader_cg_compile(x)) return err;
            break;
        }
    }
    CgRuntime &cg = cg_runtime();
    for (int slot = 0; slot < 3; ++slot) {
        if (!cg_slot_used(x, slot)) continue;
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p->cgprogram) {
            error("pxm.gl.shader: error linking CG programs");
            pxm_gl_shader_dispose(x);
            return PXM_ERR_GENERIC;
        }
        cg.cgGLLoadProgram(program_of(p));
        if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error creating CG program")) {
            pxm_gl_shader_dispose(x);
            return err;
        }
    }
    // Reached only when every used slot loaded without an error.
    x->built = 1;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_delete_program(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().cg) return PXM_ERR_MISMATCH_TYPE;
    // Unbinding reads the program and profile of each slot, so it has to come before either is
    // released. It covers the whole shader, not just this program.
    pxm_gl_shader_cg_unbind(x);
    if (!p) return PXM_ERR_NONE;
    CgRuntime &cg = cg_runtime();
    if (p->cgprogram) {
        cg.cgDestroyProgram(program_of(p));
        // The null makes a second call skip this part. The compiled text is left alone, and the
        // GLSL conversion depends on that: it reads the text after deleting the Cg objects.
        p->cgprogram = nullptr;
        // The program's parameter handles went with it.
        for (int i = 0; i < p->paramcount && p->params[i]; ++i) p->params[i]->cghandle = nullptr;
        if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error destroying CG program"))
            return err;
    }
    if (p->profileid) {
        cg.cgGLDisableProfile(*p->profileid);
        // The profile number sits in a heap block allocated when the profile was chosen; null
        // means that none is held.
        std::free(p->profileid);
        p->profileid = nullptr;
        if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error disabling CG profile"))
            return err;
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_delete(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (x->kind != shader_syms().cg) return PXM_ERR_MISMATCH_TYPE;
    pxm_gl_shader_cg_unbind(x);
    for (int slot = 0; slot < 3; ++slot) {
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p || (slot == PXM_GL_SHADER_GEOMETRY && !p->key)) continue;
        if (const t_pxm_result err = pxm_gl_shader_cg_delete_program(x, p)) return err;
    }
    // The programs go first, because destroying a context invalidates the handles of what was made
    // in it.
    if (x->cgcontext) cg_runtime().cgDestroyContext(context_of(x));
    x->cgcontext = nullptr;
    // Keeps the error check from asking a destroyed context for its listing.
    cg_last_context() = nullptr;
    x->built = 0;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
