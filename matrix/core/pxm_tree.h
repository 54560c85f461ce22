// The tree classes "pxm_tree" and "pxm_tree_node": nodes that carry one payload object (their
// thing) and an ordered list of child nodes, all reached by message.
#pragma once

#include <cstdint>

#include "pxm_linklist.h"

namespace pxm {

struct t_pxm_tree_node {
    t_object ob;
    void *parent;               // node or tree, or null
    void *thing;                // owned
    t_pxm_linklist *children;   // of nodes, owned; made on first use
};

struct t_pxm_tree {
    t_pxm_tree_node node;
    int32_t reserved;
};

// Makes and registers both classes (once).
void tree_initclasses();

// Takes the child at the index out of the node's list without freeing it; the child has no
// parent then. Answers the child, or null when there is none at the index.
void *pxm_tree_node_detachchild(void *node, long index);

}  // namespace pxm
