// Box drawing with cached layers: 1,000 boxes (frame, inlets, outlet, text) painted into a
// 1920 x 1080 image the first time, again with every layer valid, and with the frames drawn
// anew each time; beginning a valid layer; a click hit test over 1,000 cord views.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "bench/bench_patcher.h"
#include "patcher/document/jpatcher.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_boxlayer.h"
#include "rux_linklist.h"
#include "rux_newobject.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/boxes/box_drawing.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/ui_startup.h"

namespace {

constexpr int kBoxes = 1000;

// A patcher of 1,000 object boxes in a grid filling 1920 x 1080 at zoom 1, shown in one
// unlocked view.
struct Scene {
    Scene() {
        patcher = reinterpret_cast<rux::t_jpatcher *>(bench_newpatcher(0, 0, 1920, 1080));
        // The boxes are drawn into an image: no display is needed for their view.
        rux::ui_setviewswithoutdisplay(true);
        object_method(patcher, gensym("makeview"));
        view = static_cast<t_object *>(linklist_getindex(patcher->views, 0));
        object_attr_setlong(view, gensym("locked"), 0);
        for (int i = 0; i < kBoxes; ++i) {
            const int col = i % 40, row = i / 40;
            boxes.push_back(newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect %d %d 40 20 @text \"+ %d\"",
                                              col * 48, row * 43, i));
        }
    }
    ~Scene() {
        drawings.clear();
        object_free(patcher);
    }
    void setZoom(double zoom) { object_attr_setfloat(view, gensym("zoomfactor"), zoom); }
    void makeDrawings() {
        drawings.clear();
        for (t_object *b : boxes) drawings.push_back(std::make_unique<BoxDrawing>(view, b));
    }
    // Paints every box view at its place in the image: both slots, or only what lies over the
    // box's own drawing (the frame layer and the marks).
    void paint(juce::Graphics &g, double zoom, bool framesOnly = false) {
        const int m = BoxDrawing::pixelMargin(zoom);
        const juce::AffineTransform transform = juce::AffineTransform::scale(static_cast<float>(zoom));
        BoxPaintState state;
        state.zoom = zoom;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const t_rect &r = reinterpret_cast<t_jbox *>(boxes[i])->patching_rect;
            state.width = static_cast<int>(r.width * zoom) + 2 * m;
            state.height = static_cast<int>(r.height * zoom) + 2 * m;
            g.saveState();
            g.setOrigin(static_cast<int>(r.x * zoom) - m, static_cast<int>(r.y * zoom) - m);
            if (!framesOnly) drawings[i]->paintZoomed(g, transform, state);
            drawings[i]->paintOverChildrenZoomed(g, transform, state);
            g.restoreState();
        }
    }
    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    std::vector<t_object *> boxes;
    std::vector<std::unique_ptr<BoxDrawing>> drawings;
};

Scene &scene() {
    static Scene s;
    return s;
}

// The first paint: every layer made and drawn.
void BM_PaintBoxesFirst(benchmark::State &st) {
    const double zoom = st.range(0) / 10.0;
    Scene &s = scene();
    s.setZoom(zoom);
    juce::Image image(juce::Image::ARGB, 1920, 1080, true);
    for (auto _ : st) {
        st.PauseTiming();
        s.makeDrawings();
        st.ResumeTiming();
        juce::Graphics g(image);
        s.paint(g, zoom);
    }
    st.SetItemsProcessed(st.iterations() * kBoxes);
}
BENCHMARK(BM_PaintBoxesFirst)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// A repaint with every layer valid: frames are blitted.
void BM_PaintBoxesCached(benchmark::State &st) {
    const double zoom = st.range(0) / 10.0;
    Scene &s = scene();
    s.setZoom(zoom);
    s.makeDrawings();
    juce::Image image(juce::Image::ARGB, 1920, 1080, true);
    {
        juce::Graphics g(image);
        s.paint(g, zoom);
    }
    for (auto _ : st) {
        juce::Graphics g(image);
        s.paint(g, zoom);
    }
    st.SetItemsProcessed(st.iterations() * kBoxes);
}
BENCHMARK(BM_PaintBoxesCached)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// The same repaint drawing every frame anew (every layer marked first).
void BM_PaintBoxesRedrawingFrames(benchmark::State &st) {
    const double zoom = st.range(0) / 10.0;
    Scene &s = scene();
    s.setZoom(zoom);
    s.makeDrawings();
    juce::Image image(juce::Image::ARGB, 1920, 1080, true);
    for (auto _ : st) {
        for (auto &d : s.drawings) d->invalidateLayers();
        juce::Graphics g(image);
        s.paint(g, zoom);
    }
    st.SetItemsProcessed(st.iterations() * kBoxes);
}
BENCHMARK(BM_PaintBoxesRedrawingFrames)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// The frames alone (frame layer, inlets, outlets), blitted from valid layers or drawn anew.
void BM_PaintFramesOnly(benchmark::State &st) {
    const double zoom = st.range(0) / 10.0;
    const bool cached = st.range(1) != 0;
    Scene &s = scene();
    s.setZoom(zoom);
    s.makeDrawings();
    juce::Image image(juce::Image::ARGB, 1920, 1080, true);
    {
        juce::Graphics g(image);
        s.paint(g, zoom, true);
    }
    for (auto _ : st) {
        if (!cached)
            for (auto &d : s.drawings) d->invalidateLayers();
        juce::Graphics g(image);
        s.paint(g, zoom, true);
    }
    st.SetItemsProcessed(st.iterations() * kBoxes);
}
BENCHMARK(BM_PaintFramesOnly)
    ->ArgNames({"zoom10", "cached"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond);

// Beginning a layer whose image is valid: the answer is null.
void BM_StartValidLayer(benchmark::State &st) {
    Scene &s = scene();
    s.setZoom(1);
    BoxLayerTable table(s.view, s.boxes[0]);
    t_symbol *name = gensym("mylayer");
    jbox_start_layer(s.boxes[0], s.view, name, 40, 20);
    jbox_end_layer(s.boxes[0], s.view, name);
    for (auto _ : st) benchmark::DoNotOptimize(jbox_start_layer(s.boxes[0], s.view, name, 40, 20));
}
BENCHMARK(BM_StartValidLayer);

// A click tested against 1,000 cord views, as the canvas looks for the cord under the mouse.
void BM_ClickHitTestOverCords(benchmark::State &st) {
    Scene &s = scene();
    s.setZoom(1);
    // Cords from each box to the next one in its column.
    if (linklist_getsize(s.patcher->lines) == 0) {
        for (int i = 0; i + 40 < kBoxes; ++i) {
            t_atom av[4], rv;
            atom_setlong(av, i);
            atom_setlong(av + 1, 0);
            atom_setlong(av + 2, i + 40);
            atom_setlong(av + 3, 0);
            object_method_typed(s.patcher, gensym("connect"), 4, av, &rv);
        }
        for (int i = 0; linklist_getsize(s.patcher->lines) < kBoxes && i + 1 < kBoxes; i += 2) {
            t_atom av[4], rv;
            atom_setlong(av, i);
            atom_setlong(av + 1, 0);
            atom_setlong(av + 2, i + 1);
            atom_setlong(av + 3, 1);
            object_method_typed(s.patcher, gensym("connect"), 4, av, &rv);
        }
    }
    juce::Component world, badges;
    world.setBounds(0, 0, 1920, 1080);
    ZoomState zoom;
    zoom.root = &world;
    zoom.reference = &world;
    zoom.setZoom(1);
    std::vector<std::unique_ptr<PatchlineComponent>> views;
    for (long i = 0, n = linklist_getsize(s.patcher->lines); i < n; ++i) {
        auto *cord = static_cast<t_object *>(linklist_getindex(s.patcher->lines, i));
        views.push_back(std::make_unique<PatchlineComponent>(&zoom, s.view, cord, &badges));
        world.addChildComponent(*views.back());
        views.back()->updateZoomedBounds();
    }
    st.counters["cords"] = static_cast<double>(views.size());
    const juce::Point<int> click(960, 540);
    for (auto _ : st) {
        PatchlineComponent *hit = nullptr;
        for (auto &v : views) {
            long segment = 0;
            if (v->hitTestPoint(click.x - v->getX(), click.y - v->getY(), &segment)) hit = v.get();
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_ClickHitTestOverCords)->Unit(benchmark::kMicrosecond);

}  // namespace
