// The child lists of nodes: inserting, replacing and removing children with their sibling links,
// and the search by tag name. Every change runs inside the global critical region.
#include "pxm_memory.h"
#include "matrix/core/objects/pxm_linklist_class.h"
#include "matrix/core/xml/pxm_xml_internal.h"

namespace pxm {

namespace {

// The list node that holds the child, or null.
t_pxm_linklist_node *holder(t_pxm_xml_node *parent, t_pxm_xml_node *child) {
    if (!parent->childnodes || !child) return nullptr;
    for (t_pxm_linklist_node *n = parent->childnodes->tail; n; n = n->prev)
        if (n->obj == child) return n;
    return nullptr;
}

bool is_self_or_ancestor(t_pxm_xml_node *candidate, t_pxm_xml_node *x) {
    for (t_pxm_xml_node *p = x; p; p = p->parentnode)
        if (p == candidate) return true;
    return false;
}

// Takes the child out of the parent's list without freeing it.
void unlink_child(t_pxm_xml_node *parent, t_pxm_xml_node *child) {
    if (t_pxm_linklist_node *n = holder(parent, child)) {
        pxm_linklist_chuckptr(parent->childnodes, n);
        node_free(n);
    }
    if (child->previoussibling) child->previoussibling->nextsibling = child->nextsibling;
    if (child->nextsibling) child->nextsibling->previoussibling = child->previoussibling;
    if (parent->firstchild == child) parent->firstchild = child->nextsibling;
    if (parent->lastchild == child) parent->lastchild = child->previoussibling;
    child->parentnode = child->previoussibling = child->nextsibling = nullptr;
}

// Prepares a child for insertion below x: refused (false) when it is missing, x itself or one of
// x's ancestors, or when x's list cannot be made; otherwise out of any list it was in.
bool adopt(t_pxm_xml_node *x, t_pxm_xml_node *child) {
    if (!child || is_self_or_ancestor(child, x)) return false;
    if (!x->childnodes) x->childnodes = pxm_linklist_new();
    if (!x->childnodes) return false;
    if (child->parentnode) unlink_child(child->parentnode, child);
    return true;
}

// Links the child into x's list before `before` (null: at the end). The caller holds the region.
bool link_child(t_pxm_xml_node *x, t_pxm_xml_node *child, t_pxm_xml_node *before) {
    t_pxm_linklist_node *n = node_new(child);
    if (!n) return false;
    t_pxm_linklist_node *at = before ? holder(x, before) : nullptr;
    if (!at) before = nullptr;
    link_before(x->childnodes, n, at);
    child->previoussibling = before ? before->previoussibling : x->lastchild;
    child->nextsibling = before;
    if (child->previoussibling) child->previoussibling->nextsibling = child;
    else x->firstchild = child;
    if (before) before->previoussibling = child;
    else x->lastchild = child;
    child->parentnode = x;
    child->ownerdocument = x->ownerdocument ? x->ownerdocument : x;
    return true;
}

t_pxm_linklist *bytagname(t_pxm_xml_node *x, t_symbol *tag) {
    t_pxm_linklist *list = nullptr;
    pxm_xml_node_collectbytagname(x, tag, &list);
    return list;
}

}  // namespace

void xml_leave_parent(t_pxm_xml_node *x) {
    if (!x->parentnode) return;
    GlobalRegion region;
    unlink_child(x->parentnode, x);
}

void pxm_xml_node_collectbytagname(t_pxm_xml_node *x, t_symbol *tag, t_pxm_linklist **list) {
    if (!x || !tag || !list) return;
    xml_walk(
        x,
        [&](t_pxm_xml_node *n, long) {
            if (n->nodename == tag) {
                if (!*list) *list = pxm_linklist_new();
                if (*list) pxm_linklist_append(*list, n);
            }
            return true;
        },
        [](t_pxm_xml_node *, long) {});
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_xml_node_appendchild(t_pxm_xml_node *x, t_pxm_xml_node *child) {
    if (!x) return PXM_ERR_GENERIC;
    GlobalRegion region;
    if (!adopt(x, child) || !link_child(x, child, nullptr)) return PXM_ERR_GENERIC;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_node_insertbefore(t_pxm_xml_node *x, t_pxm_xml_node *newchild, t_pxm_xml_node *refchild) {
    if (!x) return PXM_ERR_GENERIC;
    GlobalRegion region;
    if (!adopt(x, newchild)) return PXM_ERR_GENERIC;
    // A missing or foreign reference puts the new child first.
    if (!refchild || refchild->parentnode != x || !holder(x, refchild)) refchild = x->firstchild;
    return link_child(x, newchild, refchild) ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

PXM_API t_pxm_result pxm_xml_node_replacechild(t_pxm_xml_node *x, t_pxm_xml_node *newchild, t_pxm_xml_node *oldchild) {
    if (!x || !x->childnodes || !newchild || !oldchild) return PXM_ERR_GENERIC;
    GlobalRegion region;
    if (newchild == oldchild || !holder(x, oldchild)) return PXM_ERR_NONE;
    if (!adopt(x, newchild) || !link_child(x, newchild, oldchild)) return PXM_ERR_GENERIC;
    unlink_child(x, oldchild);
    object_free(oldchild);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_node_removechild(t_pxm_xml_node *x, t_pxm_xml_node *child) {
    if (!x || !x->childnodes || !child) return PXM_ERR_GENERIC;
    GlobalRegion region;
    if (!holder(x, child)) return PXM_ERR_NONE;
    unlink_child(x, child);
    object_free(child);
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_node_removeallchildren(t_pxm_xml_node *x) {
    if (!x) return PXM_ERR_GENERIC;
    GlobalRegion region;
    while (x->lastchild) {
        t_pxm_xml_node *c = x->lastchild;
        unlink_child(x, c);
        object_free(c);
    }
    if (t_pxm_linklist *list = x->childnodes) {
        x->childnodes = nullptr;
        pxm_object_free(list);
    }
    x->firstchild = x->lastchild = nullptr;
    return PXM_ERR_NONE;
}

PXM_API long pxm_xml_node_haschildnodes(t_pxm_xml_node *x) {
    return x && x->childnodes && pxm_linklist_getsize(x->childnodes) > 0 ? 1 : 0;
}

PXM_API t_pxm_xml_node *pxm_xml_node_clonenode(t_pxm_xml_node *, long) { return nullptr; }

PXM_API long pxm_xml_text_splittext(t_pxm_xml_text *, long) { return 0; }

PXM_API long pxm_xml_cdata_splittext(t_pxm_xml_cdata *, long) { return 0; }

PXM_API t_pxm_linklist *pxm_xml_document_getelementsbytagname(t_pxm_xml_document *x, t_symbol *tag) {
    return x ? bytagname(&x->node, tag) : nullptr;
}

PXM_API t_pxm_linklist *pxm_xml_element_getelementsbytagname(t_pxm_xml_element *x, t_symbol *tag) {
    return x ? bytagname(&x->node, tag) : nullptr;
}

}  // extern "C"
