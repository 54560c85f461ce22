// Start-up of the object system: the static method entries, the class registry and the kernel's
// own classes.
#include <atomic>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_parameter.h"
#include "rux_symbol.h"
#include "class_internal.h"
#include "kernel/containers/hashtab.h"
#include "kernel/containers/linklist.h"
#include "object_internal.h"
#include "registry.h"
#include "platform/threads/plat_clock.h"

namespace rux {

// Brings the object system up once, in an order where each step finds what it needs. It marks the
// system ready, prepares the attribute entries and common symbols, makes the list and hash table
// classes, opens the registries, and then makes or defers the remaining classes. A registry that
// fails to open ends start-up with an error.
void random_seed(int32_t seed);
void object_reference_initclass();
void obex_tester_initclass();
void atomarray_initclass();
void attr_initclasses();
void string_initclass();
void quickmap_initclass();
void dictionary_initclass();
void symobject_initclass();
void graph_initclasses();
void astar_initclasses();
void obfile_initclass();
void picture_initclass();
void sketch_defer();
void param_deferclasses();

namespace {
// Atomic because object_system_ready may be asked from any thread; `g_started` is plain, so
// object_init must not be entered by two threads at once.
std::atomic<bool> g_ready{false};
bool g_started = false;
}  // namespace

bool object_system_ready() { return g_ready.load(std::memory_order_acquire); }

}  // namespace rux

using namespace rux;

extern "C" RUX_API t_rux_err object_init(void) {
    if (g_started) return RUX_ERR_NONE;
    g_started = true;
    // The kernel's own start-up makes objects (its tables) before the last step.
    g_ready.store(true, std::memory_order_release);

    // Nanoseconds divided by 1000000 give milliseconds, and the cast keeps the low 32 bits, so the
    // seed differs between runs.
    random_seed(static_cast<int32_t>(plat::clock_monotonic_ns() / 1000000));
    mess_attr_getdump();
    mess_attr_setvalueof();
    const char *names[] = {"runtime_architecture", "CFM", "default", "object_clone", "methods", "stdargs", "all", "time"};
    for (const char *n : names) gensym(n);

    linklist_initclass();
    hashtab_initclass();
    hashtab_entry_initclass();
    if (class_registry_init() != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    // These three classes were made before the registry existed, so they are entered in it only
    // now.
    class_register(gensym("nobox"), linklist_class());
    class_register(gensym("nobox"), hashtab_class());
    class_register(gensym("nobox"), hashtab_entry_class());
    if (registry_init() != RUX_ERR_NONE) return RUX_ERR_GENERIC;

    atomarray_initclass();
    attr_initclasses();
    method_object_registerclass();
    object_reference_initclass();
    string_initclass();
    dictionary_initclass();
    // Classes that documents seldom use are made when first looked up.
    class_defer(gensym("nobox"), gensym("obex_tester"), obex_tester_initclass);
    obfile_initclass();
    quickmap_initclass();
    symobject_initclass();
    picture_initclass();
    sketch_defer();
    param_deferclasses();
    graph_initclasses();
    astar_initclasses();
    return RUX_ERR_NONE;
}
