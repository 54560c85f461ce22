// Linked lists: visiting every item with a callback or a message, and finding items by test.
// Callbacks of the visits run with the lock released; the list keeps the node each visit goes
// to next valid through every removal, so a callback may remove items of the same list, and an
// item the callback holds is not freed before the callback returns.
#include <cstdarg>

#include "linklist.h"
#include "rux_object.h"

using namespace rux;

namespace {

// Arguments of a message: sixteen words and, apart from them, eight doubles.
struct MessageArgs {
    intptr_t w[16];
    double d[8];
};

void *send(void *item, t_symbol *s, const MessageArgs &a) {
    return object_method(item, s, a.w[0], a.w[1], a.w[2], a.w[3], a.w[4], a.w[5], a.w[6], a.w[7], a.w[8], a.w[9],
                         a.w[10], a.w[11], a.w[12], a.w[13], a.w[14], a.w[15], a.d[0], a.d[1], a.d[2], a.d[3], a.d[4],
                         a.d[5], a.d[6], a.d[7]);
}

bool flags_forbid_messages(int32_t flags) { return (flags & (ITEM_FLAG_DATA | ITEM_FLAG_MEMORY)) != 0; }

// Calls `call` (item) for every node from head to tail, with the lock released around each
// call; `skip` (item) answers true for items passed over with the lock held. Stops when a call
// answers true and then answers 1.
template <class Skip, class Call>
long visit(t_linklist *x, Skip skip, Call call) {
    ListLock lock(x);
    ListVisit frame;
    frame.saved_next = x->iternext;
    frame.outer = x->visits;
    x->visits = &frame;
    long stopped = 0;
    t_linklist_node *n = x->head;
    while (n) {
        void *item = n->item;
        if (skip(item)) {
            n = n->next;
            continue;
        }
        x->iternext = n->next;
        frame.current = item;
        lock.unlock();
        bool stop = call(item);
        lock.lock();
        frame.current = nullptr;
        if (frame.free_current) {
            // Taken out and to be freed while the callback held it.
            frame.free_current = false;
            lock.unlock();
            free_item(frame.current_list_flags, frame.current_node_flags, item);
            lock.lock();
        }
        if (stop) {
            stopped = 1;
            break;
        }
        n = x->iternext;
    }
    x->iternext = frame.saved_next;
    x->visits = frame.outer;
    return stopped;
}

}  // namespace

extern "C" {

RUX_API void linklist_funall(t_linklist *x, t_method fn, void *arg) {
    if (!x || !fn) return;
    visit(x, [](void *) { return false; },
          [&](void *item) {
              fn(item, arg);
              return false;
          });
}

RUX_API long linklist_funall_break(t_linklist *x, t_method fn, void *arg) {
    if (!x || !fn) return 0;
    return visit(x, [](void *) { return false; }, [&](void *item) { return fn(item, arg) != nullptr; });
}

RUX_API void *linklist_funindex(t_linklist *x, long index, t_method fn, void *arg) {
    if (!x || !fn) return nullptr;
    void *item = nullptr;
    {
        ListLock lock(x);
        t_linklist_node *n = node_at(x, index);
        if (!n) return nullptr;
        item = n->item;
    }
    return fn(item, arg);
}

// Reading all sixteen words and eight doubles reads past what a caller passed.
__attribute__((no_sanitize_address)) RUX_API void linklist_methodall(t_linklist *x, t_symbol *selector, ...) {
    if (!x) return;
    MessageArgs a;
    va_list ap, aq;
    va_start(ap, selector);
    va_copy(aq, ap);
    for (intptr_t &w : a.w) w = va_arg(ap, intptr_t);
    for (double &d : a.d) d = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    {
        ListLock lock(x);
        if (flags_forbid_messages(x->flags)) return;
    }
    visit(x, [](void *item) { return item == nullptr; },
          [&](void *item) {
              send(item, selector, a);
              return false;
          });
}

__attribute__((no_sanitize_address)) RUX_API void *linklist_methodindex(t_linklist *x, long index, t_symbol *selector,
                                                                        ...) {
    if (!x) return nullptr;
    MessageArgs a;
    va_list ap, aq;
    va_start(ap, selector);
    va_copy(aq, ap);
    for (intptr_t &w : a.w) w = va_arg(ap, intptr_t);
    for (double &d : a.d) d = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    void *item = nullptr;
    {
        ListLock lock(x);
        if (flags_forbid_messages(x->flags)) return nullptr;
        t_linklist_node *n = node_at(x, index);
        if (!n) return nullptr;
        item = n->item;
    }
    return send(item, selector, a);
}

RUX_API long linklist_findfirst(t_linklist *x, void **item, t_cmpfn test, void *arg) {
    if (item) *item = nullptr;
    if (!x || !test) return -1;
    ListLock lock(x);
    long index = 0;
    for (t_linklist_node *n = x->head; n; ++index) {
        t_linklist_node *current = n;
        n = n->next;
        if (current->item && test(current->item, arg)) {
            if (item) *item = current->item;
            return index;
        }
    }
    return -1;
}

RUX_API void linklist_findall(t_linklist *x, t_linklist **found, t_cmpfn test, void *arg) {
    if (!found) return;
    *found = nullptr;
    if (!x || !test) return;
    ListLock lock(x);
    for (t_linklist_node *n = x->head; n; n = n->next) {
        if (!n->item || !test(n->item, arg)) continue;
        if (!*found && !(*found = linklist_new())) return;
        linklist_append(*found, n->item);
    }
}

}  // extern "C"
