// Parameters by name: setting them (loaded or kept for the next description), reading them back,
// listing them, and the geometry program's settings.
#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Sets, reads and lists shader parameters by name. When a description is loaded and no read is
// pending, new values go to the program's own parameter; if none has that name, or nothing is
// loaded, they are kept on the shader as user parameters. Geometry settings follow a similar path,
// but changing one on a loaded shader also links the programs again in the destination's context.
// Reading and listing look only at the loaded programs, not at the kept values.
constexpr int kMaxUserParams = PXM_GL_SHADER_MAX_USERPARAMS - 1;
constexpr int kMaxListed = 256;

// A missing atom, an atom of another type and an empty name all give null, so callers need just
// one test.
t_symbol *name_of(long ac, const t_atom *av) {
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) return nullptr;
    t_symbol *s = atom_getsym(av);
    return shader_has_name(s) ? s : nullptr;
}

// Whether the loaded programs are the ones to address (no read pending, a description set).
bool loaded(const t_pxm_gl_shader *x) { return !x->reload && shader_has_name(x->file); }

bool has_state(const t_pxm_gl_shader_param *p) { return shader_has_name(p->state); }

void answer_atoms(t_atom *rv, long n, t_atom *atoms) {
    // With nothing to answer, rv keeps what the caller put in it and no empty array is made.
    if (!rv || n <= 0 || !atoms) return;
    if (void *array = object_new(gensym("nobox"), gensym("atomarray"), n, atoms))
        atom_setobj(rv, static_cast<t_object *>(array));
}

// The geometry program's settings by name.
t_pxm_result apply_setting(t_pxm_gl_shader_program *p, t_symbol *name, long ac, t_atom *av) {
    if (!p) return PXM_ERR_INVALID_PTR;
    if (name == gensym("vertices_out")) return pxm_gl_shader_program_vertices_out(p, ac, av);
    if (name == gensym("input_type")) return pxm_gl_shader_program_input_type(p, ac, av);
    if (name == gensym("output_type")) return pxm_gl_shader_program_output_type(p, ac, av);
    // A name that is none of the three settings is ignored without an error.
    return PXM_ERR_NONE;
}

}  // namespace

t_pxm_gl_shader_param *pxm_gl_shader_findparam(t_pxm_gl_shader *x, t_symbol *name) {
    if (!x || !shader_has_name(name)) return nullptr;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p)
            if (t_pxm_gl_shader_param *found = pxm_gl_shader_program_findparam(p, name)) return found;
    return nullptr;
}

t_pxm_gl_shader_param *pxm_gl_shader_userparam(t_pxm_gl_shader *x, t_symbol *name) {
    if (!x || !name) return nullptr;
    for (int i = 0; i < x->userparamcount && i < PXM_GL_SHADER_MAX_USERPARAMS; ++i)
        if (x->userparams[i] && x->userparams[i]->name == name) return x->userparams[i];
    return nullptr;
}

t_pxm_result pxm_gl_shader_setparam(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *name = name_of(ac, av);
    if (!name) return PXM_ERR_NONE;
    // While a read is pending the loaded programs are about to be replaced, so they are passed
    // over and the values are kept for the new ones.
    if (loaded(x))
        if (t_pxm_gl_shader_param *p = pxm_gl_shader_findparam(x, name)) {
            // The name is dropped from the list: "scale 2 3" arrives as three atoms and hands on
            // the two values 2 and 3.
            pxm_gl_shader_param_setvalueof(p, nullptr, ac - 1, av + 1);
            return PXM_ERR_NONE;
        }
    // This turns true only when an existing user parameter takes the values. A newly made one, or
    // one refused at the limit, still brings the verbose message.
    bool kept = false;
    if (t_pxm_gl_shader_param *user = pxm_gl_shader_userparam(x, name)) {
        pxm_gl_shader_param_setvalueof(user, nullptr, ac - 1, av + 1);
        kept = true;
    } else if (x->userparamcount < kMaxUserParams) {
        t_pxm_gl_shader_param *user = pxm_gl_shader_param_new(name);
        if (!user) return PXM_ERR_INVALID_PTR;
        pxm_gl_shader_param_reset(user);
        // The name is set after the reset, so it holds whatever the reset does to the field.
        user->name = name;
        pxm_gl_shader_param_setvalueof(user, nullptr, ac - 1, av + 1);
        x->userparams[x->userparamcount++] = user;
    }
    if (!kept && x->verbose) error("pxm.gl.shader: attempted to set unknown parameter '%s'", name->name);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_getparam(t_pxm_gl_shader *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *name = name_of(ac, av);
    // A null name is allowed here: the search answers null and the message shows an empty name.
    t_pxm_gl_shader_param *p = pxm_gl_shader_findparam(x, name);
    if (!p) {
        if (x->verbose) error("pxm.gl.shader: attempted to get unknown parameter '%s'", name ? name->name : "");
        return PXM_ERR_NONE;
    }
    // One function serves three messages, and the message name decides which part of the parameter
    // is answered.
    if (s == gensym("getparamval")) answer_atoms(rv, p->valuecount, p->values);
    else if (s == gensym("getparamdefault")) answer_atoms(rv, p->defaultcount, p->defaults);
    else if (s == gensym("getparamtype") && rv && p->type) atom_setsym(rv, p->type);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_getparamlist(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *which = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    const bool user_only = which == gensym("user"), state_only = which == gensym("state");
    std::vector<t_atom> names;
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p || !p->params) continue;
        // The limit of 256 counts names from all programs together, so once it is reached the
        // later programs add nothing.
        for (int i = 0; i < p->paramcount && names.size() < kMaxListed; ++i) {
            t_pxm_gl_shader_param *q = p->params[i];
            // A null entry ends the list of this program, and the outer loop goes on with the next
            // one.
            if (!q) break;
            // Without a filter word both conditions are false and every parameter passes. A name
            // that two programs share is listed twice.
            if ((user_only && has_state(q)) || (state_only && !has_state(q))) continue;
            t_atom a;
            atom_setsym(&a, q->name ? q->name : _pxm_sym_nothing);
            names.push_back(a);
        }
    }
    answer_atoms(rv, static_cast<long>(names.size()), names.data());
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_program_param(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // A setting needs at least one value after its name, so a shorter message is ignored with 0.
    t_symbol *name = ac >= 2 ? name_of(ac, av) : nullptr;
    if (!name) return PXM_ERR_NONE;
    if (loaded(x)) {
        apply_setting(x->programs[PXM_GL_SHADER_GEOMETRY], name, ac - 1, av + 1);
        // The settings are part of the linked program: build again in the destination's context.
        ShaderContext context(x);
        // The setting is already stored in the program at this point, so a missing context only
        // puts off the new link and is not reported.
        if (context.result()) return PXM_ERR_NONE;
        // Besides deleting the old GL objects, this marks the parameters dirty, which matters
        // because a newly linked program does not have the submitted values.
        pxm_gl_shader_destroy(x);
        pxm_gl_shader_link(x);
        return PXM_ERR_NONE;
    }
    // With nothing loaded the setting is kept. One of the same name takes the new values instead
    // of using another slot.
    for (int i = 0; i < x->programsettingcount && i < PXM_GL_SHADER_MAX_SETTINGS; ++i)
        if (x->programsettings[i] && x->programsettings[i]->name == name)
            return pxm_gl_shader_param_setatoms(x->programsettings[i], ac - 1, av + 1);
    if (x->programsettingcount >= PXM_GL_SHADER_MAX_SETTINGS) return PXM_ERR_NONE;
    t_pxm_gl_shader_param *setting = pxm_gl_shader_param_new(name);
    if (!setting) return PXM_ERR_INVALID_PTR;
    setting->name = name;
    // Stored before its values are set, so that pxm_gl_shader_free releases it even when setting
    // them fails.
    x->programsettings[x->programsettingcount++] = setting;
    return pxm_gl_shader_param_setatoms(setting, ac - 1, av + 1);
}

}  // namespace pxm::gl
