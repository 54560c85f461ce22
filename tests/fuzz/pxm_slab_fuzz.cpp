// Fuzz target: a slab (a shader drawn over a grid into its output texture) of an offscreen
// destination, fed matrices and a texture. When the input has a line "%%", the lines before it
// are a shader description, the file "s.jxs" of a folder on the search path ("file s.jxs" loads
// it); each other line is one of
//   m K type planes d0 d1 ...   matrix K (0 to 2, registered as "fuzz_slab_m0" ...) takes that
//                               description; "fill K seed" fills its numbers
//   in K                        matrix K goes to the active input ("pxm_matrix" with its name)
//   tex                         the texture "fuzz_slab_tex" goes to the active input
//   texset name values          an attribute of that texture
//   draw                        the slab draws into its output
//   sendinput / sendoutput / sendshader message args, param ..., getparamlist ...,
//   dump, dispose               the slab's own messages
//   name values                 the slab's attribute of that name ("dim", "inputs", "activeinput",
//                               "shape", "subdiv", "colormode", "texrect", "edges" ...)
// Nothing may crash or read or write outside a matrix, a texture or the slab's geometry.
//
// Matrices stay under a size limit (pxm_fuzz_matrix.h); sizes ("dim" of the slab and of the
// texture) stay within 512 and grids ("subdiv") within 64 a side, so that an input is neither an
// allocation of gigabytes nor minutes of drawing.
#include <algorithm>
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
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"
#include "matrix/gl/slab/pxm_gl_slab.h"

namespace {

using ruxfuzz::is_one_of;
using ruxfuzz::number_of;
using ruxfuzz::within;

constexpr const char *kDest = "fuzz_slab_dest";
constexpr const char *kTexture = "fuzz_slab_tex";
void send(void *x, t_symbol *s, long ac, t_atom *av) { pxm_object_method(x, s, s, ac, av); }

void send_name(void *x, const char *message, t_symbol *name) {
    t_atom a;
    atom_setsym(&a, name);
    send(x, gensym(message), 1, &a);
}

// Whether the word at `at` may be sent (or set) with the numbers after it.
bool may_send(const std::vector<t_atom> &line, size_t at) {
    if (line.size() <= at || line[at].a_type != A_SYM) return false;
    const std::string word = line[at].a_w.w_sym->name;
    if (ruxfuzz::reaches_outside(word.c_str())) return false;
    if (word == "dim") return within(line, at + 1, 512);
    if (word == "subdiv") return within(line, at + 1, 64);
    return true;
}

void set_attribute(void *x, const std::vector<t_atom> &line, size_t at) {
    if (!may_send(line, at)) return;
    object_attr_setvalueof(x, line[at].a_w.w_sym, static_cast<long>(line.size() - at - 1),
                           const_cast<t_atom *>(line.data() + at + 1));
}

void run_line(void *x, void *texture, const ruxfuzz::NamedMatrices &matrices, const std::vector<t_atom> &line) {
    ruxfuzz::Message m;
    if (!ruxfuzz::message_of(line, &m)) return;
    const int k = matrices.index_of(line);
    if (matrices.run(line)) {
        return;
    } else if (m.word == "in" && k >= 0) {
        send_name(x, "pxm_matrix", matrices.name_of(k));
    } else if (m.word == "tex") {
        send_name(x, "pxm_gl_texture", gensym(kTexture));
    } else if (m.word == "texset") {
        set_attribute(texture, line, 1);
    } else if (m.word == "draw") {
        if (ruxfuzz::meets_driver_fault(static_cast<t_pxm_gl_slab *>(x)->shader)) return;
        pxm_object_method(x, gensym("render_ptr"), ruxfuzz::gl_scene(kDest).dest);
        pxm_object_method(x, gensym("draw"));
        while (glGetError() != GL_NO_ERROR) {
        }
    } else if (is_one_of(m.word, {"sendinput", "sendoutput", "sendshader"})) {
        // The forwarded message is checked as if it were sent directly ("sendinput" may name an
        // input first).
        const size_t at = m.word == "sendinput" && line.size() > 1 && line[1].a_type != A_SYM ? 2 : 1;
        if (may_send(line, at)) send(x, m.s, m.ac, m.av);
    } else if (is_one_of(m.word, {"param", "dump", "dispose"})) {
        send(x, m.s, m.ac, m.av);
    } else if (is_one_of(m.word, {"getparamlist", "getparamtype", "getparamval", "getparamdefault"})) {
        ruxfuzz::send_typed(x, m.s, m.ac, m.av);
    } else {
        set_attribute(x, line, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::gl_scene(kDest);
    if (ruxfuzz::folder().name.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size, 256);
    auto first = lines.begin();
    if (const auto split = std::find(lines.begin(), lines.end(), std::string("%%")); split != lines.end()) {
        if (!ruxfuzz::write_description("s.jxs", lines.begin(), split)) return 0;
        first = split + 1;
    }
    ruxfuzz::GlScene &scene = ruxfuzz::gl_scene(kDest);
    const ruxfuzz::NamedMatrices matrices({"fuzz_slab_m0", "fuzz_slab_m1", "fuzz_slab_m2"});
    void *texture = pxm_object_new(gensym("pxm_gl_texture"), gensym(kDest));
    void *x = pxm_object_new(gensym("pxm_gl_slab"), gensym(kDest));
    if (!texture || !x) std::abort();
    pxm_attr_setsym(texture, gensym("name"), gensym(kTexture));
    for (auto it = first; it != lines.end(); ++it) run_line(x, texture, matrices, ruxfuzz::atoms_of(*it));
    scene.dest->context->make_current();
    pxm_object_free(x);
    pxm_object_free(texture);
    rux::console_pending_clear();
    return 0;
}
