// The control object's system queries and diagnostics: the version, the platform and runtime
// questions and the messages they forward to the control object itself, dates, installed
// externals, keys, symbols, MIDI ports, the audio engine's status and the test hooks.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/objmaker.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_jkeyboard.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_systime.h"
#include "rux_utils.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/object_internal.h"
#include "system/midi/sysmidi.h"
#include "tools/jdialog.h"

extern "C" short g_ruxversion;

namespace rux {
namespace ctl {

void *getversion(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, g_ruxversion);
    return nullptr;
}

// "system windows <selector> ...": the rest goes to the control object itself.
void *system(t_object *x, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av && atom_getsym(av) == gensym("windows") && av[1].a_type == A_SYM)
        object_method_typed(x, av[1].a_w.w_sym, ac - 2, av + 2, nullptr);
    return nullptr;
}

// Sends "windows" to the receiver when it is a live object that answers it.
void *getsystem(t_object *, t_symbol *receiver) {
    if (!receiver || !object_isalive_valid(receiver->thing)) return nullptr;
    auto *o = static_cast<t_object *>(receiver->thing);
    if (object_getmethod(o, gensym("windows"))) object_method_typed(o, gensym("windows"), 0, nullptr, nullptr);
    return nullptr;
}

// "runtime <non-zero> <selector> ...": the rest goes to the control object itself.
void *runtime(t_object *x, t_symbol *, long ac, t_atom *av) {
    if (ac >= 2 && av && av[0].a_type == A_LONG && av[0].a_w.w_long != 0 && av[1].a_type == A_SYM)
        object_method_typed(x, av[1].a_w.w_sym, ac - 2, av + 2, nullptr);
    return nullptr;
}

void *getruntime(t_object *, t_symbol *receiver) {
    rux_reply_long(receiver, 1);
    return nullptr;
}

// ---- diagnostics ----

void *goto_date(t_object *, long month, long day, long year) {
    t_datetime d{};
    d.year = static_cast<int32_t>(year);
    d.month = static_cast<int32_t>(month);
    d.day = static_cast<int32_t>(day);
    post("%lx", static_cast<unsigned long>(systime_datetoseconds(&d)));
    return nullptr;
}

namespace {

// The full name of a folder of the path table, ending in '/'.
std::string folder_name(short path) {
    char full[MAX_PATH_CHARS];
    char native[MAX_PATH_CHARS];
    if (path_topathname(path, "", full) != 0) return std::string();
    if (path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) != 0) std::strcpy(native, full);
    std::string out = native;
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

}  // namespace

void *externs(t_object *) {
    post("Installed external objects:");
    t_hashtab *table = class_namespace_table(gensym("box"), false);
    long count = 0;
    t_symbol **keys = nullptr;
    if (!table || hashtab_getkeys(table, &count, &keys) != RUX_ERR_NONE || !keys) return nullptr;
    std::vector<t_symbol *> names(keys, keys + count);
    sysmem_freeptr(keys);
    std::sort(names.begin(), names.end(), [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (t_symbol *name : names) {
        t_object *found = nullptr;
        if (hashtab_lookup(table, name, &found) != RUX_ERR_NONE || !found) continue;
        const short path = class_getpath(reinterpret_cast<t_class *>(found));
        if (path < 0)
            post(" %s", (folder_name(path) + name->name).c_str());
        else if (path > 0)
            post(" %s (installed from a collective)", name->name);
    }
    return nullptr;
}

// The Control and Shift keys, the Alt key and the right mouse button: -32768 down, 0 up.
void *portenforce(t_object *, long) {
    const long mods = jkeyboard_getcurrentmodifiers();
    auto down = [mods](long bit) { return (mods & bit) ? -32768 : 0; };
    post("cmd %d shift %d option %d ctrl %d", down(JKEYBOARD_MOD_COMMAND), down(JKEYBOARD_MOD_SHIFT),
         down(JKEYBOARD_MOD_ALT), down(JKEYBOARD_MOD_RIGHTBUTTON));
    return nullptr;
}

void *printsymvalue(t_object *, t_symbol *s) {
    if (!s) return nullptr;
    const auto value = reinterpret_cast<uintptr_t>(s->thing);
    post("%s value %lx (%ld)", s->name, static_cast<unsigned long>(value), static_cast<long>(value));
    return nullptr;
}

void *midilist(t_object *) {
    sysmidi_printports();
    return nullptr;
}

// The audio engine answers "status" when it is loaded: a "cycle~" made and freed again loads
// it, when that class or its file exists.
void *dspstatus(t_object *, t_symbol *, long, t_atom *) {
    t_symbol *dsp = gensym("dsp");
    t_object *made = nullptr;
    if (!dsp->thing) {
        t_symbol *cycle = gensym("cycle~");
        if (objmaker_constructor(cycle) || class_findbyname(gensym("box"), cycle)) {
            void *result = typedmess(objmaker(), cycle, 0, nullptr);
            if (result && object_isalive_valid(result)) made = static_cast<t_object *>(result);
        }
    }
    if (dsp->thing && object_isalive_valid(dsp->thing))
        object_method_typed(static_cast<t_object *>(dsp->thing), gensym("status"), 0, nullptr, nullptr);
    if (made) object_free(made);
    return nullptr;
}

void *test2floats(t_object *, double f1, double f2) {
    post("f1=%f, f2=%f", f1, f2);
    return nullptr;
}
void *test3floats(t_object *, double f1, double f2, double f3) {
    post("f1=%f, f2=%f, f3=%f", f1, f2, f3);
    return nullptr;
}
void *test4floats(t_object *, double f1, double f2, double f3, double f4) {
    post("f1=%f, f2=%f, f3=%f, f4=%f", f1, f2, f3, f4);
    return nullptr;
}
void *test5floats(t_object *, double f1, double f2, double f3, double f4, double f5) {
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", f1, f2, f3, f4, f5);
    return nullptr;
}

void *testdialog(t_object *, t_symbol *title, t_symbol *proposed) {
    char *text = nullptr;
    const long result = jdialog_showtext(title ? title->name : "", proposed ? proposed->name : "", 0, &text);
    post("result is %ld", result);
    if (text) post("and text is %s", text);
    return nullptr;
}

bool debugger_attached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    return false;
}

// A patcher may send this: the trap stops only a program that a debugger watches.
void *debugbreak(t_object *) {
    if (debugger_attached()) std::raise(SIGTRAP);
    return nullptr;
}

void *usecontext(t_object *, long on) {
    utils_usecontext(static_cast<short>(on != 0));
    return nullptr;
}

}  // namespace ctl
}  // namespace rux
