/* File usage and recent files. The file-usage calls append messages to the receiver "#CX" to
 * the caller's binbuf, describing the files and folders an object depends on, for a tool that
 * gathers them (into a collective, for example). The recent-files list of this runtime records
 * nothing and stays empty. */
#ifndef RUX_FILEUSAGE_H
#define RUX_FILEUSAGE_H

#include "rux_types.h"
#include "rux_binbuf.h"
#include "rux_fileformat.h"

RUX_BEGIN_DECLS

/* "#CX" "addfile" flags name path. */
RUX_API void fileusage_addfile(t_binbuf *b, long flags, const char *name, short path);
/* "#CX" "addfilename" flags name. */
RUX_API void fileusage_addfilename(t_binbuf *b, long flags, const char *name);
/* "#CX" "addpathname" flags name. */
RUX_API void fileusage_addpathname(t_binbuf *b, long flags, const char *name);
/* "#CX" "copyfolder" name recursive. */
RUX_API void fileusage_copyfolder(t_binbuf *b, const char *name, long recursive);
/* "#CX" "makefolder" name. */
RUX_API void fileusage_makefolder(t_binbuf *b, const char *name);

/* Records nothing; answers 0. */
RUX_API long recent_add(const char *name, short path, t_fourcc type, long flag);
/* Makes the (empty) list once and evaluates "recentitems.txt" of the preferences folder. */
RUX_API void recent_read(void);
/* Empties the menu's enumerated items and appends one per recent file. */
RUX_API void recent_buildmenu(t_object *menu, t_object *command);
/* The recent file whose menu item has the id, or null. */
RUX_API void *recent_findcmd(long id);

RUX_END_DECLS

#endif
