// Deferred and usurped box methods. A wrapped message is two entries of the box class: the
// public one (whole list) whose body decides when the real method runs, and the real method
// under a derived name that cannot be called by message. A usurped message keeps only the
// arguments of its latest call while its delivery is pending on the main thread, so a burst of
// calls from the scheduler costs one delivery.
#include <cstring>

#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "pxm_wrapper_internal.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_systhread.h"

namespace pxm {

namespace {

// Bits that combine. kUsurpLow queues with qelem_set instead of qelem_front; kUsurpOwn makes the
// box itself the target instead of its inner pxm object. A box method added as low has 1 | 2 = 3.
enum : int32_t { kUsurpLow = 1, kUsurpOwn = 2 };

// One usurped message of one box.
struct t_pxm_usurp {
    t_object ob;
    void *owner;          // the box
    t_method method;      // the real method: (target, selector, count, atoms)
    t_symbol *selector;
    int32_t flags;
    t_qelem *qelem;
    // Changes together with atoms, as it also gives the size to free.
    long count;           // pending atoms
    t_atom *atoms;        // owned
};

t_class *g_usurp_class = nullptr;
// Nonzero makes rux_pxm_getqueuestate answer 1 on any thread. Accessed atomically only.
long g_queuestate = 0;

long atoms_bytes(long count) { return count * static_cast<long>(sizeof(t_atom)); }

// Takes the pending atoms out of x inside the critical region and calls the method outside it. A
// call arriving meanwhile stores atoms of its own and cannot free the ones in use here, which this
// function now owns and frees.
void deliver(t_pxm_usurp *x) {
    pxm_global_critical_enter();
    const long count = x->count;
    t_atom *atoms = x->atoms;
    x->count = 0;
    x->atoms = nullptr;
    // When usurp_method delivers directly, an earlier call may still be queued; its arguments have
    // been replaced, so that delivery is cancelled.
    qelem_unset(x->qelem);
    pxm_global_critical_exit();
    void *target = (x->flags & kUsurpOwn) ? x->owner : rux_pxm_obex_pxmob_get(x->owner);
    if (x->method && target) x->method(target, x->selector, count, atoms);
    if (atoms) pxm_freebytes(atoms, atoms_bytes(count));
}

void *usurp_new(void *owner, t_method method, t_symbol *selector, intptr_t flags) {
    auto *x = g_usurp_class ? static_cast<t_pxm_usurp *>(object_alloc(g_usurp_class)) : nullptr;
    if (!x) return nullptr;
    x->owner = owner;
    x->method = method;
    x->selector = selector;
    x->flags = static_cast<int32_t>(flags);
    x->qelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(deliver));
    x->count = 0;
    x->atoms = nullptr;
    return x;
}

// The queue element goes first, so that no delivery is left to run on the freed atoms.
void usurp_free(t_pxm_usurp *x) {
    if (x->qelem) qelem_free(x->qelem);
    x->qelem = nullptr;
    if (x->atoms) pxm_freebytes(x->atoms, atoms_bytes(x->count));
    x->atoms = nullptr;
    x->count = 0;
}

void *usurp_method(t_pxm_usurp *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return nullptr;
    pxm_global_critical_enter();
    if (ac > 0 && av) {
        // The buffer is reused when the count is unchanged: after a pending call with 2 atoms,
        // another with 2 overwrites them, while one with 3 frees and reallocates. A call without
        // atoms clears the buffer but is still delivered, with count 0.
        if (!(x->atoms && x->count == ac)) {
            if (x->atoms) pxm_freebytes(x->atoms, atoms_bytes(x->count));
            x->atoms = static_cast<t_atom *>(pxm_getbytes(atoms_bytes(ac)));
            x->count = x->atoms ? ac : 0;
        }
        if (x->atoms) std::memcpy(x->atoms, av, static_cast<size_t>(atoms_bytes(ac)));
    } else {
        if (x->atoms) pxm_freebytes(x->atoms, atoms_bytes(x->count));
        x->atoms = nullptr;
        x->count = 0;
    }
    // The region is left before deliver, which enters it for itself.
    if (rux_pxm_getqueuestate()) {
        pxm_global_critical_exit();
        deliver(x);
        return nullptr;
    }
    if (x->flags & kUsurpLow)
        qelem_set(x->qelem);
    else
        qelem_front(x->qelem);
    pxm_global_critical_exit();
    return nullptr;
}

long selector_match(void *usurp, void *selector) {
    return usurp && static_cast<t_pxm_usurp *>(usurp)->selector == static_cast<t_symbol *>(selector);
}

// usurplist_build expects the real method in the entry right after the public one, so the two must
// be added together and in this order.
void add_pair(t_method m, const char *name, t_method body, const char *suffix) {
    if (!name) return;
    t_symbol *real = derived_name("", gensym(name), suffix);
    if (!real) return;
    addmess(body, name, A_GIMME, 0);
    oldclass_addmess(m, real, A_CANT, 0);
}

// The list is created only when the first message needs it, so a box without usurped messages
// keeps a null list. Returns a negative value on failure.
long append(t_pxm_linklist *&list, void *box, t_method method, t_symbol *name, long flags) {
    if (!list && !(list = pxm_linklist_new())) return -1;
    void *u = pxm_object_new(gensym("pxm_usurp"), box, method, name, flags);
    if (!u) return -1;
    return pxm_linklist_append(list, u);
}

}  // namespace

void wrapper_initclasses() {
    wrapper_syms();
    if (g_usurp_class) return;
    t_class *c = pxm_class_new("pxm_usurp", as_method(usurp_new), as_method(usurp_free),
                               static_cast<long>(sizeof(t_pxm_usurp)), A_CANT, 0);
    if (!c) {
        post("couldn't allocate memory for class pxm_usurp");
        return;
    }
    pxm_class_addmethod(c, as_method(usurp_method), "usurp_method", A_CANT, 0);
    pxm_class_register(c);
    g_usurp_class = c;
}

// Collects from two places: the box's own method pairs, whose target is the box, and the pxm
// class's methods typed A_USURP or A_USURP_LOW, whose target is the inner object. If an entry
// cannot be added, the list built so far is returned.
t_pxm_linklist *usurplist_build(void *box, t_symbol *pxmclassname) {
    t_pxm_linklist *list = nullptr;
    if (!box) return nullptr;
    const auto body = reinterpret_cast<t_method>(rux_pxm_usurp_method);
    for (const t_messlist *m = static_cast<t_object *>(box)->messlist; m->sym; ++m) {
        const t_messlist *next = m + 1;
        if (m->fun != body || !next->sym || next->types[0] != A_CANT) continue;
        long flags = -1;
        if (next->sym == derived_name("", m->sym, "_usurp"))
            flags = kUsurpOwn;
        else if (next->sym == derived_name("", m->sym, "_usurp_low"))
            flags = kUsurpOwn | kUsurpLow;
        if (flags < 0) continue;
        if (append(list, box, next->fun, m->sym, flags) < 0) return list;
    }
    t_class *c = pxmclassname ? pxm_class_findbyname(pxmclassname) : nullptr;
    if (!c || !c->messlist) return list;
    for (const t_messlist *m = c->messlist + 1; m->sym; ++m) {
        // Starts at -1 because 0 is a valid set of flags: inner object, front of the queue.
        long flags = -1;
        if (m->types[0] == A_USURP)
            flags = 0;
        else if (m->types[0] == A_USURP_LOW)
            flags = kUsurpLow;
        if (flags < 0) continue;
        if (append(list, box, m->fun, m->sym, flags) < 0) return list;
    }
    return list;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API void rux_addmethod_defer(t_method m, const char *name) {
    add_pair(m, name, reinterpret_cast<t_method>(rux_defer_method), "_defer");
}

// Shares the "_defer" suffix with the plain form, since both bodies look the real method up by it;
// only the body differs.
PXM_API void rux_addmethod_defer_low(t_method m, const char *name) {
    add_pair(m, name, reinterpret_cast<t_method>(rux_defer_low_method), "_defer");
}

PXM_API void rux_addmethod_usurp(t_method m, const char *name) {
    add_pair(m, name, reinterpret_cast<t_method>(rux_pxm_usurp_method), "_usurp");
}

// Here the body is shared and the suffix differs, which is how usurplist_build recognises the low
// form.
PXM_API void rux_addmethod_usurp_low(t_method m, const char *name) {
    add_pair(m, name, reinterpret_cast<t_method>(rux_pxm_usurp_method), "_usurp_low");
}

// Any nonzero flag is stored as 1, so passing 5 makes the next call return 1. The previous state
// is returned for the caller to restore.
PXM_API long rux_pxm_queuestate(long flag) {
    const long old = __atomic_exchange_n(&g_queuestate, flag != 0 ? 1L : 0L, __ATOMIC_RELAXED);
    return old;
}

// Answers 1 when a wrapped method may run at once. The forced state is tested first and overrides
// the thread checks.
PXM_API long rux_pxm_getqueuestate(void) {
    if (__atomic_load_n(&g_queuestate, __ATOMIC_RELAXED)) return 1;
    if (isr()) return 0;
    if (sched_isinpoll()) return 0;
    // Off the main thread (a worker, a Java thread) the call is queued as well: the wrapped
    // methods change matrices, windows and files, which belongs to the main thread.
    return systhread_ismainthread() ? 1 : 0;
}

PXM_API void rux_defer_method(void *box, t_symbol *s, long ac, t_atom *av) {
    t_symbol *real = derived_name("", s, "_defer");
    t_method m = box && real ? zgetfn(static_cast<t_object *>(box), real) : nullptr;
    if (m) defer(box, reinterpret_cast<t_defer_fun>(m), s, static_cast<short>(ac), av);
}

// Runs the method directly when the queue state allows it, unlike rux_defer_method, which goes
// through defer each time. The method receives the public selector s, not the derived name.
PXM_API void rux_defer_low_method(void *box, t_symbol *s, long ac, t_atom *av) {
    t_symbol *real = derived_name("", s, "_defer");
    t_method m = box && real ? zgetfn(static_cast<t_object *>(box), real) : nullptr;
    if (!m) return;
    if (rux_pxm_getqueuestate())
        m(box, s, ac, av);
    else
        defer_low(box, reinterpret_cast<t_defer_fun>(m), s, static_cast<short>(ac), av);
}

// A selector without an entry in the box's list is dropped silently.
PXM_API void rux_pxm_usurp_method(void *box, t_symbol *s, long ac, t_atom *av) {
    t_pxm_linklist *list = rux_pxm_obex_usurplist_get(box);
    if (!list || !s) return;
    void *found = nullptr;
    pxm_linklist_findfirst(list, &found, selector_match, s);
    if (found) usurp_method(static_cast<t_pxm_usurp *>(found), s, ac, av);
}

}  // extern "C"
