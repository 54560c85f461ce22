// The child links of XML tree nodes. Every change of links takes the global critical region; the
// child list owns the children.
#include <vector>

#include "rux_linklist.h"
#include "kernel/objects/critical.h"
#include "kernel/containers/linklist.h"
#include "xmltree.h"

namespace rux {

namespace {

// The parent pointer alone is not enough: xmltree_node_removeallchildren detaches the list while
// the children still point to their parent. A null child gives false, which
// xmltree_node_insertbefore relies on.
bool is_child(t_xmltree_node *x, t_xmltree_node *child) {
    return child && x->childnodes && child->parent == x && linklist_objptr2index(x->childnodes, child) >= 0;
}

// A node may not become a child of itself or of one of its descendants.
bool would_loop(t_xmltree_node *x, t_xmltree_node *child) {
    // Starts at `x` itself, so adding a node to itself is caught too. With A holding B and B
    // holding C, adding A to C walks C, B, A and is refused.
    for (t_xmltree_node *p = x; p; p = p->parent)
        if (p == child) return true;
    return false;
}

// Takes the child out of its parent's list and links its neighbours to each other.
void unlink(t_xmltree_node *child) {
    // Nothing is freed here: afterwards the caller must link the child elsewhere or free it.
    t_xmltree_node *p = child->parent;
    if (p && p->childnodes) linklist_chuckobject(p->childnodes, child);
    if (child->previoussibling) child->previoussibling->nextsibling = child->nextsibling;
    if (child->nextsibling) child->nextsibling->previoussibling = child->previoussibling;
    // With children A, B, C, taking out A makes B the first child; taking out an only child leaves
    // both ends null.
    if (p && p->firstchild == child) p->firstchild = child->nextsibling;
    if (p && p->lastchild == child) p->lastchild = child->previoussibling;
    child->parent = child->previoussibling = child->nextsibling = nullptr;
}

// Links a child that the list already holds between its neighbours `prev` and `next`.
void link(t_xmltree_node *x, t_xmltree_node *child, t_xmltree_node *prev, t_xmltree_node *next) {
    // Sets pointers only; the caller must already have put the child at the matching place in the
    // list, or the two orders drift apart.
    child->previoussibling = prev;
    child->nextsibling = next;
    if (prev) prev->nextsibling = child;
    else x->firstchild = child;
    if (next) next->previoussibling = child;
    else x->lastchild = child;
    child->parent = x;
    // A parent without an owner document is taken to be the document itself. Only this child is
    // updated, not its descendants.
    child->ownerdocument = x->ownerdocument ? x->ownerdocument : x;
}

// Also makes a fresh list after xmltree_node_removeallchildren has taken the old one away.
bool make_list(t_xmltree_node *x) {
    if (!x->childnodes) x->childnodes = xmltree_list_new();
    return x->childnodes != nullptr;
}

// Visits a node before its children, so matches come in document order, and `x` itself can be one.
// The list is made at the first match, so `found` stays null when there is none.
void collect(t_xmltree_node *x, t_symbol *name, t_linklist *&found) {
    if (x->name == name) {
        if (!found) found = linklist_new();
        if (found) linklist_append(found, x);
    }
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) collect(c, name, found);
}

}  // namespace

// Used for child lists and attribute lists alike, so both lock on the same global region.
t_linklist *xmltree_list_new() { return linklist_new_locked(RUX_CRITICAL_GLOBAL); }

}  // namespace rux

using namespace rux;

extern "C" {

// Moves a child that already has a parent. The checks come before the unlinking, so a refused
// child stays where it was.
RUX_API t_rux_err xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child) {
    if (!x || !child) return RUX_ERR_GENERIC;
    CriticalGuard guard(nullptr);
    if (would_loop(x, child) || !make_list(x)) return RUX_ERR_GENERIC;
    if (child->parent) unlink(child);
    linklist_append(x->childnodes, child);
    // The last child is read after the unlinking. Appending A to its own parent with children A, B
    // finds B last and gives B, A.
    link(x, child, x->lastchild, nullptr);
    return RUX_ERR_NONE;
}

// A `refchild` that is null or not a child of `x` puts the new child first, not last.
RUX_API t_rux_err xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *refchild) {
    if (!x || !newchild) return RUX_ERR_GENERIC;
    if (newchild == refchild) return RUX_ERR_NONE;
    CriticalGuard guard(nullptr);
    if (would_loop(x, newchild) || !make_list(x)) return RUX_ERR_GENERIC;
    if (newchild->parent) unlink(newchild);
    if (is_child(x, refchild)) {
        linklist_insertbeforeobjptr(x->childnodes, newchild, refchild);
        // The neighbour is read after `newchild` was unlinked, so it cannot be `newchild` itself,
        // even if that stood right before `refchild`.
        link(x, newchild, refchild->previoussibling, refchild);
    } else {
        linklist_insertindex(x->childnodes, newchild, 0);
        link(x, newchild, nullptr, x->firstchild);
    }
    return RUX_ERR_NONE;
}

// Frees `oldchild` on success. If that is not a child of `x`, nothing changes, no error is
// returned and `newchild` stays with the caller.
RUX_API t_rux_err xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *newchild, t_xmltree_node *oldchild) {
    if (!x || !x->childnodes || !oldchild || !newchild) return RUX_ERR_GENERIC;
    if (newchild == oldchild) return RUX_ERR_NONE;
    {
        CriticalGuard guard(nullptr);
        if (!is_child(x, oldchild)) return RUX_ERR_NONE;
        if (would_loop(x, newchild)) return RUX_ERR_GENERIC;
        // This also lifts `newchild` out of `oldchild` when it lies inside it, so it is not freed
        // along with the old subtree.
        if (newchild->parent) unlink(newchild);
        // `oldchild` must still be in the list here, as it marks the place.
        linklist_insertbeforeobjptr(x->childnodes, newchild, oldchild);
        // Saved before unlink clears them. Replacing B by C in A, B, C first takes C out, so
        // `prev` is A and `next` is null, and the result is A, C.
        t_xmltree_node *prev = oldchild->previoussibling, *next = oldchild->nextsibling;
        unlink(oldchild);
        link(x, newchild, prev, next);
    }
    object_free(oldchild);
    return RUX_ERR_NONE;
}

// Frees the child, so the caller must not use it afterwards. A node that is not a child of `x` is
// left alone without an error.
RUX_API t_rux_err xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *child) {
    if (!x || !x->childnodes || !child) return RUX_ERR_GENERIC;
    {
        CriticalGuard guard(nullptr);
        if (!is_child(x, child)) return RUX_ERR_NONE;
        unlink(child);
    }
    object_free(child);
    return RUX_ERR_NONE;
}

RUX_API long xmltree_node_haschildnodes(t_xmltree_node *x) {
    // The list may outlive its last child, so its size is tested as well as its presence.
    return x && x->childnodes && linklist_getsize(x->childnodes) > 0 ? 1 : 0;
}

RUX_API t_rux_err xmltree_node_removeallchildren(t_xmltree_node *x) {
    if (!x) return RUX_ERR_GENERIC;
    t_linklist *children;
    {
        CriticalGuard guard(nullptr);
        // The list is detached inside the region and freed after it, so the node already reads as
        // empty while its old children are being freed.
        children = x->childnodes;
        x->childnodes = nullptr;
        x->firstchild = x->lastchild = nullptr;
    }
    if (children) object_free(children);
    return RUX_ERR_NONE;
}

RUX_API t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *, long) { return nullptr; }

RUX_API t_linklist *xmltree_document_getelementsbytagname(t_xmltree_node *x, t_symbol *name) {
    if (!x || !name) return nullptr;
    t_linklist *found = nullptr;
    collect(x, name, found);
    return found;
}

// The search includes the element itself, so it is in the result when its own name matches.
RUX_API t_linklist *xmltree_element_getelementsbytagname(t_xmltree_node *x, t_symbol *name) {
    return xmltree_document_getelementsbytagname(x, name);
}

}  // extern "C"
