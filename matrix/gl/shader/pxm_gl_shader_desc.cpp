// "read": finds a description file, and unless it is the one already loaded and unchanged,
// releases what is loaded and, in the destination's context, parses it, makes its textures,
// loads the first usable language and builds the parameters.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_desc.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// The description file as a full path and its date; false (after a message) when it is not found
// or the open dialog was cancelled.
bool find_file(t_pxm_gl_shader *x, long ac, t_atom *av, t_symbol **full, uint32_t *date) {
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (ac > 0 && av && atom_gettype(av) == A_SYM && atom_getsym(av)) {
        t_symbol *given = atom_getsym(av);
        if (x->verbose) post("pxm.gl.shader: loading file '%s'", given->name);
        std::snprintf(name, sizeof name, "%s", given->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            error("pxm.gl.shader: can't find file %s", given->name);
            return false;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return false;
    }
    *date = 0;
    path_getfilemoddate(name, path, date);
    char fullpath[MAX_PATH_CHARS] = "";
    if (path_topathname(path, name, fullpath) != 0) {
        error("pxm.gl.shader: can't find file %s", name);
        return false;
    }
    if (path_mayreadfile(fullpath, PATH_KIND_SHADER) != 0) return false;
    *full = gensym(fullpath);
    return true;
}

// Sends the stored user parameters to "param" again, as given.
void apply_user_params(t_pxm_gl_shader *x) {
    std::vector<t_atom> message;
    for (int i = 0; i < x->userparamcount && i < PXM_GL_SHADER_MAX_USERPARAMS; ++i) {
        t_pxm_gl_shader_param *u = x->userparams[i];
        if (!u) continue;
        message.resize(1);
        atom_setsym(message.data(), u->name);
        if (u->values && u->valuecount > 0) message.insert(message.end(), u->values, u->values + u->valuecount);
        pxm_gl_shader_setparam(x, nullptr, static_cast<long>(message.size()), message.data());
    }
}

// The stored program setting of that name, as atoms; null when none is stored.
const t_pxm_gl_shader_param *setting(const t_pxm_gl_shader *x, const char *name) {
    t_symbol *s = gensym(name);
    for (int i = 0; i < x->programsettingcount && i < PXM_GL_SHADER_MAX_SETTINGS; ++i)
        if (x->programsettings[i] && x->programsettings[i]->name == s) return x->programsettings[i];
    return nullptr;
}

// A geometry program's settings: the description's unless "program_param" stored others.
void geometry_settings(const t_pxm_gl_shader *x, DescProgram &p) {
    if (const t_pxm_gl_shader_param *v = setting(x, "vertices_out"); v && v->valuecount > 0)
        p.vertices_out = atom_gettype(v->values) == A_SYM ? 0 : atom_getlong(v->values);
    if (const t_pxm_gl_shader_param *v = setting(x, "input_type"); v && v->valuecount > 0)
        p.input_type = atom_getsym(v->values);
    if (const t_pxm_gl_shader_param *v = setting(x, "output_type"); v && v->valuecount > 0)
        p.output_type = atom_getsym(v->values);
}

// Loads every program element of one language element; true when all of them loaded.
bool load_language(t_pxm_gl_shader *x, t_pxm_xml_element *language) {
    const ShaderSyms &s = shader_syms();
    t_symbol *lang = desc_sym(language, "name");
    const std::vector<t_pxm_xml_element *> programs = desc_elements(&language->node, "program");
    if (programs.empty()) return false;
    for (t_pxm_xml_element *e : programs) {
        DescProgram p = desc_program(e);
        const bool geometry = p.type == s.geometry || p.type == s.gp;
        if (geometry) geometry_settings(x, p);
        if (pxm_gl_shader_load_implementation(p.length, x, lang, p.name, p.file, p.type, p.isobject, p.text, p.profile,
                                              p.entry) != 0) {
            error("pxm.gl.shader: unable to load program!");
            return false;
        }
        if (geometry) {
            t_pxm_gl_shader_program *g = x->programs[PXM_GL_SHADER_GEOMETRY];
            g->vertices_out = static_cast<int32_t>(p.vertices_out);
            g->input_type = p.input_type;
            g->output_type = p.output_type;
        }
    }
    return true;
}

// Parses the document and loads it; the destination's context is current.
t_pxm_result parse_and_load(t_pxm_gl_shader *x) {
    auto *doc = reinterpret_cast<t_pxm_xml_document *>(x->xmldoc);
    t_atom path;
    atom_setsym(&path, x->file);
    if (const t_pxm_result err = pxm_xml_document_read(doc, nullptr, 1, &path)) {
        error("pxm.gl.shader: error reading shader xml file '%s'", x->file->name);
        return err;
    }
    if (const t_pxm_result err = pxm_gl_shader_read_textures(x, doc)) return err;
    const std::vector<t_pxm_xml_element *> languages = desc_elements(&doc->node, "language");
    bool loaded = languages.empty();
    const bool any = x->prefer == gensym("auto");
    for (t_pxm_xml_element *language : languages) {
        if (!any && desc_sym(language, "name") != x->prefer) continue;
        if ((loaded = load_language(x, language))) break;
    }
    if (!loaded) {
        if (!any)
            error("pxm.gl.shader: prefered language '%s' not specified in shader description!",
                  x->prefer ? x->prefer->name : "");
        else
            error("pxm.gl.shader: unable to find usable language implementation.");
        error("pxm.gl.shader: error loading shader!");
        x->reload = 0;
        return PXM_ERR_GENERIC;
    }
    const t_pxm_result err = pxm_gl_shader_read_params(x);
    x->reload = 0;
    return err;
}

}  // namespace

t_pxm_result pxm_gl_shader_read(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    t_symbol *full = nullptr;
    uint32_t date = 0;
    if (!find_file(x, ac, av, &full, &date)) return PXM_ERR_GENERIC;
    if (full == x->file && date <= x->moddate && !x->reload) {
        apply_user_params(x);
        return PXM_ERR_NONE;
    }
    KeepContext keep;
    pxm_gl_shader_dispose(x);
    x->file = full;
    x->moddate = date;
    void *render = pxm_object_method(x, gensym("get_render_ptr"));
    if (!render || pxm_object_method(render, gensym("setup"))) {
        x->reload = 1;
        return PXM_ERR_NONE;
    }
    return parse_and_load(x);
}

}  // namespace pxm::gl
