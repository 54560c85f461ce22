/* Resource calls of an older platform. They remain for old plug-ins and do nothing useful. */
#ifndef RUX_RESOURCE_H
#define RUX_RESOURCE_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Posts that resources are no longer supported (nothing for 'STR#'); answers 0. The type is a
 * four-character code, first character most significant. */
RUX_API long rescopy(int32_t restype, short resid);
RUX_API long resnamecopy(int32_t restype, const char *name);
/* Empties the output text and answers -1: no string list exists. */
RUX_API long stringlist_getitem(short id, short index, char *text);

RUX_END_DECLS

#endif
