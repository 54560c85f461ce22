/* File access for pxmlib's readers and writers over the runtime's file handles (rux_sysfile.h).
 * Each answers 0 or the runtime's error code. */
#ifndef PXM_FILE_H
#define PXM_FILE_H

#include "pxm_export.h"
#include "rux_sysfile.h"

PXM_BEGIN_DECLS

PXM_API long pxm_file_fsclose(t_sysfile *f);
/* *count: the bytes wanted, then the bytes done. */
PXM_API long pxm_file_fsread(t_sysfile *f, long *count, void *buffer);
PXM_API long pxm_file_fswrite(t_sysfile *f, long *count, const void *buffer);
PXM_API long pxm_file_geteof(t_sysfile *f, long *length);
PXM_API long pxm_file_seteof(t_sysfile *f, long length);
PXM_API long pxm_file_getfpos(t_sysfile *f, long *position);
/* mode: SYSFILE_POS_START, SYSFILE_POS_END or SYSFILE_POS_CURRENT (rux_sysfile.h). */
PXM_API long pxm_file_setfpos(t_sysfile *f, long mode, long offset);

PXM_END_DECLS

#endif
