// Breaking into the debugger at a traced send, the patch cord it highlights, and the quit
// watch that ends a forgotten break.
#include <atomic>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_symbol.h"
#include "msgstack.h"
#include "msgstack_classes.h"
#include "kernel/objects/object_internal.h"
#include "platform/threads/plat_clock.h"
#include "system/scheduling/sched_wake.h"

namespace rux {

namespace {

constexpr double kQuitWatchMs = 2000;

// The quit deadline in milliseconds of the monotonic clock; 0 when none is set.
std::atomic<double> g_deadline{0};

t_object *thing_of(const char *name) {
    auto *x = static_cast<t_object *>(gensym(name)->thing);
    return object_valid(x) ? x : nullptr;
}

void show_debugger() {
    t_object *control = thing_of("rux");
    if (!control) return;
    t_symbol *s = gensym("showdebugger");
    t_messlist *mp = class_mess(object_class(control), s);
    if (!mp) return;
    t_atom av[2];
    atom_setlong(av, 0);
    atom_setlong(av + 1, 1);
    object_method_typedfun(control, mp, s, 2, av, nullptr);
}

// Highlights the patch cord of the node's send and notes its watchpoint; answers the cord.
t_object *show_line(t_msg_stack_node *n) {
    t_object *patcher = msg_stack_patcherof(n->destination);
    if (!patcher) return nullptr;
    auto *cord = static_cast<t_object *>(object_method(patcher, gensym("linefromobjects"), n->source,
                                                       static_cast<long>(n->outletindex), n->destination, 0L));
    if (!object_valid(cord)) return nullptr;
    object_method(cord, gensym("pulsate"), 1L);
    if (t_object *wiretap = msg_stack_attr_obj(cord, gensym("wiretap")))
        n->watchpoint = static_cast<int32_t>(msg_stack_attr_long(wiretap, gensym("id")));
    return cord;
}

}  // namespace

void msg_stack_break(t_msg_stack *x) {
    show_debugger();
    msgstack_step.store(1, std::memory_order_relaxed);
    msgstack_hold.store(1, std::memory_order_relaxed);
    msg_stack_modified(x);
    t_object *cord = x->top ? show_line(x->top) : nullptr;
    if (msgstack_flag(msgstack_quitwatch)) {
        g_deadline.store(plat::clock_monotonic_ms() + kQuitWatchMs);
        sched_wakemainmonotonic(g_deadline.load());
    }
    // The application's event loop runs until the user continues.
    if (t_object *app = thing_of("ruxapplication")) object_method(app, gensym("run"));
    if (msgstack_flag(msgstack_quitrequested)) {
        msgstack_step.store(0, std::memory_order_relaxed);
        msgstack_hold.store(0, std::memory_order_relaxed);
        msgstack_abandon.store(1, std::memory_order_relaxed);
        return;
    }
    // The cord may have gone while the debugger held execution.
    if (object_isalive_valid(cord)) object_method(cord, gensym("pulsate"), 0L);
    msgstack_hold.store(0, std::memory_order_relaxed);
}

double msg_stack_deadline() {
    const double deadline = g_deadline.load();
    if (deadline == 0 || !msgstack_flag(msgstack_quitwatch) || !msgstack_flag(msgstack_hold)) return 0;
    return deadline;
}

void msg_stack_idlecheck() {
    const double deadline = g_deadline.load();
    if (deadline == 0 || !msgstack_flag(msgstack_quitwatch) || !msgstack_flag(msgstack_hold)) return;
    if (plat::clock_monotonic_ms() < deadline) return;
    g_deadline.store(0);
    application_sendquit();
}

}  // namespace rux

extern "C" RUX_API void application_sendquit(void) {
    using namespace rux;
    if (!msgstack_flag(msgstack_hold)) return;
    if (t_object *app = thing_of("ruxapplication")) object_method(app, gensym("quit"), 0L);
}
