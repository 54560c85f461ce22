// Fuzz target: shader descriptions and the messages of a shader. The input's lines up to a line
// "%%" are a description file, which a new shader of an offscreen destination reads; each later
// line is a message to the shader:
//   param name values / program_param ...   the parameters, as a patcher sets them
//   getparamlist / getparamval name ...      the typed answers
//   compile / dispose / flush_cache / dump   the programs' life
//   glsl, glslvp, glslfp, arb..., cg... NAME programs by file name (the description's file is "f.jxs")
//   shader / file / prefer / compiler / verbose values   the attributes
//   draw                                     binds the shader, draws a quad and unbinds
// Without "%%" the whole input is the description, and the shader lists its parameters and draws.
// Whatever the text, reading, setting, compiling and drawing must neither crash nor leak, and the
// shader frees clean.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_gl.h"
#include "matrix/gl/shader/pxm_gl_shader_cache.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux.h"
#include "rux_atomarray.h"

namespace {

constexpr const char *kDest = "fuzz_shader_dest";
constexpr const char *kFile = "f.jxs";

bool is_attribute(const std::string &w) {
    return w == "shader" || w == "file" || w == "prefer" || w == "compiler" || w == "verbose";
}

bool is_typed(const std::string &w) {
    return w == "getparamlist" || w == "getparamtype" || w == "getparamval" || w == "getparamdefault";
}

const std::set<std::string> &plain_messages() {
    static const std::set<std::string> names{"param", "program_param", "compile", "dispose", "flush_cache", "dump",
                                             "arb",   "arbvp",         "arbfp",   "glsl",    "glslvp",      "glslfp",
                                             "cg",    "cgvp",          "cgfp"};
    return names;
}

void draw(void *x) {
    if (ruxfuzz::meets_driver_fault(x)) return;
    t_atom ob;
    atom_setobj(&ob, ruxfuzz::gl_scene(kDest).ob);
    t_symbol *bind = gensym("bind"), *unbind = gensym("unbind");
    ruxfuzz::draw_between(
        ruxfuzz::gl_scene(kDest), [&] { pxm_object_method(x, bind, bind, 1L, &ob); },
        [&] { pxm_object_method(x, unbind, unbind, 1L, &ob); });
}

void run_line(void *x, const std::vector<t_atom> &line) {
    ruxfuzz::Message m;
    if (!ruxfuzz::message_of(line, &m)) return;
    if (m.word == "draw") draw(x);
    else if (is_attribute(m.word)) object_attr_setvalueof(x, m.s, m.ac, m.av);
    else if (is_typed(m.word)) ruxfuzz::send_typed(x, m.s, m.ac, m.av);
    else if (plain_messages().count(m.word)) pxm_object_method(x, m.s, m.s, m.ac, m.av);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::gl_scene(kDest);
    if (ruxfuzz::folder().name.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, 512);
    const auto split = std::find(lines.begin(), lines.end(), std::string("%%"));
    if (!ruxfuzz::write_description(kFile, lines.begin(), split)) return 0;
    ruxfuzz::GlScene &scene = ruxfuzz::gl_scene(kDest);
    pxm::gl::pxm_gl_shader_flush_cache();
    void *x = pxm_object_new(gensym("pxm_gl_shader"), gensym(kDest));
    if (!x) std::abort();
    pxm_object_method(x, gensym("render_ptr"), scene.dest);
    t_atom file;
    atom_setsym(&file, gensym(kFile));
    t_symbol *read = gensym("read");
    pxm_object_method(x, read, read, 1L, &file);
    if (split == lines.end()) {
        ruxfuzz::send_typed(x, gensym("getparamlist"), 0, nullptr);
        draw(x);
    } else {
        for (auto it = split + 1; it != lines.end(); ++it) run_line(x, ruxfuzz::atoms_of(*it));
    }
    scene.dest->context->make_current();
    pxm_object_free(x);
    pxm::gl::pxm_gl_shader_flush_cache();
    rux::console_pending_clear();
    return 0;
}
