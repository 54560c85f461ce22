/* The movie class's worker threads end through the C runtime's thread exit; so do the export and
 * flatten threads, which end with this. */
#ifndef PXM_QT_MOVIE_H
#define PXM_QT_MOVIE_H

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* Ends the calling thread with the exit code. */
PXM_API void pxm_systhread_exit(long status);

PXM_END_DECLS

#endif
