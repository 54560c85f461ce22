// The patcher window's frame laid out with its bars, beside four plain toolkit components given
// the same bounds, and its toolbar's 20 buttons brought up to date, beside the toolkit's own
// toolbar with 20 plain buttons set to the same states. Headless.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/menus/jmenu.h"
#include "bench_toolkit.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jmenu.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/windows/patcher_frame_component.h"
#include "view/windows/patcher_toolbar.h"

namespace {

// Shared by the view's toolbar and the toolkit's, so that both refresh benchmarks handle the same
// number of buttons.
constexpr int kButtons = 20;

// The object header stays first, so that a pointer to the struct and one to its `ob` are the same
// address. The two fields after it are reached by byte offset through the attributes declared in
// bench_view, so their types must agree with the "char" and "symbol" given there.
struct BenchView {
    t_object ob;
    char toolbarvisible;
    t_symbol *toolbarid;
};

// A stand-in for the view: its toolbar attributes, and "updatecommand" answering 1.
t_object *bench_view() {
    // The static initializer runs once per process, so the class, its commands and the toolbar are
    // registered a single time however many benchmarks ask for a view. Each call still allocates a
    // new view, which the caller frees with object_free.
    static t_class *c = [] {
        t_class *k = class_new("framebench_view", nullptr, nullptr, sizeof(BenchView), nullptr, 0);
        class_addattr(k, attr_offset_new("toolbarvisible", gensym("char"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(BenchView, toolbarvisible))));
        class_addattr(k, attr_offset_new("toolbarid", gensym("symbol"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(BenchView, toolbarid))));
        // The answer is the return value itself, the number 1 carried as a pointer; the long *
        // argument is left unwritten. The unary plus turns the lambda into a plain function
        // pointer, which the cast needs.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *, t_symbol *, long *) -> void * {
                            return reinterpret_cast<void *>(1L);
                        }),
                        "updatecommand", A_CANT, 0);
        class_register(gensym("nobox"), k);
        // Twenty commands for the view ("owner"), and the toolbar that shows them.
        std::vector<t_atom> names(kButtons);
        for (int i = 0; i < kButtons; ++i) {
            // Names run from framebench_0 to framebench_19; the same symbol goes to the command
            // and into the toolbar's list, which is what ties a button to its command.
            t_symbol *name = gensym(("framebench_" + std::to_string(i)).c_str());
            jcommand_new(name, name, gensym("owner"), gensym(""), gensym(""), gensym(""), gensym(""), gensym(""), 1, 0,
                         nullptr, nullptr, nullptr, nullptr, gensym(""), 0, nullptr);
            atom_setsym(&names[static_cast<size_t>(i)], name);
        }
        toolbar_new(gensym("framebench_bar"), kButtons, names.data());
        return k;
    }();
    auto *v = static_cast<BenchView *>(object_alloc(c));
    v->toolbarvisible = 1;
    // Must be the symbol given to toolbar_new above.
    v->toolbarid = gensym("framebench_bar");
    return &v->ob;
}

void BM_FrameLayoutWithBars(benchmark::State &state) {
    benchtool::toolkit();
    t_object *view = bench_view();
    juce::Component canvas;
    auto frame = std::make_unique<PatcherFrameComponent>(view, &canvas);
    // Both bars are set up once, before the loop, so the timing covers the resizing and not their
    // first showing.
    frame->getMessageBar()->setMessage("counter", "bad arguments for message int");
    frame->showFindBar(true, true);
    int w = 600;
    for (auto _ : state) {
        frame->setSize(w, 400);
        // Flips the width between 600 and 601. A component given the size it already has does not
        // call resized(), so a constant width would time no layout after the first pass.
        w ^= 1;
        benchmark::DoNotOptimize(canvas.getBounds());
    }
    // The frame goes first, since it was built on the view; the canvas, declared before it,
    // outlives it too.
    frame.reset();
    object_free(view);
}
BENCHMARK(BM_FrameLayoutWithBars);

// The same four bounds on plain components, set from their parent's resize.
struct PlainFrame : juce::Component {
    // Held by value: addAndMakeVisible with a pointer takes no ownership, and the members are
    // destroyed before the parent's base class.
    juce::Component bar, find, canvas, toolbar;
    PlainFrame() {
        for (juce::Component *c : {&bar, &find, &canvas, &toolbar}) addAndMakeVisible(c);
    }
    void resized() override {
        const int w = getWidth(), h = getHeight();
        bar.setBounds(0, 0, w, 22);
        find.setBounds(0, 22, w, 26);
        // At a height of 400 the canvas gets 400 - 26 - 48 = 326, from y 48 to 374, where the
        // toolbar starts.
        canvas.setBounds(0, 48, w, h - 26 - 48);
        toolbar.setBounds(0, h - 26, w, 26);
    }
};

void BM_ToolkitPlainLayout(benchmark::State &state) {
    benchtool::toolkit();
    PlainFrame frame;
    int w = 600;
    for (auto _ : state) {
        frame.setSize(w, 400);
        w ^= 1;
        benchmark::DoNotOptimize(frame.canvas.getBounds());
    }
}
BENCHMARK(BM_ToolkitPlainLayout);

void BM_ToolbarRefresh20(benchmark::State &state) {
    benchtool::toolkit();
    t_object *view = bench_view();
    auto toolbar = std::make_unique<PatcherToolbarComponent>(view);
    toolbar->setBounds(0, 0, 800, 26);
    toolbar->setMouseOver(true);
    // Building the toolbar, its bounds and the mouse-over state stay outside the loop; only the
    // refresh is timed.
    for (auto _ : state) toolbar->refreshButtons();
    toolbar.reset();
    object_free(view);
}
BENCHMARK(BM_ToolbarRefresh20);

struct PlainFactory : juce::ToolbarItemFactory {
    void getAllToolbarItemIds(juce::Array<int> &ids) override {
        // Ids count from 1; the toolkit's own separators and spacers use negative ones.
        for (int i = 1; i <= kButtons; ++i) ids.add(i);
    }
    void getDefaultItemSet(juce::Array<int> &ids) override { getAllToolbarItemIds(ids); }
    juce::ToolbarItemComponent *createItem(int id) override {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        auto icon = std::make_unique<juce::DrawableImage>();
        icon->setImage(image);
        // The toolbar that asked for the item takes ownership of it. With no second image, the
        // button draws the same icon whether toggled on or off.
        return new juce::ToolbarButton(id, "button", std::move(icon), nullptr);
    }
};

// The toolkit's toolbar: each button told its enabled and toggle states, as a refresh does.
void BM_ToolkitToolbar20(benchmark::State &state) {
    benchtool::toolkit();
    juce::Toolbar toolbar;
    PlainFactory factory;
    toolbar.addDefaultItems(factory);
    toolbar.setBounds(0, 0, 800, 26);
    for (auto _ : state) {
        for (int i = 0; i < toolbar.getNumItems(); ++i) {
            juce::ToolbarItemComponent *item = toolbar.getItemComponent(i);
            // Buttons start enabled and untoggled, so each pass sets states they already have and
            // measures the path where nothing changes.
            item->setEnabled(true);
            item->setToggleState(false, juce::dontSendNotification);
        }
        // The loop yields no value to keep, so this makes the compiler treat its writes to memory
        // as needed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToolkitToolbar20);

}  // namespace
