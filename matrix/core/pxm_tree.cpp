// The tree classes. A node is in at most one parent's child list: inserting a node that has a
// parent takes it out of that list first, a node is never inserted below itself, and a node
// that goes away leaves its parent's list first, so no list ever holds a freed node.
#include "matrix/core/pxm_tree.h"

#include <cstdint>
#include <vector>

#include "matrix/core/objects/pxm_linklist_class.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Both stay null until tree_initclasses has run; the constructors answer null before that.
t_class *g_tree = nullptr;
t_class *g_node = nullptr;

struct TreeSyms {
    t_symbol *chuck, *methodall;
};

const TreeSyms &syms() {
    static const TreeSyms s{gensym("chuck"), gensym("methodall")};
    return s;
}

// Serves trees as well as nodes, because t_pxm_tree begins with its t_pxm_tree_node; that member
// must stay first.
t_pxm_tree_node *as_node(void *x) { return static_cast<t_pxm_tree_node *>(x); }

// False means the list could not be made. The inserting methods test this before they touch the
// incoming node, so a failure leaves it under its old parent.
bool ensure_children(t_pxm_tree_node *x) {
    if (!x->children) x->children = pxm_linklist_new();
    return x->children != nullptr;
}

// True when `candidate` is x or one of x's ancestors.
bool is_self_or_ancestor(void *candidate, t_pxm_tree_node *x) {
    // The walk starts at x itself, so a node is refused as its own child too. It ends because
    // adoptable keeps cycles out of the parent chain.
    for (void *p = x; p; p = as_node(p)->parent)
        if (p == candidate) return true;
    return false;
}

// Takes the node out of its parent's list (the node itself stays).
void leave_parent(t_pxm_tree_node *n) {
    auto *parent = as_node(n->parent);
    n->parent = nullptr;
    if (!parent || !parent->children) return;
    // The position is looked up each time, since nodes do not store it and it shifts as siblings
    // come and go.
    const long index = pxm_linklist_objptr2index(parent->children, n);
    if (index >= 0) pxm_linklist_chuckindex(parent->children, index);
}

// The node to adopt, out of any other list; null when it may not go below x.
t_pxm_tree_node *adoptable(t_pxm_tree_node *x, void *node) {
    // The check comes before leave_parent, so a refused node keeps its place. With A above B above
    // C, putting A below C walks C, B, A, finds A and answers null.
    if (!node || is_self_or_ancestor(node, x)) return nullptr;
    auto *n = as_node(node);
    leave_parent(n);
    return n;
}

// Frees the child list with every node in it (their subtrees and things too).
void free_children(t_pxm_tree_node *x) {
    t_pxm_linklist *list = x->children;
    // The list is unhooked and every child's parent cleared before the list is freed. Each child's
    // m_free then finds no parent in leave_parent and does not alter the list while it is being
    // torn down.
    x->children = nullptr;
    if (!list) return;
    for (long i = 0, n = pxm_linklist_getsize(list); i < n; ++i)
        if (void *c = pxm_linklist_getindex(list, i)) as_node(c)->parent = nullptr;
    pxm_object_free(list);
}

// The free function of both classes. After m_chuck it finds parent, children and thing already
// null and has nothing left to release.
void *m_free(t_pxm_tree_node *x) {
    leave_parent(x);
    free_children(x);
    if (x->thing) pxm_object_free(x->thing);
    x->thing = nullptr;
    return nullptr;
}

void *tree_new() {
    auto *x = g_tree ? static_cast<t_pxm_tree *>(object_alloc(g_tree)) : nullptr;
    if (!x) return nullptr;
    x->node.parent = x->node.thing = nullptr;
    x->node.children = nullptr;
    x->reserved = 0;
    return x;
}

// The pointer is kept as given and m_free releases it, so one thing must not be handed to two
// nodes.
void *tree_node_new(void *thing) {
    auto *x = g_node ? static_cast<t_pxm_tree_node *>(object_alloc(g_node)) : nullptr;
    if (!x) return nullptr;
    x->parent = nullptr;
    x->thing = thing;
    x->children = nullptr;
    return x;
}

// Only the pointer changes; the former thing is not freed here.
void *m_thing(t_pxm_tree_node *x, void *thing) {
    x->thing = thing;
    return nullptr;
}
void *m_getthing(t_pxm_tree_node *x) { return x->thing; }
void *m_getparent(t_pxm_tree_node *x) { return x->parent; }
void *m_getchildren(t_pxm_tree_node *x) { return x->children; }
void *m_getchildcount(t_pxm_tree_node *x) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_linklist_getsize(x->children)));
}
void *m_getchild(t_pxm_tree_node *x, long index) {
    return x->children ? pxm_linklist_getindex(x->children, index) : nullptr;
}

// A node that is already a child of x moves to the end. The answer is null whether or not the node
// was taken, so callers must check its parent to know.
void *m_appendchild(t_pxm_tree_node *x, void *node) {
    if (!ensure_children(x)) return nullptr;
    if (t_pxm_tree_node *n = adoptable(x, node)) {
        n->parent = x;
        pxm_linklist_append(x->children, n);
    }
    return nullptr;
}

// The index counts in the list after the node has left it. Moving A to index 1 in A, B, C first
// leaves B, C and then gives B, A, C.
void *m_insertchild(t_pxm_tree_node *x, void *node, long index) {
    if (!ensure_children(x)) return nullptr;
    if (t_pxm_tree_node *n = adoptable(x, node)) {
        n->parent = x;
        pxm_linklist_insertindex(x->children, n, index);
    }
    return nullptr;
}

void *m_deletechild(t_pxm_tree_node *x, long index) {
    auto *child = as_node(m_getchild(x, index));
    if (!child) return nullptr;
    // Cleared before the delete so that the child's m_free, if it runs, does not search this list
    // while it is changing.
    child->parent = nullptr;
    pxm_linklist_deleteindex(x->children, index);
    return nullptr;
}

void *m_replacechild(t_pxm_tree_node *x, void *node, long index) {
    if (!ensure_children(x) || !node) return nullptr;
    auto *old = as_node(pxm_linklist_getindex(x->children, index));
    // Replacing a child by itself must stop here, or the steps below would delete the very node
    // being inserted.
    if (old == node) return nullptr;
    // A refusal returns before the old child is touched, so it stays in place.
    t_pxm_tree_node *n = adoptable(x, node);
    if (!n) return nullptr;
    // In A, B, C, replacing index 2 by A first leaves B, C; C is now at 1, is deleted there, and A
    // goes in at 1, giving B, A. With no child at the index the node is simply inserted.
    if (old) {
        // Taking the new node out of this same list may have moved the old one.
        index = pxm_linklist_objptr2index(x->children, old);
        old->parent = nullptr;
        pxm_linklist_deleteindex(x->children, index);
    }
    n->parent = x;
    pxm_linklist_insertindex(x->children, n, index);
    return nullptr;
}

// The child is out of the list and without a parent before "chuck" reaches it, so m_chuck frees it
// and its subtree, leaves their things alive and has no list here to search.
void *m_chuckchild(t_pxm_tree_node *x, long index) {
    auto *child = as_node(m_getchild(x, index));
    if (!child) return nullptr;
    child->parent = nullptr;
    pxm_linklist_chuckindex(x->children, index);
    object_method(child, syms().chuck);
    return nullptr;
}

// The node itself survives and keeps its place under its parent.
void *m_clear(t_pxm_tree_node *x) {
    free_children(x);
    if (x->thing) pxm_object_free(x->thing);
    x->thing = nullptr;
    return nullptr;
}

// Frees the node and its subtree but none of their things.
void *m_chuck(t_pxm_tree_node *x) {
    leave_parent(x);
    if (t_pxm_linklist *list = x->children) {
        x->children = nullptr;
        // The children are copied out because the list is gone before they are messaged; chucking
        // the list leaves them alive, and each then chucks its own subtree.
        std::vector<void *> children;
        for (long i = 0, n = pxm_linklist_getsize(list); i < n; ++i) children.push_back(pxm_linklist_getindex(list, i));
        pxm_linklist_chuck(list);
        for (void *c : children) {
            if (!c) continue;
            as_node(c)->parent = nullptr;
            object_method(c, syms().chuck);
        }
    }
    // Must be null before object_free, or m_free would free the thing that this method promises to
    // spare.
    x->thing = nullptr;
    object_free(x);
    return nullptr;
}

// The selector and up to fifteen further words reach the children (and through them their
// subtrees) first, then this node's thing; doubles travel apart.
void *m_methodall(t_pxm_tree_node *x, t_symbol *s, intptr_t w1, intptr_t w2, intptr_t w3, intptr_t w4, intptr_t w5,
                  intptr_t w6, intptr_t w7, intptr_t w8, intptr_t w9, intptr_t w10, intptr_t w11, intptr_t w12,
                  intptr_t w13, intptr_t w14, intptr_t w15, double d0, double d1, double d2, double d3, double d4,
                  double d5, double d6, double d7) {
    // Children are sent "methodall" with s as its argument, not s itself, which carries the call
    // down the subtree. The count is read once, so children appended during the calls are not
    // visited.
    if (x->children) {
        for (long i = 0, n = pxm_linklist_getsize(x->children); i < n; ++i)
            if (void *c = pxm_linklist_getindex(x->children, i))
                object_method(c, syms().methodall, s, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15,
                              d0, d1, d2, d3, d4, d5, d6, d7);
    }
    if (x->thing && s)
        object_method(x->thing, s, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, 0, d0, d1, d2,
                      d3, d4, d5, d6, d7);
    return nullptr;
}

// The selector goes to the child node itself, not to its thing, and the child's answer is
// returned.
void *m_methodchild(t_pxm_tree_node *x, long index, t_symbol *s, intptr_t w2, intptr_t w3, intptr_t w4, intptr_t w5,
                    intptr_t w6, intptr_t w7, intptr_t w8, intptr_t w9, intptr_t w10, intptr_t w11, intptr_t w12,
                    intptr_t w13, intptr_t w14, intptr_t w15, double d0, double d1, double d2, double d3, double d4,
                    double d5, double d6, double d7) {
    void *child = m_getchild(x, index);
    if (!child || !s) return nullptr;
    return object_method(child, s, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, 0, 0, d0, d1, d2,
                         d3, d4, d5, d6, d7);
}

t_class *make_class(const char *name, t_method ctor, long size) {
    t_class *c = pxm_class_new(name, ctor, reinterpret_cast<t_method>(m_free), size, A_CANT, 0);
    if (!c) {
        post("couldn't allocate memory for class %s", name);
        return nullptr;
    }
    const struct {
        const char *name;
        t_method fun;
    } messages[] = {
        {"thing", reinterpret_cast<t_method>(m_thing)},
        {"getthing", reinterpret_cast<t_method>(m_getthing)},
        {"getparent", reinterpret_cast<t_method>(m_getparent)},
        {"getchildren", reinterpret_cast<t_method>(m_getchildren)},
        {"getchildcount", reinterpret_cast<t_method>(m_getchildcount)},
        {"getchild", reinterpret_cast<t_method>(m_getchild)},
        {"appendchild", reinterpret_cast<t_method>(m_appendchild)},
        {"insertchild", reinterpret_cast<t_method>(m_insertchild)},
        {"deletechild", reinterpret_cast<t_method>(m_deletechild)},
        {"replacechild", reinterpret_cast<t_method>(m_replacechild)},
        {"replacechuckchild", reinterpret_cast<t_method>(m_replacechild)},
        {"chuckchild", reinterpret_cast<t_method>(m_chuckchild)},
        {"clear", reinterpret_cast<t_method>(m_clear)},
        {"chuck", reinterpret_cast<t_method>(m_chuck)},
        {"methodall", reinterpret_cast<t_method>(m_methodall)},
        {"methodchild", reinterpret_cast<t_method>(m_methodchild)},
    };
    // A_CANT leaves the arguments unchecked: callers must pass exactly the words the function's
    // signature takes.
    for (const auto &m : messages) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    pxm_class_register(c);
    return c;
}

}  // namespace

// A class that could not be made stays null, so a later call tries it again while the other is
// left alone.
void tree_initclasses() {
    if (!g_tree) g_tree = make_class("pxm_tree", reinterpret_cast<t_method>(tree_new), sizeof(t_pxm_tree));
    if (!g_node) g_node = make_class("pxm_tree_node", reinterpret_cast<t_method>(tree_node_new), sizeof(t_pxm_tree_node));
}

// Sends the child no message, so its subtree and thing stay attached, and the caller now has to
// free it. A null node is accepted.
void *pxm_tree_node_detachchild(void *node, long index) {
    auto *x = as_node(node);
    auto *child = x ? as_node(m_getchild(x, index)) : nullptr;
    if (!child) return nullptr;
    child->parent = nullptr;
    pxm_linklist_chuckindex(x->children, index);
    return child;
}

}  // namespace pxm
