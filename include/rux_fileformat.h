/* File types: four-character codes, and the name suffixes registered for them. */
#ifndef RUX_FILEFORMAT_H
#define RUX_FILEFORMAT_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A four-character code, first character most significant. */
typedef uint32_t t_fourcc;
#define FOURCC(a, b, c, d) \
    (((uint32_t)(unsigned char)(a) << 24) | ((uint32_t)(unsigned char)(b) << 16) | \
     ((uint32_t)(unsigned char)(c) << 8) | (uint32_t)(unsigned char)(d))

/* Removes from the name (in place) a suffix registered for one of the types; answers the
 * number of characters removed. */
RUX_API long fileformat_stripsuffix(char *name, t_fourcc *types, long numtypes);

RUX_END_DECLS

#endif
