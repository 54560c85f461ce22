// Registration of the user-interface classes, in the order in which one depends on another: the
// shared symbols first, the patcher before its views, the JSON reader and writer before the
// element names they read, the box classes before the placeholder boxes.
#include "ui_initclasses.h"

#include <chrono>
#include <iterator>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "graphics/dataview/indexmap.h"
#include "graphics/dataview/jdatatest.h"
#include "graphics/dataview/jdataview.h"
#include "graphics/text/jfont.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/tester/jgraphics_tester.h"
#include "graphics/adapters/mgraphics.h"
#include "graphics/adapters/qd.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/displayname.h"
#include "kernel/json/json.h"
#include "objects/preset/preset_initclasses.h"
#include "patcher/objectbox/bogus.h"
#include "patcher/document/bpatcher.h"
#include "patcher/editing/clipboard.h"
#include "patcher/boxes/inoutbox.h"
#include "patcher/document/jpatcher.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/editing/jundo.h"
#include "patcher/objectbox/newobj.h"
#include "patcher/document/patcher_symbols.h"
#include "patcher/objectbox/textfield.h"
#include "tools/clue/jclue.h"
#include "tools/console/jruxwindow.h"
#include "tools/jed/jed.h"
#include "tools/tool_classes_least.h"
#include "view/canvas/boxes/box_layer.h"
#include "view/canvas/editing/canvas_preferences.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/host_views_least.h"
#include "view/jdrag.h"
#include "view/jwind_least.h"

namespace rux {

namespace {

// The drawing interface's font scale is the constant 1.0: nothing to set, only to rely on.
static_assert(graphics::kFontScale == 1.0, "font sizes are used as given");

void console_classes() { jruxwindow_deferclass(); }  // "postrow", "ruxviewer", "jruxwindow"
void bpatcher_make() {
    bpatcher_holder_initclass();
    bpatcher_initclass();
}
// The boxes of a subpatcher's inlets and outlets, the placeholders of boxes whose object is
// missing and the subpatcher boxes: made when a document first looks one of them up.
void inoutbox_classes() { class_defer(inoutbox_initclasses, {{"box", "inlet"}, {"box", "outlet"}}); }
void placeholder_classes() { class_defer(bogus_initclasses, {{"box", "jbogus"}, {"box", "juibogus"}}); }
void bpatcher_classes() { class_defer(bpatcher_make, {{"nobox", "bpatcher_holder"}, {"box", "bpatcher"}}); }
// The drawing-by-message class, the graphics test box and the data view test boxes: made when a
// document first looks one of them up.
void mgraphics_class() { class_defer(mgraphics_initclass, {{"nobox", "mgraphics"}}); }
void tester_class() { class_defer(jgraphics_tester_initclass, {{"box", "jgraphics_tester"}}); }
void datatest_classes() { class_defer(jdatatest_initclass, {{"box", "jdatatest"}, {"box", "fcb"}}); }
void elementnames() { ui_initclasses_elementnames(); }
void palette_preference() {
    preferences_define("objectpalette_bgcolor", "atom", "Object Palette Background Color", "rgba", "Patching", 0,
                       reinterpret_cast<t_method>(objectpalette_bgcolor_get),
                       reinterpret_cast<t_method>(objectpalette_bgcolor_set), 0);
}
void fileformat() { ui_initclasses_fileformat(); }

const t_ui_initstep kSteps[] = {
    {"symbols", patcher_symbols_init},
    {"shared patterns", graphics::shared_patterns_init},
    {"mgraphics", mgraphics_class},
    {"jpatcher", jpatcher_initclass},
    {"patcherview", patcherview_initclass},
    {"jwind", jwind_initclass},
    {"livewind", livewind_initclass},
    {"jpatchline", jpatchline_initclass},
    {"jpatchercontroller", jpatchercontroller_initclass},
    {"jundo", jundo_initclasses},
    {"jsonreader", jsonreader_initclass},
    {"jsonwriter", jsonwriter_initclass},
    {"element names", elementnames},
    {"newobj", jnewobj_initclass},
    {"textfield", textfield_initclass},
    {"inlet and outlet", inoutbox_classes},
    {"clipboard", clipboard_initclass},
    {"console", console_classes},
    {"jweb", jweb_initclass},
    {"qd", qd_initclass},
    {"bpatcher", bpatcher_classes},
    {"jpatcherholder", jpatcherholder_initclass},
    {"jgraphics_tester", tester_class},
    {"jdatatest", datatest_classes},
    {"indexmap", indexmap_initclass},
    {"jdataview", jdataview_initclass},
    {"inspector", inspector_initclasses},
    {"jdrag", jdrag_initclass},
    {"watchpoints", watchpoint_initclasses},
    {"placeholder boxes", placeholder_classes},
    {"jclue", jclue_initclass},
    {"docwindow", docwindow_initclass},
    {"jed", jed_initclass},
    {"presets", preset_initclasses},
    {"boxlayer", boxlayer_initclass},
    {"objectpalette_bgcolor", palette_preference},
    {"file format", fileformat},
};

double g_durations[std::size(kSteps)] = {};

}  // namespace

const double *ui_initclasses_durations() { return g_durations; }

const t_ui_initstep *ui_initclasses_steps(size_t *count) {
    if (count) *count = std::size(kSteps);
    return kSteps;
}

bool ui_initclasses_elementnames() {
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != 0) return false;
    ruxelements_defer(interfaces);
    return true;
}

bool ui_initclasses_fileformat() {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    if (!control) return false;
    t_atom av[2];
    atom_setsym(av, gensym(".json"));
    atom_setsym(av + 1, gensym("JSON"));
    object_method_typed(control, gensym("fileformat"), 2, av, nullptr);
    return true;
}

}  // namespace rux

void ui_initclasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    size_t n = 0;
    const rux::t_ui_initstep *steps = rux::ui_initclasses_steps(&n);
    double *durations = const_cast<double *>(rux::ui_initclasses_durations());
    for (size_t i = 0; i < n; ++i) {
        const auto start = std::chrono::steady_clock::now();
        steps[i].run();
        durations[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
}
