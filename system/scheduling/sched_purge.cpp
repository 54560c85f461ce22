// Freeing an object removes its pending clocks; scheduled calls made for it are freed too.
#include <vector>

#include "rux_class.h"
#include "rux_post.h"
#include "kernel/objects/critical.h"
#include "kernel/objects/object_internal.h"
#include "clock.h"
#include "sched.h"
#include "schedule.h"

namespace rux {

void sched_purgeclocks(void *object) {
    if (!object) return;
    if (!object_isalive_valid(object)) {
        object_error(nullptr, "trying to get purgebit on non object");
        return;
    }
    if (!(object_class_of(object)->flags & CLASS_FLAG_DO_NOT_PURGE)) return;
    CriticalGuard guard(sched_clocklock());
    std::vector<t_clock *> owned;
    sched_globalclocks().each([&](t_clock *c) {
        if (c->owner == object) owned.push_back(c);
    });
    for (t_clock *c : owned) clock_remove(c);
    // A scheduled call's clock belongs to the call: free the call, which frees the clock.
    for (t_clock *c : owned) schedulecall_free_ifcall(c->arg);
}

}  // namespace rux
