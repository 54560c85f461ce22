/* Linked lists of objects, and the item flags shared by lists, hash tables and dictionaries.
 *
 * A list holds untyped item pointers (usually objects) in order and carries its own lock. Items
 * are compared by pointer identity; indexes are zero-based. Every function accepts a null list
 * and then changes nothing.
 *
 * What a caller may rely on across threads: every operation that reads or changes the chain is
 * atomic with respect to the others (unless the list is in lock-free mode, for lists used by
 * one thread); linklist_getsize never locks and never tears. The visiting functions
 * (linklist_funall, linklist_funall_break, linklist_methodall) call back with the lock released,
 * and the callback may remove the item it was given, any other item, or clear the list. Only
 * one thread at a time may visit a given list; nested visits on one thread are fine. Tests and
 * comparisons of linklist_findfirst, linklist_findall, linklist_insert_sorted and linklist_sort
 * run with the lock held and must not change the list. */
#ifndef RUX_LINKLIST_H
#define RUX_LINKLIST_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* How a container treats its items. 0, the default: the items are objects the container owns. */
enum {
    ITEM_FLAG_REFERENCE = 0x1, /* the container never frees the item */
    ITEM_FLAG_DATA = 0x2,      /* plain data: never freed, never sent messages */
    ITEM_FLAG_MEMORY = 0x4,    /* a memory block, freed with sysmem_freeptr, never sent messages */
    ITEM_FLAG_SILENT = 0x100   /* a hash table sends no notifications */
};

/* A node of a list, handed out as an opaque handle by the insert-by-item and move functions. */
typedef struct t_linklist_node t_linklist_node;

/* A comparison or a test: (item, item) or (item, argument); nonzero means yes. */
typedef long (*t_cmpfn)(void *a, void *b);

/* Creating and freeing. */
RUX_API t_linklist *linklist_new(void);
RUX_API void linklist_chuck(t_linklist *x);
RUX_API void linklist_clear(t_linklist *x);

/* Reading. */
RUX_API long linklist_getsize(t_linklist *x);
RUX_API void *linklist_getindex(t_linklist *x, long index);
RUX_API long linklist_objptr2index(t_linklist *x, void *item);
RUX_API long linklist_makearray(t_linklist *x, void **array, long limit);
RUX_API t_rux_err linklist_last(t_linklist *x, void **item);
RUX_API t_rux_err linklist_next(t_linklist *x, void *item, void **next);
RUX_API t_rux_err linklist_prev(t_linklist *x, void *item, void **prev);
RUX_API long linklist_getflags(t_linklist *x);

/* Adding. */
RUX_API long linklist_append(t_linklist *x, void *item);
RUX_API long linklist_insertindex(t_linklist *x, void *item, long index);
RUX_API long linklist_insert_sorted(t_linklist *x, void *item, t_cmpfn cmp);
RUX_API t_linklist_node *linklist_insertbeforeobjptr(t_linklist *x, void *item, void *ref);
RUX_API t_linklist_node *linklist_insertafterobjptr(t_linklist *x, void *item, void *ref);

/* Moving and rearranging. */
RUX_API t_linklist_node *linklist_moveafterobjptr(t_linklist *x, void *item, void *ref);
RUX_API t_linklist_node *linklist_movebeforeobjptr(t_linklist *x, void *item, void *ref);
RUX_API void linklist_swap(t_linklist *x, long a, long b);
RUX_API void linklist_reverse(t_linklist *x);
RUX_API void linklist_rotate(t_linklist *x, long n);
RUX_API void linklist_shuffle(t_linklist *x);
/* Merge sort; cmp (a, b) answers whether a may stay before b, so a comparison that answers
 * nonzero for equal items keeps them in their order. */
RUX_API void linklist_sort(t_linklist *x, t_cmpfn cmp);
RUX_API t_rux_err linklist_substitute(t_linklist *x, void *olditem, void *newitem);

/* Removing. */
RUX_API long linklist_deleteindex(t_linklist *x, long index);
RUX_API long linklist_chuckindex(t_linklist *x, long index);
RUX_API long linklist_chuckobject(t_linklist *x, void *item);
/* Takes a node handle; -1 when the node does not belong to the list. */
RUX_API long linklist_chuckptr(t_linklist *x, t_linklist_node *node);

/* Visiting. fn is called as fn (item, arg). */
RUX_API void linklist_funall(t_linklist *x, t_method fn, void *arg);
RUX_API long linklist_funall_break(t_linklist *x, t_method fn, void *arg);
RUX_API void *linklist_funindex(t_linklist *x, long index, t_method fn, void *arg);
/* object_method (item, selector, ...) for every non-null item, up to sixteen argument words. */
RUX_API void linklist_methodall(t_linklist *x, t_symbol *selector, ...);
RUX_API void *linklist_methodindex(t_linklist *x, long index, t_symbol *selector, ...);
RUX_API long linklist_findfirst(t_linklist *x, void **item, t_cmpfn test, void *arg);
RUX_API void linklist_findall(t_linklist *x, t_linklist **found, t_cmpfn test, void *arg);
RUX_API long linklist_match(void *a, void *b);

/* Modes and flags. */
RUX_API void linklist_readonly(t_linklist *x, long readonly);
RUX_API void linklist_flags(t_linklist *x, long flags);

RUX_END_DECLS

#endif
