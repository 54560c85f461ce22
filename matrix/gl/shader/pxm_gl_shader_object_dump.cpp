// The shader's dumps to the console: program text line by line and the parameters of a program.
#include <cstdio>
#include <string>

#include "matrix/gl/shader/pxm_gl_shader_lang.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Formats shader data for the console. The dump message is passed to the back-end of the loaded
// kind, while the text and parameter printers are entry points of their own that take the program
// to show. Text is split at line ends, its tabs are spread and long lines are cut. Parameters
// print as a heading followed by rows of numbers, laid out by the size of an element.
constexpr size_t kMaxLine = 1023;

const char *text_of(const t_symbol *s) { return shader_has_name(s) ? s->name : "<null>"; }

// The unknown symbol has a name too, so it is ruled out separately and the parameter is headed as
// one without a target.
bool has_target(const t_pxm_gl_shader_param *p) { return shader_has_name(p->target) && p->target != shader_syms().unknown; }

// The element's components as lines of `per_line` values.
void post_components(const t_pxm_gl_shader_param *p, int element, int per_line) {
    const int n = p->elemsize;
    std::string line;
    for (int c = 0; c < n; ++c) {
        // Elements lie one after another: component 1 of element 2 in a 4-component type is at 2 *
        // 4 + 1 = 9. A position beyond the floats is looked up in the ints, and beyond both it
        // prints as 0.
        const long at = static_cast<long>(element) * n + c;
        double v = 0;
        if (p->floats && at < p->floatcount) v = p->floats[at];
        else if (p->ints && at < p->intcount) v = p->ints[at];
        // With 16 components and 4 per line, c = 0, 4, 8 and 12 open a row and c = 3, 7, 11 and 15
        // post it. A row is posted only when full, so per_line must divide the element size, as
        // the values from per_line() do.
        if (c % per_line == 0) line = "    [";
        char value[64];
        std::snprintf(value, sizeof value, " %f", v);
        line += value;
        if (c % per_line == per_line - 1) post("%s ]", line.c_str());
    }
}

// Values per line of an element's components; 0 when its size has no layout.
int per_line(int elemsize) {
    switch (elemsize) {
    case 1: case 2: case 3: case 4: return elemsize;
    case 8: case 12: case 16: return 4;
    case 9: return 3;
    default: return 0;
    }
}

void dump_param(const t_pxm_gl_shader_param *p) {
    const char *type = text_of(p->type), *name = text_of(p->name);
    if (!p->floats && !p->ints) {
        post("user param: %s %s", type, name);
        return;
    }
    const bool target = has_target(p), state = shader_has_name(p->state);
    // The test for both comes first, since either test alone would also match and leave part of
    // the heading out.
    if (target && state)
        post("state param: %s %dx%s: %s %s -> %s[%d] :", name, static_cast<int>(p->count), type, text_of(p->state),
             text_of(p->transform), text_of(p->target), static_cast<int>(p->index));
    else if (target)
        post(" user param: %s %dx%s -> %s[%d] :", name, static_cast<int>(p->count), type, text_of(p->target),
             static_cast<int>(p->index));
    else if (state)
        post("state param: %s %s : %s %s ", type, name, text_of(p->state), text_of(p->transform));
    else
        post(" user param: %s %s : ", type, name);
    const int layout = per_line(p->elemsize);
    for (int e = 0; e < p->count; ++e) {
        // A size without a layout, such as 5, gives 0 values per line, and post_components would
        // then take a remainder by zero.
        if (!layout) post(" user param: %s %s", type, name);
        else post_components(p, e, layout);
    }
}

}  // namespace

void pxm_gl_shader_post_text(const char *text) {
    if (!text) return;
    std::string line;
    const char *p = text;
    while (*p) {
        line.clear();
        for (; *p && *p != '\r' && *p != '\n'; ++p) {
            // Cut only after the tabs are spread, so a line of tabs stays within the limit.
            if (*p == '\t') line.append(4, ' ');
            else line += *p;
        }
        // A line of 300 tabs has grown to 1200 spaces by now and is cut to 1023.
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        // The text goes in as an argument, so a percent sign in shader code is not taken as a
        // format.
        error("%s", line.c_str());
        // Only a line end is stepped over, so p stops at the terminating zero and the outer loop
        // ends there.
        if (*p) ++p;
    }
}

void pxm_gl_shader_dump_params(t_pxm_gl_shader *x, t_pxm_gl_shader_program *program) {
    if (!x || !program) return;
    const char *language = text_of(x->language), *name = text_of(program->name), *file = text_of(program->file);
    if (!program->params || program->paramcount <= 0) {
        error("pxm.gl.shader: program has no parameters defined: %s : %s -> %s", language, name, file);
        return;
    }
    post("-- START PARAMS: %s : %s -> %s --", language, name, file);
    for (int i = 0; i < program->paramcount; ++i)
        if (program->params[i]) dump_param(program->params[i]);
    post("-- END PARAMS: %s : %s -> %s --", language, name, file);
}

void pxm_gl_shader_dump_text(t_pxm_gl_shader *x, const t_pxm_gl_shader_program *p, bool assembly, const char *text) {
    if (!x || !p) return;
    const char *language = text_of(x->language), *name = text_of(p->name), *file = text_of(p->file);
    const char *what = assembly ? "ASM" : "SOURCE";
    if (!text || !text[0]) {
        pxm_object_error(x, "pxm.gl.shader: program has no %s code: %s : %s -> %s", assembly ? "assembly" : "source",
                         language, name, file);
        return;
    }
    pxm_object_error(x, "-- START %s CODE: %s : %s -> %s --", what, language, name, file);
    pxm_gl_shader_post_text(text);
    pxm_object_error(x, "-- END %s CODE: %s : %s -> %s --", what, language, name, file);
}

t_pxm_result pxm_gl_shader_dump(t_pxm_gl_shader *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderBackend *b = pxm_gl_shader_backend(x->kind);
    // The back-end's dump gets at least one atom, so it can look at the first one to choose what
    // to print.
    if (!b || ac < 1 || !av) return PXM_ERR_MISMATCH_TYPE;
    return b->dump(x, ac, av);
}

}  // namespace pxm::gl
