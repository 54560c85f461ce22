// The classes "msg_stack", "msg_stack_node" and "msg_stack_stats": their methods, the node's
// read-only attributes and their free methods.
#include <mutex>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/msgstack.h"
#include "kernel/msgstack_classes.h"
#include "kernel/object_internal.h"

namespace rux {

namespace {

// Registers three classes in the "nobox" namespace on the first request for one of them, and
// offers helpers that read an attribute or the patcher of an object. Each class accessor runs the
// guarded setup before it answers, so its callers need no setup call of their own. Nodes form a
// chain through newer, which the size and index methods follow from the node asked. The helpers
// check the object first and answer null or 0 when there is nothing to read.
t_class *g_stack = nullptr;
t_class *g_node = nullptr;
t_class *g_stats = nullptr;
std::once_flag g_once;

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
    // A removal without a matching add leaves the count at 0.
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
    // Counts from x itself towards the newest: the oldest of three nodes answers 3, the newest 1.
    long n = 0;
    for (t_msg_stack_node *p = x; p; p = p->newer) ++n;
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}
void *node_getindex(t_msg_stack_node *x, long index) {
    // Index 0 is x itself; a negative index or one past the newest node gives null.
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

// --- msg_stack_stats
void stats_free(t_msg_stack_stats *x) {
    if (x->children) object_free(x->children);
    x->children = nullptr;
}

}  // namespace

t_object *msg_stack_attr_obj(void *x, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    if (!object_valid(x) || object_attr_getvalueof(x, name, &ac, &av) != RUX_ERR_NONE) return nullptr;
    t_object *o = ac > 0 && av[0].a_type == A_OBJ ? av[0].a_w.w_obj : nullptr;
    // The atoms were allocated for this call and are released here, so the object pointer is read
    // out first.
    if (av) sysmem_freeptr(av);
    return o;
}

// A failure answers 0, the same as an attribute whose value is 0.
long msg_stack_attr_long(void *x, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    if (!object_valid(x) || object_attr_getvalueof(x, name, &ac, &av) != RUX_ERR_NONE) return 0;
    long v = ac > 0 ? atom_getlong(av) : 0;
    if (av) sysmem_freeptr(av);
    return v;
}

t_object *msg_stack_patcherof(t_object *x) {
    if (!object_valid(x)) return nullptr;
    t_object *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    // The attribute is asked only when the lookup of "#P" gave nothing.
    return patcher ? patcher : msg_stack_attr_obj(x, gensym("patcher"));
}

void msg_stack_initclasses() {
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
        class_register(gensym("nobox"), g_node);

        g_stats = class_new("msg_stack_stats", nullptr, m(stats_free), sizeof(t_msg_stack_stats), nullptr, 0);
        class_register(gensym("nobox"), g_stats);

        // Publishes a function address, not an object, so that msg_stack_current can be reached
        // through the symbol alone.
        gensym("__MSG_STACK_CURRENT__")->thing = reinterpret_cast<void *>(msg_stack_current);
    });
}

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
