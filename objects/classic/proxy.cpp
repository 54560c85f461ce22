// Proxy inlets. Each proxy keeps the ids of the threads inside a delivery through it, so that
// deliveries on the main thread and the scheduler thread at once answer proxy_getinlet right
// on each thread. The one lock is held only around the bookkeeping, never while the owner runs.
#include "rux_proxy.h"

#include <mutex>

#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_busy.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "objects/classic/classic.h"
#include "platform/threads/plat_thread.h"

namespace rux {

namespace {

constexpr long kInitialCapacity = 8;

// The thread stack: capacity, count, then the ids (the layout proxy_popthread reads).
struct ThreadStack {
    long capacity;
    long count;
    long ids[1];
};

struct t_proxy {
    t_object ob;
    long *store;
    t_object *owner;
    t_atom_long inlet;
    t_method m_int;
    t_method m_bang;
    t_method m_float;
    t_method m_list;
    t_symbol *anythingmap;
    ThreadStack *stack;
};

t_classhandle g_proxy = nullptr;
std::mutex g_lock;

ThreadStack *stack_new(long capacity) {
    auto *s = reinterpret_cast<ThreadStack *>(
        sysmem_newptrclear(static_cast<long>(sizeof(ThreadStack) + sizeof(long) * (capacity - 1))));
    if (s) s->capacity = capacity;
    return s;
}

// A delivery through the proxy: the store holds the proxy's inlet number and the calling thread
// is pushed on the proxy's stack while the method runs. The stack grows past its eight entries
// instead of refusing. The owner counts as busy meanwhile, as the receiver of a send does.
struct Delivery {
    t_proxy *x;
    BusyScope busy;
    long saved = 0;
    bool pushed = false;

    explicit Delivery(t_proxy *p) : x(p), busy(p->owner) {
        std::lock_guard<std::mutex> lock(g_lock);
        if (x->store) {
            saved = *x->store;
            *x->store = x->inlet;
        }
        ThreadStack *s = x->stack;
        if (s && s->count == s->capacity) {
            ThreadStack *grown = stack_new(s->capacity * 2);
            if (grown) {
                for (long i = 0; i < s->count; ++i) grown->ids[i] = s->ids[i];
                grown->count = s->count;
                sysmem_freeptr(s);
                x->stack = s = grown;
            }
        }
        if (s && s->count < s->capacity) {
            s->ids[s->count++] = static_cast<long>(plat::thread_currentid());
            pushed = true;
        }
    }

    // The thread leaves the stack (its topmost entry) and the store gets its word back.
    ~Delivery() {
        std::lock_guard<std::mutex> lock(g_lock);
        if (pushed && x->stack) proxy_popthread(x->stack);
        if (x->store) *x->store = saved;
    }
};

void missing(t_proxy *x, const char *selector) {
    error("%s doesn't understand \"%s\"", object_classname(x->owner)->name, selector);
}

void *proxy_bang(t_proxy *x) {
    Delivery d(x);
    if (x->m_bang)
        x->m_bang(x->owner);
    else
        missing(x, "bang");
    return nullptr;
}

void *proxy_int(t_proxy *x, long n) {
    Delivery d(x);
    if (x->m_int)
        x->m_int(x->owner, n);
    else
        missing(x, "int");
    return nullptr;
}

void *proxy_float(t_proxy *x, double f) {
    Delivery d(x);
    if (x->m_float)
        reinterpret_cast<void *(*)(t_object *, double)>(x->m_float)(x->owner, f);
    else
        missing(x, "float");
    return nullptr;
}

void *proxy_list(t_proxy *x, t_symbol *s, long ac, t_atom *av) {
    Delivery d(x);
    if (x->m_list)
        x->m_list(x->owner, s, ac, av);
    else
        typedmess(x->owner, gensym("list"), ac, av);
    return nullptr;
}

void *proxy_anything(t_proxy *x, t_symbol *s, long ac, t_atom *av) {
    Delivery d(x);
    if (x->anythingmap)
        object_method(x->owner, x->anythingmap, s, reinterpret_cast<void *>(ac), av);
    else
        typedmess(x->owner, s, ac, av);
    return nullptr;
}

void *proxy_anythingmap(t_proxy *x, t_symbol *s) {
    x->anythingmap = s;
    return nullptr;
}

void *proxy_free(t_proxy *x) {
    std::lock_guard<std::mutex> lock(g_lock);
    sysmem_freeptr(x->stack);
    x->stack = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("proxy", reinterpret_cast<t_method>(proxy_free), sizeof(t_proxy));
    classic_addmess(proxy_bang, "bang");
    classic_addmess(proxy_int, "int", "\x01");
    classic_addmess(proxy_float, "float", "\x02");
    classic_addmess(proxy_list, "list", "\x08");
    classic_addmess(proxy_anything, "anything", "\x08");
    classic_addmess(proxy_anythingmap, "anythingmap", "\x09");
}

bool is_proxy(const void *x) {
    return g_proxy && x && object_isalive_valid(x) && object_class_of(x) == classic_class(g_proxy);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *proxy_new(void *owner, long id, long *stuffloc) {
    auto *o = static_cast<t_object *>(owner);
    if (!o || !object_isalive_valid(o)) return nullptr;
    auto *x = static_cast<t_proxy *>(classic_newobject(&g_proxy, define, false));
    if (!x) return nullptr;
    x->store = stuffloc;
    x->owner = o;
    x->inlet = static_cast<t_atom_long>(id);
    x->m_int = zgetfn(o, gensym("int"));
    x->m_bang = zgetfn(o, gensym("bang"));
    x->m_float = zgetfn(o, gensym("float"));
    x->m_list = zgetfn(o, gensym("list"));
    x->anythingmap = nullptr;
    x->stack = stack_new(kInitialCapacity);
    inlet4(o, x, nullptr, nullptr);
    if (stuffloc) *stuffloc = 0;
    return x;
}

RUX_API long proxy_getinlet(t_object *owner) {
    if (!owner || !object_isalive_valid(owner)) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    const long self = static_cast<long>(plat::thread_currentid());
    long answer = 0;
    bool first = true;
    for (t_inlet *in = owner->inlets; in; in = in->next) {
        if (!is_inlet(in) || !is_proxy(in->receiver)) continue;
        auto *p = static_cast<t_proxy *>(in->receiver);
        ThreadStack *s = p->stack;
        if (!s || s->count == 0) continue;
        for (long i = s->count - 1; i >= 0; --i) {
            if (s->ids[i] != self) continue;
            if (first)
                answer = p->inlet;
            else
                answer = p->store ? *p->store : p->inlet;
            first = false;
            break;
        }
    }
    return answer;
}

}  // extern "C"
