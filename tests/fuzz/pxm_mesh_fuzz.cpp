// Fuzz target: a mesh of an offscreen destination, fed matrices in every role and drawn. Each
// line of the input is one of
//   m K type planes d0 d1 ...   matrix K (0 to 2, registered as "fuzz_mesh_m0" ...) takes that
//                               description; "fill K seed" fills its numbers
//   ROLE K                      matrix K goes to the mesh as "vertex_matrix", "index_matrix" ...
//                               or "pxm_matrix" (any message ending in "matrix")
//   draw                        the mesh draws into the destination (with its shader when set)
//   shaded 0|1                  the mesh draws without or with a GLSL shader that reads every
//                               vertex state of the mesh as an attribute
//   rebuild, bind, unbind, dest_closing, dest_changed, reset, get_cache name
//                               the mesh's own messages
//   name values                 the mesh's attribute of that name ("draw_mode", "cache_mode",
//                               "color_mode", "auto_normals", "matrixoutput" ...)
// Nothing may crash or read or write outside a matrix or a cache, and GL may read no array past
// its end.
//
// Matrices stay under a size limit (pxm_fuzz_matrix.h), so that an input is neither an
// allocation of gigabytes nor minutes of drawing. The display-list cache modes are left out: the
// software GL driver loses memory when a list of triangle fans is deleted (a plain C program
// making the same GL calls shows it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_gl.h"
#include "pxm_fuzz_matrix.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux.h"

namespace {

using ruxfuzz::is_one_of;
using ruxfuzz::number_of;

constexpr const char *kDest = "fuzz_mesh_dest";
constexpr const char *kShader = "fuzz_mesh_shader";

// A GLSL program that reads each vertex state the mesh answers as an attribute.
const char *const kDescription = R"(<shader>
<param name="p" type="vec4" state="POSITION"/>
<param name="n" type="vec3" state="NORMAL"/>
<param name="uv" type="vec4" state="TEXCOORD"/>
<param name="t" type="vec3" state="TANGENT"/>
<param name="b" type="vec3" state="BITANGENT"/>
<param name="a" type="vec4" state="VERTEX_ATTR"/>
<language name="glsl" version="1.0">
<bind param="p" program="vp"/><bind param="n" program="vp"/><bind param="uv" program="vp"/>
<bind param="t" program="vp"/><bind param="b" program="vp"/><bind param="a" program="vp"/>
<program name="vp" type="vertex"><![CDATA[
attribute vec4 p; attribute vec3 n; attribute vec4 uv; attribute vec3 t; attribute vec3 b; attribute vec4 a;
varying vec4 c;
void main() { c = vec4(n + t + b, 1.0) + uv + a; gl_Position = ftransform() + 0.001 * p; }
]]></program>
<program name="fp" type="fragment"><![CDATA[
varying vec4 c;
void main() { gl_FragColor = c; }
]]></program>
</language>
</shader>
)";

void send(void *x, t_symbol *s, long ac, t_atom *av) { pxm_object_method(x, s, s, ac, av); }

void *shader() {
    static void *s = [] {
        const std::vector<std::string> lines = {kDescription};
        if (!ruxfuzz::write_description("mesh.jxs", lines.begin(), lines.end())) std::abort();
        void *made = pxm_object_new(gensym("pxm_gl_shader"), _pxm_sym_nothing);
        if (!made) std::abort();
        pxm_attr_setsym(made, gensym("name"), gensym(kShader));
        t_atom a;
        atom_setsym(&a, gensym("mesh.jxs"));
        object_attr_setvalueof(made, gensym("file"), 1, &a);
        return made;
    }();
    return s;
}

bool ends_with(const std::string &s, const char *tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void run_line(void *x, const ruxfuzz::NamedMatrices &matrices, const std::vector<t_atom> &line) {
    ruxfuzz::Message m;
    if (!ruxfuzz::message_of(line, &m)) return;
    const int k = matrices.index_of(line);
    if (matrices.run(line)) {
        return;
    } else if (ends_with(m.word, "matrix") && k >= 0) {
        t_atom a;
        atom_setsym(&a, matrices.name_of(k));
        send(x, m.s, 1, &a);
    } else if (m.word == "draw") {
        ruxfuzz::GlScene &scene = ruxfuzz::gl_scene(kDest);
        pxm_object_method(shader(), gensym("render_ptr"), scene.dest);
        pxm_object_method(x, gensym("render_ptr"), scene.dest);
        pxm_object_method(x, gensym("draw"));
        while (glGetError() != GL_NO_ERROR) {
        }
    } else if (m.word == "shaded") {
        pxm_attr_setsym(x, gensym("shader"), line.size() > 1 && number_of(line[1]) ? gensym(kShader) : _pxm_sym_nothing);
    } else if (is_one_of(m.word, {"rebuild", "dest_closing", "dest_changed"})) {
        ruxfuzz::gl_scene(kDest).dest->context->make_current();
        pxm_object_method(x, m.s);
    } else if (is_one_of(m.word, {"bind", "unbind", "reset", "get_cache"})) {
        ruxfuzz::gl_scene(kDest).dest->context->make_current();
        send(x, m.s, m.ac, m.av);
        if (m.word == "bind") send(x, gensym("unbind"), 0, nullptr);
    } else if (m.word == "cache_mode" && m.ac > 0 && is_one_of(atom_getsym(m.av)->name, {"dl", "displaylist"})) {
        return;
    } else if (!ruxfuzz::reaches_outside(m.word.c_str())) {
        object_attr_setvalueof(x, m.s, m.ac, m.av);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::gl_scene(kDest);
    if (ruxfuzz::folder().name.empty()) std::abort();
    shader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, 256);
    ruxfuzz::GlScene &scene = ruxfuzz::gl_scene(kDest);
    const ruxfuzz::NamedMatrices matrices({"fuzz_mesh_m0", "fuzz_mesh_m1", "fuzz_mesh_m2"});
    void *x = pxm_object_new(gensym("pxm_gl_mesh"), gensym(kDest));
    if (!x) std::abort();
    for (const std::string &line : lines) run_line(x, matrices, ruxfuzz::atoms_of(line));
    scene.dest->context->make_current();
    pxm_object_free(x);
    rux::console_pending_clear();
    return 0;
}
