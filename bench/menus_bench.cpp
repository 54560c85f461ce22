// Menus: opening the Window menu with 200 windows (beside the toolkit building a popup menu of
// the same items), opening a menu of 40 commands of the control object (each asked through its
// "updatecommand"), finding an accelerator among 300, rebuilding the table of 500 items, and
// listing 1,000 clippings in 50 folders (beside the path system's own walk of that tree).
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/menus/jmenu.h"
#include "platform/display/plat_menu_render.h"
#include "rux.h"
#include "system/paths/path.h"
#include "system/menus/sysmenu_native.h"
#include "view/jwind_least.h"

namespace {

// Times the work behind opening a menu, finding a shortcut and listing a folder of clippings. The
// two opening benchmarks send "updatemenu" with a native menu to the control object that this
// function finds through a symbol; the rendering ones then turn that native menu into a toolkit
// popup. Windows are registered just for the scope of one run, while the command menu, the
// shortcut menus and the clippings tree are made on first use and kept for later runs. Two further
// benchmarks, a directly built popup and a bare folder walk, give times to compare with.
t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// ---- the Window menu

struct t_benchwindow {
    // The header has to stay the first field, so that a pointer to the struct is also a valid
    // object pointer.
    t_object ob;
    t_symbol *title;
    t_atom_long listwindow;
    t_atom_long visible;
};

// Returns the object itself, so a single allocation serves both as the registered entry and as the
// window it answers with.
void *benchwindow_getwind(t_benchwindow *x) { return x; }

t_class *benchwindow_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchwindow", nullptr, nullptr, sizeof(t_benchwindow), nullptr, 0);
        // The attributes are tied to the fields by offset, so setting a field directly, as Windows
        // does, is enough for a reader of the attribute to see the new value.
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_benchwindow, title)));
        class_addattr(k, attr_offset_new("listwindow", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(t_benchwindow, listwindow)));
        class_addattr(k, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(t_benchwindow, visible)));
        class_addmethod(k, reinterpret_cast<t_method>(benchwindow_getwind), "getwind", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Keeps n windows on the top-level list for the life of a scope. The destructor takes each one off
// the list before freeing it, so the list holds no freed window and the next benchmark starts
// without these.
struct Windows {
    explicit Windows(int n) {
        for (int i = 0; i < n; ++i) {
            auto *w = static_cast<t_benchwindow *>(object_alloc(benchwindow_class()));
            // Gives the titles out of order without repeats. With n = 200 the first numbers are 0,
            // 119 and 38, and because 7919 is prime and does not divide into 200, each number from
            // 0 to 199 comes up once.
            w->title = gensym(("Patcher " + std::to_string((i * 7919) % n)).c_str());
            w->listwindow = 1;
            w->visible = 1;
            rux::jwind_toplevel_add(&w->ob);
            all.push_back(w);
        }
    }
    ~Windows() {
        for (t_benchwindow *w : all) {
            rux::jwind_toplevel_remove(&w->ob);
            object_free(w);
        }
    }
    std::vector<t_benchwindow *> all;
};

t_jmenu *window_menu() {
    t_symbol *name = gensym("benchwindowmenu");
    if (t_jmenu *m = jmenu_lookup(name)) return m;
    // An existing "window" command is kept; one is made only when the lookup finds none.
    if (!jcommand_lookup(gensym("window")))
        jcommand_new(gensym("window"), gensym("Windows"), gensym("rux"), gensym("rux"), gensym("listwindows"), nullptr,
                     nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_atom items[1];
    atom_setsym(items, gensym("window"));
    return jmenu_new(gensym("windowmenu"), gensym("Window"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 'W', 1,
                     items);
}

// The control object's update before the Window menu opens: the list is made again.
void OpenWindowMenu(benchmark::State &state) {
    Windows windows(static_cast<int>(state.range(0)));
    t_jmenu *menu = window_menu();
    for (auto _ : state) object_method(control(), gensym("updatemenu"), menu->native);
    // Reported beside the time, so that a quick result over a nearly empty menu can be recognised.
    state.counters["items"] = static_cast<double>(sysmenu_itemcount(menu->native));
}
BENCHMARK(OpenWindowMenu)->Arg(200)->Unit(benchmark::kMillisecond);

// The same update, then the menu made into the toolkit's popup as a window's bar shows it.
void OpenWindowMenuAndRender(benchmark::State &state) {
    Windows windows(static_cast<int>(state.range(0)));
    t_jmenu *menu = window_menu();
    for (auto _ : state) {
        object_method(control(), gensym("updatemenu"), menu->native);
        // A new vector in each pass, so no ids are carried over from the previous rendering.
        std::vector<uint32_t> ids;
        juce::PopupMenu popup = plat::menu_topopup(rux::sysmenu_native(menu->native), ids);
        benchmark::DoNotOptimize(popup.getNumItems());
    }
}
BENCHMARK(OpenWindowMenuAndRender)->Arg(200)->Unit(benchmark::kMillisecond);

// The rendering alone: the native menu made into the toolkit's popup.
void RenderWindowMenu(benchmark::State &state) {
    Windows windows(static_cast<int>(state.range(0)));
    t_jmenu *menu = window_menu();
    // One update before the timing starts fills the native menu with the registered windows; the
    // loop then renders the same content again and again.
    object_method(control(), gensym("updatemenu"), menu->native);
    for (auto _ : state) {
        std::vector<uint32_t> ids;
        juce::PopupMenu popup = plat::menu_topopup(rux::sysmenu_native(menu->native), ids);
        benchmark::DoNotOptimize(popup.getNumItems());
    }
}
BENCHMARK(RenderWindowMenu)->Arg(200)->Unit(benchmark::kMillisecond);

// The outside reference: the toolkit's popup menu of the same 200 titles, built directly.
void ToolkitPopupOfTitles(benchmark::State &state) {
    std::vector<juce::String> titles;
    // The strings are formatted before the loop so that only the building of the popup is timed.
    // The formula is the one Windows uses, which gives the same titles in the same order.
    for (int i = 0; i < state.range(0); ++i) titles.push_back("Patcher " + juce::String((i * 7919) % state.range(0)));
    for (auto _ : state) {
        juce::PopupMenu popup;
        // Ids start at 1 because the toolkit keeps 0 to mean that nothing was chosen.
        for (size_t i = 0; i < titles.size(); ++i) popup.addItem(static_cast<int>(i) + 1, titles[i]);
        benchmark::DoNotOptimize(popup.getNumItems());
    }
}
BENCHMARK(ToolkitPopupOfTitles)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- a menu of the control object's commands

// 40 commands whose target is the control object: its on/off preferences (each checked from its
// attribute), the scheduler and tracing commands, and commands it answers nothing special for.
t_jmenu *control_menu() {
    t_symbol *name = gensym("benchcontrolmenu");
    if (t_jmenu *m = jmenu_lookup(name)) return m;
    std::vector<std::string> names = {
        "overdrive", "allwindowsactive", "autofixwidth", "segpatchcords", "assistance", "layoutbubbles",
        "ruxatstartup", "filebrowseratstartup", "floatdisplaycorrection", "helpinlockedpatchers",
        "savedialogshowsfilelocation", "autocompletion", "autoboxedit_patching", "autoboxedit_presentation",
        "selecttextonclick_patching", "selecttextonclick_presentation", "probeenable", "gridsnapdefault",
        "gridshowdefault", "politeautocompletion", "savewatchpoints", "disableschedstop", "fixwidthonfontchange",
        "quitonlastwindowclosed", "enablerefresh", "resume", "tracestep", "tracepause", "traceenable",
        "removeallwiretaps"};
    // The list above has 30 names, so this adds benchcontrol_0 to benchcontrol_9 to reach 40.
    // Names added to the list reduce the filler, and the total stays 40 until the list itself is
    // longer.
    for (int i = 0; names.size() < 40; ++i) names.push_back("benchcontrol_" + std::to_string(i));
    std::vector<t_atom> items(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        t_symbol *s = gensym(names[i].c_str());
        // A command already registered under the name is used as it stands, so its own target and
        // settings apply in the measurement.
        if (!jcommand_lookup(s))
            jcommand_new(s, s, gensym("rux"), nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr, nullptr,
                         nullptr, nullptr, nullptr, 0, nullptr);
        atom_setsym(&items[i], s);
    }
    return jmenu_new(name, gensym("Control"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     static_cast<long>(items.size()), items.data());
}

void OpenControlObjectMenu(benchmark::State &state) {
    t_jmenu *menu = control_menu();
    for (auto _ : state) object_method(control(), gensym("updatemenu"), menu->native);
    state.counters["items"] = static_cast<double>(sysmenu_itemcount(menu->native));
}
BENCHMARK(OpenControlObjectMenu)->Unit(benchmark::kMicrosecond);

// ---- accelerators

// A menu of n commands, each with a shortcut (keys and modifiers taken in turn).
void shortcut_menu(int n) {
    static const char *keys[] = {"A", "B", "C", "D", "E", "F1", "F2", "F3", "F4", "G", "H", "I", "J", "K", "L", "M",
                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "1", "2", "3", "4",
                                 "5", "6", "7", "8", "9", "0", ".", ",", "-", "=", "/", ";", "F5", "F6", "F7", "F8",
                                 "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20"};
    static const char *mods[] = {"", "shift+", "alt+", "shift+alt+", "opt+shift+"};
    const int nkeys = static_cast<int>(sizeof(keys) / sizeof(keys[0]));
    std::string id = "benchkeys" + std::to_string(n);
    // The id contains n, so the menus of 300 and of 500 commands are separate, and a repeated run
    // with the same n returns here without registering its commands twice.
    if (jmenu_lookup(gensym(id.c_str()))) return;
    std::vector<t_atom> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string name = id + "_" + std::to_string(i);
        // Goes through all 61 keys with one prefix before moving to the next. For i = 299, 299 /
        // 61 is 4 and 299 % 61 is 55, which gives "opt+shift+F15". There are 305 such strings, so
        // from i = 305 on they start again at "A", and a menu of 500 contains repeats.
        std::string shortcut = std::string(mods[(i / nkeys) % 5]) + keys[i % nkeys];
        jcommand_new(gensym(name.c_str()), gensym(name.c_str()), gensym("rux"), nullptr, nullptr, nullptr, nullptr,
                     gensym(shortcut.c_str()), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        atom_setsym(&items[static_cast<size_t>(i)], gensym(name.c_str()));
    }
    jmenu_new(gensym(id.c_str()), gensym(id.c_str()), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, n,
              items.data());
}

// The last entry of the table, and a key no entry has.
void AcceleratorLookup(benchmark::State &state) {
    shortcut_menu(static_cast<int>(state.range(0)));
    jmenu_buildaccelerators();
    // back() needs a table with at least one entry, so the menu and the build must come first. The
    // entry is copied, so the loop does not depend on a reference into the table.
    const rux::Accelerator last = rux::jmenu_accelerators().back();
    for (auto _ : state) {
        // Each iteration makes two searches, one that hits and one that misses, so the reported
        // time is the sum of both.
        benchmark::DoNotOptimize(rux::jmenu_accelerator_find(last.key, last.flags));
        benchmark::DoNotOptimize(rux::jmenu_accelerator_find(0x7F, 1));
    }
    state.counters["entries"] = static_cast<double>(rux::jmenu_accelerators().size());
}
BENCHMARK(AcceleratorLookup)->Arg(300)->Unit(benchmark::kNanosecond);

void AcceleratorTableRebuild(benchmark::State &state) {
    shortcut_menu(static_cast<int>(state.range(0)));
    for (auto _ : state) jmenu_buildaccelerators();
    // Nothing here removes the menus that earlier benchmarks made, so the counter gives the size
    // the table really came to instead of repeating the argument.
    state.counters["entries"] = static_cast<double>(rux::jmenu_accelerators().size());
}
BENCHMARK(AcceleratorTableRebuild)->Arg(500)->Unit(benchmark::kMicrosecond);

// ---- clippings

// 50 folders of 20 patchers each, made once.
short clippings_folder() {
    // The static initialiser builds the tree on the first call only, so both clippings benchmarks
    // walk the same files. The process id in the name keeps two runs at the same time apart.
    static short path = [] {
        std::string root = "/tmp/rux_menus_bench_" + std::to_string(getpid());
        // Clears what an earlier process with the same id may have left, so that the tree holds
        // exactly 50 times 20 files.
        std::filesystem::remove_all(root);
        for (int f = 0; f < 50; ++f) {
            std::string folder = root + "/folder" + std::to_string(f);
            std::filesystem::create_directories(folder);
            // The stream is a temporary, so each file is written and closed by the end of the
            // statement.
            for (int i = 0; i < 20; ++i) std::ofstream(folder + "/clip" + std::to_string(i) + ".ruxpat") << "{}";
        }
        // atexit takes a plain function pointer, so the lambda cannot capture root and has to put
        // the same path together again. A change to the prefix must be made in both places.
        std::atexit([] { std::filesystem::remove_all("/tmp/rux_menus_bench_" + std::to_string(getpid())); });
        return rux::pathtable_idfor(root);
    }();
    return path;
}

void EnumerateClippings(benchmark::State &state) {
    short path = clippings_folder();
    t_jcommand *command = jcommand_lookup(gensym("benchclippings"));
    if (!command)
        command = jcommand_new(gensym("benchclippings"), gensym("Clippings"), gensym("rux"), nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *menu = jmenu_lookup(gensym("benchclippingsmenu"));
    if (!menu)
        menu = jmenu_new(gensym("benchclippingsmenu"), gensym("Clippings"), nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0, 0, nullptr);
    for (auto _ : state) {
        // Each pass gets an empty table and frees it afterwards, so no pass sees entries from the
        // one before. Making and freeing it is part of the measured time.
        t_hashtab *table = hashtab_new(0);
        jmenu_enumerate_path(menu, command, path, 3, nullptr, TYPELIST_PATCHERS, table);
        object_free(table);
    }
}
BENCHMARK(EnumerateClippings)->Unit(benchmark::kMillisecond);

// The path system's part: the same tree walked with its folder calls alone.
void WalkClippingsWithThePathSystem(benchmark::State &state) {
    short path = clippings_folder();
    for (auto _ : state) {
        long files = 0;
        t_folderiter *top = path_openfolder(path);
        t_fourcc type = 0;
        // One buffer serves both levels. The inner loop overwrites it, so the folder's name has to
        // be resolved into sub before that loop starts.
        char name[MAX_FILENAME_CHARS];
        while (top && path_foldernextfile(top, &type, name, 0)) {
            short sub = 0;
            // An entry that does not resolve is skipped. The inner iterator is not open at this
            // point, so continue leaves nothing to close.
            if (path_getpath(path, name, &sub) != 0) continue;
            t_folderiter *inner = path_openfolder(sub);
            while (inner && path_foldernextfile(inner, &type, name, 0)) ++files;
            // Closed once per folder, inside the outer loop; otherwise each pass would leave up to
            // 50 iterators open.
            if (inner) path_closefolder(inner);
        }
        if (top) path_closefolder(top);
        // The count, 1,000 when the whole tree is read, is used here so that the compiler cannot
        // drop the counting.
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(WalkClippingsWithThePathSystem)->Unit(benchmark::kMillisecond);

}  // namespace
