// The classes "msg_stack", "msg_stack_node" and "msg_stack_stats": their methods, the node's
// read-only attributes and their free methods.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "msgstack.h"
#include "msgstack_classes.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// Defines the stack, node and timing classes and hands each out through an accessor that makes
// sure they are registered. The stack's methods give out both ends of the chain and count its
// clients, a count that decides whether pushes register nodes and changes are notified. Node
// methods walk from a node toward newer ones, and the attribute getters pass their atoms through
// one shared routine. The free methods release what an object holds: a lock, an argument copy or a
// list of child timings.
t_class *g_stack = nullptr;
t_class *g_node = nullptr;
t_class *g_stats = nullptr;
std::once_flag g_once;

// Drops the function's real signature for the class tables, so the compiler no longer checks that
// a method's parameters fit the way it is called.
template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// --- msg_stack
void *stack_addclient(t_msg_stack *x) {
    ++x->clients;
    return nullptr;
}
void *stack_removeclient(t_msg_stack *x) {
    // The count stops at 0, so a surplus removal cannot make it negative and upset the "clients >
    // 0" tests.
    if (x->clients > 0) --x->clients;
    return nullptr;
}
void *stack_getbase(t_msg_stack *x) { return x->base; }
void *stack_gettop(t_msg_stack *x) { return x->top; }
void stack_free(t_msg_stack *x) {
    if (x->lock) critical_free(x->lock);
    x->lock = nullptr;
}

// --- msg_stack_node
void *node_getsize(t_msg_stack_node *x) {
    long n = 0;
    for (t_msg_stack_node *p = x; p; p = p->newer) ++n;
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}
void *node_getindex(t_msg_stack_node *x, long index) {
    // Index 0 is the node itself and each step goes one newer. From the base of three nodes, 2
    // gives the top, while 3 or a negative index gives null.
    t_msg_stack_node *p = index >= 0 ? x : nullptr;
    for (long i = 0; p && i < index; ++i) p = p->newer;
    return p;
}
void *node_getsrc(t_msg_stack_node *x) { return x->source; }
void *node_getdst(t_msg_stack_node *x) { return x->destination; }
void node_free(t_msg_stack_node *x) {
    if (x->args) sysmem_freeptr(x->args);
    x->args = nullptr;
}

// The node's attributes: read-only, each with the label the inspector shows.
// Atoms go into the caller's room when it gives some, else into a new block.
t_rux_err answer(long *count, t_atom **atoms, const t_atom *values, long n) {
    if (!count || !atoms) return RUX_ERR_INVALID_PTR;
    if (*count > 0 && *atoms) {
        // Five values for a room of two are cut to the first two, and count comes back as 2.
        n = std::min(n, *count);
    } else {
        *atoms = n ? reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * static_cast<size_t>(n))) : nullptr;
        // Count keeps its old value on this path, and the atoms pointer is null.
        if (n && !*atoms) return RUX_ERR_OUT_OF_MEMORY;
    }
    // With no values the source pointer may be null, so the copy is skipped.
    if (n) std::memcpy(*atoms, values, sizeof(t_atom) * static_cast<size_t>(n));
    *count = n;
    return RUX_ERR_NONE;
}
t_rux_err answer_sym(long *count, t_atom **atoms, t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s);
    return answer(count, atoms, &a, 1);
}
t_symbol *none() { return gensym("<none>"); }

t_rux_err node_classsym(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    return answer_sym(count, atoms, object_valid(x->destination) ? object_classname(x->destination) : none());
}
t_rux_err node_messagesym(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    return answer_sym(count, atoms, x->selector ? x->selector : gensym(""));
}
t_rux_err node_arguments(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    // A message without arguments succeeds with a count of 0.
    return answer(count, atoms, x->args, x->args ? x->argcount : 0);
}
t_rux_err node_patchersym(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    t_object *patcher = msg_stack_patcherof(x->destination);
    t_symbol *name = patcher ? object_attr_getsym(patcher, gensym("name")) : nullptr;
    return answer_sym(count, atoms, name ? name : none());
}
// Answers a long when a watchpoint was noted and an empty symbol when the number is 0, which is
// why the attribute's type is "atom" and not "long".
t_rux_err node_breakpoint(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    t_atom a;
    if (x->watchpoint) atom_setlong(&a, x->watchpoint);
    else atom_setsym(&a, gensym(""));
    return answer(count, atoms, &a, 1);
}
t_rux_err node_senderclasssym(t_msg_stack_node *x, t_object *, long *count, t_atom **atoms) {
    return answer_sym(count, atoms, object_valid(x->source) ? object_classname(x->source) : gensym(""));
}
// Refuses every write with an error, in addition to the no-set flags given at registration.
t_rux_err readonly_set(void *, t_object *, long, t_atom *) { return RUX_ERR_GENERIC; }

void add_node_attributes(t_class *c) {
    const struct {
        const char *name;
        const char *type;
        t_method get;
        const char *label;
    } attrs[] = {
        {"classsym", "symbol", m(node_classsym), "Target Class"},
        {"messagesym", "symbol", m(node_messagesym), "Message Name"},
        {"arguments", "atom", m(node_arguments), "Message Arguments"},
        {"patchersym", "symbol", m(node_patchersym), "Patcher Name"},
        {"breakpoint", "atom", m(node_breakpoint), "Watchpoint Number"},
        {"senderclasssym", "symbol", m(node_senderclasssym), "Sender Class"},
    };
    // Each row becomes one attribute plus its label; a new attribute needs only a getter and a row
    // here.
    for (const auto &a : attrs) {
        class_addattr(c, attribute_new(a.name, gensym(a.type), ATTRFLAG_NOSET | ATTRFLAG_USER_NOSET, a.get,
                                       m(readonly_set)));
        class_attr_addattr_format(c, a.name, "label", gensym("symbol"), 0, "z", a.label);
    }
}

// --- msg_stack_stats
void stats_free(t_msg_stack_stats *x) {
    // The list is made when the first child is added, so a timing node without children has none
    // to free.
    if (x->children) object_free(x->children);
    x->children = nullptr;
}

}  // namespace

t_object *msg_stack_attr_obj(void *x, t_symbol *name) { return object_valid(x) ? object_attr_getobj(x, name) : nullptr; }

long msg_stack_attr_long(void *x, t_symbol *name) { return object_valid(x) ? object_attr_getlong(x, name) : 0; }

// The obex entry wins over the attribute. An invalid or null object gives null, so callers can
// pass a node's receiver unchecked.
t_object *msg_stack_patcherof(t_object *x) {
    if (!object_valid(x)) return nullptr;
    t_object *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher ? patcher : msg_stack_attr_obj(x, gensym("patcher"));
}

void msg_stack_initclasses() {
    // Several threads may ask for a class at the same time; the flag lets one of them register all
    // three while the others wait.
    std::call_once(g_once, [] {
        g_stack = class_new("msg_stack", nullptr, m(stack_free), sizeof(t_msg_stack), nullptr, 0);
        class_addmethod(g_stack, m(stack_addclient), "addclient", A_CANT, 0);
        class_addmethod(g_stack, m(stack_removeclient), "removeclient", A_CANT, 0);
        class_addmethod(g_stack, m(stack_getbase), "getstackbase", A_CANT, 0);
        class_addmethod(g_stack, m(stack_gettop), "getstacktop", A_CANT, 0);
        class_register(gensym("nobox"), g_stack);

        g_node = class_new("msg_stack_node", nullptr, m(node_free), sizeof(t_msg_stack_node), nullptr, 0);
        class_addmethod(g_node, m(node_getsize), "getsize", A_CANT, 0);
        class_addmethod(g_node, m(node_getindex), "getindex", A_CANT, 0);
        class_addmethod(g_node, m(node_getsrc), "getsrc", A_CANT, 0);
        class_addmethod(g_node, m(node_getdst), "getdst", A_CANT, 0);
        add_node_attributes(g_node);
        class_register(gensym("nobox"), g_node);

        g_stats = class_new("msg_stack_stats", nullptr, m(stats_free), sizeof(t_msg_stack_stats), nullptr, 0);
        class_register(gensym("nobox"), g_stats);

        // The symbol's thing holds a function address here, not an object: whoever reads it must
        // cast it back and call it to get the calling thread's stack.
        gensym("__MSG_STACK_CURRENT__")->thing = reinterpret_cast<void *>(msg_stack_current);
    });
}

// Going through the initializer first means that a stack can be allocated even if start-up has not
// registered the classes yet.
t_class *msg_stack_class() {
    msg_stack_initclasses();
    return g_stack;
}
t_class *msg_stack_node_class() {
    msg_stack_initclasses();
    return g_node;
}
t_class *msg_stack_stats_class() {
    msg_stack_initclasses();
    return g_stats;
}

}  // namespace rux
