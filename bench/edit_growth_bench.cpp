// Edits of one box of a generated patcher through its controller, at 1,000 and at 50,000 boxes:
// what an edit of one box costs must not grow with the boxes it does not touch (sending a box to
// the back still counts the background boxes, a walk of the list without copying it). Each
// iteration puts the patcher back as it was (undo, or the opposite message). Headless.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "patcher_chain_bench.h"
#include "patcher/document/jpatcher.h"

namespace {

using benchchain::chain;
using benchchain::link_class;

rux::t_jpatcher *load(long n) {
    link_class();
    const std::string text = chain(n);
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

void typed(t_object *o, const char *message, std::vector<t_atom> av) {
    t_atom rv;
    object_method_typed(o, gensym(message), static_cast<long>(av.size()), av.data(), &rv);
}

std::vector<t_atom> box500() {
    t_atom a;
    atom_setsym(&a, gensym("obj-500"));
    return {a};
}

void undo(rux::t_jpatcher *p) { object_method(p->controller, gensym("undo")); }

template <typename Edit> void edit_of_one_box(benchmark::State &state, Edit edit) {
    rux::t_jpatcher *p = load(state.range(0));
    const long boxes = linklist_getsize(p->boxes);
    for (auto _ : state) edit(p);
    if (linklist_getsize(p->boxes) != boxes) state.SkipWithError("the patcher did not come back to its boxes");
    state.counters["boxes"] = static_cast<double>(boxes);
    freeobject(p);
}

void BM_BringToFrontAndSendToBack(benchmark::State &state) {
    edit_of_one_box(state, [](rux::t_jpatcher *p) {
        typed(p->controller, "bringtofront", box500());
        typed(p->controller, "sendtoback", box500());
    });
}

void BM_DuplicateAndUndo(benchmark::State &state) {
    edit_of_one_box(state, [](rux::t_jpatcher *p) {
        typed(p->controller, "duplicate", box500());
        undo(p);
    });
}

void BM_CopyPasteAndUndo(benchmark::State &state) {
    edit_of_one_box(state, [](rux::t_jpatcher *p) {
        typed(p->controller, "copy", box500());
        typed(p->controller, "paste", {});
        undo(p);
    });
}

void BM_RemoveAndUndo(benchmark::State &state) {
    edit_of_one_box(state, [](rux::t_jpatcher *p) {
        typed(p->controller, "removeobjects", box500());
        undo(p);
    });
}

BENCHMARK(BM_BringToFrontAndSendToBack)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateAndUndo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPasteAndUndo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveAndUndo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
