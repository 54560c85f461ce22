#include "object_busy.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "rux_symbol.h"
#include "obex.h"
#include "object_internal.h"

namespace rux {

__thread BusyStack t_busy __attribute__((tls_model("initial-exec"))) = {nullptr, 0, 0, false};

namespace {

t_busy_detach g_detach = nullptr;

// The thread's objects freed while busy, and the stack's memory, given back when the thread ends.
struct Waiting {
    std::vector<t_object *> objects;
    bool settling = false;
    ~Waiting() {
        std::free(t_busy.items);
        t_busy.items = nullptr;
        t_busy.capacity = t_busy.count = 0;
    }
};
thread_local Waiting t_waiting;

bool on_stack(const void *x) {
    const BusyStack &b = t_busy;
    for (long i = b.count - 1; i >= 0; --i)
        if (b.items[i] == x) return true;
    return false;
}

bool waiting(const void *o) {
    const std::vector<t_object *> &w = t_waiting.objects;
    return std::find(w.begin(), w.end(), o) != w.end();
}

}  // namespace

void busy_grow() {
    BusyStack &b = t_busy;
    static_cast<void>(&t_waiting);  // made with the stack, so that the thread's end frees it
    const long capacity = b.capacity ? b.capacity * 2 : 64;
    auto *items = static_cast<void **>(std::realloc(b.items, sizeof(void *) * static_cast<size_t>(capacity)));
    if (!items) std::abort();
    b.items = items;
    b.capacity = capacity;
}

bool object_busy(const void *x) { return t_busy.count > 0 && on_stack(x); }

bool busy_waiting(const void *x) { return t_busy.doomed && waiting(x); }

bool busy_take_free(t_object *o) {
    if (t_busy.doomed && waiting(o)) {
        if (on_stack(o)) return true;
        // Freed again once its methods have returned - by what holds it, which is being freed
        // itself: it goes now, while its holder still exists, as it would have gone unhindered.
        std::vector<t_object *> &w = t_waiting.objects;
        w.erase(std::find(w.begin(), w.end(), o));
        t_busy.doomed = !w.empty();
        return false;
    }
    // Only boxes wait: the objects of the box namespace, which patchers hold and user actions and
    // scripting delete. Other objects - patchers, views, windows - are freed at once as before:
    // their methods look out for their own freeing, and their frees free what they hold in an
    // order that what they hold relies on.
    if (!(object_class_of(o)->flags & CLASS_FLAG_BOX) || !object_busy(o)) return false;
    t_waiting.objects.push_back(o);
    t_busy.doomed = true;
    if (g_detach) g_detach(o);
    // Its box and patcher may be freed before it is: it no longer names them.
    if (!object_class_of(o)->tiny) {
        static t_symbol *const sym_p = gensym("#P");
        static t_symbol *const sym_b = gensym("#B");
        object_obex_remove(o, sym_p);
        object_obex_remove(o, sym_b);
    }
    return true;
}

void busy_set_detach(t_busy_detach detach) { g_detach = detach; }

void busy_settle() {
    Waiting &w = t_waiting;
    if (w.settling) return;
    w.settling = true;
    // A free may free more objects, or make deliveries of its own: the list is read again after
    // each free.
    for (bool freed = true; freed;) {
        freed = false;
        for (size_t i = 0; i < w.objects.size(); ++i) {
            t_object *o = w.objects[i];
            if (on_stack(o)) continue;
            w.objects.erase(w.objects.begin() + static_cast<std::ptrdiff_t>(i));
            freeobject_now(o);
            freed = true;
            break;
        }
    }
    t_busy.doomed = !w.objects.empty();
    w.settling = false;
}

}  // namespace rux
