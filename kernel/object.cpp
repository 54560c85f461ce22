// Objects.
#include "rux_object.h"
#include "rux_symbol.h"

extern "C" {

// No class system exists in this build, so no pointer is known to be an object of a class.
RUX_API t_symbol *object_classname(void *) { return gensym(""); }

}
