/* Finding files by name: a name with folders, the open collectives, the default path, the fast
 * cache of the search path and, when asked, the search path on disk. A type list of numtypes
 * four-character codes restricts the types accepted; numtypes <= 0 accepts any type. Names are
 * passed in writable buffers of MAX_PATH_CHARS bytes (rux_path.h). */
#ifndef RUX_LOCATEFILE_H
#define RUX_LOCATEFILE_H

#include "rux_types.h"
#include "rux_fileformat.h"

RUX_BEGIN_DECLS

/* 0 when found: name holds the name it was found under (a suffix added when one was tried,
 * spelled as on disk when the cache answered, its last component when it had folders), *path
 * the folder or collective and *type the type. 1 when not found, with name as it was. */
RUX_API short locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes);
/* The older lookup of patchers: *isbinary is 1 when the file found is of type 'ruxb'. */
RUX_API short locatefile(char *name, short *path, short *isbinary);
/* One type (0: any) and one creator (0: any); the type found is not answered. */
RUX_API short locatefiletype(char *name, short *path, t_fourcc filetype, t_fourcc creator);
/* The default path, then the search path; nothing else. */
RUX_API short locatefilelist(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes);
/* The existing file name, which may have folders below path (a full name when path is 0): name
 * becomes its last component and *outpath the folder holding it. 0 or -1. */
RUX_API short path_resolvefile(char *name, short path, short *outpath);
/* 1 when the name contains a separator ('/', ':' or '\'), else 0; *flag is 1 when the name is
 * relative or starts with a separator or its first separator is ':' or '\', else 0. */
RUX_API short path_namehasfolder(const char *name, short *flag);

RUX_END_DECLS

#endif
