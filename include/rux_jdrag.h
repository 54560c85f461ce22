/* Things dragged inside the runtime travel as a drag object ("jdrag"): the dragged items, each
 * holding an object that names itself ("getname"), and the drop actions that the target under
 * the mouse offers for them. A target offers actions while it answers "acceptsdrag"; the drop
 * runs the chosen action once for every item. */
#ifndef RUX_JDRAG_H
#define RUX_JDRAG_H

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* 1 when every item's "dragrole" is role (with flags bit 0: when at least one is); no items or an
 * item without a role fail the every-item test: 0. */
RUX_API long jdrag_matchdragrole(t_object *jdrag, t_symbol *role, long flags);
/* Offers a drop action: the drop sends the receiver selector(jdrag, index, view, extra). The
 * description may hold one "%s" for the first item's name. */
RUX_API t_rux_err jdrag_add(t_object *jdrag, t_object *target, t_symbol *selector, const char *description,
                            void *extra);
/* Offers reading the first item into the object, and, for an object in an unlocked patcher,
 * connecting a message box to its box. */
RUX_API t_rux_err jdrag_object_add(t_object *jdrag, t_object *object, t_symbol *selector);
/* The same for a box: reading the item with the selector, and connecting a message box. */
RUX_API t_rux_err jdrag_box_add(t_object *jdrag, t_object *box, t_symbol *selector);
/* The name of item index (empty when there is none), quoted when asked; valid until the next
 * call. */
RUX_API const char *jdrag_getitemstring(t_object *jdrag, long index, long quote, long escape);
/* The object of item index, or null. */
RUX_API t_object *jdrag_getobject(t_object *jdrag, long index);
/* The drop point in canvas units of the receiving view. */
RUX_API void jdrag_getlocation(t_object *jdrag, double *x, double *y);
/* The next box created for this drag goes 40 units above this box (once). */
RUX_API void jdrag_setboxlocation(t_object *jdrag, t_object *box);
/* Creates a box from a box dictionary at the drop point (or above the box set with
 * jdrag_setboxlocation) in the view's patcher; the box, or null. */
RUX_API t_object *jdrag_createobject(t_object *jdrag, t_object *view, t_dictionary *d);
/* An object box of the class with the argument text. */
RUX_API t_object *jdrag_createnewobj(t_object *jdrag, t_object *view, const char *classname, const char *args);
/* A message box holding the word and the atoms. */
RUX_API t_object *jdrag_createmessage(t_object *jdrag, t_object *view, t_symbol *word, long argc, t_atom *argv);

RUX_END_DECLS

#endif
