// The method records of a class: what class_addmethod entered, with an index by selector. The
// method object of a method is made only when someone asks for it (class_getmethod_object) and
// then filed in the class's table of method objects; a class entering a hundred methods makes
// no object for them.
#pragma once

#include "rux_class.h"
#include "rux_mess.h"

namespace rux {

// Enters a method the way class_addmethod does: into the method list (unless the class records
// methods only), replacing the entry of a selector added before, and into the records with the
// sticky method attributes in force now.
void method_records_add(t_class *c, const t_messlist &entry);

// The method object of a selector the class entered, made on first request; null for a
// selector the class never entered.
t_object *method_records_object(t_class *c, t_symbol *s);

// Gives the method object of a selector the class entered an attribute of its own, added after
// its sticky attributes when the object is made (at once when it exists); false, leaving the
// attribute to the caller, for a selector the class never entered.
bool method_records_addattr(t_class *c, t_symbol *s, t_object *attr);

// Makes the records of a class class_new has just made, which nothing else can hold yet.
void method_records_begin(t_class *c);

// The class can now be reached by others: it is filed under its name, or an object of it was
// made. Until then nothing but its maker can hold its method list or its index, so the blocks
// they grow out of are freed at once; from then on they are kept until the class goes.
void method_records_share(t_class *c);

// The class's sticky method attributes changed: the next method entered takes a fresh copy.
void method_records_stickychanged(t_class *c);

// The class's extra value `s` was stored anew: its table of method objects or of sticky method
// attributes may have changed.
void method_records_extrachanged(t_class *c, t_symbol *s);

// Frees the records with every method object made from them (class_free).
void method_records_free(t_class *c);

// The blocks a class's method list and index grew out of that are kept for readers (tests).
long method_records_kept_blocks(t_class *c);

// Method objects made so far from the records of every class (tests of growth).
long method_records_objects_made();

}  // namespace rux
