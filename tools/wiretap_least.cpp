// Least form of the watchpoint tools.
#include "tools/wiretap_least.h"

#include <atomic>
#include <cstddef>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "kernel/attr_defaults.h"

namespace {

std::atomic<long> g_removeall_runs{0};

struct t_wiretap {
    t_object ob;
    long id;     // -1: no number
    long flags;  // bit 0 monitoring, bit 1 breaking
};

t_class *g_class = nullptr;

}  // namespace

extern "C" void wiretap_removeall(void) { g_removeall_runs.fetch_add(1, std::memory_order_relaxed); }

namespace rux {

long wiretap_removeall_count() { return g_removeall_runs.load(std::memory_order_relaxed); }

long wiretap_listcount() { return 0; }

void wiretap_initclass() {
    if (g_class) return;
    // No free method is given, since the struct holds nothing that needs releasing.
    t_class *c = class_new("wiretap", nullptr, nullptr, sizeof(t_wiretap), nullptr, 0);
    if (!c) return;
    // Both attributes have null accessors and work on the fields at their offsets, so no number
    // table or monitor reacts to a change.
    class_addattr(c, attr_offset_new("id", gensym("long"), 0x200, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_wiretap, id))));
    class_addattr(c, attr_offset_new("flags", gensym("long"), 0x200, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_wiretap, flags))));
    class_register(gensym("nobox"), c);
    // Set only on success, so a failed class_new is tried again on the next call.
    g_class = c;
}

t_object *wiretap_new(long id, long flags) {
    wiretap_initclass();
    auto *x = static_cast<t_wiretap *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Stored as given: there is no range check, and two watchpoints may carry the same number.
    x->id = id;
    x->flags = flags;
    return &x->ob;
}

}  // namespace rux
