// Freeing objects of both class interfaces.
#include <atomic>

#include "rux_class.h"
#include "rux_critical.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "app/objmaker.h"
#include "obex.h"
#include "object_busy.h"
#include "object_internal.h"
#include "kernel/messages/outlet.h"
#include "system/scheduling/sched.h"

namespace {
std::atomic<long> g_depth{0};

// The objects this thread is freeing, a chain through the frees under way on its stack,
// innermost first (a free method frees what its object holds).
struct Freeing;
thread_local const Freeing *t_freeing = nullptr;

struct Freeing {
    const void *object;
    const Freeing *outer;
    explicit Freeing(const void *o) : object(o), outer(t_freeing) { t_freeing = this; }
    ~Freeing() { t_freeing = outer; }
    Freeing(const Freeing &) = delete;
    Freeing &operator=(const Freeing &) = delete;
};
}  // namespace

namespace rux {

bool object_freeing(const void *x) {
    for (const Freeing *f = t_freeing; f; f = f->outer)
        if (f->object == x) return true;
    return false;
}

void freeobject_now(t_object *o) {
    const Freeing freeing(o);
    t_class *c = object_class_of(o);
    critical_enter(nullptr);
    ++g_depth;
    object_release_nofree(o);
    if (object_unregister(o) != RUX_ERR_NONE || !object_released(o)) {
        --g_depth;
        critical_exit(nullptr);
        return;
    }
    if (c->freefun) c->freefun(o);
    if (!c->tiny) object_obex_free(o);
    if (c->flags & CLASS_FLAG_DO_NOT_PURGE) {
        sched_purgeclocks(o);
        sched_purgequeue(o);
    }
    --g_depth;
    critical_exit(nullptr);
    if (!c->tiny) object_free_inlets_outlets(o);
    o->magic = 0;
    // What the object maker made last is no longer there to be taken by a box.
    if (g_rux_newest == o) g_rux_newest = nullptr;
    objects_live_erase(o);
    sysmem_freeptr(o);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void freeobject(void *x) {
    // The pointer may be stale: ask the registry of live objects before reading it.
    if (!object_isalive_valid(x)) {
        post("freeobject: %lx: bad object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
        return;
    }
    auto *o = static_cast<t_object *>(x);
    // An object whose method is still running on this thread is freed once that method returns.
    if (t_busy.count > 0 && busy_take_free(o)) return;
    freeobject_now(o);
}

RUX_API long freeobject_depth(void) { return g_depth.load(); }

}  // extern "C"
