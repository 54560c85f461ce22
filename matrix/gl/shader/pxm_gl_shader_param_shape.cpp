// The element shape of a shader parameter: from its type name, then its GL state, then its
// target.
#include <cstring>

#include "matrix/gl/shader/pxm_gl_shader_param.h"

namespace pxm::gl {

namespace {

// A digit 1 to 4, or 0.
int dim_of(char c) { return c >= '1' && c <= '4' ? c - '0' : 0; }

// Shapes of the names "float", "int", "bool", the scalar-prefixed vectors and matrices
// ("float3", "int2x4", "bool1x3", ...) and the GLSL vectors and matrices ("vec4", "bvec2",
// "mat3"). Anything else: one float.
ParamShape type_shape(t_symbol *type) {
    const ParamShape fallback{1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0};
    if (!type || !type->name) return fallback;
    const char *t = type->name;
    if (!std::strcmp(t, "int")) return {1, 1, PXM_GL_SHADER_PARAM_INT, 0};
    if (!std::strcmp(t, "bool")) return {1, 1, PXM_GL_SHADER_PARAM_BOOL, 0};
    struct Prefix {
        const char *word;
        int32_t kind;
        bool glsl;  // vecN / matN form: a single digit 2 to 4 only
        bool square;
    };
    static const Prefix prefixes[] = {
        {"float", PXM_GL_SHADER_PARAM_FLOAT, false, false}, {"half", PXM_GL_SHADER_PARAM_FLOAT, false, false},
        {"int", PXM_GL_SHADER_PARAM_INT, false, false},     {"fixed", PXM_GL_SHADER_PARAM_INT, false, false},
        {"bool", PXM_GL_SHADER_PARAM_BOOL, false, false},   {"vec", PXM_GL_SHADER_PARAM_FLOAT, true, false},
        {"ivec", PXM_GL_SHADER_PARAM_INT, true, false},     {"bvec", PXM_GL_SHADER_PARAM_BOOL, true, false},
        {"mat", PXM_GL_SHADER_PARAM_FLOAT, true, true},
    };
    for (const Prefix &p : prefixes) {
        const size_t n = std::strlen(p.word);
        if (std::strncmp(t, p.word, n) != 0) continue;
        const char *rest = t + n;
        const int a = dim_of(rest[0]);
        if (!a) continue;
        if (rest[1] == 0) {
            if (a < 2) return fallback;  // "float1", "vec1": not types
            return p.square ? ParamShape{a, a, p.kind, 0} : ParamShape{a, 1, p.kind, 0};
        }
        // Only "CxR" follows: the third character is read only after a digit in the second.
        const int b = !p.glsl && rest[1] == 'x' ? dim_of(rest[2]) : 0;
        if (!b || rest[3] != 0) return fallback;
        // Boolean row vectors are written "bool1xN" but laid out as N columns.
        if (p.kind == PXM_GL_SHADER_PARAM_BOOL && a == 1 && b > 1) return {b, 1, p.kind, 0};
        return {a, b, p.kind, 0};
    }
    return fallback;
}

}  // namespace

ParamShape pxm_gl_shader_param_shape(t_symbol *type, t_symbol *state, t_symbol *target) {
    ParamShape s = type_shape(type);
    const ShaderSyms &y = shader_syms();
    if (state && state->name && state->name[0]) {
        auto is_any = [state](t_symbol *const *list, int n) {
            for (int i = 0; i < n; ++i)
                if (list[i] == state) return true;
            return false;
        };
        if (state == y.MODELVIEW_MATRIX || state == y.PROJECTION_MATRIX || state == y.MODELVIEW_PROJECTION_MATRIX ||
            state == y.TEXTURE_MATRIX || state == y.TEXTUREn_MATRIX[0]) {
            s = {4, 4, PXM_GL_SHADER_PARAM_FLOAT, 0};
        } else if (is_any(y.TEXTUREn_MATRIX + 1, 7)) {
            int unit = 1;
            while (y.TEXTUREn_MATRIX[unit] != state) ++unit;
            s = {4, 4, PXM_GL_SHADER_PARAM_FLOAT, unit};
        } else if (state == y.NORMAL_MATRIX) {
            s = {3, 3, PXM_GL_SHADER_PARAM_FLOAT, 0};
        } else if (state == y.POSITION || state == y.NORMAL || state == y.TANGENT || state == y.BITANGENT) {
            s = {3, 1, PXM_GL_SHADER_PARAM_FLOAT, 0};
        } else if (state == y.TEXCOORD || is_any(y.TEXCOORDn, 7) || state == y.TEXDIM || is_any(y.TEXDIMn, 8) ||
                   state == y.AMBIENT || state == y.DIFFUSE || state == y.SPECULAR || is_any(y.LIGHT[0], 9)) {
            s = {s.columns, 1, PXM_GL_SHADER_PARAM_FLOAT, 0};
        }
    }
    if (target == y.local || target == y.environment) s.columns = 4;
    return s;
}

}  // namespace pxm::gl
