// Sending out of an outlet. Every receiver runs nested inside the send, on the calling thread.
// A receiver may remove any connection of the outlet, or free the outlet's owner, while it runs:
// removed records stay readable until no send can reach them (see walk_guard.h), and the walk
// itself reads nothing of the outlet after it starts.
#include <cstddef>
#include <cstdint>

#include "rux_critical.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "app/control/sched_control.h"
#include "msgstack.h"
#include "outlet.h"
#include "kernel/text/symbol.h"
#include "walk_guard.h"
#include "platform/threads/plat_thread.h"
#include "system/threads/systhread.h"

namespace rux {

namespace {

constexpr long kCheckFromDepth = 24;

// Whether the stack check is due at this depth and the frame is low enough to ask it: from
// depth 24 on, every fourth level.
inline bool stack_check_due(long depth) {
    return depth >= kCheckFromDepth && (depth & 3) == 0 &&
           reinterpret_cast<uintptr_t>(plat::thread_stackpointer()) < t_sends.check_below;
}

// The stack check of systhread_checkstack, whose margin is scaled to this thread's own stack.
// Until the first check that is due every due check asks it; then only frames below its limit.
bool stack_exhausted() {
    if (t_sends.check_below == UINTPTR_MAX) t_sends.check_below = systhread_stacklimit();
    return reinterpret_cast<uintptr_t>(plat::thread_stackpointer()) < t_sends.check_below && systhread_checkstack();
}

// One send in progress on an outlet: the nesting depth for the stack check, the thread's walk
// count, which keeps removed connection records alive while this send may reach them, and the
// message-stack node of the send while tracing. Nothing of the outlet is read after the walk
// starts: a receiver may free it. The send has already counted itself in the depth; the walk
// takes it off again when it ends.
class Walk {
public:
    Walk(t_outlet *x, long depth) : x_(x), owner_(x->owner), type_(x->type), depth_(depth) {}

    // Tracing and the stack check. False when the send is cut off: also while a chain the stack
    // check stopped is unwinding, so that a loop that fans out does not start again from each
    // level it unwinds through.
    bool begin(t_symbol *s, long ac, t_atom *av) {
        if (__builtin_expect(t_sends.cut, 0)) return false;
        if (__builtin_expect(msgstack_on(), 0) && !trace_begin(s, ac, av)) return false;
        return check_and_enter();
    }
    // The same for a send of one number, whose atom is made only when the send is traced.
    bool begin_number(t_symbol *s, short type, double v) {
        if (__builtin_expect(t_sends.cut, 0)) return false;
        if (__builtin_expect(msgstack_on(), 0) && !trace_begin_number(s, type, v)) return false;
        return check_and_enter();
    }

    bool check_and_enter() {
        if (depth_ >= kCheckFromDepth && depth_ % 4 == 0 && stack_exhausted()) {
            if (traced_) {
                msg_stack_clear();
                traced_ = false;
            }
            sched_stackoverflow_setobject(owner_);
            t_sends.depth = 0;
            // Until the chain has unwound, errors posted on the way reach no subscriber (one
            // that sends would start the loop again from depth 0).
            if (t_sends.slot && t_sends.slot->walking.load(std::memory_order_relaxed) > 0) t_sends.cut = true;
            sched_stackoverflow_alert();
            return false;
        }
        slot_ = &walk_slot();
        walk_enter(*slot_);
        return true;
    }

    // Whether this send has a message-stack node. The sends copy it into a local before their
    // walk, so that the receivers' calls do not make them read it again.
    bool traced() const { return traced_; }
    // Before a receiver is called: false when the event is being abandoned.
    static bool before(t_dll *d) {
        msg_stack_beforecall(d);
        return !msgstack_flag(msgstack_abandon);
    }
    // After it returned.
    static void after() {
        if (msgstack_timing.load(std::memory_order_relaxed) > 1 && !msgstack_flag(msgstack_abandon))
            msg_stack_aftercall();
    }

    ~Walk() {
        if (traced_) msg_stack_endsend();
        if (slot_ && walk_leave(*slot_)) walk_settled();
        if (t_sends.depth > 0) --t_sends.depth;
    }

    t_dll *first() const { return x_->connections; }
    t_symbol *type() const { return type_; }
    t_object *owner() const { return owner_; }

private:
    // While the debugger holds execution or an event is being abandoned, sends do nothing;
    // otherwise the send gets its node.
    __attribute__((noinline)) bool trace_begin(t_symbol *s, long ac, t_atom *av) {
        if (msgstack_flag(msgstack_abandon) || msgstack_flag(msgstack_hold)) {
            // The destructor takes this send's level off the depth.
            if (t_sends.depth <= 1) msgstack_abandon.store(0, std::memory_order_relaxed);
            t_msg_stack *stack = msg_stack_find();
            if (stack && stack->top && stack->top->source == owner_) msg_stack_endsend();
            return false;
        }
        msg_stack_beginsend(s, ac, av, x_);
        traced_ = true;
        return true;
    }

    __attribute__((noinline)) bool trace_begin_number(t_symbol *s, short type, double v) {
        t_atom a;
        a.a_type = type;
        if (type == A_LONG) a.a_w.w_long = static_cast<t_atom_long>(v);
        else a.a_w.w_float = static_cast<float>(v);
        return trace_begin(s, 1, &a);
    }

    t_outlet *x_;
    t_object *owner_;
    t_symbol *type_;
    long depth_;
    WalkSlot *slot_ = nullptr;
    bool traced_ = false;
};

inline t_dll *next_live(t_dll *d) {
    while (d && (d->flags & kDllRemoved)) d = d->next;
    return d;
}

// The connection a walk calls after d: none once the stack check has cut the thread's chain,
// which unwinds without calling the connections its levels had still to call.
inline t_dll *next_to_call(t_dll *d) {
    if (__builtin_expect(t_sends.cut, 0)) return nullptr;
    return next_live(d->next);
}

void report_missing(void *receiver, t_symbol *s) {
    if (!object_valid(receiver))
        error("bad receiver");
    else if (!s)
        error("bad message");
    else
        object_error(static_cast<t_object *>(receiver), "doesn't understand \"%s\"", s->name);
}

// A monitor answers one method, "monitor" (selector, count, atoms), called directly: this runs
// before every delivery through a watched connection.
void monitor(t_dll *d, t_symbol *s, long ac, t_atom *av) {
    if (!(d->flags & kDllMonitored)) return;
    t_symbol *const key = g_syms.s_monitor;
    t_object *mon = nullptr;
    object_obex_lookup(d, key, &mon);
    if (!mon) return;
    using t_monitorfn = void *(*)(t_object *, t_symbol *, long, t_atom *);
    if (t_method m = zgetfn(mon, key)) reinterpret_cast<t_monitorfn>(m)(mon, s, ac, av);
}

// The method recorded in a connection for the outlet's own type: the empty method when the
// receiver had none.
inline t_method recorded_method(t_dll *d) {
    return d->data2 ? reinterpret_cast<t_method>(d->data2) : nothing_method();
}

// The receiver's method for a fixed selector: the one recorded in the connection when the
// message is the outlet's own type, else a search of the receiver's methods.
inline __attribute__((always_inline)) t_method fixed_method(const Walk &w, t_dll *d, t_symbol *s) {
    if (w.type() == s) return recorded_method(d);
    if (!object_valid(d->data1)) return nullptr;
    t_messlist *m = class_findmethod(object_class_of(d->data1), s);
    return m ? m->fun : nullptr;
}

t_atom atom_of(t_symbol *s) {
    t_atom a;
    a.a_type = A_SYM;
    a.a_w.w_sym = s;
    return a;
}

// The three sends of one fixed message: its selector, the value, the one atom a monitor hears
// and the call of the receiver's method.
struct BangSend {
    using Value = int;
    static t_symbol *selector() { return g_syms.s_bang; }
    static bool begin(Walk &w, t_symbol *s, Value) { return w.begin(s, 0, nullptr); }
    static t_atom monitor_atom(t_symbol *s, Value) { return atom_of(s); }
    static void call(t_method m, void *r, Value) { m(r); }
};

struct IntSend {
    using Value = t_atom_long;
    static t_symbol *selector() { return g_syms.s_int; }
    static bool begin(Walk &w, t_symbol *s, Value n) { return w.begin_number(s, A_LONG, n); }
    static t_atom monitor_atom(t_symbol *, Value n) {
        t_atom a;
        a.a_type = A_LONG;
        a.a_w.w_long = n;
        return a;
    }
    static void call(t_method m, void *r, Value n) { m(r, static_cast<long>(n)); }
};

struct FloatSend {
    using Value = double;
    static t_symbol *selector() { return g_syms.s_float; }
    static bool begin(Walk &w, t_symbol *s, Value f) { return w.begin_number(s, A_FLOAT, f); }
    static t_atom monitor_atom(t_symbol *, Value f) {
        t_atom a;
        a.a_type = A_FLOAT;
        a.a_w.w_float = static_cast<float>(f);
        return a;
    }
    static void call(t_method m, void *r, Value f) { m(r, f); }
};

// The whole send of a fixed message, for every case: tracing, the stack check, selectors
// other than the outlet's type, monitors. The send has counted itself in the depth already.
template <typename Kind>
__attribute__((noinline)) void *send_fixed_full(t_outlet *x, long depth, typename Kind::Value v) {
    Walk w(x, depth);
    t_symbol *s = Kind::selector();
    if (!Kind::begin(w, s, v)) return nullptr;
    const bool traced = w.traced();
    for (t_dll *d = next_live(w.first()); d; d = next_to_call(d)) {
        t_method m = fixed_method(w, d, s);
        if (!m) {
            report_missing(d->data1, s);
            continue;
        }
        if (d->flags & kDllMonitored) {
            t_atom a = Kind::monitor_atom(s, v);
            monitor(d, s, 1, &a);
        }
        if (traced && !Walk::before(d)) break;
        busy_enter(d->data1);
        Kind::call(m, d->data1, v);
        busy_leave();
        if (traced) Walk::after();
    }
    return reinterpret_cast<void *>(1);
}

// A connection of the outlet's own type that has a monitor: the monitor hears first.
template <typename Kind>
__attribute__((noinline)) void deliver_monitored(t_dll *d, typename Kind::Value v) {
    t_symbol *s = Kind::selector();
    t_atom a = Kind::monitor_atom(s, v);
    monitor(d, s, 1, &a);
    BusyScope busy(d->data1);
    Kind::call(recorded_method(d), d->data1, v);
}

// Calls every live connection of the outlet with the value.
template <typename Kind>
inline __attribute__((always_inline)) void deliver_all(t_outlet *x, typename Kind::Value v) {
    for (t_dll *d = next_live(x->connections); d; d = next_to_call(d)) {
        if (__builtin_expect((d->flags & kDllMonitored) || !d->data2, 0)) {
            deliver_monitored<Kind>(d, v);
        } else {
            // The receiver counts as busy while its method runs: freed meanwhile (a box deleted
            // by what it sent), it waits for the method to return.
            busy_enter(d->data1);
            Kind::call(reinterpret_cast<t_method>(d->data2), d->data1, v);
            busy_leave();
        }
    }
}

// The outermost send of the thread's walks: counts itself in the walk slot around the calls.
template <typename Kind>
__attribute__((noinline)) void *send_fixed_outermost(t_outlet *x, typename Kind::Value v) {
    WalkSlot &slot = *t_sends.slot;
    walk_enter(slot);
    deliver_all<Kind>(x, v);
    // Only the thread's end clears the slot.
    if (walk_leave(slot)) walk_settled();
    if (t_sends.depth > 0) --t_sends.depth;
    return reinterpret_cast<void *>(1);
}

// A send of bang, int or float. The common case - no tracing, no stack check due or cut chain, the message
// is the outlet's own type, the thread's walk slot made - walks the connections here with the
// least state held across the receivers' calls (a deep chain of sends nests one such frame per
// level); everything else goes to the whole send, which does the same steps with every check.
template <typename Kind>
inline __attribute__((always_inline)) void *send_fixed(t_outlet *x, typename Kind::Value v) {
    if (!x) return nullptr;
    const long depth = ++t_sends.depth;
    if (__builtin_expect(
            msgstack_on() || !t_sends.slot || t_sends.cut || stack_check_due(depth) || x->type != Kind::selector(),
            0))
        return send_fixed_full<Kind>(x, depth, v);
    // A send nested in another walk of this thread is covered by that walk, which ends after
    // it: only the outermost send counts itself, so that a chain of sends does not touch the
    // count at every level.
    if (__builtin_expect(t_sends.slot->walking.load(std::memory_order_relaxed) == 0, 0))
        return send_fixed_outermost<Kind>(x, v);
    deliver_all<Kind>(x, v);
    if (t_sends.depth > 0) --t_sends.depth;
    return reinterpret_cast<void *>(1);
}

// The walk of a message with any selector: each receiver's method found as typed dispatch finds
// it (with or without its "anything" method), which reports a missing one itself.
void walk_typed(Walk &w, t_symbol *s, short ac, t_atom *av, long noanything) {
    const bool traced = w.traced();
    for (t_dll *d = next_live(w.first()); d; d = next_to_call(d)) {
        auto *receiver = static_cast<t_object *>(d->data1);
        if (!object_valid(receiver) || !s) {
            report_missing(receiver, s);
            continue;
        }
        t_messlist *m = typedmess_findmethod(receiver, s, noanything);
        if (!m) continue;
        monitor(d, s, ac, av);
        if (traced && !Walk::before(d)) break;
        typedmess_callmethod(receiver, m, s, ac, av);
        if (traced) Walk::after();
    }
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *outlet_bang(t_outlet *x) { return send_fixed<BangSend>(x, 0); }

RUX_API void *outlet_int(t_outlet *x, t_atom_long n) { return send_fixed<IntSend>(x, n); }

RUX_API void *outlet_float(t_outlet *x, double f) { return send_fixed<FloatSend>(x, f); }

RUX_API void *outlet_list(t_outlet *x, t_symbol *s, short ac, t_atom *av) {
    if (!x) return nullptr;
    ac = atoms_count(ac, av);
    Walk w(x, ++t_sends.depth);
    t_symbol *list = g_syms.s_list;
    if (!w.begin(s ? s : list, ac, av)) return nullptr;
    const bool traced = w.traced();
    for (t_dll *d = next_live(w.first()); d; d = next_to_call(d)) {
        monitor(d, list, ac, av);
        if (traced && !Walk::before(d)) break;
        busy_enter(d->data1);
        stdlist(static_cast<t_object *>(d->data1), list, ac, av);
        busy_leave();
        if (traced) Walk::after();
    }
    return reinterpret_cast<void *>(1);
}

RUX_API void *outlet_anything(t_outlet *x, t_symbol *s, short ac, t_atom *av) {
    if (!x) return nullptr;
    ac = atoms_count(ac, av);
    Walk w(x, ++t_sends.depth);
    if (!w.begin(s, ac, av)) return nullptr;
    walk_typed(w, s, ac, av, 0);
    return reinterpret_cast<void *>(1);
}

RUX_API void *outlet_sendselector(t_outlet *x, t_symbol *s) {
    if (!x) return nullptr;
    Walk w(x, ++t_sends.depth);
    if (!w.begin(s, 0, nullptr)) return nullptr;
    walk_typed(w, s, 0, nullptr, 1);
    return reinterpret_cast<void *>(1);
}

}  // extern "C"
