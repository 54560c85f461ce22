// Cg back-end: the runtime's errors, the support test, the context, the profile of each program,
// and the loaders of program text and files.
#include <cstdlib>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg_internal.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

using namespace plat::cg;

namespace {

// Prepares programs for the Cg compiler and holds the services the other Cg sources call: error
// reporting, the hardware test, context creation and profile choice. The loaders for each stage
// all pass through one common opening step, which tests support, releases the stage's old runtime
// objects and resets its description; text is then stored or a file read. Nothing is compiled at
// this point. The context made last is shared by all shaders, so that the error check can fetch
// its listing without being given a shader.
CgContext g_last_context = nullptr;

struct Profile {
    const char *name;
    int32_t number;
};
// Searched in both directions, by number and by name, so both must stay unique.
constexpr Profile kProfiles[] = {
    {"arbvp1", kProfileARBVP1}, {"arbfp1", kProfileARBFP1}, {"vp20", kProfileVP20},   {"fp20", kProfileFP20},
    {"vp30", kProfileVP30},     {"fp30", kProfileFP30},     {"vp40", kProfileVP40},   {"fp40", kProfileFP40},
    {"gp4fp", kProfileGPUFP},   {"gp4vp", kProfileGPUVP},   {"gp4gp", kProfileGPUGP},
};

// The profile class of a program type.
int32_t profile_class(t_symbol *type) {
    const ShaderSyms &y = shader_syms();
    if (type == y.vertex || type == y.vp) return kGLVertex;
    if (type == y.geometry || type == y.gp) return kGLGeometry;
    return kGLFragment;
}

const char *name_of(const t_symbol *s) { return s && s->name ? s->name : "<null>"; }

// The steps every loader shares up to the text: support, the stage's program, its old runtime
// objects, the kind, the option list and the program's name, file and type.
t_pxm_gl_shader_program *begin_load(t_pxm_gl_shader *x, int slot, t_symbol *stage, t_symbol *file,
                                    t_pxm_result *err) {
    if (!x) {
        *err = PXM_ERR_INVALID_PTR;
        return nullptr;
    }
    // On failure the error goes out through err and null is returned, so callers must test the
    // pointer first.
    if ((*err = pxm_gl_shader_cg_check_support(x))) return nullptr;
    t_pxm_gl_shader_program *p = x->programs[slot];
    if (!p) {
        *err = PXM_ERR_INVALID_OBJ;
        return nullptr;
    }
    const ShaderSyms &y = shader_syms();
    // Must run before the kind is set below: deletion refuses a shader of another kind, which
    // holds no Cg objects to release here. It also unbinds the shader's other programs.
    if (x->kind == y.cg) pxm_gl_shader_cg_delete_program(x, p);
    x->kind = y.cg;
    // The language has to be set before loading, as the GLSL loaders do; otherwise the program
    // gets no option list.
    p->cgargs = x->language == y.glsl ? pxm_gl_shader_glslcg_args() : nullptr;
    p->name = _pxm_sym_nothing;
    p->file = file;
    p->type = stage;
    return p;
}

t_pxm_result load_text(t_pxm_gl_shader *x, int slot, t_symbol *stage, const char *text, long length) {
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, stage, _pxm_sym_nothing, &err);
    return p ? pxm_gl_shader_program_settext(x, p, text, length) : err;
}

t_pxm_result load_file(t_pxm_gl_shader *x, int slot, t_symbol *stage, t_symbol *s, long ac, t_atom *av) {
    // Only a symbol in the first atom names a file; a missing or numeric argument gives the empty
    // symbol.
    t_symbol *file = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    t_pxm_result err = PXM_ERR_NONE;
    t_pxm_gl_shader_program *p = begin_load(x, slot, stage, file, &err);
    if (!p) return err;
    // A compiled program is read by the runtime when it is made.
    if (s == gensym("object")) return PXM_ERR_NONE;
    return pxm_gl_shader_program_readfile(x, p) ? PXM_ERR_DATA_UNAVAILABLE : PXM_ERR_NONE;
}

}  // namespace

CgContext &cg_last_context() { return g_last_context; }

t_symbol *cg_profile_symbol(int32_t number) {
    for (const Profile &p : kProfiles)
        if (p.number == number) return gensym(p.name);
    return nullptr;
}

int32_t cg_profile_number(t_symbol *profile) {
    if (!profile) return kProfileUnknown;
    for (const Profile &p : kProfiles)
        if (gensym(p.name) == profile) return p.number;
    return kProfileUnknown;
}

t_pxm_result pxm_gl_shader_cg_check_error(const char *label) {
    CgRuntime &cg = cg_runtime();
    // Reading the error also resets it in the runtime, so it is read once and kept. A check
    // therefore belongs directly after the calls it is meant to cover.
    const int32_t e = cg.cgGetError();
    if (e == kNoError) return PXM_ERR_NONE;
    t_pxm_result result = PXM_ERR_NONE;
    // A posted message or a posted listing turns the result into a failure.
    if (const char *message = cg.cgGetErrorString(e)) {
        error("pxm.gl.shader: %s : %s", label ? label : "", message);
        result = PXM_ERR_GENERIC;
    }
    const char *listing = g_last_context ? cg.cgGetLastListing(g_last_context) : nullptr;
    if (listing && listing[0]) {
        error("-- START CG INFO LOG --");
        pxm_gl_shader_post_text(listing);
        error("-- END CG INFO LOG --");
        result = PXM_ERR_GENERIC;
    }
    return result;
}

t_pxm_result pxm_gl_shader_cg_check_support(t_pxm_gl_shader *) {
    CgRuntime &cg = cg_runtime();
    // Both profiles are tested before deciding, so hardware lacking both gets both messages.
    // Geometry support is not part of the test.
    const bool vertex = cg.cgGLIsProfileSupported(kProfileARBVP1);
    if (!vertex) error("pxm.gl.shader: graphics hardware is not capable of running CG vertex programs.");
    const bool fragment = cg.cgGLIsProfileSupported(kProfileARBFP1);
    if (!fragment) error("pxm.gl.shader: graphics hardware is not capable of running CG fragment programs.");
    if (vertex && fragment) return PXM_ERR_NONE;
    error("pxm.gl.shader: CG not supported for current hardware config.");
    return PXM_ERR_HW_UNAVAILABLE;
}

t_pxm_result pxm_gl_shader_cg_create_context(t_pxm_gl_shader *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // An existing context is kept, so compiling several slots shares one.
    if (x->cgcontext) return PXM_ERR_NONE;
    CgRuntime &cg = cg_runtime();
    CgContext c = cg.cgCreateContext();
    // The context is not stored in the shader until it has passed both checks, so a failed one is
    // destroyed here.
    if (const t_pxm_result err = pxm_gl_shader_cg_check_error("pxm.gl.shader: error creating CG context to compile")) {
        if (c) cg.cgDestroyContext(c);
        return err;
    }
    if (!c || !cg.cgIsContext(c)) {
        error("pxm.gl.shader.cg: unable to create CG context.");
        if (c) cg.cgDestroyContext(c);
        x->cgcontext = nullptr;
        g_last_context = nullptr;
        return PXM_ERR_GENERIC;
    }
    x->cgcontext = c;
    g_last_context = c;
    return PXM_ERR_NONE;
}

// Tries the program's own profile first and falls back to the latest one of its stage. If "vp40"
// is asked for on a vertex program and is not supported, an error is posted and the latest vertex
// profile is tried; only if that fails as well is the hardware reported unavailable.
t_pxm_result pxm_gl_shader_cg_choose_profile(long slot, t_pxm_gl_shader *x) {
    if (!x || slot < 0 || slot >= 3) return PXM_ERR_GENERIC;
    t_pxm_gl_shader_program *p = x->programs[slot];
    if (!p) return PXM_ERR_INVALID_PTR;
    CgRuntime &cg = cg_runtime();
    const int32_t cls = profile_class(p->type);
    int32_t number = cg_profile_number(p->profile);
    // Reached for a null profile as well as for a name outside the table.
    if (number == kProfileUnknown) number = cg.cgGLGetLatestProfile(cls);
    if (!cg.cgGLIsProfileSupported(number)) {
        error("pxm.gl.shader: CG profile not supported for current hardware config: '%s'", name_of(p->profile));
        number = cg.cgGLGetLatestProfile(cls);
        if (!cg.cgGLIsProfileSupported(number)) {
            const char *text = cg.cgGetProfileString(number);
            error("pxm.gl.shader: CG profile not supported for current hardware config: '%s'", text ? text : "<null>");
            return PXM_ERR_HW_UNAVAILABLE;
        }
    }
    cg.cgGLSetOptimalOptions(number);
    // The choice is written back, so a later compile starts from it. A number outside the table
    // leaves the old symbol.
    if (t_symbol *s = cg_profile_symbol(number)) p->profile = s;
    if (x->verbose)
        post("pxm.gl.shader: using CG profile '%s' for program '%s'", name_of(p->profile), name_of(p->name));
    auto *block = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    if (!block) return PXM_ERR_INVALID_PTR;
    *block = number;
    // The former block is freed only after the new one was allocated, so running out of memory
    // keeps the earlier choice.
    std::free(p->profileid);
    p->profileid = block;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_cg_vertex_text(t_pxm_gl_shader *x, const char *text, long length) {
    return load_text(x, PXM_GL_SHADER_VERTEX, shader_syms().vertex, text, length);
}

t_pxm_result pxm_gl_shader_cg_geometry_text(t_pxm_gl_shader *x, const char *text, long length) {
    return load_text(x, PXM_GL_SHADER_GEOMETRY, shader_syms().geometry, text, length);
}

t_pxm_result pxm_gl_shader_cg_fragment_text(t_pxm_gl_shader *x, const char *text, long length) {
    return load_text(x, PXM_GL_SHADER_FRAGMENT, shader_syms().fragment, text, length);
}

t_pxm_result pxm_gl_shader_cg_vertex_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    return load_file(x, PXM_GL_SHADER_VERTEX, shader_syms().vertex, s, ac, av);
}

t_pxm_result pxm_gl_shader_cg_geometry_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    return load_file(x, PXM_GL_SHADER_GEOMETRY, shader_syms().geometry, s, ac, av);
}

t_pxm_result pxm_gl_shader_cg_fragment_file(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    return load_file(x, PXM_GL_SHADER_FRAGMENT, shader_syms().fragment, s, ac, av);
}

t_pxm_result pxm_gl_shader_cg_message(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 0 || !av) ac = 0;
    // With two or more arguments the first names the vertex file and the second the fragment file;
    // further ones are ignored. Each loader sees one atom, and a vertex failure stops before the
    // fragment file.
    if (ac >= 2) {
        const t_pxm_result err = pxm_gl_shader_cg_vertex_file(x, s, 1, av);
        return err ? err : pxm_gl_shader_cg_fragment_file(x, s, 1, av + 1);
    }
    const t_pxm_result err = pxm_gl_shader_cg_vertex_file(x, s, ac, av);
    return err ? pxm_gl_shader_cg_fragment_file(x, s, ac, av) : err;
}

}  // namespace pxm::gl
