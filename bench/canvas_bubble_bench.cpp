// Making, placing and dismissing a canvas bubble with its text and target circle, headless,
// beside the toolkit's own bubble message component doing the same in a parent component.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "bench_toolkit.h"
#include "view/canvas/boxes/bubble_component.h"

namespace {

const char *kText = "int: the number of repetitions, bang: starts them over (a cold inlet)";

void BM_CanvasBubbleMakePlace(benchmark::State &state) {
    benchtool::toolkit();
    MyBubbleComponent::setWorkAreaForTests(juce::Rectangle<int>(0, 0, 1920, 1080));
    int x = 0;
    for (auto _ : state) {
        auto *b = new MyBubbleMessageComponent(nullptr);
        // The flag alternates from round to round, since x goes up once in each; both kinds of
        // circle are measured.
        b->setTargetCircle(8, 3, (x & 1) != 0);
        b->setMessage(kText);
        // x runs from 200 to 1699 and then starts over, so the place changes each round and stays
        // within the 1920 wide work area.
        const juce::Point<int> p(200 + (x++ % 1500), 400);
        // The target is 16 x 16 around the point: for 200, 400 it spans 192 to 208 and 392 to 408.
        b->positionNearPoint(p, {p.x - 8, p.y - 8, 16, 16});
        b->showBubble();
        benchmark::DoNotOptimize(b->getBounds());
        b->dismissBubble();
    }
}
BENCHMARK(BM_CanvasBubbleMakePlace);

void BM_ToolkitBubbleMessageShowAt(benchmark::State &state) {
    benchtool::toolkit();
    juce::Component parent;
    parent.setBounds(0, 0, 1920, 1080);
    int x = 0;
    for (auto _ : state) {
        auto *b = new juce::BubbleMessageComponent(0);
        // The bubble needs its parent before showAt, which places it within the parent's bounds.
        parent.addChildComponent(b);
        juce::AttributedString s;
        s.append(kText, juce::Font(13.0f, juce::Font::bold), juce::Colours::white);
        // A time of 0 sets no expiry, and the loop dispatches no messages, so the bubble doesn't
        // delete itself before the delete below.
        b->showAt(juce::Rectangle<int>(200 + (x++ % 1500), 400, 16, 16), s, 0, false, true);
        benchmark::DoNotOptimize(b->getBounds());
        delete b;
    }
}
BENCHMARK(BM_ToolkitBubbleMessageShowAt);

}  // namespace
