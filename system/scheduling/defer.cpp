// The defer family: run a call at once or queue it for the main thread.
#include "defer.h"

#include <cstring>

#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "clock.h"
#include "qelem.h"
#include "sched_level.h"
#include "sched_tinyclass.h"
#include "sysqelem.h"

namespace rux {

namespace {

// Runs as the class's free method, so freeing the record also releases its atoms and whatever
// carried it. A record that never got a carrier loses only its atoms.
void defercall_free(t_defercall *d) {
    sysmem_freeptr(d->av);
    d->av = nullptr;
    void *carrier = d->carrier;
    d->carrier = nullptr;
    if (!carrier) return;
    // The carrier goes with the record: a sysqelem is an object, a qelem is a plain block.
    if (object_isalive(carrier))
        freeobject(carrier);
    else
        qelem_free(static_cast<t_qelem *>(carrier));
}

// Made once, on first use; if that fails, the null stays and defercall_new gives null from then
// on.
t_class *defercall_class() {
    static t_class *c = sched_tinyclass("defercall", reinterpret_cast<t_method>(defercall_free), sizeof(t_defercall));
    return c;
}

// Drops the call if its object has died while it waited; a null object is no obstacle and is
// passed on. The record is freed either way, so each one runs at most once.
void defercall_run(void *arg) {
    auto *d = static_cast<t_defercall *>(arg);
    if (d->fun && !(d->object && !object_isalive_valid(d->object))) {
        BusyScope busy(d->object);
        d->fun(d->object, d->selector, d->ac, d->av);
    }
    freeobject(d);
}

enum class Where { Front, Back };

t_defercall *defercall_new(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    t_class *c = defercall_class();
    if (!c) return nullptr;
    auto *d = static_cast<t_defercall *>(object_alloc(c));
    if (!d) return nullptr;
    d->object = object;
    d->selector = s;
    d->fun = fun;
    // A negative count becomes 0, and so does one whose atoms are null or could not be copied: ac
    // 3 with a null av is delivered as 0, never as a count without atoms.
    d->ac = ac > 0 ? ac : 0;
    d->av = sched_copyatoms(d->ac, av);
    if (d->ac && !d->av) d->ac = 0;
    d->carrier = nullptr;
    return d;
}

t_defercall *queue_call(Where where, void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    t_defercall *d = defercall_new(object, fun, s, ac, av);
    if (!d) return nullptr;
    t_qelem *q = qelem_new(d, defercall_run);
    if (!q) {
        freeobject(d);
        return nullptr;
    }
    // Set before queueing, because the main thread may run and free the record as soon as it is
    // queued. For the same reason the returned pointer is good only while the call still waits.
    d->carrier = q;
    if (s != gensym("idlepriority")) qelem_setowner(q, object);
    if (where == Where::Front)
        qelem_front(q);
    else
        qelem_set(q);
    return d;
}

// The flags are process-wide, so the thread is checked as well: the main thread may call directly
// even while a poll runs elsewhere. A null function is queued, where defercall_run skips it,
// instead of being called here.
bool must_queue(t_defer_fun fun) { return !fun || (sched_atinterruptlevel() && !sched_onmainthread()); }

}  // namespace

t_atom *sched_copyatoms(short ac, const t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    auto *copy = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * static_cast<size_t>(ac)));
    if (copy) std::memcpy(copy, av, sizeof(t_atom) * static_cast<size_t>(ac));
    return copy;
}

t_defercall *defercall_of(t_qelem *q) {
    // The function is compared first, since only a qelem running defercall_run is expected to have
    // a record as its argument.
    if (!q || q->fun != defercall_run || !object_isalive_valid(q->arg)) return nullptr;
    if (object_class_of(q->arg) != defercall_class()) return nullptr;
    return static_cast<t_defercall *>(q->arg);
}

}  // namespace rux

using namespace rux;

extern "C" {

// Null means either that the call has already run or that it could not be queued.
RUX_API t_defercall *defer(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    if (must_queue(fun)) return queue_call(Where::Front, object, fun, s, ac, av);
    fun(object, s, atoms_count(ac, av), av);
    return nullptr;
}

RUX_API t_defercall *defer_low(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    return queue_call(Where::Back, object, fun, s, ac, av);
}

RUX_API t_defercall *defer_front(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    return queue_call(Where::Front, object, fun, s, ac, av);
}

RUX_API t_defercall *defer_medium(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    // Looks at the flags alone, not the thread: while one is set, even the main thread queues at
    // the back, where defer would call at once.
    if (sched_atinterruptlevel()) return defer_low(object, fun, s, ac, av);
    return defer(object, fun, s, ac, av);
}

RUX_API t_defercall *defer_sys_low(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av) {
    t_defercall *d = defercall_new(object, fun, s, ac, av);
    if (!d) return nullptr;
    t_object *sq = sysqelem_new(d, defercall_run);
    if (!sq) {
        freeobject(d);
        return nullptr;
    }
    // As in queue_call, the carrier must be in place before the sysqelem is set.
    d->carrier = sq;
    sysqelem_set(sq);
    return d;
}

}  // extern "C"
