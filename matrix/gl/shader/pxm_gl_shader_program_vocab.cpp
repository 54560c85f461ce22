// The words shared by all shader code: program types and their slots, geometry primitives and
// parameter targets.
#include <cstdlib>
#include <cstring>

#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "rux_symbol.h"

namespace pxm::gl {

// Symbols are compared by pointer, so the type must be an interned symbol. Several words share a
// slot: fragment, fp, pixel and ps all give the fragment slot. A caller must test for -1 before
// using the result as an index.
int pxm_gl_shader_program_slot(t_symbol *type) {
    const ShaderSyms &y = shader_syms();
    if (type == y.vertex || type == y.vp) return PXM_GL_SHADER_VERTEX;
    if (type == y.geometry || type == y.gp) return PXM_GL_SHADER_GEOMETRY;
    if (type == y.fragment || type == y.fp || type == y.pixel || type == y.ps) return PXM_GL_SHADER_FRAGMENT;
    return -1;
}

// The numbers are the GL primitive enums, such as 4 for GL_TRIANGLES. An unknown or missing name
// gives 0, which is also GL_POINTS, so the result alone cannot tell the two apart.
long pxm_gl_shader_primitive_glenum(t_symbol *name) {
    if (!name || !name->name) return 0;
    static const struct {
        const char *word;
        long prim;
    } table[] = {{"points", 0},
                 {"lines", 1},
                 {"line_strip", 3},
                 {"triangles", 4},
                 {"triangle_strip", 5},
                 {"lines_adjacency", 10},
                 {"line_strip_adjacency", 11},
                 {"triangles_adjacency", 12},
                 {"triangle_strip_adjacency", 13}};
    for (const auto &e : table)
        if (!std::strcmp(name->name, e.word)) return e.prim;
    return 0;
}

namespace {

// "<word>" or "<word>[n]" with n a plain decimal from 0 to max; -1 otherwise.
int bracket_index(const char *text, const char *word, int max) {
    const size_t n = std::strlen(word);
    if (std::strncmp(text, word, n) != 0) return -1;
    const char *rest = text + n;
    // The bare word means index 0, so "env" and "env[0]" are equal.
    if (!*rest) return 0;
    if (*rest != '[') return -1;
    ++rest;
    int value = 0, digits = 0;
    // Three digits at most keep the value below 1000 and free of overflow. A fourth digit then
    // fails the test for the closing bracket.
    while (*rest >= '0' && *rest <= '9' && digits < 3) {
        value = value * 10 + (*rest - '0');
        ++rest;
        ++digits;
    }
    if (!digits || rest[0] != ']' || rest[1] != 0 || value > max) return -1;
    return value;
}

}  // namespace

// Splits "env[3]" into the environment symbol and 3. Text that does not match, such as "env[8]" or
// "environment", comes back as its own symbol with index -1. Either result pointer may be null.
void pxm_gl_shader_parse_target(t_symbol *text, t_symbol **target, int32_t *index) {
    const ShaderSyms &y = shader_syms();
    t_symbol *t = text;
    int32_t i = -1;
    if (text && text->name) {
        int k;
        if ((k = bracket_index(text->name, "env", 7)) >= 0) {
            t = y.environment;
            i = k;
        } else if ((k = bracket_index(text->name, "local", 16)) >= 0) {
            t = y.local;
            i = k;
        }
    }
    if (target) *target = t;
    if (index) *index = i;
}

}  // namespace pxm::gl
