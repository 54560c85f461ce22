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
t_class *g_holder = nullptr;
t_busy_within g_within = nullptr;
t_busy_detach g_holder_detach = nullptr;

// An object freed while busy. It waits while the stack holds more than `mark` entries: the entry
// at `mark` - the lowest that is the object or lies within it - stays on the stack until then,
// and nothing below it is the object or lies within it.
struct Doomed {
    t_object *object;
    long mark;
};

// The thread's objects freed while busy, and the stack's memory, given back when the thread ends.
struct Waiting {
    std::vector<Doomed> objects;
    bool settling = false;
    ~Waiting() {
        std::free(t_busy.items);
        t_busy.items = nullptr;
        t_busy.capacity = t_busy.count = 0;
    }
};
thread_local Waiting t_waiting;

std::vector<Doomed>::iterator find_waiting(const void *o) {
    std::vector<Doomed> &w = t_waiting.objects;
    return std::find_if(w.begin(), w.end(), [o](const Doomed &d) { return d.object == o; });
}

bool waiting(const void *o) { return find_waiting(o) != t_waiting.objects.end(); }

// The lowest entry of the stack that is the object, or -1.
long lowest_entry(const void *x) {
    const BusyStack &b = t_busy;
    for (long i = 0; i < b.count; ++i)
        if (b.items[i] == x) return i;
    return -1;
}

// The lowest entry of the stack that lies within the holder, or -1.
long lowest_within(t_object *holder) {
    const BusyStack &b = t_busy;
    for (long i = 0; i < b.count; ++i)
        if (g_within(holder, b.items[i])) return i;
    return -1;
}

void wait_for(t_object *o, long mark) {
    t_waiting.objects.push_back({o, mark});
    t_busy.doomed = true;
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

bool busy_waiting(const void *x) { return t_busy.doomed && waiting(x); }

bool busy_take_free(t_object *o) {
    if (t_busy.doomed) {
        auto it = find_waiting(o);
        if (it != t_waiting.objects.end()) {
            if (t_busy.count > it->mark) return true;
            // Freed again once its methods have returned - by what holds it, which is being freed
            // itself: it goes now, while its holder still exists, as it would have gone unhindered.
            t_waiting.objects.erase(it);
            t_busy.doomed = !t_waiting.objects.empty();
            return false;
        }
    }
    t_class *c = object_class_of(o);
    // A holder of boxes waits while anything within it runs; it leaves its holder and its views
    // at once.
    if (c == g_holder && g_within) {
        const long mark = lowest_within(o);
        if (mark < 0) return false;
        wait_for(o, mark);
        if (g_holder_detach) g_holder_detach(o);
        return true;
    }
    // Otherwise only boxes wait: the objects of the box namespace, which patchers hold and user
    // actions and scripting delete. Other objects - views, windows - are freed at once as before:
    // their methods look out for their own freeing, and their frees free what they hold in an
    // order that what they hold relies on.
    if (!(c->flags & CLASS_FLAG_BOX)) return false;
    const long mark = lowest_entry(o);
    if (mark < 0) return false;
    wait_for(o, mark);
    if (g_detach) g_detach(o);
    // Its box and patcher may be freed before it is: it no longer names them.
    if (!c->tiny) {
        static t_symbol *const sym_p = gensym("#P");
        static t_symbol *const sym_b = gensym("#B");
        object_obex_remove(o, sym_p);
        object_obex_remove(o, sym_b);
    }
    return true;
}

void busy_set_detach(t_busy_detach detach) { g_detach = detach; }

void busy_set_holder(t_class *c, t_busy_within within, t_busy_detach detach) {
    g_holder = c;
    g_within = within;
    g_holder_detach = detach;
}

void busy_settle() {
    Waiting &w = t_waiting;
    if (w.settling) return;
    w.settling = true;
    // A free may free more objects, or make deliveries of its own: the list is read again after
    // each free.
    for (bool freed = true; freed;) {
        freed = false;
        for (size_t i = 0; i < w.objects.size(); ++i) {
            if (t_busy.count > w.objects[i].mark) continue;
            t_object *o = w.objects[i].object;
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
