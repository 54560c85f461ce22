// Fuzz target: a box that wraps a matrix operator (the test operator of two inputs and two
// outputs), as a patcher drives it. The first line is the box's creation arguments; three
// matrices are registered under the names "ma", "mb" and "mc" (4 x 3 char matrices of 4 planes
// at first). Each further line is one of
//   m NAME type planes d0 d1 ...   that matrix (named, or numbered 0 to 2) takes the description
//   fill NAME seed                 its numbers are filled from the seed
//   1 selector args                a message into the box's right inlet
//   selector args                  a message into the box ("pxm_matrix ma", "bang",
//                                  "outputmode 2", "out_dim 8 8", "in2_type float32", ...)
// The box's outlets go to a sink that takes anything. Nothing may crash, whatever the shapes,
// types and names; the box is freed and the queue run after each input.
// Matrices stay under a size limit (pxm_fuzz_matrix.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "pxm_fuzz_matrix.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "pxm_wrapper.h"
#include "rux.h"
#include "app/loading/loader.h"
#include "system/scheduling/sched.h"
#include "tests/matrix/box/pxm_testbox.h"

namespace {

struct t_sink {
    t_object ob;
};

void sink_any(t_sink *, t_symbol *, long, t_atom *) {}

t_class *sink_class() {
    static t_class *c = [] {
        t_class *k = class_new("pxm_box_fuzz_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_any), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A box's attribute settings may change the shape of its own matrices, whose size the harness
// does not see: a dimension list is refused when it could make more than an eighth of the
// limit (each box holds four matrices, every one cleared when it is reshaped).
bool too_large(const std::vector<t_atom> &atoms) {
    uint64_t cells = 32 * 8;
    for (const t_atom &a : atoms) {
        // A symbol that begins with digits counts as their number where the box reads a shape.
        if (a.a_type != A_LONG && a.a_type != A_FLOAT && a.a_type != A_SYM) continue;
        const t_atom_long n = atom_getlong(&a);
        cells *= static_cast<uint64_t>(n < 1 ? 1 : n > 1 << 20 ? 1 << 20 : n);
        if (cells > ruxfuzz::kMostMatrixBytes / 8) return true;
    }
    return false;
}

void send(void *box, const std::vector<t_atom> &line, const ruxfuzz::NamedMatrices &matrices) {
    if (line.empty() || std::any_of(line.begin(), line.end(), ruxfuzz::names_bound_thing)) return;
    std::vector<t_atom> atoms = line;
    void *target = box;
    if (atoms[0].a_type == A_LONG && atoms.size() > 1) {
        if (atoms[0].a_w.w_long != 1) return;
        target = pxm_linklist_getindex(rux_pxm_obex_proxylist_get(box), 0);
        atoms.erase(atoms.begin());
    }
    if (!target || atoms[0].a_type != A_SYM || !atoms[0].a_w.w_sym) return;
    const std::string word = atoms[0].a_w.w_sym->name;
    if (word == "m" || word == "fill") {
        matrices.run(atoms);
        return;
    }
    if (ruxfuzz::reaches_outside(word.c_str()) || too_large(atoms)) return;
    typedmess(static_cast<t_object *>(target), atoms[0].a_w.w_sym, static_cast<long>(atoms.size() - 1),
              atoms.data() + 1);
}

void define_box(void *) { pxmtest::testbox_define(0); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    rux::loader_runmain(define_box, nullptr, nullptr, 0, gensym("pxmtestop"));
    sink_class();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> lines = ruxfuzz::lines_of(data, size);
    std::vector<t_atom> args = ruxfuzz::atoms_of(lines[0]);
    if (std::any_of(args.begin(), args.end(), ruxfuzz::names_bound_thing) || too_large(args)) return 0;
    {
        // The matrices are freed before the queue runs.
        const ruxfuzz::NamedMatrices matrices({"ma", "mb", "mc"});
        void *box = pxmtest::testbox_new(0, static_cast<short>(args.size()), args.empty() ? nullptr : args.data());
        std::vector<t_object *> sinks;
        if (box) {
            for (long n = 0; n < outlet_count(static_cast<t_object *>(box)); ++n) {
                auto *sink = static_cast<t_object *>(object_alloc(sink_class()));
                if (t_outlet *o = outlet_nth(static_cast<t_object *>(box), n)) outlet_add(o, sink);
                sinks.push_back(sink);
            }
            for (size_t i = 1; i < lines.size(); ++i) send(box, ruxfuzz::atoms_of(lines[i]), matrices);
            pxmtest::testbox_free(box);
        }
        for (t_object *sink : sinks) freeobject(sink);
    }
    rux::sched_runqueue();
    rux::console_pending_clear();
    return 0;
}
