// Constraining a proposed rectangle of a one-line object box (the object's say, the class's
// bounds, the height of its text at the width), beside the toolkit laying out the same text in
// a box of that width on its own. Headless.
#include <benchmark/benchmark.h>

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "rux_loader.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"

namespace {

const char *kText = "metro 500 @active 1";

void BM_ConstrainSize_OneLineBox(benchmark::State &state) {
    const std::string json = std::string("{\"patcher\":{\"fileversion\":1,\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\","
                                         "\"id\":\"t\",\"text\":\"") +
                             kText + "\",\"patching_rect\":[10,10,120,22]}}],\"lines\":[]}}";
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    t_jbox *b = p ? rux::jpatcher_boxwithid(p, gensym("t")) : nullptr;
    if (!b) {
        state.SkipWithError("no box");
        return;
    }
    double width = 120;
    for (auto _ : state) {
        // A box being resized: the width moves, the height is wrong.
        width = width >= 160 ? 120 : width + 1;
        t_rect r = {10, 10, width, 40};
        rux::jbox_constrainsize(b, false, &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["goal_us"] = 5;
    freeobject(p);
}
BENCHMARK(BM_ConstrainSize_OneLineBox)->Unit(benchmark::kMicrosecond);

// The toolkit's own layout of the same text at the same widths.
void BM_ConstrainSize_ToolkitLayout(benchmark::State &state) {
    const juce::Font font("Arial", 12.0f, juce::Font::plain);
    juce::AttributedString text;
    text.append(kText, font);
    text.setWordWrap(juce::AttributedString::byWord);
    float width = 120;
    for (auto _ : state) {
        width = width >= 160 ? 120 : width + 1;
        juce::TextLayout layout;
        layout.createLayout(text, width - 8);
        benchmark::DoNotOptimize(layout.getHeight());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstrainSize_ToolkitLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
