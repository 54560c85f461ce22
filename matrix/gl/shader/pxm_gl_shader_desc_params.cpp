// The parameters of a description: every param element becomes a parameter shaped by its type,
// state and defaults; the loaded language's bind elements give each to a program (the last bind
// of a name wins) and parameters that no bind gives to a program are dropped.
#include <memory>
#include <vector>

#include "matrix/gl/shader/pxm_gl_shader_desc.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

struct FreeParam {
    void operator()(t_pxm_gl_shader_param *p) const { pxm_object_free(p); }
};
using ParamPtr = std::unique_ptr<t_pxm_gl_shader_param, FreeParam>;

// The bind elements of the loaded language: below the first language element of that name that
// has any.
std::vector<t_pxm_xml_element *> binds_of(t_pxm_gl_shader *x, t_pxm_xml_document *doc) {
    if (!shader_has_name(x->language)) return {};
    for (t_pxm_xml_element *language : desc_elements(&doc->node, "language")) {
        if (desc_sym(language, "name") != x->language) continue;
        std::vector<t_pxm_xml_element *> binds = desc_elements(&language->node, "bind");
        if (!binds.empty()) return binds;
    }
    return {};
}

t_pxm_gl_shader_program *program_named(t_pxm_gl_shader *x, t_symbol *name) {
    if (!shader_has_name(name)) return nullptr;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p && p->name == name) return p;
    return nullptr;
}

// States that vertex data supplies: such parameters are vertex attributes.
bool is_vertex_state(const t_symbol *state) {
    const ShaderSyms &s = shader_syms();
    return state == s.POSITION || state == s.NORMAL || state == s.TEXCOORD || state == s.TANGENT ||
           state == s.BITANGENT || state == s.EDGEFLAG || state == s.VERTEX_ATTR;
}

// Applies one bind element to the parameter; answers the program it gives the parameter to, or
// null.
t_pxm_gl_shader_program *apply_bind(t_pxm_gl_shader *x, t_pxm_gl_shader_param *p, const DescParam &d,
                                    const DescBind &b) {
    pxm_gl_shader_param_reset(p);
    t_symbol *target = nullptr;
    int32_t index = -1;
    pxm_gl_shader_parse_target(b.target, &target, &index);
    p->name = d.name;
    p->program = b.program;
    p->type = d.type;
    p->count = static_cast<int32_t>(d.count);
    p->state = d.state;
    p->transform = d.transform;
    p->target = target;
    p->index = index;
    std::vector<t_atom> defaults = d.defaults;
    pxm_gl_shader_param_setdefaults(p, static_cast<long>(defaults.size()), defaults.data());
    if (t_pxm_gl_shader_param *u = pxm_gl_shader_userparam(x, d.name); u && u->values && u->valuecount > 0)
        pxm_gl_shader_param_setvalueof(p, nullptr, u->valuecount, u->values);
    t_pxm_gl_shader_program *program = program_named(x, b.program);
    if (!program) return nullptr;
    if (p->state) {
        long flag = 0;
        pxm_gl_shader_state_flag(p->state, &flag);
        program->stateflags |= static_cast<int32_t>(flag);
        x->stateflags |= static_cast<int32_t>(flag);
        // The state gives the value: the shape follows the state, the values start at zero.
        pxm_gl_shader_param_setvalueof(p, nullptr, 0, nullptr);
        if (is_vertex_state(p->state)) p->target = shader_syms().attribute;
    }
    ++program->bindcount;
    return program;
}

}  // namespace

t_pxm_result pxm_gl_shader_read_params(t_pxm_gl_shader *x) {
    if (!x || !x->xmldoc) return PXM_ERR_INVALID_PTR;
    auto *doc = reinterpret_cast<t_pxm_xml_document *>(x->xmldoc);
    const std::vector<t_pxm_xml_element *> binds = binds_of(x, doc);
    std::vector<DescBind> bind_list;
    bind_list.reserve(binds.size());
    for (t_pxm_xml_element *b : binds) bind_list.push_back(desc_bind(b));

    x->stateflags = 0;
    for (t_pxm_gl_shader_program *p : x->programs)
        if (p) p->bindcount = 0;

    // Each parameter and the program its last bind gives it to.
    std::vector<std::pair<ParamPtr, t_pxm_gl_shader_program *>> params;
    for (t_pxm_xml_element *e : desc_elements(&doc->node, "param")) {
        const DescParam d = desc_param(e);
        ParamPtr p(pxm_gl_shader_param_new(d.name));
        if (!p) return PXM_ERR_INVALID_PTR;
        t_pxm_gl_shader_program *program = nullptr;
        for (const DescBind &b : bind_list)
            if (b.param == d.name) program = apply_bind(x, p.get(), d, b);
        params.emplace_back(std::move(p), program);
    }

    // Each program gets exactly as many slots as parameters it keeps, in description order. The
    // flags the binds gave the program stay with it.
    for (t_pxm_gl_shader_program *program : x->programs) {
        if (!program) continue;
        long kept = 0;
        for (const auto &entry : params) kept += entry.second == program ? 1 : 0;
        if (!kept) continue;
        const int32_t flags = program->stateflags;
        if (const t_pxm_result err = pxm_gl_shader_program_allocparams(program, kept, 0)) return err;
        program->stateflags = flags;
        long n = 0;
        for (auto &entry : params)
            if (entry.second == program) program->params[n++] = entry.first.release();
        program->paramcount = static_cast<int32_t>(n);
        program->bindcount = static_cast<int32_t>(n);
    }
    x->paramsdirty = 1;
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
