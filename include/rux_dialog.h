/* File dialogs: the open and save dialogs and the folder chooser, turning the user's choice
 * into a file name, a path id and a four-character file type. The folder in which a dialog
 * opens is remembered per dialog key (a four-character code naming the dialog's purpose) across
 * runs. The dialogs are modal and run on the main thread. */
#ifndef RUX_DIALOG_H
#define RUX_DIALOG_H

#include "rux_types.h"
#include "rux_fileformat.h"

RUX_BEGIN_DECLS

/* Flags of typelist_make, whose types are appended in this order. */
enum {
    TYPELIST_EXTERNS = 2,     /* 'iLaF' */
    TYPELIST_PATCHERS = 1,    /* 'JSON', 'ruxb', 'TEXT' */
    TYPELIST_COLLECTIVES = 4  /* 'vq@c' */
};

/* The open dialog. name (out) holds MAX_FILENAME_CHARS bytes; *type is the type to select on
 * entry and the chosen file's type on return. 0 when a file was chosen, 1 otherwise. */
RUX_API short open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes);
/* The save dialog. name holds the proposed name on entry and the chosen name on return
 * (MAX_FILENAME_CHARS bytes). 0 when a name was chosen, 1 otherwise. */
RUX_API short saveasdialog_extended(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes);
/* The save dialog for patchers: with `binary`, the choice of 'ruxb' (non-zero) or 'TEXT'; it
 * comes back 2 for 'ruxb' and 0 for 'TEXT'. */
RUX_API short saveas_dialog(char *name, short *path, short *binary);
/* The folder chooser: 0 with the folder's path id, -1 with 0 when cancelled. */
RUX_API short getfolder(short *path);

/* The purpose of the next dialogs (0: no remembering); it stays until set again. */
RUX_API void dialog_setkey(t_fourcc key);
/* The folder of the next save dialog (used once), when `force` is set or the preference
 * savedialogshowsfilelocation is on. */
RUX_API void saveasdialog_pathset(short path, short force);
/* The titles of the open and save dialogs, and their messages (kept, not shown); each answers
 * the stored copy. */
RUX_API char *open_promptset(const char *text);
RUX_API char *saveas_promptset(const char *text);
RUX_API char *open_messageset(const char *text);
RUX_API char *saveas_messageset(const char *text);
/* Stored, without effect; answers the value. */
RUX_API short saveas_autoextension(short value);
/* The type selected by the next save dialog (used once); answers the type. */
RUX_API t_fourcc saveas_setselectedtype(t_fourcc type);
/* Fills types (room for 5) from the flags and sets the count. */
RUX_API void typelist_make(t_fourcc *types, long flags, short *count);

/* Obsolete: post that they are no longer supported and answer -1. */
RUX_API short file_getfsspec_from_elaboratedname(void);
RUX_API short file_getelaboratedname_from_fsspec(void);

RUX_END_DECLS

#endif
