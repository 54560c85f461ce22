// Edits of a generated 10,000-box patcher through the patcher's controller (recording undo
// steps), beside the same edit sent to the patcher itself: moving 1,000 boxes, undoing and
// redoing the move, removing 1,000 boxes with their cords and undoing that. Headless.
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

// The removal check and the box ids both rely on kBoxes being ten times kEdited. With 1,000 edits
// the last id is obj-9991, still inside the 10,000 boxes. A larger kEdited alone would name boxes
// past the end.
constexpr long kBoxes = 10000;
constexpr long kEdited = 1000;

// Every call parses a new patcher out of the shared text, and the caller owns the result and ends
// it with freeobject.
rux::t_jpatcher *load() {
    link_class();
    // Being static, the text is generated on the first call only, so repeated loads in
    // remove_boxes pay for parsing alone.
    static const std::string text = chain(kBoxes);
    return static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
}

// The ids of every tenth box: 1,000 boxes spread over the patcher, each with its two cords.
std::vector<t_atom> every_tenth() {
    std::vector<t_atom> ids(kEdited);
    // i = 0, 1 and 999 give obj-1, obj-11 and obj-9991.
    for (long i = 0; i < kEdited; ++i) atom_setsym(&ids[i], gensym(("obj-" + std::to_string(i * 10 + 1)).c_str()));
    return ids;
}

// Builds the argument list in the order the message takes it: the attribute name, the two offsets,
// then the ids. That makes 3 + 1,000 = 1,003 atoms.
std::vector<t_atom> move_atoms(double dx) {
    std::vector<t_atom> av(3);
    atom_setsym(&av[0], gensym("patching_rect"));
    atom_setfloat(&av[1], dx);
    atom_setfloat(&av[2], 0);
    const std::vector<t_atom> ids = every_tenth();
    av.insert(av.end(), ids.begin(), ids.end());
    return av;
}

long typed(t_object *o, const char *message, std::vector<t_atom> &av) {
    t_atom rv;
    return object_method_typed(o, gensym(message), static_cast<long>(av.size()), av.data(), &rv);
}

// The result comes back as a pointer but carries a number. The callers below take zero as success
// for undo and redo.
long send(t_object *o, const char *message) { return reinterpret_cast<intptr_t>(object_method(o, gensym(message))); }

void BM_MoveBoxes_Controller(benchmark::State &state) {
    rux::t_jpatcher *p = load();
    std::vector<t_atom> av = move_atoms(1);
    for (auto _ : state) typed(p->controller, "moveboxes", av);
    state.SetItemsProcessed(state.iterations() * kEdited);
    state.counters["goal_ms"] = 10;
    freeobject(p);
}
// A fixed count turns off the library's own search for a suitable number of iterations, so exactly
// five moves are timed on one patcher.
BENCHMARK(BM_MoveBoxes_Controller)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MoveBoxes_Patcher(benchmark::State &state) {
    rux::t_jpatcher *p = load();
    std::vector<t_atom> av = move_atoms(1);
    // Uses the same atoms as the controller benchmark but addresses the patcher object directly,
    // so the difference between the two times is the cost of going through the controller.
    for (auto _ : state) typed(&p->ob, "moveboxes", av);
    state.SetItemsProcessed(state.iterations() * kEdited);
    freeobject(p);
}
BENCHMARK(BM_MoveBoxes_Patcher)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MoveBoxes_Undo(benchmark::State &state) {
    rux::t_jpatcher *p = load();
    std::vector<t_atom> av = move_atoms(1);
    for (auto _ : state) {
        state.PauseTiming();
        // Each undo uses up one move, so a new one is made for every pass while the clock is
        // stopped.
        typed(p->controller, "moveboxes", av);
        state.ResumeTiming();
        if (send(p->controller, "undo") != 0) state.SkipWithError("nothing to undo");
    }
    freeobject(p);
}
BENCHMARK(BM_MoveBoxes_Undo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MoveBoxes_Redo(benchmark::State &state) {
    rux::t_jpatcher *p = load();
    std::vector<t_atom> av = move_atoms(1);
    for (auto _ : state) {
        state.PauseTiming();
        typed(p->controller, "moveboxes", av);
        // A redo needs a step that was just undone, so move and undo both run untimed and only the
        // redo is measured.
        send(p->controller, "undo");
        state.ResumeTiming();
        if (send(p->controller, "redo") != 0) state.SkipWithError("nothing to redo");
    }
    freeobject(p);
}
BENCHMARK(BM_MoveBoxes_Redo)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every box of the patcher into the background and out again through the controller (each
// change recorded for undo). Goal: 20 ms each way.
void BM_BackgroundAll_Controller(benchmark::State &state) {
    rux::t_jpatcher *p = load();
    std::vector<t_atom> ids(kBoxes);
    for (long i = 0; i < kBoxes; ++i) atom_setsym(&ids[i], gensym(("obj-" + std::to_string(i + 1)).c_str()));
    // Flips after each pass, so every message really changes the boxes instead of repeating a
    // state they already have.
    bool include = true;
    for (auto _ : state) {
        typed(p->controller, include ? "includebg" : "excludebg", ids);
        include = !include;
    }
    state.counters["goal_ms"] = 20;
    freeobject(p);
}
// Four passes are two in each direction, so the reported mean weighs both equally.
BENCHMARK(BM_BackgroundAll_Controller)->Unit(benchmark::kMillisecond)->Iterations(4);

// Each run loads a fresh patcher (not timed), then times the removal, or the undo of it.
enum class Removal { Controller, Patcher, Undo };

// A fresh patcher per pass is needed because a removal would leave the same ids with nothing to
// remove the next time.
void remove_boxes(benchmark::State &state, Removal what) {
    std::vector<t_atom> ids = every_tenth();
    for (auto _ : state) {
        state.PauseTiming();
        rux::t_jpatcher *p = load();
        // For Undo the removal is only preparation, so it runs before the clock starts.
        if (what == Removal::Undo) typed(p->controller, "removeobjects", ids);
        state.ResumeTiming();
        if (what == Removal::Controller) typed(p->controller, "removeobjects", ids);
        if (what == Removal::Patcher) typed(&p->ob, "remove", ids);
        // The short circuit sends undo in the Undo case only; the other two cases must keep their
        // boxes removed for the count below.
        if (what == Removal::Undo && send(p->controller, "undo") != 0) state.SkipWithError("nothing to undo");
        state.PauseTiming();
        const long left = linklist_getsize(p->boxes);
        // Expects 10,000 boxes after an undo and 9,000 after a removal, so a message that did
        // nothing cannot pass as a fast one.
        if (left != (what == Removal::Undo ? kBoxes : kBoxes - kEdited)) state.SkipWithError("wrong number of boxes");
        freeobject(p);
        // The clock must be running again when the pass ends, because the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}

void BM_RemoveBoxes_Controller(benchmark::State &state) {
    remove_boxes(state, Removal::Controller);
    state.counters["goal_ms"] = 60;
}
void BM_RemoveBoxes_Patcher(benchmark::State &state) { remove_boxes(state, Removal::Patcher); }
void BM_RemoveBoxes_Undo(benchmark::State &state) {
    remove_boxes(state, Removal::Undo);
    state.counters["goal_ms"] = 60;
}
BENCHMARK(BM_RemoveBoxes_Controller)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveBoxes_Patcher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveBoxes_Undo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
