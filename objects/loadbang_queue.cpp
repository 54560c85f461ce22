// The loadbang queue, linked through the queued objects themselves.
#include "objects/loadbang_queue.h"

#include <vector>

#include "rux_post.h"
#include "rux_symbol.h"
#include "app/main.h"
#include "kernel/object_internal.h"

namespace rux {

namespace {

t_object *g_head = nullptr;
bool g_dequeuing = false;

t_object *next_of(t_object *x) {
    t_object *next = nullptr;
    object_method(x, gensym("getnextloadbang"), &next);
    return next;
}

void set_next(t_object *x, t_object *next) { object_method(x, gensym("setnextloadbang"), next); }

}  // namespace

bool loadbang_dequeuing() { return g_dequeuing; }

void loadbang_clearqueue() {
    if (main_debugswitch) post("loadbang_clearqueue");
    g_head = nullptr;
}

t_object *loadbang_queuehead() { return g_head; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void loadbang_queueobject(t_object *x) {
    if (!x) return;
    set_next(x, g_head);
    g_head = x;
}

RUX_API void loadbang_dequeue(void) {
    // Reversed, the object queued first comes first. The queue is taken whole before anything is
    // sent, so that loads made by a loadbang queue and run their own patchers, and an object
    // freed meanwhile is passed over.
    std::vector<t_object *> order;
    for (t_object *x = g_head; x; x = next_of(x)) order.push_back(x);
    t_object *reversed = nullptr;
    for (t_object *x : order) {
        set_next(x, reversed);
        reversed = x;
    }
    g_head = nullptr;
    const bool was = g_dequeuing;
    g_dequeuing = true;
    if (main_debugswitch) post("loadbang_dequeue...");
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!object_isalive_valid(*it)) continue;
        object_method(*it, gensym("loadbang"));
        if (object_isalive_valid(*it)) object_method(*it, gensym("clean"));
    }
    for (t_object *x : order)
        if (object_isalive_valid(x)) set_next(x, nullptr);
    g_dequeuing = was;
}

RUX_API void loadbang_removeobject(t_object *x) {
    if (!x || !g_head) return;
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
