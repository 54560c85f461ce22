// Fuzz target: a sketch (the OpenGL drawing object) sent the input's lines as messages: pen
// moves and lines, shapes and solids, strokes, text, and the gl and glu commands with any
// arguments ("moveto 0.5 0 0", "torus 0.4 0.1", "glbegin lines", "glloadmatrix ...",
// "beginstroke line" ...). A line that begins with "img" goes to a 32 x 24 picture (a
// "sketch_image": pixels, channels, flips, scaling), and the words "@sketch" and "@img" stand for
// the two objects, so that pixels are copied and blended between them ("img copypixels @sketch
// 0 0 5 5 20 20"). Nothing may crash.
//
// One 64 x 64 sketch serves every input (a new one costs its drawing context, some 200 ms under
// the sanitizers): each input starts from its default 3-D view with GL's matrices, capabilities
// and the pen put back, so that little state passes from one input to the next. Messages that read or write files or pictures are left out, and so
// are numbers beyond 64, since counts (slices, segments, grid sizes, font sizes) multiply the
// work of one message: a slow input is not a hang.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rux.h"

namespace {

constexpr double kMostNumber = 64;

void *g_sketch = nullptr;
void *g_image = nullptr;

void send(const char *selector, std::vector<t_atom> args = {}, void *to = g_sketch) {
    object_method_typed(to, gensym(selector), static_cast<long>(args.size()), args.data(), nullptr);
}

t_atom word(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// The state an input may have changed, put back as a new sketch has it.
void put_back() {
    send("default3d");
    for (const char *mode : {"texture", "projection", "modelview"}) {
        send("glmatrixmode", {word(mode)});
        send("glloadidentity");
    }
    for (const char *cap : {"lighting", "fog", "blend", "cull_face", "scissor_test", "line_stipple", "polygon_stipple",
                            "clip_plane0", "clip_plane1", "clip_plane2", "clip_plane3", "clip_plane4", "clip_plane5",
                            "texture_gen_s", "texture_gen_t", "texture_gen_r", "texture_gen_q", "normalize",
                            "color_material", "alpha_test", "stencil_test", "color_logic_op"})
        send("gldisable", {word(cap)});
    t_atom zero[3];
    for (t_atom &a : zero) atom_setfloat(&a, 0);
    send("moveto", {zero[0], zero[1], zero[2]});
    t_atom n[2];
    atom_setlong(n, 40);
    atom_setlong(n + 1, 40);
    send("shapeslice", {n[0], n[1]});
    send("shapeprim", {word("quad_strip")});
    atom_setlong(n, 9);
    send("font", {word("Arial"), n[0]});
    send("textalign", {word("left"), word("bottom")});
    // A new size rebuilds the drawing context: only when an input changed it.
    long count = 0;
    t_atom *sides = nullptr;
    if (object_attr_getvalueof(g_sketch, gensym("size"), &count, &sides) == RUX_ERR_NONE && sides) {
        if (count != 2 || atom_getlong(sides) != 64 || atom_getlong(sides + 1) != 64) {
            atom_setlong(n, 64);
            atom_setlong(n + 1, 64);
            object_attr_setvalueof(g_sketch, gensym("size"), 2, n);
        }
        sysmem_freeptr(sides);
    }
    send("glclear");
    send("clear", {}, g_image);
}

// "@sketch" and "@img" as the objects they name.
void name_objects(std::vector<t_atom> &line) {
    for (t_atom &a : line) {
        if (a.a_type != A_SYM || !a.a_w.w_sym) continue;
        if (a.a_w.w_sym == gensym("@sketch")) atom_setobj(&a, g_sketch);
        else if (a.a_w.w_sym == gensym("@img")) atom_setobj(&a, g_image);
    }
}

// A symbol that begins with digits counts as its number: the sketch reads numbers from symbols.
bool within(const t_atom &a) {
    if (a.a_type == A_FLOAT) return std::isfinite(a.a_w.w_float) && std::fabs(a.a_w.w_float) <= kMostNumber;
    if (a.a_type != A_LONG && a.a_type != A_SYM) return true;
    return std::llabs(static_cast<long long>(atom_getlong(&a))) <= kMostNumber;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    t_atom sides[2];
    atom_setlong(sides, 64);
    atom_setlong(sides + 1, 64);
    g_sketch = object_new_typed(gensym("nobox"), gensym("sketch"), 2, sides);
    atom_setlong(sides, 32);
    atom_setlong(sides + 1, 24);
    g_image = object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, sides);
    if (!g_sketch || !g_image) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    put_back();
    for (const std::string &text : ruxfuzz::lines_of(data, size)) {
        std::vector<t_atom> line = ruxfuzz::atoms_of(text);
        void *to = g_sketch;
        if (!line.empty() && line[0].a_type == A_SYM && line[0].a_w.w_sym == gensym("img")) {
            to = g_image;
            line.erase(line.begin());
        }
        if (line.empty() || line[0].a_type != A_SYM || !line[0].a_w.w_sym) continue;
        if (ruxfuzz::reaches_outside(line[0].a_w.w_sym->name)) continue;
        if (!std::all_of(line.begin(), line.end(), within)) continue;
        if (std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) continue;
        name_objects(line);
        object_method_typed(to, line[0].a_w.w_sym, static_cast<long>(line.size() - 1), line.data() + 1, nullptr);
    }
    rux::console_pending_clear();
    return 0;
}
