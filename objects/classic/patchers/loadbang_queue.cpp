// The loadbang queue. Its links live in the queued objects and are read and written only through
// their "getnextloadbang" and "setnextloadbang" messages.
#include "objects/classic/patchers/loadbang_queue.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "rux_loadbang.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/startup/main.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

t_object *g_head = nullptr;  // the object queued last
// The objects in the list from g_head: an object queued again would link to itself, and every
// walk of the list would then go round for ever.
std::unordered_set<t_object *> g_waiting;
bool g_dequeuing = false;
// The objects that running dequeues have still to serve (one list per nested run).
std::vector<std::vector<t_object *> *> g_running;

t_object *next_of(t_object *x) {
    t_object *next = nullptr;
    object_method(x, gensym("getnextloadbang"), &next);
    return next;
}

void set_next(t_object *x, t_object *next) { object_method(x, gensym("setnextloadbang"), next); }

}  // namespace

bool loadbang_dequeuing() { return g_dequeuing; }

void loadbang_clearqueue() {
    g_head = nullptr;
    g_waiting.clear();
}

long loadbang_queuesize() {
    long n = 0;
    for (t_object *x = g_head; x; x = next_of(x)) ++n;
    return n;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void loadbang_queueobject(t_object *x) {
    // One waiting is one loadbang: a patcher whose construction a paste closes again (the older
    // text's "#P pop" into the patcher it is pasted into) keeps its place.
    if (!x || !g_waiting.insert(x).second) return;
    set_next(x, g_head);
    g_head = x;
}

// The queue is taken whole before anything is sent: an object may be freed, or new patchers
// queued, by what a loadbang does. Freed objects leave the list through loadbang_removeobject.
RUX_API void loadbang_dequeue(void) {
    std::vector<t_object *> order;
    for (t_object *x = g_head; x; x = next_of(x)) order.push_back(x);
    g_head = nullptr;
    g_waiting.clear();
    std::reverse(order.begin(), order.end());
    for (t_object *x : order) set_next(x, nullptr);
    bool was = g_dequeuing;
    g_dequeuing = true;
    if (main_debugswitch) post("loadbang_dequeue...");
    g_running.push_back(&order);
    t_symbol *loadbang = gensym("loadbang"), *clean = gensym("clean");
    for (size_t i = 0; i < order.size(); ++i) {
        t_object *x = order[i];
        if (!x || !object_isalive_valid(x)) continue;
        object_method(x, loadbang);
        if (order[i] == x && object_isalive_valid(x)) object_method(x, clean);
    }
    g_running.pop_back();
    g_head = nullptr;
    g_waiting.clear();
    g_dequeuing = was;
}

RUX_API void loadbang_removeobject(t_object *x) {
    if (!x) return;
    for (std::vector<t_object *> *list : g_running) std::replace(list->begin(), list->end(), x, static_cast<t_object *>(nullptr));
    if (!g_waiting.erase(x)) return;
    if (g_head == x) {
        g_head = next_of(x);
        set_next(x, nullptr);
        return;
    }
    for (t_object *prev = g_head; prev;) {
        t_object *next = next_of(prev);
        if (next == x) {
            set_next(prev, next_of(x));
            set_next(x, nullptr);
            return;
        }
        prev = next;
    }
}

}  // extern "C"
