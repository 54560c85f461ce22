// Scheduled calls: a method call made once by a clock at a time or after a delay, at once or
// handed to defer when it fires.
#include "rux_oldclass.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "clock.h"
#include "defer.h"
#include "schedule.h"
#include "sched_tinyclass.h"

// Makes a method call happen once, later. The exported functions reduce a time or a delay to a
// delay, and schedulecall_new packs the target, function, selector and copied atoms into a small
// object with a clock of its own. When the clock fires, the call goes out directly or through
// defer, and the object then frees itself, clock and atoms included, so callers get no handle to
// it.
struct t_schedulecall {
    t_tinyobject header;
    void *object;
    t_symbol *selector;
    t_sched_fun fun;
    short ac;
    t_atom *av;
    t_clock *clock;
};

namespace rux {

namespace {

void schedulecall_free(t_schedulecall *x) {
    sysmem_freeptr(x->av);
    x->av = nullptr;
    if (x->clock) freeobject(x->clock);
    x->clock = nullptr;
}

t_class *schedulecall_class() {
    static t_class *c =
        sched_tinyclass("schedulecall", reinterpret_cast<t_method>(schedulecall_free), sizeof(t_schedulecall));
    return c;
}

// A null object does not count as gone, so a call without a target is still made; a target freed
// while the clock was waiting cancels the call.
bool object_gone(void *object) { return object && !object_isalive_valid(object); }

void schedulecall_run(void *arg) {
    auto *x = static_cast<t_schedulecall *>(arg);
    if (!object_gone(x->object) && x->fun) x->fun(x->object, x->selector, x->ac, x->av);
    freeobject(x);
}

void schedulecall_defer(void *arg) {
    auto *x = static_cast<t_schedulecall *>(arg);
    if (!object_gone(x->object)) defer(x->object, reinterpret_cast<t_defer_fun>(x->fun), x->selector, x->ac, x->av);
    freeobject(x);
}

void schedulecall_new(void *object, t_sched_fun fun, double delay, t_symbol *s, short ac, t_atom *av, bool deferred) {
    t_class *c = schedulecall_class();
    if (!c) return;
    auto *x = static_cast<t_schedulecall *>(object_alloc(c));
    if (!x) return;
    x->object = object;
    x->selector = s;
    x->fun = fun;
    x->ac = ac > 0 ? ac : 0;
    x->av = sched_copyatoms(x->ac, av);
    // If the atoms could not be copied, the count drops to 0 so that the function is not told of
    // arguments it cannot read.
    if (x->ac && !x->av) x->ac = 0;
    x->clock = clock_new(x, deferred ? schedulecall_defer : schedulecall_run);
    // schedulecall_free accepts a null clock, so the ordinary free also cleans up after this
    // failure.
    if (!x->clock) {
        freeobject(x);
        return;
    }
    clock_setowner(x->clock, object);
    clock_fdelay(x->clock, delay);
}

double now() {
    double t = 0;
    clock_getftime(&t);
    return t;
}

}  // namespace

bool schedulecall_free_ifcall(void *arg) {
    // Liveness is tested first, because reading the class of a freed object would touch dead
    // memory.
    if (!object_isalive_valid(arg) || object_class_of(arg) != schedulecall_class()) return false;
    freeobject(arg);
    return true;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void schedule(void *object, t_sched_fun fun, t_atom_long time, t_symbol *s, short ac, t_atom *av) {
    // A time already past becomes a delay of 0: at 1200, a time of 1500 waits 300 and a time of
    // 1000 waits 0.
    double delay = time - now();
    schedulecall_new(object, fun, delay < 0 ? 0 : delay, s, ac, av, false);
}

RUX_API void schedulef(void *object, t_sched_fun fun, double time, t_symbol *s, short ac, t_atom *av) {
    double delay = time - now();
    schedulecall_new(object, fun, delay < 0 ? 0 : delay, s, ac, av, false);
}

RUX_API void schedule_delay(void *object, t_sched_fun fun, t_atom_long delay, t_symbol *s, short ac, t_atom *av) {
    schedulecall_new(object, fun, delay < 0 ? 0 : delay, s, ac, av, false);
}

RUX_API void schedule_fdelay(void *object, t_sched_fun fun, double delay, t_symbol *s, short ac, t_atom *av) {
    schedulecall_new(object, fun, delay, s, ac, av, false);
}

RUX_API void schedule_defer(void *object, t_sched_fun fun, t_atom_long delay, t_symbol *s, short ac, t_atom *av) {
    schedulecall_new(object, fun, delay < 0 ? 0 : delay, s, ac, av, true);
}

RUX_API void schedule_fdefer(void *object, t_sched_fun fun, double delay, t_symbol *s, short ac, t_atom *av) {
    schedulecall_new(object, fun, delay, s, ac, av, true);
}

}  // extern "C"
