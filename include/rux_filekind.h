/* File kinds: the user-level groups ("patcher", "helpfile", "textfile" ...) under which file
 * formats are shown and sorted. */
#ifndef RUX_FILEKIND_H
#define RUX_FILEKIND_H

#include "rux_types.h"
#include "rux_fileformat.h"

RUX_BEGIN_DECLS

/* The kind of the file name in path: 0 with the kind's name, or -1 with "folder" or "file"
 * when no kind claims it. */
RUX_API long filekind_getname(const char *name, short path, t_symbol **kind);
/* The types of a kind's formats, in order, as a new block of four-byte codes (free it with
 * sysmem_freeptr when *allocated is 1); 0, or -1 when there is no such kind. */
RUX_API long filekind_getfiletypes(t_symbol *kind, long *count, t_fourcc **types, char *allocated);

RUX_END_DECLS

#endif
