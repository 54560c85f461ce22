// The menu-bar object: installing 60 script menus of 50 items each in the shared bar (goal 20 ms,
// beside the toolkit building the same popup menus), and a chosen item reaching its outlet
// through the command, the receiver and the object's item table (goal 2 us).
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/menus/jmenu.h"
#include "objects/menubar/menubar.h"
#include "bench/bench_toolkit.h"

namespace {

// Builds a menubar object by sending it messages, then times two things: putting its menus into
// the shared bar, and a chosen item travelling back out of an outlet. Both benchmarks start from
// scripted(), which gives a finished object that is not yet installed, or null if it could not be
// made. Each then calls menubar_install itself and pairs it with menubar_uninstall before the
// object is freed.
constexpr long kMenus = 60;
constexpr long kItems = 50;

t_object *scripted(long menus) {
    t_atom a;
    // The scripted menus are numbered from 5, so the argument is the highest number used: 60 menus
    // take numbers 5 to 64, and the argument is 64.
    atom_setlong(&a, menus + 4);
    auto *x = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("menubar"), 1, &a));
    if (!x) return nullptr;
    t_atom about;
    atom_setsym(&about, gensym("Bench"));
    typedmess(x, gensym("about"), 1, &about);
    for (long m = 5; m < 5 + menus; ++m) {
        t_atom t[2];
        atom_setlong(t, m);
        atom_setsym(t + 1, gensym(("Menu" + std::to_string(m)).c_str()));
        typedmess(x, gensym("menutitle"), 2, t);
        for (long i = 1; i <= kItems; ++i) {
            t_atom item[3];
            atom_setlong(item, m);
            atom_setlong(item + 1, i);
            atom_setsym(item + 2, gensym(("Item " + std::to_string(i)).c_str()));
            typedmess(x, gensym("item"), 3, item);
        }
    }
    typedmess(x, gensym("end"), 0, nullptr);
    return x;
}

void BM_InstallScriptMenus(benchmark::State &state) {
    benchtool::toolkit();
    rux::jmenu_interface();
    t_object *x = scripted(kMenus);
    auto *m = reinterpret_cast<rux::t_menubar *>(x);
    for (auto _ : state) {
        rux::menubar_install(m);
        // Removal is left out of the time but must happen in each pass, so that every install
        // starts with this object's menus out of the bar.
        state.PauseTiming();
        rux::menubar_uninstall(m);
        state.ResumeTiming();
    }
    object_free(x);
    state.SetItemsProcessed(state.iterations() * kMenus * kItems);
}
BENCHMARK(BM_InstallScriptMenus)->Unit(benchmark::kMillisecond);

// The toolkit building the same 60 popup menus of 50 items.
void BM_ToolkitPopupMenus(benchmark::State &state) {
    benchtool::toolkit();
    for (auto _ : state) {
        std::vector<juce::PopupMenu> menus(kMenus);
        for (long m = 0; m < kMenus; ++m)
            for (long i = 1; i <= kItems; ++i) menus[static_cast<size_t>(m)].addItem(static_cast<int>(m * 100 + i), "Item " + juce::String(i));
        juce::PopupMenu bar;
        for (long m = 0; m < kMenus; ++m) bar.addSubMenu("Menu" + juce::String(m), menus[static_cast<size_t>(m)]);
        benchmark::DoNotOptimize(bar.getNumItems());
    }
}
BENCHMARK(BM_ToolkitPopupMenus)->Unit(benchmark::kMillisecond);

struct t_sink {
    t_object ob;
    long n;
};

void *sink_int(t_sink *x, long n) {
    x->n += n;
    return nullptr;
}

void BM_ItemChoiceToOutlet(benchmark::State &state) {
    benchtool::toolkit();
    rux::jmenu_interface();
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the class from being registered again.
    static t_class *c = [] {
        t_class *k = class_new("menubar_bench_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(sink_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *x = scripted(4);
    auto *m = reinterpret_cast<rux::t_menubar *>(x);
    auto *sink = static_cast<t_sink *>(object_alloc(c));
    // The sink hangs on outlet index 6 and the menu is read from menus[6] below, so the two
    // numbers must change together. With scripted(4) the menus are 5 to 8, so 6 is one of them.
    outlet_add(outlet_nth(x, 6), sink);
    rux::menubar_install(m);
    t_jmenu *menu = jmenu_lookup(m->menus[6].menuname);
    std::vector<t_jmenuitem *> items = rux::jmenu_items(menu);
    // Takes the middle entry: of 50 items, the one at index 25.
    const long id = items.empty() ? 0 : items[items.size() / 2]->id;
    for (auto _ : state) jmenu_process(id, nullptr);
    rux::menubar_uninstall(m);
    if (sink->n == 0) state.SkipWithError("no item reached its outlet");
    // The menubar goes before the sink, so its outlet is not left pointing at a freed object.
    object_free(x);
    object_free(sink);
}
BENCHMARK(BM_ItemChoiceToOutlet)->Unit(benchmark::kMicrosecond);

}  // namespace
