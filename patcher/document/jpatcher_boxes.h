// Managing the boxes of a patcher: the temporary mark, box atoms and reference dictionaries,
// removing, moving and restacking boxes, the cords among a set of boxes, and grid snapping.
#pragma once

#include <vector>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "jpatcher.h"

namespace rux {

// The temporary mark is one bit of each box's mark word: pushing moves to a fresh bit, so
// nested marking keeps the outer marks.
void jpatcher_box_pushtemp(t_jpatcher *x);
void jpatcher_box_poptemp(t_jpatcher *x);
void jpatcher_box_cleartemp(t_jpatcher *x);
void jpatcher_box_marktemp(t_atom *av, long ac, t_jpatcher *x);
bool jpatcher_box_istemp(t_jpatcher *x, t_jbox *b);
// Keeps the boxes that are in the patcher's list, each once, in list order (their places are
// known or numbered once, not searched).
void jpatcher_inlistorder(t_jpatcher *x, std::vector<t_jbox *> &boxes);
// The boxes of the patcher that the atoms name, each once, in list order: what marking them and
// walking the list for the marked ones finds, without the walk.
std::vector<t_jbox *> jpatcher_namedboxes(t_jpatcher *x, long ac, t_atom *av);
// Whether the object is an item of the patcher's box list, found without reading the object.
bool jpatcher_islisted(t_jpatcher *x, void *box);
// Sets the selection flag of the cords named; clears every cord's flag (counts those set).
long jpatcher_markcords(t_jpatcher *x, long ac, t_atom *av);
long jpatcher_clearcordmarks(t_jpatcher *x);

// A symbol names a box by id; an object is one of the patcher's boxes, the inner object of a box,
// or a reference dictionary. Any other object is no box (null).
t_jbox *jpatcher_boxfromatom(t_jpatcher *x, const t_atom *a);
// A reference dictionary to its box, inner object or cord (null when gone); other objects as
// they are.
t_object *jpatcher_resolveboxref(t_jpatcher *x, t_object *o);
// A new reference dictionary for a box, an object inside a box, or a cord; null otherwise.
t_dictionary *jpatcher_makeboxref(t_object *o);

// Frees one box (the views hear "free", its cords go).
void jpatcher_deleteobj(t_jpatcher *x, t_jbox *b);
// The cords with both ends (at least one end) among the boxes: a new array of object atoms.
long jpatcher_getlinesbetween(long *count, t_atom **out, t_jpatcher *x, long ac, t_atom *av);
long jpatcher_getlinestouching(long *count, t_atom **out, t_jpatcher *x, long ac, t_atom *av);
// The boxes made since collecting started: a new array; -1 when not collecting or none.
long jpatcher_getcreatedboxes(t_jpatcher *x, long *count, t_atom **out);
void jpatcher_startcollecting(t_jpatcher *x);
void jpatcher_stopcollecting(t_jpatcher *x);
// Rounds x and y to the patcher's grid (halves away from 0); a null pointer is left alone.
void jpatcher_snappoint(double *y, t_jpatcher *x, double *px);

// "remove", "deleteobj", "moveboxes", "sizeboxes", the restacking messages, "getboxbyid".
void jpatcher_addboxmethods(t_class *c);

}  // namespace rux
