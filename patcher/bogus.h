// Placeholders: what stands in for an object that cannot be made, keeping its box's place,
// text, cords and attributes so that saving writes the box back unchanged. "jbogus" is the
// inner object of an object box whose text names an unknown object; "juibogus" is a box of an
// unknown user-interface class.
#pragma once

#include "rux_object.h"

// The object maker's "jbogus": a new placeholder object.
void *jbogus_new();

namespace rux {

// Registers "jbogus" and "juibogus" in "box" (once).
void bogus_initclasses();

}  // namespace rux
