/* Loading documents and external code: patcher files by name or by folder and name, patchers
 * from JSON text in memory, the loadbang that follows a load, and the classes of externals found
 * by name. */
#ifndef RUX_LOADER_H
#define RUX_LOADER_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_fileformat.h"
#include "rux_hashtab.h"

RUX_BEGIN_DECLS

/* Loads the file `name` of folder `path` (type 0: taken from the file) with ten arguments (see
 * argpad and crosshatch); the loaded object (a patcher) or null. *err is set to 0. A negative
 * path makes that folder the default path list first. */
RUX_API void *fileload_extended(const char *name, short path, t_fourcc type, long argc, t_atom *argv, long *err);
/* The same with the placeholder arguments "#0" to "#9". */
RUX_API void *fileload(const char *name, short path);
RUX_API void *fileload_type(const char *name, short path, t_fourcc type);
/* Finds the file in the search path, loads it with the placeholder arguments and shows it. */
RUX_API void *stringload(const char *name);
/* Finds the patcher file in the search path and loads it with the given arguments (padded to
 * ten with a fresh instance number first); with show it comes to the front. *err: 0 with a
 * result, else -1. nameload_unique with reuse answers a patcher already open from that file. */
RUX_API void *nameload(const char *name, short argc, t_atom *argv, short show, long *err);
RUX_API void *nameload_unique(const char *name, short argc, t_atom *argv, short show, short reuse, long *err);
/* Loads the file of folder `path` with the given arguments padded to ten; the third argument is
 * not used. */
RUX_API void *intload(const char *name, short path, long unused, short argc, t_atom *argv, short openothers);
/* Brings forward the window of a patcher loaded from that file, else loads and shows it. */
RUX_API void *onecopy_fileload(const char *name, short path);
/* A patcher from JSON text in memory, as one complete load (loadbang included); with a table,
 * its values go into the obex of every patcher made meanwhile. */
RUX_API void *lowload_jpatcher_frombuffer(const char *text, long length);
RUX_API void *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, t_hashtab *prototype);

/* While suspended, loads neither empty nor run the loadbang queue; resume runs it. */
RUX_API void loadbang_suspend(void);
RUX_API void loadbang_resume(void);

/* The file that provides an object name into buffer (MAX_FILENAME_CHARS bytes), else the name
 * itself; 1 when the name table has a record. */
RUX_API long nametab_filename(char *buffer, t_symbol *name);
/* The folder and file type in which the next creation by name looks for its file. */
RUX_API void loader_setpath(t_fourcc type, short path);
/* The name of the box class found, or loaded, for the symbol; null when there is none. */
RUX_API t_symbol *auxtable_checksym(t_symbol *s);
/* Obsolete: say so. */
RUX_API long force_install(void);
RUX_API void inspector_open(t_object *x);

RUX_END_DECLS

#endif
