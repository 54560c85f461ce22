// The patcher holder popup and the modal text editor on an X display (run it under Xvfb, e.g.
// `xvfb-run -s "-screen 0 1280x1024x24" bench/holder_editor_bench`). The holder: one mouse move
// over a popup of 200 boxes (the box under the mouse found and its client asked), against the
// toolkit's getComponentAt over 200 plain components of the same places. The modal editor: from
// its creation to its first painted frame, against the toolkit's alert window with a text
// editor. Without a display the benchmarks skip.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "bench/bench_patcher.h"
#include "graphics/input/jview_services.h"
#include "patcher/document/jpatcher.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_newobject.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/jpatcherholder.h"
#include "view/windows/modal_editor_window.h"

namespace {

constexpr int kBoxes = 200, kColumns = 20;

bool have_display() { return rux::graphics::have_display(); }

juce::Rectangle<int> box_place(int i) { return {(i % kColumns) * 50 + 10, (i / kColumns) * 40 + 10, 40, 20}; }

void paint_now(juce::Component &window) {
    juce::Image image(juce::Image::RGB, window.getWidth(), window.getHeight(), false);
    juce::Graphics g(image);
    window.paintEntireComponent(g, true);
}

// A patcher of 200 object boxes shown in a holder popup; the patcher is its own target and
// client, which answers nothing.
struct HolderScene {
    HolderScene() {
        patcher = reinterpret_cast<rux::t_jpatcher *>(bench_newpatcher(0, 0, 1040, 420, true));
        for (int i = 0; i < kBoxes; ++i) {
            const juce::Rectangle<int> r = box_place(i);
            newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect %d %d %d %d @text \"+ %d\"", r.getX(),
                              r.getY(), r.getWidth(), r.getHeight(), i);
        }
        t_atom args[4];
        atom_setobj(args, patcher);
        atom_setsym(args + 1, gensym("jpatcherholder"));
        atom_setobj(args + 2, patcher);
        atom_setobj(args + 3, patcher);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 4, args));
        object_method(view, gensym("vis"));
        holder = view ? rux::jpatcherholder_cast(reinterpret_cast<rux::t_patcherview *>(view)->container) : nullptr;
    }
    ~HolderScene() {
        if (view) object_free(view);
        object_free(patcher);
    }
    juce::ScopedJuceInitialiser_GUI toolkit;
    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    t_jpatcherholder *holder = nullptr;
};

juce::MouseEvent move_event(juce::Component *c, juce::Point<float> at) {
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, c, c, now, at,
                            now, 0, false);
}

void BM_HolderMouseMoveOver200Boxes(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    static HolderScene scene;
    if (!scene.holder || !scene.holder->window) return st.SkipWithError("no holder");
    PatcherClickScreen *screen = scene.holder->window->getClickScreen();
    PatcherComponent *canvas = screen->getPatcherComponent();
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < kBoxes; ++i) {
        const BoxComponent *b = dynamic_cast<BoxComponent *>(canvas->getBoxViews()[static_cast<size_t>(i)]);
        if (b) points.push_back(screen->getLocalPoint(b, b->getLocalBounds().getCentre()).toFloat());
    }
    size_t i = 0;
    for (auto _ : st) {
        screen->mouseMove(move_event(screen, points[i]));
        i = (i + 7) % points.size();
    }
    st.counters["boxes"] = static_cast<double>(points.size());
}
BENCHMARK(BM_HolderMouseMoveOver200Boxes)->Unit(benchmark::kMicrosecond);

// The hit test alone: the box view under a point of the click screen.
void BM_HolderBoxAtOver200Boxes(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    static HolderScene scene;
    if (!scene.holder || !scene.holder->window) return st.SkipWithError("no holder");
    PatcherClickScreen *screen = scene.holder->window->getClickScreen();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(screen->boxAt(screen->getLocalPoint(screen->getPatcherComponent(),
                                                                     box_place(static_cast<int>(i)).getCentre())));
        i = (i + 7) % kBoxes;
    }
}
BENCHMARK(BM_HolderBoxAtOver200Boxes)->Unit(benchmark::kMicrosecond);

// What the canvas itself takes to find the deepest component at a point of a box (the box views'
// own hit test, which asks the box, included): the share of the hit test that is not the popup's.
void BM_CanvasGetComponentAtOver200Boxes(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    static HolderScene scene;
    if (!scene.holder || !scene.holder->window) return st.SkipWithError("no holder");
    PatcherClickScreen *screen = scene.holder->window->getClickScreen();
    PatcherComponent *canvas = screen->getPatcherComponent();
    screen->setInterceptsMouseClicks(false, false);
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(canvas->getComponentAt(box_place(static_cast<int>(i)).getCentre()));
        i = (i + 7) % kBoxes;
    }
    screen->setInterceptsMouseClicks(true, true);
}
BENCHMARK(BM_CanvasGetComponentAtOver200Boxes)->Unit(benchmark::kMicrosecond);

// The anchor: the toolkit finding one of 200 plain components at a point.
void BM_ToolkitGetComponentAtOver200(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::Component parent;
    parent.setBounds(0, 0, 1040, 420);
    parent.setVisible(true);
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int i = 0; i < kBoxes; ++i) {
        children.push_back(std::make_unique<juce::Component>());
        children.back()->setBounds(box_place(i));
        parent.addAndMakeVisible(*children.back());
    }
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(parent.getComponentAt(box_place(static_cast<int>(i)).getCentre()));
        i = (i + 7) % kBoxes;
    }
}
BENCHMARK(BM_ToolkitGetComponentAtOver200)->Unit(benchmark::kMicrosecond);

void BM_ModalEditorToFirstPaint(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    juce::ScopedJuceInitialiser_GUI toolkit;
    for (auto _ : st) {
        ModalEditorWindow w(nullptr, "menubar script", "#X about About;\n#X end;\n", false);
        w.setVisible(true);
        paint_now(w);
    }
}
BENCHMARK(BM_ModalEditorToFirstPaint)->Unit(benchmark::kMillisecond);

// The anchor: the toolkit's alert window with a text editor and two buttons.
void BM_ToolkitAlertWindowToFirstPaint(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    juce::ScopedJuceInitialiser_GUI toolkit;
    for (auto _ : st) {
        juce::AlertWindow w("menubar script", {}, juce::MessageBoxIconType::NoIcon);
        w.addTextEditor("text", "#X about About;\n#X end;\n");
        w.addButton("OK", 1);
        w.addButton("Cancel", 0);
        w.setSize(418, 260);
        w.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        w.setVisible(true);
        paint_now(w);
    }
}
BENCHMARK(BM_ToolkitAlertWindowToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
