// Freeing the values a container owns without one stack frame per level of nesting. A free that
// starts while another container's free is running on the same thread is queued, and the
// outermost free runs the queue: a dictionary nested a hundred thousand levels deep frees in a
// loop, on the smallest thread stack.
#include <vector>

#include "object_internal.h"

namespace rux {

namespace {

struct FreeQueue {
    std::vector<t_object *> pending;
    bool running = false;
};

thread_local FreeQueue t_queue;

// Starts fetching the first lines of an object about to be freed (a container's record and its
// first entries), so that they arrive while the object before it is freed: a tree just read is
// freed through memory long since out of the caches.
inline void fetch_ahead(const t_object *o) {
    const char *p = reinterpret_cast<const char *>(o);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
}

}  // namespace

void object_free_nested(t_object *o) {
    if (!o) return;
    FreeQueue &q = t_queue;
    if (q.running) {
        q.pending.push_back(o);
        fetch_ahead(o);
        return;
    }
    q.running = true;
    // An object queued twice (listed twice in one array) is freed once: the second time it is no
    // longer alive.
    if (object_isalive_valid(o)) object_free(o);
    while (!q.pending.empty()) {
        t_object *next = q.pending.back();
        q.pending.pop_back();
        // The one after is fetched while this one is freed.
        if (!q.pending.empty()) fetch_ahead(q.pending.back());
        if (object_isalive_valid(next)) object_free(next);
    }
    q.running = false;
    // A queue grown by a deep tree gives its memory back; a small one stays for the next free.
    if (q.pending.capacity() > 4096) std::vector<t_object *>().swap(q.pending);
}

}  // namespace rux
