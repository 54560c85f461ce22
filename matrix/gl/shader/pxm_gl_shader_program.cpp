// The shader program class: construction, reset, and its parameter array.
#include "matrix/gl/shader/pxm_gl_shader_program.h"

#include <cstdlib>
#include <initializer_list>

#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Manages the record of one shader program: its source and compiled text, its profile id and an
// owned array of parameter pointers. Reset and free release these through the same two helpers,
// which leave null pointers and zero counts behind. The parameter array may hold null slots, and
// allocation, resizing, lookup and freeing all allow for them. The geometry settings arrive
// through three class methods and survive a reset.
t_class *g_program_class = nullptr;

template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

// Frees the parameter objects before the array that points to them, skipping empty slots left by a
// partly filled array.
void free_params(t_pxm_gl_shader_program *p) {
    if (p->params) {
        for (int32_t i = 0; i < p->paramcount; ++i)
            if (p->params[i]) pxm_object_free(p->params[i]);
        std::free(p->params);
    }
    p->params = nullptr;
    p->paramcount = 0;
}

// The two texts come from different allocators: source is a sysmem handle and compiled a malloc
// block. The profile id is not included, so callers free it themselves.
void free_text(t_pxm_gl_shader_program *p) {
    if (p->source) sysmem_freehandle(p->source);
    p->source = nullptr;
    std::free(p->compiled);
    p->compiled = nullptr;
    p->compiledsize = 0;
}

}  // namespace

t_pxm_result pxm_gl_shader_program_reset(t_pxm_gl_shader_program *p) {
    if (!p) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    free_text(p);
    free_params(p);
    std::free(p->profileid);
    p->profileid = nullptr;
    p->key = nullptr;
    p->name = y.none;
    p->file = y.none;
    p->isobject = 0;
    p->entry = y.main;
    p->source = sysmem_newhandle(16);
    // The remaining fields are set even without a handle, and the failure is reported only at the
    // end.
    if (p->source) {
        sysmem_lockhandle(p->source, 1);
        (*p->source)[0] = 0;
    }
    p->sourcelength = -1;
    p->instcount = 0;
    p->bindcount = 0;
    p->language = y.unknown;
    p->profile = nullptr;
    p->cgprogram = nullptr;
    p->cgargs = nullptr;
    p->type = y.unknown;
    p->gltarget = 0;
    p->stateflags = 0;
    p->moddate = 0;
    p->globject = -1;
    return p->source ? PXM_ERR_NONE : PXM_ERR_INVALID_PTR;
}

void pxm_gl_shader_program_free(t_pxm_gl_shader_program *p) {
    if (!p) return;
    free_text(p);
    free_params(p);
    std::free(p->profileid);
    p->profileid = nullptr;
}

t_pxm_gl_shader_program *pxm_gl_shader_program_new(t_symbol *) {
    if (!pxm_gl_shader_program_init()) return nullptr;
    auto *p = static_cast<t_pxm_gl_shader_program *>(pxm_object_alloc(g_program_class));
    if (!p) return nullptr;
    // Set here because reset leaves the geometry settings alone.
    p->input_type = _pxm_sym_nothing;
    p->output_type = _pxm_sym_nothing;
    pxm_gl_shader_program_reset(p);
    return p;
}

t_pxm_result pxm_gl_shader_program_allocparams(t_pxm_gl_shader_program *p, long n, long create) {
    if (!p) return PXM_ERR_INVALID_PTR;
    // The old parameters go first, so the array is empty after a zero n or a failure to get a new
    // one.
    free_params(p);
    p->stateflags = 0;
    if (n <= 0) return PXM_ERR_NONE;
    // Keeps both the byte size and the count within int32; with 8-byte pointers the limit is
    // 268435455 slots.
    if (n > INT32_MAX / static_cast<long>(sizeof(void *))) return PXM_ERR_INVALID_PTR;
    // Zeroed, because freeing and lookup read a null slot as empty.
    p->params = static_cast<t_pxm_gl_shader_param **>(std::calloc(static_cast<size_t>(n), sizeof(void *)));
    if (!p->params) return PXM_ERR_INVALID_PTR;
    // Set before the slots are filled, so that if creation fails halfway, free_params can still
    // release the parameters already made.
    p->paramcount = static_cast<int32_t>(n);
    if (!create) return PXM_ERR_NONE;
    for (long i = 0; i < n; ++i)
        if (!(p->params[i] = pxm_gl_shader_param_new(nullptr))) return PXM_ERR_INVALID_PTR;
    return PXM_ERR_NONE;
}

// Moves the pointers, not the parameters. Growing from 3 to 5 keeps slots 0 to 2 and leaves 3 and
// 4 null; shrinking from 5 to 2 frees the parameters in slots 2 to 4. Unlike allocparams it keeps
// stateflags.
t_pxm_result pxm_gl_shader_program_resizeparams(t_pxm_gl_shader_program *p, long n) {
    if (!p) return PXM_ERR_INVALID_PTR;
    if (n < 0) n = 0;
    if (n > INT32_MAX / static_cast<long>(sizeof(void *))) return PXM_ERR_INVALID_PTR;
    t_pxm_gl_shader_param **fresh = nullptr;
    if (n > 0) {
        fresh = static_cast<t_pxm_gl_shader_param **>(std::calloc(static_cast<size_t>(n), sizeof(void *)));
        // Returns before the old array is touched, so a failure leaves the program unchanged.
        if (!fresh) return PXM_ERR_INVALID_PTR;
    }
    for (int32_t i = 0; i < p->paramcount; ++i) {
        if (i < n)
            fresh[i] = p->params[i];
        else if (p->params[i])
            pxm_object_free(p->params[i]);  // the slots dropped would otherwise be lost
    }
    // Only the old array goes here; the parameters kept now belong to the new one.
    std::free(p->params);
    p->params = fresh;
    p->paramcount = static_cast<int32_t>(n);
    return PXM_ERR_NONE;
}

// Compares symbol pointers, which works because gensym gives the same pointer for equal names.
// Among duplicates the lowest slot wins.
t_pxm_gl_shader_param *pxm_gl_shader_program_findparam(t_pxm_gl_shader_program *p, t_symbol *name) {
    if (!p || !name || !name->name || !name->name[0] || !p->params) return nullptr;
    for (int32_t i = 0; i < p->paramcount && p->params[i]; ++i)
        if (p->params[i]->name == name) return p->params[i];
    return nullptr;
}

t_pxm_result pxm_gl_shader_program_vertices_out(t_pxm_gl_shader_program *p, long ac, t_atom *av) {
    if (p && ac > 0 && av) {
        const long type = atom_gettype(av);
        // An atom that is not a number counts as 0, and larger values are clamped to the int32
        // range, not wrapped.
        const t_atom_long v = type == A_LONG || type == A_FLOAT ? atom_getlong(av) : 0;
        p->vertices_out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_program_input_type(t_pxm_gl_shader_program *p, long ac, t_atom *av) {
    if (p && ac > 0 && av) p->input_type = atom_getsym(av);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_program_output_type(t_pxm_gl_shader_program *p, long ac, t_atom *av) {
    if (p && ac > 0 && av) p->output_type = atom_getsym(av);
    return PXM_ERR_NONE;
}

t_class *pxm_gl_shader_program_init() {
    if (g_program_class) return g_program_class;
    t_class *c = pxm_class_new("pxm_gl_shader_program", fn(pxm_gl_shader_program_new),
                               fn(pxm_gl_shader_program_free), sizeof(t_pxm_gl_shader_program), A_DEFSYM, 0);
    if (!c) return nullptr;
    // These three take a count and atoms without a message symbol, unlike the parameter class's
    // "setvalueof", which is registered with A_GIMME.
    pxm_class_addmethod(c, fn(pxm_gl_shader_program_vertices_out), "vertices_out", A_CANT, 0);
    pxm_class_addmethod(c, fn(pxm_gl_shader_program_input_type), "input_type", A_CANT, 0);
    pxm_class_addmethod(c, fn(pxm_gl_shader_program_output_type), "output_type", A_CANT, 0);
    pxm_class_register(c);
    // The returned symbols are not kept; the calls only put the names into the symbol table.
    for (const char *w : {"points", "lines", "line_strip", "triangles", "triangle_strip", "lines_adjacency",
                          "line_strip_adjacency", "triangles_adjacency", "triangle_strip_adjacency", "arbvp1",
                          "arbfp1", "vp20", "fp20", "vp30", "fp30", "vp40", "fp40", "gp4vp", "gp4gp", "gp4fp",
                          "glslv", "glslg", "glslf"})
        gensym(w);
    shader_syms();
    // Stored last, so the early return above only hands out a class whose methods are registered.
    g_program_class = c;
    return c;
}

}  // namespace pxm::gl
