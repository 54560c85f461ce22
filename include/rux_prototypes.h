/* Object prototypes: saved boxes (a class and its attribute values) that can be applied by name
 * to new boxes of that class. They are files in the folder "object-prototypes", one sub-folder
 * per class named after it; a file's name without its suffix is the prototype's name. */
#ifndef RUX_PROTOTYPES_H
#define RUX_PROTOTYPES_H

#include "rux_types.h"
#include "rux_binbuf.h"
#include "rux_dictionary.h"

RUX_BEGIN_DECLS

/* Indexes the folder "object-prototypes" (once; later calls do nothing). */
RUX_API void prototypes_init(void);
/* 1 when the class has a prototype of that name, else 0. */
RUX_API long prototype_exists(t_symbol *classname, t_symbol *name);
/* The prototype (of the class, or the first found in any class for a null class) read from its
 * ".ruxproto" file: the result of reading it, or -1 with *d null when there is no such
 * prototype or it is in an older form. */
RUX_API t_rux_err prototype_readdictionary(t_symbol *classname, t_symbol *name, t_dictionary **d);
/* The prototype's file read into a new binbuf (the caller frees it): the result of reading,
 * or -1 when the class has no prototypes. */
RUX_API t_rux_err prototype_readbinbuf(t_symbol *classname, t_symbol *name, t_binbuf **b);

RUX_END_DECLS

#endif
