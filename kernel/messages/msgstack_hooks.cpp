// The hooks the outlet sends call while tracing: a node per send, the receiver of each call,
// breaks at breakpoints and in step mode, and the timing tree of each event.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_linklist.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/critical.h"
#include "dll.h"
#include "msgstack.h"
#include "msgstack_classes.h"
#include "kernel/objects/object_internal.h"
#include "outlet.h"
#include "platform/threads/plat_clock.h"
#include "tools/watchpoints/wiretap.h"

namespace rux {

namespace {

// Records each traced send as a node on the thread's stack and, when timing is on, builds a tree
// of the time its calls took. msg_stack_beginsend must come first, because msg_stack_beforecall
// writes the receiver into the node it pushed; msg_stack_aftercall closes the timing that
// beforecall opened, and msg_stack_endsend pops the node. Closing a tree's root posts the whole
// tree. When the last node leaves the stack, the event is over and the per-event switches are
// reset.
constexpr long kStatsLimit = 100000;
constexpr long kMaxIndent = 1024;
std::atomic<long> g_stats_made{0};

// Read once during static initialization; msg_stack_now counts from here.
const double g_origin = plat::clock_monotonic_ms();

t_symbol *classname_or_empty(void *x) { return object_valid(x) ? object_classname(x) : gensym(""); }

// A new timing node, unless the process has made its share.
t_msg_stack_stats *stats_new(t_symbol *s, long ac, const t_atom *av, t_symbol *sourceclass, t_symbol *receiverclass) {
    // fetch_add answers the value before the addition, so callers that see 0 to 99,999 may go on.
    // A refused caller takes its own increment back.
    if (g_stats_made.fetch_add(1, std::memory_order_relaxed) >= kStatsLimit) {
        g_stats_made.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    auto *n = static_cast<t_msg_stack_stats *>(object_alloc(msg_stack_stats_class()));
    if (!n) return nullptr;
    // The count stays whole; only the first four atoms are kept.
    n->selector = s;
    n->argcount = av ? static_cast<int32_t>(std::max(ac, 0L)) : 0;
    // A message of seven atoms keeps argcount 7 but copies four, so readers of args must cap the
    // count at four themselves.
    if (n->argcount) std::memcpy(n->args, av, sizeof(t_atom) * static_cast<size_t>(std::min<long>(n->argcount, 4)));
    n->sourceclass = sourceclass;
    n->receiverclass = receiverclass;
    return n;
}

// Opens a timing node: the first of an event becomes the root, each other one a child of the
// innermost open node. A node that could not be made is counted so that its close is skipped.
void stats_open(t_msg_stack *x, t_msg_stack_stats *n) {
    CriticalGuard guard(x->lock);
    if (!n) {
        ++x->statsmissing;
        return;
    }
    if (!x->statsroot) {
        x->statsroot = n;
    } else if (x->statscurrent) {
        if (!x->statscurrent->children) x->statscurrent->children = linklist_new();
        linklist_append(x->statscurrent->children, n);
        n->parent = x->statscurrent;
    }
    // The clock is read after the node is linked, so making the list and appending to it do not
    // count toward the call's time.
    n->start = msg_stack_now();
    x->statscurrent = n;
}

void post_tree(t_msg_stack_stats *n, long depth) {
    // Only the printed indent is capped; the recursion still carries the true depth.
    std::string indent(static_cast<size_t>(std::min(depth, kMaxIndent)), '+');
    char *text = nullptr;
    long size = 0;
    std::string args;
    const long kept = std::min<long>(n->argcount, 4);
    if (kept && atom_gettext(kept, n->args, &size, &text, 0) == RUX_ERR_NONE && text) args = text;
    if (text) sysmem_freeptr(text);
    // Seven arguments print as the four kept ones followed by ", ...".
    if (n->argcount > 4) args += ", ...";
    post("%s$%s::%s(%s) - sender=%s, time=%f", indent.c_str(), n->receiverclass ? n->receiverclass->name : "",
         n->selector ? n->selector->name : "", args.c_str(), n->sourceclass ? n->sourceclass->name : "",
         n->end - n->start);
    // Children follow their parent in the order they were opened, each one level deeper.
    if (n->children)
        for (long i = 0; i < linklist_getsize(n->children); ++i)
            post_tree(static_cast<t_msg_stack_stats *>(linklist_getindex(n->children, i)), depth + 1);
}

// Closes the innermost open timing node; the close of an event's root posts its tree.
void stats_close(t_msg_stack *x) {
    t_msg_stack_stats *finished = nullptr;
    {
        CriticalGuard guard(x->lock);
        // Counted misses are used up first and leave the open nodes alone: with two counted, the
        // next two closes only bring the count back to 0.
        if (x->statsmissing > 0) {
            --x->statsmissing;
            return;
        }
        t_msg_stack_stats *n = x->statscurrent;
        if (!n) return;
        n->end = msg_stack_now();
        // The parent becomes the innermost open node again, so the next call is added as a sibling
        // of this one.
        x->statscurrent = n->parent;
        if (n == x->statsroot) {
            x->statsroot = nullptr;
            x->statscurrent = nullptr;
            if (!x->statsdone) x->statsdone = linklist_new();
            // Finished trees stay in this list after they are posted.
            linklist_append(x->statsdone, n);
            finished = n;
        }
    }
    // Posting waits until the lock is released, so the text output of a large tree does not hold
    // it.
    if (finished) {
        post("think we're back at top for %s", finished->receiverclass ? finished->receiverclass->name : "");
        post_tree(finished, 0);
    }
}

// Values of 0 and 1 both mean that no trees are collected.
bool timing() { return msgstack_timing.load(std::memory_order_relaxed) > 1; }

// Counts along the owner's outlet list from 0, so the third outlet in it gives 2. An invalid owner
// or an outlet not in the list gives 0 as well.
long outlet_position(t_object *owner, t_outlet *outlet) {
    if (!object_valid(owner)) return 0;
    long i = 0;
    for (t_outlet *o = owner->outlets; o; o = o->next, ++i)
        if (o == outlet) return i;
    return 0;
}

}  // namespace

double msg_stack_now() { return plat::clock_monotonic_ms() - g_origin; }

long msg_stack_stats_count() { return g_stats_made.load(); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void msg_stack_beginsend(t_symbol *s, long ac, t_atom *av, t_outlet *outlet) {
    t_msg_stack *x = msg_stack_current();
    if (!x) return;
    t_msg_stack_node *n = msg_stack_push(x, s, atoms_count(ac, av), av);
    t_object *owner = outlet ? outlet->owner : nullptr;
    if (n) {
        n->source = owner;
        n->outletindex = static_cast<int32_t>(outlet_position(owner, outlet));
    }
    // Only a send that finds no tree open starts one; a nested send's calls go into the tree
    // already there. The root names the outlet's owner as both sender and receiver.
    if (timing() && !x->statsroot) {
        t_symbol *cls = classname_or_empty(owner);
        t_msg_stack_stats *root = stats_new(gensym("outlet_root"), 0, nullptr, cls, cls);
        if (root) root->outletroot = 1;
        stats_open(x, root);
    }
}

RUX_API void msg_stack_beforecall(t_dll *connection) {
    t_msg_stack *x = msg_stack_find();
    if (!x || !x->top || !connection) return;
    t_msg_stack_node *top = x->top;
    void *dest = connection->data1;
    // An inlet only stands for the object it belongs to, so the owner is recorded as receiver.
    if (is_inlet(dest)) dest = static_cast<t_inlet *>(dest)->owner;
    // One node serves all connections of a send, so each call overwrites the receiver of the one
    // before.
    top->destination = static_cast<t_object *>(dest);
    if (timing())
        stats_open(x,
                   stats_new(top->selector, top->argcount, top->args, classname_or_empty(top->source),
                             classname_or_empty(dest)));
    // Clients hear of the new receiver before a possible break, and once more after it, when the
    // break may have noted a watchpoint.
    msg_stack_modified(x);
    // A pending end of tracing silences breakpoints but not step mode.
    const bool breakpoint = (connection->flags & kDllBreakpoint) && !msgstack_flag(msgstack_endpending);
    if (breakpoint || msgstack_flag(msgstack_step)) msg_stack_break(x);
    msg_stack_modified(x);
}

RUX_API void msg_stack_aftercall(void) {
    if (!timing()) return;
    if (t_msg_stack *x = msg_stack_find()) stats_close(x);
}

RUX_API void msg_stack_endsend(void) {
    t_msg_stack *x = msg_stack_find();
    if (!x) return;
    // The pop comes before the notification below, so clients that then read the stack no longer
    // find this send.
    msg_stack_pop(x);
    if (timing() && !msgstack_flag(msgstack_abandon)) {
        bool closing_root;
        {
            CriticalGuard guard(x->lock);
            // A nested send ends while the call around it is still the current timing node, which
            // is no outlet root, so the tree stays open until the outermost send ends.
            closing_root = x->statsmissing == 0 && x->statscurrent && x->statscurrent->outletroot;
        }
        if (closing_root) stats_close(x);
    }
    msg_stack_modified(x);
    // Nodes left over mean that an enclosing send on this thread is still running, and it still
    // needs the switches.
    if (x->top) return;
    // The event is over.
    msgstack_step.store(0, std::memory_order_relaxed);
    msgstack_abandon.store(0, std::memory_order_relaxed);
    // A requested end of tracing takes effect here, with this thread's stack empty, and removes
    // the watchpoints too.
    if (msgstack_flag(msgstack_endpending)) {
        msgstack_enabled.store(0, std::memory_order_relaxed);
        msgstack_endpending.store(0, std::memory_order_relaxed);
        wiretap_removeall();
    }
}

}  // extern "C"
