// The patcher window on an X display (run it under Xvfb, e.g. `xvfb-run -s "-screen 0
// 1280x1024x24" bench/window_bench`): 1,000 object boxes and 1,000 cords in a window of
// 1280 x 1024 over a world of 1,920 x 1,500. "vis" to the first painted frame; one scroll step
// with the cord layer cached and without; a zoom change; 10,000 "patching_rect" changes in one
// tick and the update they give; a frame of patchers of 1,000 to 50,000 boxes showing the same
// area (and the larger against the smaller, painted in turn, as are pointer moves over the
// canvas and a drag of one box); a box made and freed in a shown
// patcher; "vis" of 20,000 and 50,000 boxes with the heap their views take. Anchor: the toolkit
// repainting 1,000 plain child components of the boxes' sizes in a window of the same size.
// Without a display the benchmarks skip.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_patcher.h"
#include "app/startup/main_idletick.h"
#include "graphics/input/jview_services.h"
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
#include "view/toolkit/window_state_cache.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 40;

bool have_display() { return rux::graphics::have_display(); }

// One frame of the whole window, painted as its desktop peer paints it (the toolkit's
// paintEntireComponent into an image of the window's size); sending the image to the X server
// is left out, which the toolkit does asynchronously.
void paint_now(juce::Component *window) {
    if (!window || window->getWidth() <= 0 || window->getHeight() <= 0) return;
    static juce::Image image;
    if (image.getWidth() != window->getWidth() || image.getHeight() != window->getHeight())
        image = juce::Image(juce::Image::RGB, window->getWidth(), window->getHeight(), false);
    juce::Graphics g(image);
    window->paintEntireComponent(g, true);
}

// One patcher of 1,000 object boxes in a grid and 1,000 cords between them, with the toolkit
// running on this thread.
struct Scene {
    explicit Scene(int count = kBoxes) {
        // The window's state is kept from the display's events, as the program's start sets up.
        rux::toolkit::windowstate_start();
        patcher = reinterpret_cast<rux::t_jpatcher *>(bench_newpatcher(0, 0, 1280, 1024, true));
        for (int i = 0; i < count; ++i) {
            const int col = i % kColumns, row = i / kColumns;
            boxes.push_back(newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect %d %d 40 20 @text \"+ %d\"",
                                              col * 48, row * 60, i));
        }
        // Each box to the one below it, and to its right-hand neighbour's right inlet.
        auto connect = [this](int from, int to, int inlet) {
            t_atom c[4], rv;
            atom_setlong(c, from);
            atom_setlong(c + 1, 0);
            atom_setlong(c + 2, to);
            atom_setlong(c + 3, inlet);
            object_method_typed(patcher, gensym("connect"), 4, c, &rv);
        };
        for (int i = 0; i + kColumns < count; ++i) connect(i, i + kColumns, 0);
        for (int i = 0; linklist_getsize(patcher->lines) < count && i + 1 < count; ++i)
            if ((i + 1) % kColumns) connect(i, i + 1, 1);
    }
    ~Scene() { object_free(patcher); }

    t_object *view() const { return static_cast<t_object *>(linklist_getindex(patcher->views, 0)); }
    PatcherComponent *canvas() const { return view() ? patchercomponent_of_view(view()) : nullptr; }
    juce::Component *window() const {
        auto *c = view() ? reinterpret_cast<rux::t_jwind *>(rux::patcherview_getholder(view())) : nullptr;
        return c ? c->window : nullptr;
    }
    // Shows the patcher, painted.
    void show() {
        if (!view() || !object_attr_getlong(view(), gensym("visible"))) object_method(patcher, gensym("vis"));
        paint_now(window());
    }
    // Shows the patcher and lets the tick place what waited.
    void showSettled() {
        show();
        main_idletick();
    }
    // One frame of the canvas, painted whole.
    void frame() {
        if (PatcherComponent *c = canvas()) c->repaint();
        paint_now(window());
    }
    void freeViews() {
        while (t_object *v = view()) object_free(v);
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    rux::t_jpatcher *patcher = nullptr;
    std::vector<t_object *> boxes;
};

Scene &scene() {
    static Scene s;
    return s;
}

void BM_VisToFirstPaintedFrame(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    for (auto _ : st) {
        st.PauseTiming();
        s.freeViews();
        st.ResumeTiming();
        object_method(s.patcher, gensym("vis"));
        paint_now(s.window());
    }
    st.counters["boxes"] = kBoxes;
    st.counters["cords"] = static_cast<double>(linklist_getsize(s.patcher->lines));
}
BENCHMARK(BM_VisToFirstPaintedFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of 40 pixels down or back up, painted; argument 1 caches the cord layer.
void BM_ScrollStep(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    s.show();
    PatcherComponent *canvas = s.canvas();
    if (!canvas) return st.SkipWithError("no canvas");
    canvas->getLayer(kLayerCords)->setCached(st.range(0) != 0);
    juce::Viewport *viewport = canvas->getViewport();
    const juce::Point<int> start = viewport->getViewPosition();
    paint_now(s.window());
    int step = 0;
    for (auto _ : st) {
        viewport->setViewPosition(start.x, start.y + (++step % 2) * 40);
        paint_now(s.window());
    }
    viewport->setViewPosition(start);
    canvas->getLayer(kLayerCords)->setCached(false);
}
BENCHMARK(BM_ScrollStep)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZoomChange(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    s.show();
    int step = 0;
    for (auto _ : st) {
        object_attr_setfloat(s.view(), gensym("zoomfactor"), ++step % 2 ? 1.25 : 1.0);
        paint_now(s.window());
    }
    object_attr_setfloat(s.view(), gensym("zoomfactor"), 1.0);
    st.counters["goal_ms"] = 60;
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond);

// 10,000 changes of box rectangles, then the one tick that brings them to the view, painted.
void BM_PatchingRectNotificationsInOneTick(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    s.show();
    int round = 0;
    for (auto _ : st) {
        ++round;
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < kBoxes; ++i) {
                const t_rect &r = reinterpret_cast<t_jbox *>(s.boxes[static_cast<size_t>(i)])->patching_rect;
                t_atom av[4];
                atom_setfloat(av, r.x + ((round + k) % 2 ? 1 : -1));
                atom_setfloat(av + 1, r.y);
                atom_setfloat(av + 2, r.width);
                atom_setfloat(av + 3, r.height);
                object_attr_setvalueof(s.boxes[static_cast<size_t>(i)], gensym("patching_rect"), 4, av);
            }
        main_idletick();
        paint_now(s.window());
    }
    st.counters["notifications"] = 10 * kBoxes;
    st.counters["goal_ms"] = 40;
}
BENCHMARK(BM_PatchingRectNotificationsInOneTick)->Unit(benchmark::kMillisecond);

// One step of a drag of all 1,000 boxes, selected, by the mouse as the window's peer delivers it,
// then the tick that brings the moves to the views, painted. Each step goes 4 pixels right or
// back, so the boxes stay where they were.
void BM_DragStepOfSelection(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    s.show();
    PatcherComponent *canvas = s.canvas();
    auto *window = s.window();
    if (!canvas || !window || !window->getPeer()) return st.SkipWithError("no canvas");
    if (object_attr_getlong(s.view(), gensym("locked"))) object_attr_setlong(s.view(), gensym("locked"), 0);
    canvas->deselectAll();
    for (t_object *box : s.boxes)
        if (SelectableComponent *v = canvas->boxViewFor<SelectableComponent>(box)) canvas->getSelectedBoxes().addToSelection(v);
    const long selected = canvas->getSelectedBoxes().getNumSelected();
    juce::int64 time = juce::Time::currentTimeMillis() + 5000;
    // A box away from the cords that leave the first row sideways, pressed right of the middle,
    // clear of the cords that go down from its outlet and into its inlet.
    const t_rect &first = reinterpret_cast<t_jbox *>(s.boxes[2 * kColumns + kColumns / 2])->patching_rect;
    const double px = first.x + 28, py = first.y + 10;
    auto send = [&](double x, juce::ModifierKeys mods) {
        time += 20;
        const auto at = window->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, py)).toFloat();
        window->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, time);
    };
    send(px, {});
    send(px, juce::ModifierKeys::leftButtonModifier);
    main_idletick();
    paint_now(window);
    // The gesture must really move the boxes, or the figure means nothing.
    const double x0 = first.x;
    send(px + 4, juce::ModifierKeys::leftButtonModifier);
    main_idletick();
    const double x1 = first.x;
    send(px, juce::ModifierKeys::leftButtonModifier);
    main_idletick();
    if (x1 == x0 || first.x != x0) return st.SkipWithError("the drag does not move the selection");
    int step = 0;
    for (auto _ : st) {
        send(px + (++step % 2) * 4, juce::ModifierKeys::leftButtonModifier);
        main_idletick();
        paint_now(window);
    }
    send(px, juce::ModifierKeys::leftButtonModifier);
    send(px, {});
    main_idletick();
    canvas->deselectAll();
    st.counters["selected"] = static_cast<double>(selected);
    st.counters["goal_ms"] = 30;
}
BENCHMARK(BM_DragStepOfSelection)->Unit(benchmark::kMillisecond);

// One frame of a shown patcher, painted: only the boxes in the window are painted, so the frame
// must cost the same however many boxes lie outside it.
void BM_FrameOfAShownPatcher(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    Scene s(count);
    s.showSettled();
    for (auto _ : st) s.frame();
    st.counters["boxes"] = count;
}
BENCHMARK(BM_FrameOfAShownPatcher)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same frame of a 1,000-box patcher and of a larger one shown in the same area, painted in
// turn so that both see the same load on the machine; the best of each is kept. Goal: the large
// one within 10 % of the small one.
void BM_FrameGrowthAgainst1000Boxes(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    Scene small(kBoxes), large(count);
    for (Scene *s : {&small, &large}) s->showSettled();
    double best[2] = {1e30, 1e30};
    for (auto _ : st) {
        int k = 0;
        for (Scene *s : {&small, &large}) {
            const auto start = std::chrono::steady_clock::now();
            s->frame();
            best[k] = std::min(best[k], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++k;
        }
    }
    st.counters["best_ms_1000"] = best[0];
    st.counters["best_ms_large"] = best[1];
    st.counters["ratio"] = best[1] / best[0];
    st.counters["goal_ratio"] = 1.10;
    st.counters["boxes"] = count;
}
BENCHMARK(BM_FrameGrowthAgainst1000Boxes)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(200);

// Mouse events at patcher points of a scene's window, as its peer delivers them.
struct Pointer {
    explicit Pointer(Scene &s) : s(s) {}
    void at(double x, double y, juce::ModifierKeys mods) {
        PatcherComponent *canvas = s.canvas();
        juce::Component *window = s.window();
        time += 20;
        const auto p = window->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, y)).toFloat();
        window->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    Scene &s;
    juce::int64 time = juce::Time::currentTimeMillis() + 5000;
};

// The best time of `work` on a 1,000-box scene and on a larger one, run in turn so that both see
// the same load on the machine, printed with their ratio beside the goal. The two windows stand
// side by side, so that the pointer finds each one on top.
template <typename Work>
void growth_against_1000_boxes(benchmark::State &st, Work work) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    Scene small(kBoxes), large(count);
    int left = 0;
    for (Scene *s : {&small, &large}) {
        s->showSettled();
        if (!s->canvas() || !s->window() || !s->window()->getPeer()) return st.SkipWithError("no canvas");
        if (object_attr_getlong(s->view(), gensym("locked"))) object_attr_setlong(s->view(), gensym("locked"), 0);
        s->window()->setBounds(left, 0, 640, 1024);
        left += 640;
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    for (Scene *s : {&small, &large}) {
        // The pointer must reach the canvas in both windows, or the figures mean nothing.
        Pointer(*s).at(100, 30, {});
        juce::Component *under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        if (!under || !s->canvas()->isParentOf(under)) return st.SkipWithError("the pointer does not reach the canvas");
    }
    Pointer pointers[2] = {Pointer(small), Pointer(large)};
    double best[2] = {1e30, 1e30};
    for (auto _ : st) {
        for (int k = 0; k < 2; ++k) {
            const auto start = std::chrono::steady_clock::now();
            work(pointers[k]);
            best[k] = std::min(best[k], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    st.counters["best_ms_1000"] = best[0];
    st.counters["best_ms_large"] = best[1];
    st.counters["ratio"] = best[1] / best[0];
    st.counters["goal_ratio"] = 1.10;
    st.counters["boxes"] = count;
}

// The pointer moved over 48 points of the visible area, over boxes, cords and the empty canvas
// between them, each move found by the toolkit and hovered by the canvas: a move must cost the
// same however many boxes lie out of sight.
void BM_PointerMovesGrowthAgainst1000Boxes(benchmark::State &st) {
    growth_against_1000_boxes(st, [](Pointer &p) {
        for (int i = 0; i < 48; ++i) p.at(7 + (i % 8) * 61, 5 + (i / 8) * 47, {});
    });
}
BENCHMARK(BM_PointerMovesGrowthAgainst1000Boxes)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(100);

// One box dragged by the mouse, a step of 4 pixels and back, each with the tick that brings the
// move to the views: the step must cost the same however many boxes lie out of sight.
void BM_DragStepOfOneBoxGrowthAgainst1000Boxes(benchmark::State &st) {
    growth_against_1000_boxes(st, [&st](Pointer &p) {
        // Box 81 (row 2, column 1), pressed right of its middle, clear of its cords.
        const t_rect &r = reinterpret_cast<t_jbox *>(p.s.boxes[2 * kColumns + 1])->patching_rect;
        const double x = r.x + 28, y = r.y + 10, x0 = r.x;
        p.at(x, y, {});
        p.at(x, y, juce::ModifierKeys::leftButtonModifier);
        for (int step = 1; step <= 4; ++step) {
            p.at(x + (step % 2) * 4, y, juce::ModifierKeys::leftButtonModifier);
            main_idletick();
            // The gesture must really move the box, or the figure means nothing.
            if (step == 1 && r.x == x0) st.SkipWithError("the drag does not move the box");
        }
        p.at(x, y, {});
        main_idletick();
    });
}
BENCHMARK(BM_DragStepOfOneBoxGrowthAgainst1000Boxes)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(30);

// A box made in the visible area of a shown patcher, brought to the window by the tick and
// painted, then freed and painted again: what adding a box costs must not grow with the boxes
// out of sight.
void BM_BoxComesAndGoesInAShownPatcher(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    Scene s(count);
    s.showSettled();
    for (auto _ : st) {
        t_object *box = newobject_sprintf(&s.patcher->ob, "@ruxclass newobj @patching_rect 100 100 40 20 @text \"+ 1\"");
        main_idletick();
        paint_now(s.window());
        object_free(box);
        main_idletick();
        paint_now(s.window());
    }
    st.counters["boxes"] = count;
}
BENCHMARK(BM_BoxComesAndGoesInAShownPatcher)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// "vis" of a patcher of many boxes and cords to its first painted frame: making every box and
// cord view.
void BM_VisOfALargePatcher(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    Scene s(count);
    double heapPerBox = 0;
    for (auto _ : st) {
        st.PauseTiming();
        s.freeViews();
        const size_t before = mallinfo2().uordblks;
        st.ResumeTiming();
        object_method(s.patcher, gensym("vis"));
        paint_now(s.window());
        st.PauseTiming();
        heapPerBox = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / count;
        st.ResumeTiming();
    }
    // The heap the views of one box and one cord take (with the window's share).
    st.counters["heap_bytes_per_box"] = heapPerBox;
    st.counters["boxes"] = count;
    st.counters["cords"] = static_cast<double>(linklist_getsize(s.patcher->lines));
    st.counters["time_per_box"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisOfALargePatcher)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every other box of a shown patcher freed with its cords, then the tick that brings it to the
// window, painted. The time per freed box must not grow with the patcher.
void BM_FreeHalfTheBoxesOfAShownPatcher(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    scene();  // keeps the toolkit up between the patchers made here
    const int count = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto s = std::make_unique<Scene>(count);
        s->show();
        main_idletick();
        st.ResumeTiming();
        for (size_t i = 0; i < s->boxes.size(); i += 2) object_free(s->boxes[i]);
        main_idletick();
        paint_now(s->window());
        st.PauseTiming();
        s.reset();
        st.ResumeTiming();
    }
    st.counters["boxes"] = count;
    st.counters["freed"] = count / 2;
}
BENCHMARK(BM_FreeHalfTheBoxesOfAShownPatcher)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The toolkit alone: 1,000 plain components with a frame and a fill, placed as the boxes,
// repainted in a window of the same size.
class PlainBox : public juce::Component {
public:
    static inline long painted = 0;
    void paint(juce::Graphics &g) override {
        ++painted;
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds(), 1);
    }
};

void BM_AnchorRepaintPlainChildren(benchmark::State &st) {
    if (!have_display()) return st.SkipWithError("no display");
    Scene &s = scene();
    (void)s;
    juce::DocumentWindow window("anchor", juce::Colours::white, 0, true);
    window.setUsingNativeTitleBar(true);
    auto *content = new juce::Component();
    std::vector<std::unique_ptr<PlainBox>> children;
    for (int i = 0; i < kBoxes; ++i) {
        children.push_back(std::make_unique<PlainBox>());
        children.back()->setBounds((i % kColumns) * 48, (i / kColumns) * 60, 46, 26);
        content->addAndMakeVisible(*children.back());
    }
    content->setSize(1280, 1024);
    window.setContentOwned(content, true);
    window.setBounds(0, 0, 1280, 1024);
    window.setVisible(true);
    paint_now(&window);
    PlainBox::painted = 0;
    for (auto _ : st) paint_now(&window);
    st.counters["painted"] = benchmark::Counter(static_cast<double>(PlainBox::painted), benchmark::Counter::kAvgIterations);
    window.clearContentComponent();
    children.clear();
}
BENCHMARK(BM_AnchorRepaintPlainChildren)->Unit(benchmark::kMillisecond);

}  // namespace
