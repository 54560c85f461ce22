/* The patcher's editing controller (its "controller" attribute): what external code may call
 * directly. Every other edit reaches the controller as a message. */
#ifndef RUX_JPATCHERCONTROLLER_H
#define RUX_JPATCHERCONTROLLER_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_dictionary.h"

RUX_BEGIN_DECLS

/* Makes one box from a box dictionary as an undoable edit (after-create flags as for
 * "newobjects"); the new box, or null. */
RUX_API t_object *jpatchercontroller_createobject(t_object *controller, t_dictionary *box, long flags);
/* Joins outlet `outlet` of box1 to inlet `inlet` of box2; records nothing. 0, or -1. */
RUX_API long jpatchercontroller_connectobjects(t_object *controller, t_object *box1, long outlet, t_object *box2,
                                               long inlet);
/* Pastes a patcher file with its top-left at (x, y) inside the caller's transaction; a file that
 * is not found pastes nothing. 0, or -1. */
RUX_API long jpatchercontroller_pastefileat(t_object *controller, t_symbol *filename, double x, double y);
/* Pastes the file at 0, 0 into every subpatcher of the object. */
RUX_API long jpatchercontroller_pastefileintoobject(void *unused, t_object *object, t_symbol *filename);
/* Copies the boxes (and the cords among them) to the clipboard as a patcher, as compressed
 * patcher text when `compressed` is set. 0, or -1 when nothing was copied. */
RUX_API long jpatchercontroller_copy(t_object *controller, long count, t_atom *boxes, long compressed);
/* Copies the boxes, then removes them, as one undoable edit. */
RUX_API long jpatchercontroller_cut(t_object *controller, t_symbol *name, long count, t_atom *boxes);
/* Pastes the clipboard 15 right of and below the last paste (or the copied boxes), into the
 * visible area, selected. The clipboard's answer: 0, or an error. */
RUX_API long jpatchercontroller_paste(t_object *controller);
/* Pastes the clipboard with its top-left at the patcher point (x, y); the answer also in *out. */
RUX_API long jpatchercontroller_pasteat(double x, double y, t_object *controller, long *out);
/* The patcher view that drives the controller (null for none). */
RUX_API void jpatchercontroller_setpatcherview(t_object *controller, t_object *view);
/* Sets a patcher attribute to `count` atoms as an undoable edit. 0, or -1. */
RUX_API long jpatchercontroller_setpatcherattr_atoms(long count, t_object *controller, t_symbol *attr, t_atom *atoms);

RUX_END_DECLS

#endif
