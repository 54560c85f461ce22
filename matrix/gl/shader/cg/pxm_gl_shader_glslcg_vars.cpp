// The "#var" lines of compiled GLSL: the built-in matrices and the uniforms that the compiler put
// in program-local registers become local parameters of the programs.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "matrix/gl/shader/cg/pxm_gl_shader_cg.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_library.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

constexpr std::string_view kVar = "#var ";
constexpr std::string_view kRegister = " :  : c[";
constexpr std::string_view kNormal = "float3x3 gl_NormalMatrix :  : c[";
constexpr std::string_view kTexture = "float4x4 gl_TextureMatrix[";
constexpr std::string_view kTextureEnd = "] :  : c[";

struct Builtin {
    std::string_view pattern;
    t_symbol *ShaderSyms::*state;
    t_symbol *ShaderSyms::*transform;
};
const Builtin kBuiltins[] = {
    {"float4x4 gl_ProjectionMatrix :  : c[", &ShaderSyms::PROJECTION_MATRIX, &ShaderSyms::IDENTITY},
    {"float4x4 gl_ProjectionMatrixInverse :  : c[", &ShaderSyms::PROJECTION_MATRIX, &ShaderSyms::INVERSE},
    {"float4x4 gl_ProjectionMatrixTranspose :  : c[", &ShaderSyms::PROJECTION_MATRIX, &ShaderSyms::TRANSPOSE},
    {"float4x4 gl_ProjectionMatrixInverseTranspose :  : c[", &ShaderSyms::PROJECTION_MATRIX,
     &ShaderSyms::INVERSE_TRANSPOSE},
    {"float4x4 gl_ModelViewMatrix :  : c[", &ShaderSyms::MODELVIEW_MATRIX, &ShaderSyms::IDENTITY},
    {"float4x4 gl_ModelViewMatrixInverse :  : c[", &ShaderSyms::MODELVIEW_MATRIX, &ShaderSyms::INVERSE},
    {"float4x4 gl_ModelViewMatrixTranspose :  : c[", &ShaderSyms::MODELVIEW_MATRIX, &ShaderSyms::TRANSPOSE},
    {"float4x4 gl_ModelViewMatrixInverseTranspose :  : c[", &ShaderSyms::MODELVIEW_MATRIX,
     &ShaderSyms::INVERSE_TRANSPOSE},
    {"float4x4 gl_ModelViewProjectionMatrix :  : c[", &ShaderSyms::MODELVIEW_PROJECTION_MATRIX, &ShaderSyms::IDENTITY},
    {"float4x4 gl_ModelViewProjectionMatrixInverse :  : c[", &ShaderSyms::MODELVIEW_PROJECTION_MATRIX,
     &ShaderSyms::INVERSE},
    {"float4x4 gl_ModelViewProjectionMatrixTranspose :  : c[", &ShaderSyms::MODELVIEW_PROJECTION_MATRIX,
     &ShaderSyms::TRANSPOSE},
    {"float4x4 gl_ModelViewProjectionMatrixInverseTranspose :  : c[", &ShaderSyms::MODELVIEW_PROJECTION_MATRIX,
     &ShaderSyms::INVERSE_TRANSPOSE},
};

// What every built-in matrix pattern begins with.
constexpr std::string_view kBuiltinStart = "float4x4 gl_";

// Type prefixes of user variables, in the order they are tried, and the type names they give.
constexpr std::string_view kTypes[] = {"float ", "float2 ", "float3 ", "float4 ", "float3x3 ", "float4x4 "};
t_symbol *type_symbol(size_t i) {
    static t_symbol *const names[] = {gensym("float"),  gensym("float2"),   gensym("float3"),
                                      gensym("float4"), gensym("float3x3"), gensym("float4x4")};
    return names[i];
}

// One "#var" line as read.
struct Var {
    int32_t unit = 0;
    long reg = -1;
    t_symbol *type = nullptr;
    std::string_view name;
    t_symbol *state = nullptr, *transform = nullptr;
};

// A decimal number at the start of the text: its value and the digits read; no digits, or a
// number that does not fit, reads nothing.
size_t number_at(std::string_view s, long *value) {
    size_t n = 0;
    long v = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        const int d = s[n] - '0';
        if (v > (INT32_MAX - d) / 10) return 0;
        v = v * 10 + d;
        ++n;
    }
    if (n) *value = v;
    return n;
}

// The characters before the first a or b (all of them without one). A plain loop: the library's
// search for any of a set of characters calls a function per character.
size_t span_until(std::string_view s, char a, char b) {
    size_t n = 0;
    while (n < s.size() && s[n] != a && s[n] != b) ++n;
    return n;
}

// The register after a pattern that ends in "c[": -1 when no number that fits follows.
long register_after(std::string_view rest) {
    long v = -1;
    return number_at(rest, &v) ? v : -1;
}

// Reads the line after "#var ".
Var read_var(std::string_view s, bool verbose) {
    const ShaderSyms &y = shader_syms();
    Var v;
    // The normal matrix is read as a user variable too, which names it.
    if (s.substr(0, kNormal.size()) == kNormal) {
        v.reg = register_after(s.substr(kNormal.size()));
        v.state = y.NORMAL_MATRIX;
        v.transform = y.IDENTITY;
    } else if (s.substr(0, kTexture.size()) == kTexture) {
        std::string_view rest = s.substr(kTexture.size());
        long unit = 0;
        const size_t digits = number_at(rest, &unit);
        if (!digits) return v;
        rest.remove_prefix(digits);
        if (rest.substr(0, kTextureEnd.size()) != kTextureEnd) return v;
        v.reg = register_after(rest.substr(kTextureEnd.size()));
        if (v.reg < 0) return v;
        v.unit = static_cast<int32_t>(unit);
        v.state = y.TEXTURE_MATRIX;
        v.transform = y.IDENTITY;
        if (verbose) post("pxm.gl.shader: cg asm texture matrix[%d] : [%ld]", static_cast<int>(v.unit), v.reg);
        return v;
    } else if (s.substr(0, kBuiltinStart.size()) == kBuiltinStart) {
        for (const Builtin &b : kBuiltins) {
            if (s.substr(0, b.pattern.size()) != b.pattern) continue;
            v.reg = register_after(s.substr(b.pattern.size()));
            v.state = y.*b.state;
            v.transform = y.*b.transform;
            return v;
        }
    }
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const std::string_view t = kTypes[i];
        if (s.substr(0, t.size()) != t) continue;
        v.type = type_symbol(i);
        const std::string_view rest = s.substr(t.size());
        v.name = rest.substr(0, span_until(rest, ' ', '['));
        const std::string_view line = rest.substr(0, span_until(rest, '\n', '\r'));
        for (size_t at = line.find(kRegister); at != std::string_view::npos; at = line.find(kRegister, at + 1)) {
            const long r = register_after(line.substr(at + kRegister.size()));
            if (r >= 0) v.reg = r;
        }
        return v;
    }
    // No known type: the line is given up.
    v.reg = -1;
    return v;
}

// A parameter of that name among the parameters of every program; null when none.
t_pxm_gl_shader_param *find_param(t_pxm_gl_shader *x, t_symbol *name) {
    for (t_pxm_gl_shader_program *p : x->programs) {
        if (!p) break;
        if (t_pxm_gl_shader_param *q = pxm_gl_shader_program_findparam(p, name)) return q;
    }
    return nullptr;
}

t_pxm_result apply_var(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p, const Var &v) {
    const ShaderSyms &y = shader_syms();
    const bool named = !v.name.empty();
    t_symbol *name = named ? gensym(std::string(v.name).c_str()) : v.state;
    t_pxm_gl_shader_param *q = named ? find_param(x, name) : nullptr;
    const bool made = !q;
    if (made) {
        q = pxm_gl_shader_param_new(name);
        if (!q) return PXM_ERR_INVALID_PTR;
        if (named) q->type = v.type;
    }
    q->unit = v.unit;
    if (!q->state) q->state = v.state;
    q->target = y.local;
    q->transform = v.transform;
    q->index = q->index >= 1 ? q->index : static_cast<int32_t>(v.reg);
    q->dirty = 1;
    q->program = p->name;
    if (q->index == v.reg && x->verbose)
        post("glsl asm param: %s %s %s[%d]", q->type ? q->type->name : "<null>", q->name->name, q->target->name,
             static_cast<int>(q->index));
    if (!made) return pxm_gl_shader_param_setvalueof(q, nullptr, q->defaultcount, q->defaults);
    pxm_gl_shader_param_setvalueof(q, nullptr, 0, nullptr);
    const long n = p->paramcount;
    if (pxm_gl_shader_program_resizeparams(p, n + 1)) {
        pxm_object_free(q);
        return PXM_ERR_INVALID_PTR;
    }
    p->params[n] = q;
    return PXM_ERR_NONE;
}

}  // namespace

t_pxm_result pxm_gl_shader_parse_glsl_asm(t_pxm_gl_shader *x, t_pxm_gl_shader_program *fragment) {
    if (!x || !fragment) return PXM_ERR_INVALID_PTR;
    for (int slot = 0; slot < 3; ++slot) {
        t_pxm_gl_shader_program *p = x->programs[slot];
        if (!p) break;
        if (slot == PXM_GL_SHADER_GEOMETRY && !p->key) continue;
        if (!p->compiled || p->compiledsize <= 0) {
            // A stage the shader does not have is no fault.
            if (p->sourcelength <= 0) continue;
            error("pxm.gl.shader: program has no assembly code: %s : %s -> %s",
                  shader_has_name(x->language) ? x->language->name : "<null>",
                  shader_has_name(p->name) ? p->name->name : "<null>", shader_has_name(p->file) ? p->file->name : "<null>");
            continue;
        }
        if (x->verbose) post("-- PARSING GLSL ASM --");
        // The compiled text is read within its stored size, NUL or not.
        const std::string_view text(p->compiled, strnlen(p->compiled, static_cast<size_t>(p->compiledsize)));
        for (size_t at = text.find(kVar); at != std::string_view::npos; at = text.find(kVar, at + 1)) {
            const Var v = read_var(text.substr(at + kVar.size()), x->verbose != 0);
            if (v.reg < 0) continue;
            if (const t_pxm_result err = apply_var(x, p, v)) return err;
        }
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
