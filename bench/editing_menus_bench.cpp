// The window's menus and keys over a large patcher, without a display: one view of a patcher of
// 1,000 or 10,000 object boxes, a tenth of them selected, in its window container, under the
// program's own interface file. Bringing the Edit menu up to date ("updatecommand" of each of its
// items) before it opens; a key shortcut from the key press to the command's method, the key's
// menu brought up to date on the way as the window does it. Anchor: the toolkit's own key
// mapping invoking a command of an application command target.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

#include "bench/bench_patcher.h"
#include "app/menus/jmenu.h"
#include "bench/bench_toolkit.h"
#include "patcher/document/jpatcher.h"
#include "rux.h"
#include "rux_newobject.h"
#include "system/menus/sysmenu.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/ui_startup.h"
#include "view/windows/jwind.h"
#include "view/windows/native_hooks.h"

namespace {

constexpr int kColumns = 100;

t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// The command the key below runs: a command of the patcher view that only counts, always
// enabled.
long g_reached = 0;
void *benchkey(t_object *, t_symbol *, long, t_atom *, t_atom *) {
    ++g_reached;
    return nullptr;
}
void *benchkey_enabled(t_object *, t_symbol *) { return reinterpret_cast<void *>(1); }

// The program's interface, and one more item of the Edit menu for the key to run (Ctrl+K).
bool load_interface() {
    static const bool loaded = [] {
        short path = 0;
        char leaf[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(RUX_INTERFACES_DIR "/ruxinterface.json", &path, leaf) != 0 ||
            jmenu_interface_fromfile(leaf, path) != 0)
            return false;
        class_addcommand(class_findbyname(gensym("nobox"), gensym("patcherview")), reinterpret_cast<t_method>(benchkey),
                         reinterpret_cast<t_method>(benchkey_enabled), nullptr, "benchkey");
        t_jcommand *c = jcommand_new(gensym("benchkey"), gensym("Bench Key"), gensym("owner"), gensym(""), gensym(""),
                                     gensym(""), gensym(""), gensym("K"), 0, 0, nullptr, nullptr, nullptr, nullptr,
                                     gensym(""), 0, nullptr);
        jmenu_appendcommand(jmenu_lookup(gensym("editmenu")), c);
        jmenu_buildaccelerators();
        return true;
    }();
    return loaded;
}

struct Scene {
    explicit Scene(int count) {
        // Views off screen, as without a display nothing would make them.
        rux::ui_setviewswithoutdisplay(true);
        rux::patcherview_initclass();
        patcher = reinterpret_cast<rux::t_jpatcher *>(bench_newpatcher(0, 0, 1280, 1024));
        for (int i = 0; i < count; ++i)
            boxes.push_back(newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect %d %d 40 20 @text \"+ %d\"",
                                              (i % kColumns) * 60, (i / kColumns) * 60, i));
        t_atom av;
        atom_setobj(&av, patcher);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &av));
        container = rux::jwind_cast(rux::patcherview_getholder(view));
        canvas = patchercomponent_of_view(view);
        object_attr_setlong(view, gensym("locked"), 0);
        if (!canvas) return;
        // A step to undo (a duplicated box), then a tenth of the boxes selected.
        canvas->getSelectedBoxes().addToSelection(canvas->findBoxView(boxes[0]));
        t_atom rv;
        object_method_typed(view, gensym("dup"), 0, nullptr, &rv);
        canvas->deselectAll();
        for (int i = 0; i < count; i += 10) canvas->getSelectedBoxes().addToSelection(canvas->findBoxView(boxes[i]));
    }
    bool ready() const { return container && canvas && jmenu_lookup(gensym("editmenu")); }

    rux::t_jpatcher *patcher = nullptr;
    t_object *view = nullptr;
    rux::t_jwind *container = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<t_object *> boxes;
};

// The scenes live to the end of the process: freed when it ends, they would outlive the
// runtime's own statics.
Scene *scene(int count) {
    static auto *scenes = new std::map<int, Scene *>;
    Scene *&s = (*scenes)[count];
    if (!s) s = new Scene(count);
    return s;
}

// The Edit menu brought up to date for the window, as before it opens: every item asks the
// patcher view whether its command can run and how it reads (Undo and Redo name their steps).
void UpdateEditMenu(benchmark::State &state) {
    if (!load_interface()) {
        state.SkipWithError("no interface file");
        return;
    }
    Scene *s = scene(static_cast<int>(state.range(0)));
    if (!s->ready()) {
        state.SkipWithError("no view");
        return;
    }
    t_hmenu edit = jmenu_lookup(gensym("editmenu"))->native;
    for (auto _ : state) rux::jwind_menuwillopen(s->container, edit);
    state.counters["selected"] = s->canvas->getSelectedBoxes().getNumSelected();
}
BENCHMARK(UpdateEditMenu)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ctrl+K, as the window takes a key no component wanted: its item found in the accelerator
// table, its menu brought up to date, and its command run for the window.
void KeyToCommand(benchmark::State &state) {
    if (!load_interface()) {
        state.SkipWithError("no interface file");
        return;
    }
    Scene *s = scene(static_cast<int>(state.range(0)));
    if (!s->ready()) {
        state.SkipWithError("no view");
        return;
    }
    const juce::KeyPress key('k', juce::ModifierKeys::ctrlModifier, 0);
    const long before = g_reached;
    for (auto _ : state) rux::jwind_runaccelerator(s->container, key);
    if (g_reached - before != static_cast<long>(state.iterations())) state.SkipWithError("the command was not reached");
}
BENCHMARK(KeyToCommand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The anchor: the toolkit's key mappings finding the command of a key press and invoking it on
// an application command target.
class Target : public juce::ApplicationCommandTarget {
public:
    juce::ApplicationCommandTarget *getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID> &commands) override { commands.add(1); }
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info) override {
        info.setInfo("Bench Key", "", "", 0);
        info.addDefaultKeypress('k', juce::ModifierKeys::ctrlModifier);
        (void)id;
    }
    bool perform(const InvocationInfo &) override {
        ++performed;
        return true;
    }
    long performed = 0;
};

void ToolkitKeyMapping(benchmark::State &state) {
    benchtool::toolkit();
    juce::ApplicationCommandManager manager;
    Target target;
    manager.registerAllCommandsForTarget(&target);
    manager.setFirstCommandTarget(&target);
    const juce::KeyPress key('k', juce::ModifierKeys::ctrlModifier, 0);
    // The key mappings' own handling invokes asynchronously; the same look-up and a direct
    // invocation keep the whole way in the measured loop.
    for (auto _ : state) manager.invokeDirectly(manager.getKeyMappings()->findCommandForKeyPress(key), false);
    if (target.performed != static_cast<long>(state.iterations())) state.SkipWithError("the command was not reached");
}
BENCHMARK(ToolkitKeyMapping)->Unit(benchmark::kMicrosecond);

}  // namespace
