// The per-thread message stacks: their table by thread id, pushing and popping nodes, and the
// queries of the current thread's stack.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "rux_hashtab.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/critical.h"
#include "msgstack.h"
#include "msgstack_classes.h"
#include "platform/threads/plat_thread.h"

namespace rux {

// Keeps a stack of message nodes for each thread that asks for one. The first msg_stack_current on
// a thread makes the stack, files it under the thread id and caches it in a thread-local pointer,
// while msg_stack_find only looks. Push and pop link and unlink nodes under the stack's lock, base
// being the oldest node and top the newest.
std::atomic<char> msgstack_enabled{0};
std::atomic<char> msgstack_abandon{0};
std::atomic<char> msgstack_hold{0};
std::atomic<char> msgstack_step{0};
std::atomic<char> msgstack_endpending{0};
std::atomic<int32_t> msgstack_timing{0};
std::atomic<char> msgstack_quitwatch{0};
std::atomic<char> msgstack_quitrequested{0};

namespace {

constexpr long kMaxArgs = 256;

thread_local t_msg_stack *t_stack = nullptr;

// Thread id -> stack. Stacks live to the end of the process.
t_hashtab *stacks() {
    // C++ runs this initializer once even when several threads arrive here together.
    static t_hashtab *table = [] {
        t_hashtab *h = hashtab_new(0);
        hashtab_flags(h, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
        return h;
    }();
    return table;
}

// The id itself becomes the key's pointer value. It addresses no symbol, so the key must not be
// dereferenced.
t_symbol *thread_key(uint32_t id) { return reinterpret_cast<t_symbol *>(static_cast<uintptr_t>(id)); }

}  // namespace

t_msg_stack *msg_stack_find() {
    if (t_stack) return t_stack;
    t_object *found = nullptr;
    hashtab_lookup(stacks(), thread_key(plat::thread_currentid()), &found);
    // A miss leaves the cache null, so the lookup is repeated until the thread has a stack.
    return t_stack = reinterpret_cast<t_msg_stack *>(found);
}

t_msg_stack_node *msg_stack_push(t_msg_stack *x, t_symbol *s, long ac, const t_atom *av) {
    auto *n = static_cast<t_msg_stack_node *>(object_alloc(msg_stack_node_class()));
    if (!n) return nullptr;
    n->selector = s;
    // The count is forced into 0 to 256: 300 becomes 256 and -1 becomes 0.
    n->argcount = static_cast<int32_t>(std::clamp(ac, 0L, kMaxArgs));
    if (n->argcount && av) {
        n->args = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * static_cast<size_t>(n->argcount)));
        if (n->args) std::memcpy(n->args, av, sizeof(t_atom) * static_cast<size_t>(n->argcount));
        else n->argcount = 0;
    } else {
        // A null av or a failed copy gives a count of 0, so argcount never promises atoms that
        // args does not hold.
        n->argcount = 0;
    }
    // The node is allocated and filled before the lock is taken, which leaves only registering and
    // linking inside it.
    CriticalGuard guard(x->lock);
    if (x->clients > 0) object_register(gensym("stack"), symbol_unique(), n);
    if (!x->base) x->base = n;
    n->older = x->top;
    if (x->top) x->top->newer = n;
    x->top = n;
    return n;
}

void msg_stack_pop(t_msg_stack *x) {
    t_msg_stack_node *n;
    {
        CriticalGuard guard(x->lock);
        n = x->top;
        if (!n) return;
        x->top = n->older;
        if (x->top) x->top->newer = nullptr;
        if (x->base == n) x->base = nullptr;
    }
    // The node is already unlinked and the lock released when its free method runs.
    object_free(n);
}

void msg_stack_modified(t_msg_stack *x) {
    if (x->clients > 0) object_notify(x, gensym("modified"), nullptr);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_msg_stack *msg_stack_current(void) {
    if (t_msg_stack *x = msg_stack_find()) return x;
    auto *x = static_cast<t_msg_stack *>(object_alloc(msg_stack_class()));
    if (!x) return nullptr;
    x->threadid = plat::thread_currentid();
    critical_new(&x->lock);
    hashtab_store(stacks(), thread_key(x->threadid), &x->ob);
    object_register(gensym("stack"), symbol_unique(), x);
    return t_stack = x;
}

RUX_API long msg_stack_contains(t_object *o) {
    t_msg_stack *x = msg_stack_find();
    if (!x || !o) return 0;
    CriticalGuard guard(x->lock);
    // Only the oldest node is asked for its sender; after that each node's receiver is compared,
    // newest first.
    if (x->base && x->base->source == o) return 1;
    for (t_msg_stack_node *n = x->top; n; n = n->older)
        if (n->destination == o) return 1;
    return 0;
}

// With tracing off the answer is 0, even when the thread's stack still holds nodes.
RUX_API long msg_stack_isactive(void) {
    if (!msgstack_on()) return 0;
    t_msg_stack *x = msg_stack_find();
    return x && x->top ? 1 : 0;
}

RUX_API void msg_stack_clear(void) {
    t_msg_stack *x = msg_stack_find();
    if (!x) return;
    while (x->top) msg_stack_pop(x);
}

}  // extern "C"
