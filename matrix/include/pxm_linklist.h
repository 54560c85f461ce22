/* pxmlib's ordered lists of object pointers. A list is a library object of the class
 * "pxm_linklist" and owns its elements: clearing or freeing it frees them, the delete functions
 * free the element they remove, the chuck functions do not. Every operation except
 * pxm_linklist_getsize runs inside the runtime's global critical region, so lists may be
 * changed from any thread; callbacks run inside the region. Indexes count from 0 at the head. */
#ifndef PXM_LINKLIST_H
#define PXM_LINKLIST_H

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_linklist.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

typedef struct t_pxm_linklist t_pxm_linklist;

/* A node: its first field is its element. */
typedef struct t_pxm_linklist_node {
    void *obj;
    struct t_pxm_linklist_node *next;
    struct t_pxm_linklist_node *prev;
} t_pxm_linklist_node;

/* Called with (element, data). */
typedef void *(*t_pxm_linklist_fun)(void *obj, void *data);

PXM_API t_pxm_linklist *pxm_linklist_new(void);
/* Frees the list: its elements (with the runtime's object_free), its nodes and the list object
 * itself, as pxm_object_free does. The list must not be used afterwards; a null list is
 * ignored. To empty a list and keep it, use pxm_linklist_clear. */
PXM_API void pxm_linklist_free(t_pxm_linklist *x);
/* Frees the list and its nodes but not its elements. */
PXM_API t_pxm_result pxm_linklist_chuck(t_pxm_linklist *x);

PXM_API long pxm_linklist_getsize(t_pxm_linklist *x);
/* The new count, -1 when no node could be made. */
PXM_API long pxm_linklist_append(t_pxm_linklist *x, void *o);
/* Inserts before the element at the index, or at the end when the index lies past it; answers
 * the steps walked from the head, -1 for an empty list (which then holds the element). */
PXM_API long pxm_linklist_insertindex(t_pxm_linklist *x, void *o, long index);
/* The new node, inserted before `before`; null when nothing was inserted. */
PXM_API t_pxm_linklist_node *pxm_linklist_insertptr(t_pxm_linklist *x, void *o, t_pxm_linklist_node *before);
PXM_API void *pxm_linklist_getindex(t_pxm_linklist *x, long index);
PXM_API long pxm_linklist_objptr2index(t_pxm_linklist *x, void *o);
/* Both answer the index, -1 when out of range. */
PXM_API long pxm_linklist_deleteindex(t_pxm_linklist *x, long index);
PXM_API long pxm_linklist_chuckindex(t_pxm_linklist *x, long index);
PXM_API long pxm_linklist_clear(t_pxm_linklist *x);
/* 0 when both elements exist and were exchanged, else -1. */
PXM_API long pxm_linklist_swap(t_pxm_linklist *x, long a, long b);
PXM_API long pxm_linklist_reverse(t_pxm_linklist *x);
/* n > 0 moves the tail to the front n times, n < 0 the head to the end -n times. */
PXM_API long pxm_linklist_rotate(t_pxm_linklist *x, long n);
PXM_API long pxm_linklist_shuffle(t_pxm_linklist *x);
/* cmp(a, b) non-zero keeps a before b; equal elements keep their order when it answers non-zero
 * for them. */
PXM_API long pxm_linklist_sort(t_pxm_linklist *x, t_cmpfn cmp);
/* Writes the node pointers, head first, at most `max`; answers how many, -1 for a null list,
 * a null array or an empty list. */
PXM_API long pxm_linklist_makearray(t_pxm_linklist *x, t_pxm_linklist_node **array, long max);
/* fun(element, data) for every element, head first; fun may remove the element it is given. */
PXM_API long pxm_linklist_funall(t_pxm_linklist *x, t_pxm_linklist_fun fun, void *data);
PXM_API long pxm_linklist_funallsafe(t_pxm_linklist *x, t_pxm_linklist_fun fun, void *data);
PXM_API void *pxm_linklist_funindex(t_pxm_linklist *x, long index, t_pxm_linklist_fun fun, void *data);
/* pxm_object_method to every element (or the one at the index), up to sixteen words. */
PXM_API long pxm_linklist_methodall(t_pxm_linklist *x, t_symbol *s, ...);
PXM_API void *pxm_linklist_methodindex(t_pxm_linklist *x, long index, t_symbol *s, ...);
/* The first element for which cmp(element, data) is non-zero, else null; or a new list of all
 * of them, null when none matches. Each answers how many elements it found (findfirst at most
 * 1); findcount counts them only. */
PXM_API long pxm_linklist_findfirst(t_pxm_linklist *x, void **found, t_cmpfn cmp, void *data);
PXM_API long pxm_linklist_findall(t_pxm_linklist *x, t_pxm_linklist **found, t_cmpfn cmp, void *data);
PXM_API long pxm_linklist_findcount(t_pxm_linklist *x, t_cmpfn cmp, void *data);

/* Nodes, for code that keeps node pointers. */
PXM_API t_pxm_linklist_node *pxm_linklist_index2ptr(t_pxm_linklist *x, long index);
PXM_API long pxm_linklist_ptr2index(t_pxm_linklist *x, t_pxm_linklist_node *node);
PXM_API long pxm_linklist_appendnode(t_pxm_linklist *x, t_pxm_linklist_node *node);
PXM_API t_pxm_linklist_node *pxm_linklist_insertnodeptr(t_pxm_linklist *x, t_pxm_linklist_node *node,
                                                       t_pxm_linklist_node *before);
/* Links the node before the node reached after index + 1 steps from the head (never at the
 * end); index -1 inserts at the head. Answers the steps counted from -1. */
PXM_API long pxm_linklist_insertnodeindex(t_pxm_linklist *x, t_pxm_linklist_node *node, long index);
/* Unlink a node of the list (deleteptr also frees it and its element): the new count, -1 for an
 * empty list. */
PXM_API long pxm_linklist_chuckptr(t_pxm_linklist *x, t_pxm_linklist_node *node);
PXM_API long pxm_linklist_deleteptr(t_pxm_linklist *x, t_pxm_linklist_node *node);

/* The runtime's global critical region, which every list operation holds. */
PXM_API void pxm_global_critical_enter(void);
PXM_API void pxm_global_critical_exit(void);

PXM_END_DECLS

#endif
