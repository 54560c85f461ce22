// Editing on the canvas without a display: 10,000 object boxes in a grid and 10,000 cords, one
// view. One step of a selection rectangle; one step of a move of 1,000 selected boxes with their
// cords, and a whole drag of them with its undo record (anchor: the toolkit moving 1,000 plain
// child components with setBounds); the search for the inlet a drawn cord may join, per mouse
// move; the hit test of the cords under the pointer.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "bench/bench_patcher.h"
#include "patcher/document/jpatcher.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_linklist.h"
#include "rux_newobject.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/ui_startup.h"

namespace {

constexpr int kBoxes = 10000;
constexpr int kColumns = 100;

struct Scene {
    Scene() {
        // Views off screen, as without a display nothing would make them.
        rux::ui_setviewswithoutdisplay(true);
        rux::patcherview_initclass();
        patcher = reinterpret_cast<rux::t_jpatcher *>(bench_newpatcher(0, 0, 1280, 1024));
        for (int i = 0; i < kBoxes; ++i) {
            const int col = i % kColumns, row = i / kColumns;
            boxes.push_back(newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect %d %d 40 20 @text \"+ %d\"",
                                              col * 60, row * 60, i));
        }
        auto connect = [this](int from, int to, int inlet) {
            t_atom c[4], rv;
            atom_setlong(c, from);
            atom_setlong(c + 1, 0);
            atom_setlong(c + 2, to);
            atom_setlong(c + 3, inlet);
            object_method_typed(patcher, gensym("connect"), 4, c, &rv);
        };
        for (int i = 0; i + kColumns < kBoxes; ++i) connect(i, i + kColumns, 0);
        for (int i = 0; linklist_getsize(patcher->lines) < kBoxes && i + 1 < kBoxes; ++i)
            if ((i + 1) % kColumns) connect(i, i + 1, 1);
        t_atom av;
        atom_setobj(&av, patcher);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &av));
        canvas = patchercomponent_of_view(view);
        if (canvas) canvas->setSize(1280, 1024);
        object_attr_setlong(patcher, gensym("locked"), 0);
        object_attr_setlong(view, gensym("gridsnap"), 0);
    }
    ~Scene() { object_free(patcher); }

    juce::MouseEvent event(double x, double y, juce::Point<float> down = {-1, -1}) const {
        juce::Component *c = canvas->getContent();
        const juce::Point<float> p = c->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, y)).toFloat();
        if (down.x < 0) down = p;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, c, c, now,
                                down, now, 1, p != down);
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<t_object *> boxes;
};

Scene &scene() {
    static Scene s;
    return s;
}

// The first ten rows, 1,000 boxes, selected alone.
void select_first_thousand(Scene &s) {
    s.canvas->deselectAll();
    for (int i = 0; i < 1000; ++i)
        if (SelectableComponent *v = s.canvas->findBoxView(s.boxes[static_cast<size_t>(i)]))
            s.canvas->getSelectedBoxes().addToSelection(v);
}

// A selection rectangle from empty canvas over about a hundred boxes, growing and shrinking.
void BM_RubberBandStep(benchmark::State &st) {
    Scene &s = scene();
    if (!s.canvas) return st.SkipWithError("no canvas");
    juce::Component *c = s.canvas->getContent();
    const juce::MouseEvent down = s.event(5, 45);
    c->mouseDown(down);
    int step = 0;
    for (auto _ : st) {
        const double w = (++step % 2) ? 600 : 560;
        c->mouseDrag(s.event(5 + w, 45 + 560, down.position));
    }
    c->mouseUp(s.event(565, 605, down.position));
    st.counters["selected"] = s.canvas->getSelectedBoxes().getNumSelected();
    st.counters["goal_ms"] = 4;
    s.canvas->deselectAll();
}
BENCHMARK(BM_RubberBandStep)->Unit(benchmark::kMillisecond);

// One step of a move of 1,000 selected boxes (ten rows) with the cords between and around them,
// then their views placed.
void BM_MoveStepOfThousandBoxes(benchmark::State &st) {
    Scene &s = scene();
    if (!s.canvas) return st.SkipWithError("no canvas");
    select_first_thousand(s);
    s.canvas->beginMoveSelection();
    int step = 0;
    for (auto _ : st) {
        s.canvas->moveBy((++step % 2) * 4.0, 0);
        s.canvas->placeWaitingViews();
    }
    s.canvas->moveBy(0, 0);
    s.canvas->endMove();
    st.counters["selected"] = s.canvas->getSelectedBoxes().getNumSelected();
    st.counters["goal_ms"] = 16;
    s.canvas->deselectAll();
}
BENCHMARK(BM_MoveStepOfThousandBoxes)->Unit(benchmark::kMillisecond);

// A whole drag of the 1,000 selected boxes: its start (their rectangles recorded for undo), four
// steps there and back, and its end, which puts the move on the undo stack and marks the
// patcher. With 1 the patcher is saved (untimed) before each drag, so that each drag marks a
// clean patcher, as the first drag after a save does; with 0 the drags follow each other.
void BM_DragOfThousandBoxes(benchmark::State &st) {
    Scene &s = scene();
    if (!s.canvas) return st.SkipWithError("no canvas");
    select_first_thousand(s);
    const bool saved = st.range(0) != 0;
    for (auto _ : st) {
        if (saved) {
            st.PauseTiming();
            object_attr_setlong(s.patcher, gensym("dirty"), 0);
            st.ResumeTiming();
        }
        s.canvas->beginMoveSelection();
        for (int step = 1; step <= 4; ++step) {
            s.canvas->moveBy((step % 2) * 4.0, 0);
            s.canvas->placeWaitingViews();
        }
        s.canvas->moveBy(0, 0);
        s.canvas->endMove();
    }
    if (!object_attr_getlong(s.patcher, gensym("dirty"))) st.SkipWithError("the drag did not mark the patcher");
    st.counters["selected"] = s.canvas->getSelectedBoxes().getNumSelected();
    s.canvas->deselectAll();
}
BENCHMARK(BM_DragOfThousandBoxes)->ArgName("saved")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The toolkit alone: 1,000 plain child components moved by setBounds.
void BM_AnchorSetBoundsOfThousandChildren(benchmark::State &st) {
    Scene &s = scene();
    (void)s;
    juce::Component parent;
    parent.setSize(6000, 6000);
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int i = 0; i < 1000; ++i) {
        children.push_back(std::make_unique<juce::Component>());
        children.back()->setBounds((i % kColumns) * 60, (i / kColumns) * 60, 40, 20);
        parent.addAndMakeVisible(*children.back());
    }
    int step = 0;
    for (auto _ : st) {
        const int dx = (++step % 2) * 4;
        for (int i = 0; i < 1000; ++i) children[static_cast<size_t>(i)]->setBounds((i % kColumns) * 60 + dx, (i / kColumns) * 60, 40, 20);
    }
}
BENCHMARK(BM_AnchorSetBoundsOfThousandChildren)->Unit(benchmark::kMillisecond);

// The inlet search of a cord drawn from an outlet, per mouse move.
void BM_CordTargetSearch(benchmark::State &st) {
    Scene &s = scene();
    if (!s.canvas) return st.SkipWithError("no canvas");
    SelectableComponent *from = s.canvas->findBoxView(s.boxes[5050]);
    if (!from) return st.SkipWithError("no box view");
    const t_rect r = reinterpret_cast<t_jbox *>(s.boxes[5050])->patching_rect;
    s.canvas->startCord(from, 0, true, false, s.canvas->patcherToWorld(r.x + 2, r.y + r.height));
    int step = 0;
    for (auto _ : st) {
        const double x = r.x + 60 + (++step % 2) * 7, y = r.y + 60;
        s.canvas->updateCord(s.canvas->patcherToWorld(x, y));
    }
    st.counters["found"] = s.canvas->gesture.hoverKind == kHoverInlet ? 1 : 0;
    st.counters["goal_ms"] = 1;
    s.canvas->endCord();
}
BENCHMARK(BM_CordTargetSearch)->Unit(benchmark::kMicrosecond);

// The cords under the pointer, selected ones first.
void BM_CordHitTest(benchmark::State &st) {
    Scene &s = scene();
    if (!s.canvas) return st.SkipWithError("no canvas");
    long segment = 0;
    const juce::Point<int> p = s.canvas->patcherToWorld(3000, 3030);
    SelectableComponent *hit = nullptr;
    for (auto _ : st) {
        hit = s.canvas->cordViewAt(p, &segment);
        benchmark::DoNotOptimize(hit);
    }
    st.counters["hit"] = hit ? 1 : 0;
    st.counters["goal_ms"] = 0.5;
}
BENCHMARK(BM_CordHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
