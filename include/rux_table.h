/* Access to the data of the named table objects ("tabledata", provided by a plug-in). */
#ifndef RUX_TABLE_H
#define RUX_TABLE_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* When the name is bound to a "tabledata" object: its data handle and its size, and 0;
 * otherwise -1, leaving both untouched. */
RUX_API long table_get(t_symbol *s, t_atom_long ***hp, long *sp);
/* Tells the clients of the named table that it was modified: 0, or -1 without such a table. */
RUX_API long table_dirty(t_symbol *s);

RUX_END_DECLS

#endif
