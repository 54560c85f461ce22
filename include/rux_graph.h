/* Multigraphs: nodes with numbered inputs and outputs joined by edges, each node and edge
 * carrying a payload, with walks in either direction, cycle-free connection, notification of
 * changes and a dependency order. The classes are "multinode", "multiedge" and "graph", all in
 * the "nobox" namespace.
 *
 * Payloads are treated by the item flags of rux_linklist.h: ITEM_FLAG_REFERENCE and
 * ITEM_FLAG_DATA are never freed, ITEM_FLAG_MEMORY is freed with sysmem_freeptr, anything else
 * is an object freed with freeobject when its node or edge is freed. A graph notifies its
 * clients (object_notify) "add" and "remove" with the node, "connect" and "disconnect" with the
 * edge. */
#ifndef RUX_GRAPH_H
#define RUX_GRAPH_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_linklist.h"

RUX_BEGIN_DECLS

typedef struct t_multinode {
    t_object ob;
    int32_t flags;               /* item flags of the payload */
    void *payload;
    int32_t numinputs;           /* at least 1 */
    t_linklist **inputs;         /* one list of arriving edges per input */
    int32_t numconnectedinputs;  /* edges arriving */
    int32_t numoutputs;          /* at least 1 */
    t_linklist **outputs;        /* one list of leaving edges per output */
    int32_t numconnectedoutputs; /* edges leaving */
} t_multinode;

typedef struct t_multiedge {
    t_object ob;
    int32_t flags; /* item flags of the payload */
    void *payload;
    t_multinode *source;
    int32_t outletindex;
    t_multinode *destination;
    int32_t inletindex;
} t_multiedge;

typedef struct t_multigraph {
    t_object ob;
    intptr_t word1; /* the two words given at creation */
    intptr_t word2;
    t_linklist *nodes;
    t_linklist *edges;
    t_linklist *sources; /* nodes without a connected input */
    t_linklist *sinks;   /* nodes without a connected output */
} t_multigraph;

/* Flags of multinode_iterfun, combined by bits. */
enum {
    MULTINODE_ITER_INPUTS = 0x01,    /* follow inputs toward the sources instead of outputs */
    MULTINODE_ITER_EDGES = 0x02,     /* hand the edges to the function instead of the nodes */
    MULTINODE_ITER_PAYLOADS = 0x04,  /* hand the nodes' payloads instead of the nodes */
    MULTINODE_ITER_ONCE = 0x08,      /* visit each item once */
    MULTINODE_ITER_BREAK = 0x10,     /* a nonzero answer ends the visit of the node being visited */
    MULTINODE_ITER_NEIGHBOURS = 0x20, /* only the immediate neighbours */
    MULTINODE_ITER_SELF = 0x40       /* also hand the start node (or its payload) first; not with EDGES */
};

/* Nodes and edges. */
RUX_API t_multinode *multinode_new(long numinputs, long numoutputs, void *payload, long flags);
/* An edge in the source's output list and the destination's input list; null when a node is
 * null or an index is out of range. */
RUX_API t_multiedge *multiedge_new(t_multinode *source, long outletindex, t_multinode *destination,
                                   long inletindex, void *payload, long flags);
/* multiedge_new, counting one more connected output and input. */
RUX_API t_multiedge *multinode_connect(t_multinode *source, long outletindex, t_multinode *destination,
                                       long inletindex, void *payload, long flags);
/* Takes the edge with exactly these ends out of both nodes (not freed) and answers it, or null. */
RUX_API t_multiedge *multinode_disconnect(t_multinode *source, long outletindex, t_multinode *destination,
                                          long inletindex);
/* Takes the edge out of the lists of its ends other than `node`. */
RUX_API void multiedge_disconnect(t_multiedge *edge, t_multinode *node);
/* 1 when `other` is reached from `node` by following outputs. */
RUX_API long multinode_hasdescendant(t_multinode *node, t_multinode *other);
/* Walks from the node and calls fn (item, data) as the flags say; answers 0. */
RUX_API long multinode_iterfun(t_multinode *node, long flags, t_method fn, void *data);
/* A new list (items not owned) of the node and everything it depends on, each node after the
 * nodes it depends on and the node itself last; null on a cycle, with *outnode set to the node
 * through which it closes. */
RUX_API t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **outnode);

/* Graphs. Freeing a graph frees its four lists, not the nodes and edges in them. */
RUX_API t_multigraph *multigraph_new(intptr_t word1, intptr_t word2);
RUX_API long multigraph_add(t_multigraph *graph, t_multinode *node);
RUX_API long multigraph_remove(t_multigraph *graph, t_multinode *node);
/* -1 when a node is missing or the edge would close a cycle; else multigraph_connect_relaxed. */
RUX_API long multigraph_connect(t_multigraph *graph, t_multinode *source, long outletindex,
                                t_multinode *destination, long inletindex, void *payload, long flags);
RUX_API long multigraph_connect_relaxed(t_multigraph *graph, t_multinode *source, long outletindex,
                                        t_multinode *destination, long inletindex, void *payload, long flags);
/* Disconnects and frees the edge; -1 when there is no such edge. */
RUX_API long multigraph_disconnect(t_multigraph *graph, t_multinode *source, long outletindex,
                                   t_multinode *destination, long inletindex);
/* The dependency order of the whole graph, from each sink in turn; null on a cycle. */
RUX_API t_linklist *multigraph_dependency_chain(t_multigraph *graph, t_multinode **outnode);

RUX_END_DECLS

#endif
