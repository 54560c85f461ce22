/* Objects. */
#ifndef RUX_OBJECT_H
#define RUX_OBJECT_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The class name of an object, else the empty symbol. */
RUX_API t_symbol *object_classname(void *x);

RUX_END_DECLS

#endif
