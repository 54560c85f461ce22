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
}

namespace rux {

void freeobject_now(t_object *o) {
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
