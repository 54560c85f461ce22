// The settings object: one instance of "pxm_kernel", bound to "pxm" and "pixmo", whose messages
// write the library's settings and reach a few services. It is also the runtime's door into the
// library: ten methods that no message reaches, which the runtime fetches by name.
#include "pxm_kernel_object.h"

#include <algorithm>
#include <cstdint>

#include "pxm_kernel.h"
#include "pxm_mop.h"
#include "pxm_object.h"
#include "matrix/core/java/pxm_java.h"
#include "pxm_kernel_methods.h"
#include "matrix/core/parallel/pxm_parallel_internal.h"
#include "matrix/core/pxm_probe.h"
#include "matrix/core/pxm_settings.h"
#include "pxm_wrapper.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Set by kernel_init before any instance is allocated, because kernel_new allocates from it. The
// instance pointer below doubles as the "already done" mark that kernel_init tests.
t_class *g_class = nullptr;
t_object *g_kernel = nullptr;

// The cast drops the parameter list, so the compiler can't check a handler against the type code
// beside it in the tables; the two must be kept in step by hand.
template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }

// Limits the value while it is still a long and narrows it afterwards, so the cast can't wrap:
// clamp32(12, 0, 8) gives 8 and clamp32(-3, 0, 8) gives 0.
int32_t clamp32(long v, long lo, long hi) { return static_cast<int32_t>(std::min(std::max(v, lo), hi)); }

// Too large a number ends at the limit instead of changing sign: with a 64-bit long, 3000000000 is
// stored as 2147483647. Relaxed order suffices for a lone value that publishes no other data.
void store(std::atomic<int32_t> &slot, long v) { slot.store(clamp32(v, INT32_MIN, INT32_MAX), std::memory_order_relaxed); }

void *set_glerrorcheck(t_object *, long n) { store(settings().glerrorcheck, n); return nullptr; }
void *set_glattribpush(t_object *, long n) { store(settings().glattribpush, n); return nullptr; }
void *set_glmatrixdebug(t_object *, long n) { store(settings().glmatrixdebug, n); return nullptr; }
// Only positive numbers switch this on, so -1 stores 0, whereas the parallel messages below take
// -1 as on.
void *set_texture_verbose(t_object *, long n) { store(settings().texture_verbose, n > 0); return nullptr; }
// The message is accepted and its number dropped; no setting changes.
void *set_nosplash(t_object *, long) { return nullptr; }
void *set_parallel(t_object *, long n) { store(settings().parallel, n != 0); return nullptr; }
void *set_paralleldebug(t_object *, long n) { store(settings().paralleldebug, n != 0); return nullptr; }
// The threshold stays at 1 or more: 0 and -5 both store 1.
void *set_parallelthreshold(t_object *, long n) { store(settings().parallelthreshold, std::max(n, 1L)); return nullptr; }
void *set_java(t_object *, long n) { store(settings().java, n); return nullptr; }
void *set_memdebug(t_object *, long n) { store(settings().memdebug, n); return nullptr; }

void *set_parallelthreads(t_object *, long n) {
    // The count is stored before the old task is discarded. In the other order, a calculation
    // starting between the two steps could build its task with the old count. A request for 12
    // stores 8, and -1 stores 0.
    settings().parallelthreads.store(clamp32(n, 0, 8), std::memory_order_relaxed);
    // The next split calculation makes a task with the new count; a calculation running on the
    // old task keeps it until it ends.
    parallel_global_discard();
    return nullptr;
}

void *set_qtoptimize(t_object *, long n) {
    // The builtin makes an atomic store to a variable that is not a std::atomic, with the same
    // limits and relaxed order as store().
    __atomic_store_n(&_pxm_qt_optimize, clamp32(n, INT32_MIN, INT32_MAX), __ATOMIC_RELAXED);
    return nullptr;
}

void *set_glreadback(t_object *, t_symbol *s) {
    // Keeps the symbol pointer itself and doesn't compare the name with a list of known ones.
    settings().glreadback.store(s, std::memory_order_relaxed);
    return nullptr;
}

// The result is an integer widened to the pointer-sized return value of a message, not an address
// to follow.
void *javainit(t_object *) { return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_java_init())); }

void *endprobe(t_object *) {
    probe_end();
    return nullptr;
}

// One table row. A row holds a single type code, so a handler takes nothing, one typed argument or
// an A_GIMME list.
struct Message {
    const char *name;
    t_method fun;
    int type;  // 0: no arguments
    bool undocumented;
};

void add_messages(t_class *c) {
    const Message before_bridge[] = {
        {"about", as_method(kernel_about), 0, false},
        {"pollthrottle", as_method(kernel_pollthrottle), A_LONG, false},
        {"queuethrottle", as_method(kernel_queuethrottle), A_LONG, false},
        {"launch_browser", as_method(kernel_launch_browser), A_GIMME, false},
        {"html_ref", as_method(kernel_html_ref), A_GIMME, false},
        {"cursor", as_method(kernel_cursor), A_LONG, false},
        {"glerrorcheck", as_method(set_glerrorcheck), A_LONG, true},
        {"glattribpush", as_method(set_glattribpush), A_LONG, true},
        {"glmatrixdebug", as_method(set_glmatrixdebug), A_LONG, true},
    };
    // These rows carry A_CANT in place of argument types, so the caller must already know each
    // function's real signature. The name strings are the lookup keys and have to match on both
    // sides.
    const Message bridge[] = {
        {"exp_pxm_object_method", as_method(pxm_object_method), A_CANT, false},
        {"exp_pxm_object_getmethod", as_method(pxm_object_getmethod), A_CANT, false},
        {"exp_pxm_object_findregistered", as_method(pxm_object_findregistered), A_CANT, false},
        {"exp_rux_pxm_obex_pxmob_get", as_method(rux_pxm_obex_pxmob_get), A_CANT, false},
        {"exp_rux_pxm_method_is_attr", as_method(rux_pxm_method_is_attr), A_CANT, false},
        {"exp_rux_pxm_obex_attrlist_get", as_method(rux_pxm_obex_attrlist_get), A_CANT, false},
        {"exp_pxm_mop_ioproc_tosym", as_method(pxm_mop_ioproc_tosym), A_CANT, false},
        {"exp_rux_pxm_classex_get", as_method(rux_pxm_classex_get), A_CANT, false},
        {"exp_rux_pxm_usurp_method", as_method(rux_pxm_usurp_method), A_CANT, false},
        {"exp_rux_defer_method", as_method(rux_defer_method), A_CANT, false},
    };
    // Both spellings of "qtoptimize" lead to the same setter.
    const Message after_bridge[] = {
        {"postversion", as_method(kernel_postversion), 0, false},
        {"nosplash", as_method(set_nosplash), A_LONG, true},
        {"parallel", as_method(set_parallel), A_LONG, false},
        {"parallelthreads", as_method(set_parallelthreads), A_LONG, false},
        {"parallelthreshold", as_method(set_parallelthreshold), A_LONG, false},
        {"paralleldebug", as_method(set_paralleldebug), A_LONG, true},
        {"java", as_method(set_java), A_LONG, false},
        {"javainit", as_method(javainit), 0, true},
        {"qtoptimize", as_method(set_qtoptimize), A_LONG, true},
        {"qtoptimise", as_method(set_qtoptimize), A_LONG, true},
        {"memdebug", as_method(set_memdebug), A_LONG, true},
        {"glreadback", as_method(set_glreadback), A_SYM, true},
        {"texture_verbose", as_method(set_texture_verbose), A_LONG, true},
        {"spigot_cache", as_method(kernel_spigot_cache), A_GIMME, false},
        {"spigot_getcache", as_method(kernel_spigot_getcache), A_SYM, false},
        {"spigot_locatecache", as_method(kernel_spigot_locatecache), 0, false},
        {"spigot_purgecache", as_method(kernel_spigot_purgecache), 0, false},
        {"spigot_cachesize", as_method(kernel_spigot_cachesize), A_LONG, false},
        {"spigot_getcachesize", as_method(kernel_spigot_getcachesize), A_SYM, false},
        {"spigot_clearcache", as_method(kernel_spigot_clearcache), 0, true},
        {"endprobe", as_method(endprobe), 0, true},
    };
    auto add = [c](const Message &m) {
        // The type list ends at the first 0, so a row with type 0 registers a method without
        // arguments, and A_LONG followed by 0 registers one number.
        class_addmethod(c, m.fun, m.name, m.type, 0);
        if (!m.undocumented) return;
        // The mark goes on the method object, which can be looked up only after the method was
        // added. If the lookup finds nothing, the method stays registered without the mark.
        if (t_object *method = class_getmethod_object(c, gensym(m.name)))
            object_addattr_parse(method, "undocumented", gensym("long"), 0, "1");
    };
    for (const Message &m : before_bridge) add(m);
    for (const Message &m : bridge) add(m);
    for (const Message &m : after_bridge) add(m);
}

void *kernel_new() { return g_class ? object_alloc(g_class) : nullptr; }

}  // namespace

t_object *kernel_object() { return g_kernel; }

void kernel_init() {
    // An existing instance makes further calls do nothing, so the names are not bound again.
    if (g_kernel) return;
    // The instance is a bare t_object with no fields of its own; what the messages change lives
    // outside it, mostly in settings().
    t_class *c = pxm_class_new("pxm_kernel", as_method(kernel_new), nullptr, sizeof(t_object), A_CANT, 0);
    if (!c) return;
    g_class = c;
    add_messages(c);
    // The symbol carries a function address here, not an object, so whoever reads it must cast it
    // back to a function before use.
    gensym("matrixprobe_show")->thing = reinterpret_cast<void *>(probe_show);
    // The default is in place before "pxm" and "pixmo" are bound, so a glreadback message sent to
    // those names can't be overwritten by it.
    settings().glreadback.store(gensym("ctt"), std::memory_order_relaxed);
    g_kernel = static_cast<t_object *>(object_alloc(c));
    if (!g_kernel) {
        // On failure both names are left alone and kernel_object() keeps returning null, but the
        // class is still registered below.
        post("couldn't create pxm kernel object");
    } else {
        gensym("pxm")->thing = g_kernel;
        gensym("pixmo")->thing = g_kernel;
    }
    // Filed under "nobox" by a direct call, since pxm_class_register would put the class in the
    // library namespace.
    class_register(gensym("nobox"), c);
}

}  // namespace pxm
