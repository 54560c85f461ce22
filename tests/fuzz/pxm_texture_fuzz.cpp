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
constexpr int kMatrices = 3;
constexpr long kMostSide = 512;

void *g_matrix[kMatrices] = {};

t_symbol *name_of(int k) { return gensym(("fuzz_tex_m" + std::to_string(k)).c_str()); }

int index_of(const std::vector<t_atom> &line) {
    if (line.size() < 2 || line[1].a_type != A_LONG) return -1;
    const long k = number_of(line[1]);
    return k >= 0 && k < kMatrices ? static_cast<int>(k) : -1;
}

void send(void *x, const char *message, long ac, t_atom *av) {
    t_symbol *s = gensym(message);
    pxm_object_method(x, s, s, ac, av);
}

void send_name(void *x, const char *message, int k) {
    t_atom a;
    atom_setsym(&a, name_of(k));
    send(x, message, 1, &a);
}

void run_line(void *x, const std::vector<t_atom> &line) {
    if (line.empty() || line[0].a_type != A_SYM || !line[0].a_w.w_sym) return;
    if (std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) return;
    const std::string word = line[0].a_w.w_sym->name;
    const long ac = static_cast<long>(line.size() - 1);
    t_atom *av = ac ? const_cast<t_atom *>(line.data() + 1) : nullptr;
    const int k = index_of(line);
    if (word == "m" && k >= 0) {
        ruxfuzz::reshape(g_matrix[k], line);
    } else if (word == "fill" && k >= 0 && line.size() > 2) {
        ruxfuzz::fill(g_matrix[k], static_cast<uint32_t>(number_of(line[2])));
    } else if (word == "up" && k >= 0) {
        send_name(x, "pxm_matrix", k);
    } else if (word == "sub" && k >= 0) {
        send_name(x, "subtex_matrix", k);
    } else if (word == "to" && k >= 0) {
        t_atom m;
        atom_setobj(&m, g_matrix[k]);
        send(x, "tomatrix", 1, &m);
    } else if (word == "draw") {
        ruxfuzz::draw_between(
            ruxfuzz::gl_scene(kDest), [&] { send(x, "bind", ac, av); }, [&] { send(x, "unbind", ac, av); });
    } else if (word == "bind" || word == "unbind") {
        send(x, word.c_str(), ac, av);
    } else if (!ruxfuzz::reaches_outside(word.c_str())) {
        if (word == "dim" && std::any_of(line.begin() + 1, line.end(), [](const t_atom &a) {
                const long n = number_of(a);
                return n > kMostSide || n < -kMostSide;
            }))
            return;
        object_attr_setvalueof(x, line[0].a_w.w_sym, ac, av);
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
    const pxm_matrix_info info = ruxfuzz::start_info();
    for (int k = 0; k < kMatrices; ++k) {
        void *m = pxm_object_new(gensym("pxm_matrix"), &info);
        if (!m) std::abort();
        g_matrix[k] = pxm_object_method(m, gensym("register"), name_of(k));
        if (g_matrix[k] != m) std::abort();
        ruxfuzz::fill(m, static_cast<uint32_t>(k + 1));
    }
    void *x = pxm_object_new(gensym("pxm_gl_texture"), gensym(kDest));
    if (!x) std::abort();
    for (const std::string &line : ruxfuzz::lines_of(data, size)) run_line(x, ruxfuzz::atoms_of(line));
    scene.dest->context->make_current();
    pxm_object_free(x);
    for (void *&m : g_matrix) {
        pxm_object_free(m);
        m = nullptr;
    }
    rux::console_pending_clear();
    return 0;
}
