// Fuzz target: a texture of an offscreen destination, fed matrices of any type, plane count and
// shape. Three matrices (0 to 2, registered as "fuzz_tex_m0" ...) start as 4 x 3 char matrices of
// 4 planes; each line of the input is one of
//   m K type planes d0 d1 ...   matrix K takes that description ("setinfo")
//   fill K seed                 matrix K's numbers are filled from the seed
//   up K                        the texture takes matrix K ("pxm_matrix" with its name)
//   sub K                       matrix K goes into a region of the texture ("subtex_matrix")
//   to K                        the texture is read back into matrix K ("tomatrix")
//   draw args                   the texture bound (with the args, a unit), the quad drawn, unbound
//   bind args / unbind args     the texture's own messages
//   name values                 the texture's attribute of that name ("dim", "type", "rectangle",
//                               "srcdimstart", "dstdimend", "usesrcdim", "colormode" ...)
// Nothing may crash or read or write outside a matrix or a texture, whatever the shapes and
// regions.
//
// Matrices stay under a size limit (pxm_fuzz_matrix.h), and a texture's "dim" under 512 a side,
// so that an input is not an allocation of gigabytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_gl.h"
#include "pxm_fuzz_matrix.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"

namespace {

using ruxfuzz::number_of;

constexpr const char *kDest = "fuzz_texture_dest";
constexpr long kMostSide = 512;

void send(void *x, const char *message, long ac, t_atom *av) {
    t_symbol *s = gensym(message);
    pxm_object_method(x, s, s, ac, av);
}

void send_name(void *x, const char *message, t_symbol *name) {
    t_atom a;
    atom_setsym(&a, name);
    send(x, message, 1, &a);
}

void run_line(void *x, const ruxfuzz::NamedMatrices &matrices, const std::vector<t_atom> &line) {
    ruxfuzz::Message m;
    if (!ruxfuzz::message_of(line, &m)) return;
    const int k = matrices.index_of(line);
    if (matrices.run(line)) {
        return;
    } else if (m.word == "up" && k >= 0) {
        send_name(x, "pxm_matrix", matrices.name_of(k));
    } else if (m.word == "sub" && k >= 0) {
        send_name(x, "subtex_matrix", matrices.name_of(k));
    } else if (m.word == "to" && k >= 0) {
        t_atom m;
        atom_setobj(&m, matrices.at(k));
        send(x, "tomatrix", 1, &m);
    } else if (m.word == "draw") {
        ruxfuzz::draw_between(
            ruxfuzz::gl_scene(kDest), [&] { send(x, "bind", m.ac, m.av); }, [&] { send(x, "unbind", m.ac, m.av); });
    } else if (m.word == "bind" || m.word == "unbind") {
        send(x, m.word.c_str(), m.ac, m.av);
    } else if (!ruxfuzz::reaches_outside(m.word.c_str())) {
        if (m.word == "dim" && !ruxfuzz::within(line, 1, kMostSide)) return;
        object_attr_setvalueof(x, line[0].a_w.w_sym, m.ac, m.av);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::gl_scene(kDest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    ruxfuzz::GlScene &scene = ruxfuzz::gl_scene(kDest);
    const ruxfuzz::NamedMatrices matrices({"fuzz_tex_m0", "fuzz_tex_m1", "fuzz_tex_m2"});
    void *x = pxm_object_new(gensym("pxm_gl_texture"), gensym(kDest));
    if (!x) std::abort();
    for (const std::string &line : ruxfuzz::lines_of(data, size)) run_line(x, matrices, ruxfuzz::atoms_of(line));
    scene.dest->context->make_current();
    pxm_object_free(x);
    rux::console_pending_clear();
    return 0;
}
