// What the object box's files share.
#pragma once

#include "newobj.h"

namespace rux {

t_class *jnewobj_class();
void jnewobj_free(t_jnewobj *x);
// "jsave": the inner object's state into the box dictionary.
void jnewobj_jsave(t_jnewobj *x, t_dictionary *d);

}  // namespace rux
