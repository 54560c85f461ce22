// The texture elements of a description: textures the shader makes from image files (and owns),
// or registered textures it uses by name, one per texture unit.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <strings.h>

#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "matrix/gl/shader/pxm_gl_shader_desc.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr long kMaxValues = 32;

// Empties a slot, freeing the texture there when the shader made it.
void clear_slot(t_pxm_gl_shader *x, long unit) {
    if (x->textures[unit] && x->textureowned[unit]) pxm_object_free(x->textures[unit]);
    x->textures[unit] = nullptr;
    x->textureowned[unit] = 0;
}

void set_numbers(void *tex, t_pxm_xml_element *e) {
    for (const char *name : {"rectangle", "flip", "autoscale", "anisotropy"}) {
        const long v = desc_long(e, name);
        if (v != -1) pxm_attr_setlong(tex, gensym(name), static_cast<t_atom_long>(v));
    }
    const std::vector<t_atom> priority = desc_atoms(e, "priority");
    const float p = priority.empty() ? 0.f : static_cast<float>(atom_getfloat(priority.data()));
    if (p != -1.f) pxm_attr_setfloat(tex, gensym("priority"), p);
}

void set_symbols(void *tex, t_pxm_xml_element *e) {
    for (const char *name :
         {"colormode", "type", "mode", "texgen", "compress", "apply", "correction", "filter", "mipmap"}) {
        t_symbol *v = desc_sym(e, name);
        if (shader_has_name(v)) pxm_attr_setsym(tex, gensym(name), v);
    }
}

void set_lists(void *tex, t_pxm_xml_element *e) {
    enum Kind { Longs, Symbols, Floats };
    const struct {
        const char *name;
        Kind kind;
    } lists[] = {{"dim", Longs},       {"wrap", Symbols},   {"function", Symbols},   {"weight", Floats},
                 {"source", Symbols},  {"operand", Symbols}, {"blendcolor", Floats}, {"bordercolor", Floats}};
    for (const auto &l : lists) {
        const std::vector<t_atom> atoms = desc_atoms(e, l.name);
        const long n = std::min<long>(static_cast<long>(atoms.size()), kMaxValues);
        if (n < 1) continue;
        t_symbol *attr = gensym(l.name);
        if (l.kind == Longs) {
            t_atom_long v[kMaxValues];
            for (long i = 0; i < n; ++i) v[i] = atom_getlong(&atoms[i]);
            pxm_attr_setlong_array(tex, attr, n, v);
        } else if (l.kind == Floats) {
            float v[kMaxValues];
            for (long i = 0; i < n; ++i) v[i] = static_cast<float>(atom_getfloat(&atoms[i]));
            pxm_attr_setfloat_array(tex, attr, n, v);
        } else {
            t_symbol *v[kMaxValues];
            for (long i = 0; i < n; ++i) v[i] = atom_getsym(&atoms[i]);
            pxm_attr_setsym_array(tex, attr, n, v);
        }
    }
}

// Whether a file name is an address ("scheme://...", or any "file:" name) rather than a local
// file: the movie reader would fetch such a picture over the network.
bool names_address(const char *file) {
    if (strncasecmp(file, "file:", 5) == 0) return true;
    const char *p = file;
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    return std::strncmp(p, "://", 3) == 0;
}

// A texture the shader makes for its destination from the element's image file.
t_pxm_result made_texture(t_pxm_gl_shader *x, t_pxm_xml_element *e, long unit, t_symbol *file) {
    t_symbol *dest = pxm_attr_getsym(x, gensym("drawto"));
    if (!shader_has_name(dest)) {
        error("pxm.gl.shader: unable to get ob3d dest!");
        return PXM_ERR_INVALID_PTR;
    }
    // A second element on the same unit replaces the first; a texture made for it goes first.
    clear_slot(x, unit);
    t_pxm_gl_texture *tex = pxm_gl_texture_new(dest);
    if (!tex) error("pxm.gl.shader: unable to create internal texture!");
    x->textures[unit] = reinterpret_cast<t_object *>(tex);
    x->textureowned[unit] = tex ? 1 : 0;
    if (tex) ++x->texturecount;
    t_atom a;
    atom_setsym(&a, file);
    // A description names local files only.
    if (!tex || names_address(file->name) || pxm_gl_texture_read(tex, 1, &a) != 0) {
        error("pxm.gl.shader: unable to load internal texture: %s", file->name);
    } else {
        set_numbers(tex, e);
        set_symbols(tex, e);
        set_lists(tex, e);
    }
    if (!tex) return PXM_ERR_NONE;
    t_symbol *name = desc_sym(e, "name");
    pxm_attr_setsym(tex, gensym("name"), shader_has_name(name) ? name : pxm_symbol_unique());
    return PXM_ERR_NONE;
}

// A registered texture used by name.
void named_texture(t_pxm_gl_shader *x, t_pxm_xml_element *e, long unit) {
    t_symbol *name = desc_sym(e, "name");
    void *found = shader_has_name(name) ? pxm_object_findregistered(name) : nullptr;
    // The texture an earlier element made for this unit, named here again, stays as it is
    // (clearing the slot would free the very texture found).
    if (found && found == x->textures[unit]) {
        ++x->texturecount;
        return;
    }
    clear_slot(x, unit);
    if (!found || pxm_object_classname(found) != shader_syms().pxm_gl_texture) {
        error("pxm.gl.shader: couldn't get texture object!");
        return;
    }
    x->textures[unit] = static_cast<t_object *>(found);
    ++x->texturecount;
}

}  // namespace

t_pxm_result pxm_gl_shader_read_textures(t_pxm_gl_shader *x, t_pxm_xml_document *doc) {
    std::vector<t_pxm_xml_element *> textures = desc_elements(&doc->node, "texture");
    if (textures.size() > PXM_GL_SHADER_MAX_TEXTURES) textures.resize(PXM_GL_SHADER_MAX_TEXTURES);
    for (size_t i = 0; i < textures.size(); ++i) {
        t_pxm_xml_element *e = textures[i];
        long unit = desc_long(e, "unit");
        if (unit < 0) unit = static_cast<long>(i);
        if (unit >= PXM_GL_SHADER_MAX_TEXTURES) {
            error("pxm.gl.shader: texture unit %ld out of range 0 to 7", unit);
            continue;
        }
        t_symbol *file = desc_sym(e, "file");
        if (shader_has_name(file)) {
            if (const t_pxm_result err = made_texture(x, e, unit, file)) return err;
        } else {
            named_texture(x, e, unit);
        }
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
