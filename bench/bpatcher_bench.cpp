// A patcher of 100 bpatchers that all show one file of 100 chained boxes: opened (to the end of
// its loadbang), then shown in a view (a component and an inner view per bpatcher) and painted
// into an image, headless.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "bench/bench_toolkit.h"
#include "patcher_chain_bench.h"
#include "platform/plat_file.h"
#include "view/canvas/patcher_component.h"
#include "view/ui_startup.h"

namespace {

using benchchain::chain;
using benchchain::link_class;

constexpr long kBpatchers = 100;
constexpr long kInnerBoxes = 100;

// The parent: a 10 x 10 grid of bpatchers of 120 x 90 naming the inner file.
std::string parent_json(const std::string &inner) {
    // Box i stands in column i % 10 and row i / 10: box 37 is at 10 + 7 * 130 = 920, 10 + 3 * 100
    // = 310. The last one ends at 1300, 1000, inside the 1320 x 1020 image painted below.
    std::string boxes;
    for (long i = 0; i < kBpatchers; ++i) {
        if (i) boxes += ",";
        boxes += "{\"box\":{\"ruxclass\":\"bpatcher\",\"id\":\"b" + std::to_string(i) + "\",\"name\":\"" + inner +
                 "\",\"patching_rect\":[" + std::to_string(10 + (i % 10) * 130) + "," +
                 std::to_string(10 + (i / 10) * 100) + ",120,90]}}";
    }
    return "{\"patcher\":{\"fileversion\":1,\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

// Owns the temporary folder with both generated files, so it must live as long as patchers are
// loaded from it. ok stays false when the parent's path can't be resolved, and callers test it
// before they use name and path.
struct Files {
    std::string folder, parent;
    short path = 0;
    char name[MAX_FILENAME_CHARS] = {};
    bool ok = false;
    Files() {
        link_class();
        folder = plat::private_temp_folder("rux-bench-bpatcher");
        const std::string inner = folder + "/inner.ruxpat";
        // The unnamed stream is closed at the end of its statement, so the file is complete before
        // anything opens it.
        std::ofstream(inner) << chain(kInnerBoxes);
        parent = folder + "/parent.ruxpat";
        std::ofstream(parent) << parent_json(inner);
        ok = path_frompathname(parent.c_str(), &path, name) == 0;
    }
    ~Files() { plat::folder_remove_all(folder); }
};

void BM_BpatchersLoaded(benchmark::State &state) {
    Files f;
    if (!f.ok) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    for (auto _ : state) {
        void *p = fileload(f.name, f.path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        // Freeing the patcher is left out of the time; only the load is measured.
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
    // Each round counts 100 * 100 = 10,000 inner boxes; the bpatchers themselves are not counted.
    state.SetItemsProcessed(state.iterations() * kBpatchers * kInnerBoxes);
}
BENCHMARK(BM_BpatchersLoaded)->Unit(benchmark::kMillisecond);

void BM_BpatchersLoadedShownAndPainted(benchmark::State &state) {
    benchtool::toolkit();
    // Set before the patcher is loaded and its view made, since the run has no display.
    rux::ui_setviewswithoutdisplay(true);
    Files f;
    if (!f.ok) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    juce::Image image(juce::Image::ARGB, 1320, 1020, true);
    for (auto _ : state) {
        void *p = fileload(f.name, f.path);
        t_atom a;
        atom_setobj(&a, p);
        // A failed load leaves view null and then pc null, so one test below catches a failure at
        // any of the three steps.
        auto *view = p ? static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a)) : nullptr;
        PatcherComponent *pc = view ? patchercomponent_of_view(view) : nullptr;
        if (!pc) {
            state.SkipWithError("no view");
            if (p) freeobject(p);
            break;
        }
        pc->setSize(image.getWidth(), image.getHeight());
        juce::Graphics g(image);
        // This paints the child components too, so the inner views are part of the measured time.
        pc->paintEntireComponent(g, true);
        state.PauseTiming();
        // The view is freed before the patcher it was made for.
        freeobject(view);
        freeobject(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBpatchers * kInnerBoxes);
}
BENCHMARK(BM_BpatchersLoadedShownAndPainted)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
