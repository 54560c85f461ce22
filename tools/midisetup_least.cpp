// The MIDI setup window without a window: it keeps the MIDI system object and answers "front"
// (show the window) and "set" (refresh the device list) by doing nothing.
#include "tools/midisetup_least.h"

#include "rux_class.h"
#include "rux_symbol.h"

namespace {

struct t_midisetup {
    t_object ob;
    t_object *sysmidi;
};

t_class *g_class = nullptr;

void *midisetup_front(t_midisetup *) { return nullptr; }
void *midisetup_set(t_midisetup *) { return nullptr; }

}  // namespace

extern "C" {

void midisetup_initclass(void) {
    if (g_class) return;
    t_class *c = class_new("midisetup", nullptr, nullptr, sizeof(t_midisetup), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(midisetup_front), "front", 0);
    class_addmethod(c, reinterpret_cast<t_method>(midisetup_set), "set", 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_object *midisetup_new(void) {
    if (!g_class) midisetup_initclass();
    if (!g_class) return nullptr;
    auto *x = static_cast<t_midisetup *>(object_alloc(g_class));
    if (x) x->sysmidi = static_cast<t_object *>(gensym("#SM")->thing);
    return &x->ob;
}

}  // extern "C"
