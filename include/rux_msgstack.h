/* Message-stack tracing. While tracing is on, every send out of an outlet is recorded on a stack
 * of nodes that belongs to the sending thread (sender, receiver, selector, arguments), so that a
 * debugger can show the chain of messages that led to the current point, stop at a breakpoint
 * on a connection, step from send to send, and abandon the current event. At a timing level
 * above 1 each event's sends are also collected into a tree of timing nodes, posted to the
 * console when the event ends.
 *
 * Classes "msg_stack", "msg_stack_node" and "msg_stack_stats", in "nobox". Stacks are
 * registered in the namespace "stack"; their clients (a debugger window) attach there and hear
 * "modified". */
#ifndef RUX_MSGSTACK_H
#define RUX_MSGSTACK_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_critical.h"

RUX_BEGIN_DECLS

struct t_outlet;
struct t_dll;

/* One traced send. Node methods: "getsize" (nodes from this one to the top, itself included),
 * "getindex" (the node n steps toward the top, or null), "getsrc", "getdst". */
typedef struct t_msg_stack_node {
    t_object ob;
    struct t_msg_stack_node *older; /* toward the base */
    struct t_msg_stack_node *newer; /* toward the top */
    t_symbol *selector;
    int32_t argcount;               /* at most 256 */
    t_atom *args;                   /* a copy of the atoms */
    t_object *source;               /* the owner of the sending outlet */
    t_object *destination;          /* the receiver (an inlet's owner), once known */
    int32_t outletindex;            /* the sending outlet's position among its owner's outlets */
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t watchpoint;             /* the watchpoint number on the patch cord, 0 when none */
} t_msg_stack_node;

/* One timed call of an event's timing tree (milliseconds since the program started). */
typedef struct t_msg_stack_stats {
    t_object ob;
    struct t_msg_stack_stats *parent;
    t_linklist *children;
    t_symbol *selector;
    int32_t argcount; /* the message's whole count */
    t_atom args[4];   /* its first four atoms */
    t_symbol *sourceclass;
    t_symbol *receiverclass;
    double start;
    double end;
    int32_t outletroot; /* 1 for the node that opens an event */
} t_msg_stack_stats;

/* A thread's stack. Methods: "addclient" and "removeclient" (count attached watchers),
 * "getstackbase" and "getstacktop". */
typedef struct t_msg_stack {
    t_object ob;
    uint32_t threadid;
    int32_t clients;
    t_msg_stack_node *base; /* oldest node */
    t_msg_stack_node *top;  /* newest node */
    t_msg_stack_stats *statsroot;
    t_msg_stack_stats *statscurrent;
    t_linklist *statsdone;  /* finished timing trees, never freed */
    t_critical lock;
    int32_t statsmissing;   /* open calls whose timing node could not be made */
} t_msg_stack;

/* The calling thread's stack, made on first use. */
RUX_API t_msg_stack *msg_stack_current(void);
/* True when the object sent the first message of the calling thread's event or receives one of
 * the messages on its stack. */
RUX_API long msg_stack_contains(t_object *x);
/* True when tracing is on and the calling thread's stack holds a node. */
RUX_API long msg_stack_isactive(void);

/* The hooks of the outlet sends. */
RUX_API void msg_stack_beginsend(t_symbol *s, long ac, t_atom *av, struct t_outlet *outlet);
RUX_API void msg_stack_beforecall(struct t_dll *connection);
RUX_API void msg_stack_aftercall(void);
RUX_API void msg_stack_endsend(void);
/* Pops every node of the calling thread's stack (after a stack overflow). */
RUX_API void msg_stack_clear(void);

/* Sends "quit" to the application object when the debugger holds execution. */
RUX_API void application_sendquit(void);

RUX_END_DECLS

#endif
