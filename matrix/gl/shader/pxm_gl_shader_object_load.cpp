// The implementation loader: one program element of a description becomes a loaded program of
// the back-end its language names, and the program learns where it came from.
#include <string>

#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_lang.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// The stage a program type loads as: anything but a vertex or geometry type is a fragment program.
int load_slot(t_symbol *type) {
    const ShaderSyms &s = shader_syms();
    if (type == s.vertex || type == s.vp) return PXM_GL_SHADER_VERTEX;
    if (type == s.geometry || type == s.gp) return PXM_GL_SHADER_GEOMETRY;
    return PXM_GL_SHADER_FRAGMENT;
}

t_pxm_result load_glsl(t_pxm_gl_shader *x, int slot, t_symbol *file, const char *text, long length) {
    const bool verbose = x->verbose != 0;
    if (verbose) post("pxm.gl.shader: attempting to load GLSL implementation.");
    // An unknown compiler choice is taken as "auto".
    const bool via_cg = x->compiler == gensym("internal");
    t_pxm_result err = PXM_ERR_NONE;
    if (!via_cg) {
        err = pxm_gl_shader_glsl_check_support(x);
        if (!err) {
            if (shader_has_name(file)) {
                t_atom a;
                atom_setsym(&a, file);
                if (slot == PXM_GL_SHADER_VERTEX) err = pxm_gl_shader_glsl_vertex_file(x, nullptr, 1, &a);
                else if (slot == PXM_GL_SHADER_FRAGMENT) err = pxm_gl_shader_glsl_fragment_file(x, nullptr, 1, &a);
            } else if (text && length > 0) {
                if (slot == PXM_GL_SHADER_VERTEX) err = pxm_gl_shader_glsl_vertex_text(x, text, length);
                else if (slot == PXM_GL_SHADER_GEOMETRY) err = pxm_gl_shader_glsl_geometry_text(x, text, length);
                else err = pxm_gl_shader_glsl_fragment_text(x, text, length);
            }
        }
        if (!err) return PXM_ERR_NONE;
    }
    if (verbose) post("pxm.gl.shader: attempting to load GLSL implementation via CG.");
    return pxm_gl_shader_cg_check_support(x);
}

}  // namespace

t_pxm_gl_shader_program *pxm_gl_shader_program_byfile(t_pxm_gl_shader *x, t_symbol *file) {
    if (!x || !shader_has_name(file)) return nullptr;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p && p->file == file) return p;
    return nullptr;
}

t_pxm_gl_shader_program *pxm_gl_shader_program_byprofile(t_pxm_gl_shader *x, t_symbol *profile) {
    if (!x || !shader_has_name(profile)) return nullptr;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p && p->profile == profile) return p;
    return nullptr;
}

t_pxm_result pxm_gl_shader_load_implementation(long textlength, t_pxm_gl_shader *x, t_symbol *language,
                                               t_symbol *name, t_symbol *file, t_symbol *type, long isobject,
                                               const char *text, t_symbol *profile, t_symbol *entry) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &s = shader_syms();
    const int slot = load_slot(type);
    t_pxm_result err;
    if (language == s.arb) {
        if (x->verbose) post("pxm.gl.shader: attempting to load ARB implementation.");
        err = pxm_gl_shader_asm_check_arb(x);
    } else if (language == s.nv) {
        if (x->verbose) post("pxm.gl.shader: attempting to load NV implementation.");
        err = pxm_gl_shader_asm_check_nv(x);
    } else if (language == s.glsl) {
        err = load_glsl(x, slot, file, text, textlength);
    } else if (language == s.cg) {
        if (x->verbose) post("pxm.gl.shader: attempting to load CG implementation.");
        err = pxm_gl_shader_cg_check_support(x);
    } else {
        error("pxm.gl.shader: unknown language type!");
        return PXM_ERR_GENERIC;
    }
    if (err) return err;

    t_pxm_gl_shader_program *p = pxm_gl_shader_program_byfile(x, file);
    if (!p) {
        const int found = pxm_gl_shader_program_slot(type);
        if (found >= 0) p = x->programs[found];
        else error("pxm.gl.shader: unkown shader program type %s", type ? type->name : "<null>");
    }
    if (!p) p = pxm_gl_shader_program_byprofile(x, profile);
    if (!p) {
        error("pxm.gl.shader: failed to load program!");
        return PXM_ERR_GENERIC;
    }
    x->language = language;
    const std::string key = std::string(shader_has_name(x->file) ? x->file->name : "<null>") + ":" +
                            (shader_has_name(name) ? name->name : "<null>");
    p->key = gensym(key.c_str());
    if (x->verbose) post("pxm.gl.shader: caching %s", key.c_str());
    p->name = name;
    p->isobject = static_cast<int32_t>(isobject);
    p->language = language;
    p->profile = profile;
    // A program keeps its entry ("main" after a reset) unless the description names one.
    if (p->entry && shader_has_name(entry)) p->entry = entry;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
