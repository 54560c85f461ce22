// The implementation loader: one program element of a description becomes a loaded program of
// the back-end its language names, and the program learns where it came from.
#include <string>

#include "matrix/gl/shader/asm/pxm_gl_shader_asm.h"
#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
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
    // A null or unknown type is no error at this point; pxm_gl_shader_load_implementation looks at
    // the type again when it searches for the loaded program.
    const ShaderSyms &s = shader_syms();
    if (type == s.vertex || type == s.vp) return PXM_GL_SHADER_VERTEX;
    if (type == s.geometry || type == s.gp) return PXM_GL_SHADER_GEOMETRY;
    return PXM_GL_SHADER_FRAGMENT;
}

// A file's loader takes the file as one symbol atom.
t_pxm_result with_file(t_pxm_gl_shader *x, t_symbol *file, t_symbol *selector,
                       t_pxm_result (*load)(t_pxm_gl_shader *, t_symbol *, long, t_atom *)) {
    // The atom lives only as long as this call, so the loader must take what it needs before it
    // returns.
    t_atom a;
    atom_setsym(&a, file);
    return load(x, selector, 1, &a);
}

// Assembly programs: a geometry program loads nothing and is no failure.
t_pxm_result load_asm(t_pxm_gl_shader *x, int slot, t_symbol *file, const char *text, long length) {
    // The zero lets pxm_gl_shader_load_implementation carry on with its search for the program.
    if (slot == PXM_GL_SHADER_GEOMETRY) return PXM_ERR_NONE;
    const bool vertex = slot == PXM_GL_SHADER_VERTEX;
    // A named file wins over inline text. An element with neither loads nothing and still answers
    // 0.
    if (shader_has_name(file))
        return with_file(x, file, nullptr, vertex ? pxm_gl_shader_asm_vertex_file : pxm_gl_shader_asm_fragment_file);
    if (!text || length <= 0) return PXM_ERR_NONE;
    return vertex ? pxm_gl_shader_asm_vertex_text(x, text, length) : pxm_gl_shader_asm_fragment_text(x, text, length);
}

t_pxm_result load_glsl(t_pxm_gl_shader *x, int slot, t_symbol *file, const char *text, long length) {
    const bool verbose = x->verbose != 0;
    if (verbose) post("pxm.gl.shader: attempting to load GLSL implementation.");
    // An unknown compiler choice is taken as "auto".
    const bool via_cg = x->compiler == gensym("internal");
    t_pxm_result err = PXM_ERR_NONE;
    // With the "internal" choice the GLSL compiler is not tried at all. Otherwise Cg is the second
    // attempt after an error from either the support check or the loader.
    if (!via_cg) {
        err = pxm_gl_shader_glsl_check_support(x);
        if (!err) {
            if (shader_has_name(file)) {
                if (slot == PXM_GL_SHADER_VERTEX) err = with_file(x, file, nullptr, pxm_gl_shader_glsl_vertex_file);
                else if (slot == PXM_GL_SHADER_FRAGMENT) err = with_file(x, file, nullptr, pxm_gl_shader_glsl_fragment_file);
            } else if (text && length > 0) {
                if (slot == PXM_GL_SHADER_VERTEX) err = pxm_gl_shader_glsl_vertex_text(x, text, length);
                else if (slot == PXM_GL_SHADER_GEOMETRY) err = pxm_gl_shader_glsl_geometry_text(x, text, length);
                else err = pxm_gl_shader_glsl_fragment_text(x, text, length);
            }
        }
        // A zero also ends the attempt for an element that had neither file nor text; only a
        // failure goes on to Cg.
        if (!err) return PXM_ERR_NONE;
    }
    if (verbose) post("pxm.gl.shader: attempting to load GLSL implementation via CG.");
    // The earlier GLSL error is overwritten here, so the caller sees the outcome of the Cg attempt
    // alone.
    if ((err = pxm_gl_shader_cg_check_support(x))) return err;
    if (shader_has_name(file)) {
        // These loaders take the bare atom without a selector or count, so with_file does not fit
        // them.
        t_atom a;
        atom_setsym(&a, file);
        if (slot == PXM_GL_SHADER_VERTEX) return pxm_gl_shader_glslcg_vertex_file(x, &a);
        if (slot == PXM_GL_SHADER_GEOMETRY) return pxm_gl_shader_glslcg_geometry_file(x, &a);
        return pxm_gl_shader_glslcg_fragment_file(x, &a);
    }
    if (!text || length <= 0) return PXM_ERR_NONE;
    // The length comes before the text here, the reverse of the other text loaders.
    if (slot == PXM_GL_SHADER_VERTEX) return pxm_gl_shader_glslcg_vertex_text(x, length, text);
    if (slot == PXM_GL_SHADER_GEOMETRY) return pxm_gl_shader_glslcg_geometry_text(x, length, text);
    return pxm_gl_shader_glslcg_fragment_text(x, length, text);
}

t_pxm_result load_cg(t_pxm_gl_shader *x, int slot, t_symbol *file, long isobject, const char *text, long length) {
    if (x->verbose) post("pxm.gl.shader: attempting to load CG implementation.");
    if (const t_pxm_result err = pxm_gl_shader_cg_check_support(x)) return err;
    if (shader_has_name(file)) {
        // The selector carries the isobject flag to the file loader: any nonzero value sends
        // "object" and 0 sends "source". The assembly and GLSL file loaders get a null selector
        // instead.
        t_symbol *selector = gensym(isobject ? "object" : "source");
        if (slot == PXM_GL_SHADER_VERTEX) return with_file(x, file, selector, pxm_gl_shader_cg_vertex_file);
        if (slot == PXM_GL_SHADER_GEOMETRY) return with_file(x, file, selector, pxm_gl_shader_cg_geometry_file);
        return with_file(x, file, selector, pxm_gl_shader_cg_fragment_file);
    }
    if (!text || length <= 0) return PXM_ERR_NONE;
    if (slot == PXM_GL_SHADER_VERTEX) return pxm_gl_shader_cg_vertex_text(x, text, length);
    if (slot == PXM_GL_SHADER_GEOMETRY) return pxm_gl_shader_cg_geometry_text(x, text, length);
    return pxm_gl_shader_cg_fragment_text(x, text, length);
}

}  // namespace

t_pxm_gl_shader_program *pxm_gl_shader_program_byfile(t_pxm_gl_shader *x, t_symbol *file) {
    // Without the name test, a null symbol would match the first program whose own file is unset,
    // which would label the wrong program after loading inline text.
    if (!x || !shader_has_name(file)) return nullptr;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p && p->file == file) return p;
    return nullptr;
}

t_pxm_gl_shader_program *pxm_gl_shader_program_byprofile(t_pxm_gl_shader *x, t_symbol *profile) {
    if (!x || !shader_has_name(profile)) return nullptr;
    // Symbols are compared as pointers, and the first match in slot order wins when programs share
    // a profile.
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p && p->profile == profile) return p;
    return nullptr;
}

t_pxm_result pxm_gl_shader_load_implementation(long textlength, t_pxm_gl_shader *x, t_symbol *language,
                                               t_symbol *name, t_symbol *file, t_symbol *type, long isobject,
                                               const char *text, t_symbol *profile, t_symbol *entry) {
    // The work has two halves: the language picks a loader, then the loaded program is found and
    // labelled. When the loader fails, none of the labels below are written.
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &s = shader_syms();
    const int slot = load_slot(type);
    t_pxm_result err;
    // Both assembly languages share one loader and differ only in the support check that comes
    // before it.
    if (language == s.arb || language == s.nv) {
        const bool arb = language == s.arb;
        if (x->verbose) post("pxm.gl.shader: attempting to load %s implementation.", arb ? "ARB" : "NV");
        err = arb ? pxm_gl_shader_asm_check_arb(x) : pxm_gl_shader_asm_check_nv(x);
        if (!err) err = load_asm(x, slot, file, text, textlength);
    } else if (language == s.glsl) {
        err = load_glsl(x, slot, file, text, textlength);
    } else if (language == s.cg) {
        err = load_cg(x, slot, file, isobject, text, textlength);
    } else {
        error("pxm.gl.shader: unknown language type!");
        return PXM_ERR_GENERIC;
    }
    if (err) return err;

    // The program is sought by source file, then by the slot of its type, then by profile. Inline
    // text has no file, so for it the type decides.
    t_pxm_gl_shader_program *p = pxm_gl_shader_program_byfile(x, file);
    if (!p) {
        // A negative slot stands for a type without a program slot. It is reported but does not
        // end the search, since the profile may still find the program.
        const int found = pxm_gl_shader_program_slot(type);
        if (found >= 0) p = x->programs[found];
        else error("pxm.gl.shader: unkown shader program type %s", type ? type->name : "<null>");
    }
    if (!p) p = pxm_gl_shader_program_byprofile(x, profile);
    if (!p) {
        error("pxm.gl.shader: failed to load program!");
        return PXM_ERR_GENERIC;
    }
    // This records the language the description named. It can differ from x->kind, which selects
    // the back-end, when GLSL code went through Cg.
    x->language = language;
    // The key joins file and program name: "blur.xml" and "main" give "blur.xml:main", and a
    // missing part reads "<null>".
    const std::string key = std::string(shader_has_name(x->file) ? x->file->name : "<null>") + ":" +
                            (shader_has_name(name) ? name->name : "<null>");
    p->key = gensym(key.c_str());
    if (x->verbose) post("pxm.gl.shader: caching %s", key.c_str());
    // These fields are replaced even when the new value is null, unlike the entry further down.
    p->name = name;
    p->isobject = static_cast<int32_t>(isobject);
    p->language = language;
    p->profile = profile;
    // A program keeps its entry ("main" after a reset) unless the description names one.
    if (p->entry && shader_has_name(entry)) p->entry = entry;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
