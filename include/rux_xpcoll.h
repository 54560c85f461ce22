/* Collectives: one file that bundles patchers, externals, support libraries and other files.
 * Its entries are reached through the collective's path id (a positive t_pathid) with the
 * path functions (rux_path.h), and looked up by name by the file lookups. */
#ifndef RUX_XPCOLL_H
#define RUX_XPCOLL_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_sysfile.h"

RUX_BEGIN_DECLS

typedef struct t_xpcoll t_xpcoll;
typedef struct t_xpcentry t_xpcentry;

/* Called for each patcher that a collective loads, instead of the collective's own handling:
 * (client, collective, the loaded patcher or null). */
typedef void (*t_xpcoll_clientfn)(t_object *client, t_xpcoll *collective, t_object *patcher);

/* The path id that marks a collective held over an already open file. */
#define XPCOLL_MEMORY_PATH 0x7fff

/* Start-up: the collective list and the path-id counter (once). */
RUX_API void collectives_init(void);
/* Opens the collective file (type 'vq@c') and reads its directory; with load, loads it (see
 * xpcoll_load). Null on failure, and null too when the load ended with nobody holding the
 * collective (it is then already freed). */
RUX_API t_xpcoll *xpcoll_open(const char *name, short path, t_fourcc type, long load, long first, long second);
/* A collective over an open file, which it then owns, also when it fails (the file is then
 * closed): types 'ruxc', 'vq@c' and 'vqfr' are read as collectives; any other type makes one entry
 * of the whole file. */
RUX_API t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_sysfile *file, long load, long first,
                                     long second);
/* Writes the support libraries into the private temporary folder and loads them, then loads
 * the start-up and marked patchers; frees the collective when nobody holds it afterwards. */
RUX_API long xpcoll_load(t_xpcoll *x, long first, long second);
RUX_API void xpcoll_reference(t_xpcoll *x);
/* Removes one reference; frees the collective when it held the last. */
RUX_API void xpcoll_dereference(t_xpcoll *x);
RUX_API void xpcoll_setclientcallback(t_xpcoll *x, t_object *client, t_xpcoll_clientfn fn);
/* Empties and removes the private folder that libraries of collectives are written into. */
RUX_API void xpcoll_cleartempfolder(void);

RUX_END_DECLS

#endif
