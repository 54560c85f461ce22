// Attributes of class attributes ("label", "style", "default", ...) kept as records until they
// are needed. A class registers thousands of them at start-up and most are never read; each made
// at once cost an attribute object, an obex table, an attribute table, an entry and a slot list.
// The records are made into the same objects, stored in the same order, the first time anything
// reaches the attribute's storage (object_obex_get), so every caller sees what it saw before.
#pragma once

#include <cstddef>

#include "rux_types.h"

namespace rux {

// Records the attribute `name` of the class attribute `owner` with its value; false when it
// must be made now instead (the owner already keeps storage, or the type is not a known one).
bool attr_meta_defer(t_object *owner, t_symbol *name, t_symbol *type, long flags, long ac, const t_atom *av);

// Adds the attribute `name` with its value to the attribute object `owner`: recorded when
// attr_meta_defer can, otherwise made and added at once (freed again when it cannot be added).
t_rux_err attr_meta_add(t_object *owner, t_symbol *name, t_symbol *type, long flags, long ac, t_atom *av);

// Makes the recorded attributes of x, when x is an attribute object with records; safe from
// several threads (a thread that finds them being made waits until they are).
void attr_meta_settle(void *x);

// Drops the records of an attribute object that is being freed.
void attr_meta_drop(void *x);

// Whether x is an attribute object that still holds records.
bool attr_meta_pending(void *x);

// For an attribute object with records: whether it has the attribute `name`, and its value as
// object_attr_getvalueof would answer it (into a new block the caller frees); without records
// both answer from the object itself.
bool attr_meta_has(t_object *x, t_symbol *name);
t_rux_err attr_meta_value(t_object *x, t_symbol *name, long *ac, t_atom **av);

// The first atom of that value, as object_attr_getsym and object_attr_getlong read it (false,
// with the atom cleared, when there is none).
bool attr_meta_first(t_object *x, t_symbol *name, t_atom *a);

// How many recorded attributes have been made into objects since the program started.
unsigned long attr_meta_made();

// The bytes of the block that holds the records of x (0 when x holds none).
size_t attr_meta_record_bytes(void *x);

}  // namespace rux
