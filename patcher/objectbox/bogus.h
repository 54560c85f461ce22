// Placeholders: what stands in for an object that cannot be made, keeping its box's place,
// text, cords and attributes so that saving writes the box back unchanged. "jbogus" is the
// inner object of an object box whose text names an unknown object; "juibogus" is a box of an
// unknown user-interface class.
#pragma once

#include "rux_dictionary.h"
#include "rux_object.h"

// The object maker's "jbogus": a new placeholder object.
void *jbogus_new();

namespace rux {

// Registers "jbogus" and "juibogus" in "box" (once).
void bogus_initclasses();

// The font size of a placeholder's label in a width x height box: from 24 down, the first whose
// text is narrower than 90 % of the width and lower than 90 % of the height; 0 below 10.
double juibogus_labelsize(const char *label, double width, double height);
// Writes the entry `key` of a "juibogus" box into `d` as it was read, when the attribute of that
// name still holds the value read; false (nothing written) otherwise or for any other box.
bool juibogus_writekept(t_object *box, t_symbol *key, t_dictionary *d);
// Paints a "juibogus" box into the view's graphics context.
void *juibogus_paint(t_object *x, t_object *view);

}  // namespace rux
