/* The settings object "pxm_kernel", bound to the symbols "pxm" and "pixmo": the library's
 * settings are changed by sending it messages ("parallel", "parallelthreads", "memdebug", ...).
 * The movie optimisation setting is also exported as data. */
#ifndef PXM_KERNEL_H
#define PXM_KERNEL_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* Movie optimisation ("qtoptimize"), 1 by default. */
PXM_API extern int32_t _pxm_qt_optimize;

PXM_END_DECLS

#endif
