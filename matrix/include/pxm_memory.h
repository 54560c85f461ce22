/* pxmlib's memory: blocks and handles over the runtime's memory functions. With the settings
 * object's "memdebug" above 0 every block of pxm_getbytes (pool 0, freed with its size) and
 * pxm_newptr (pool 1) is recorded, and each free is checked against the record; mismatches are
 * posted to the console. */
#ifndef PXM_MEMORY_H
#define PXM_MEMORY_H

#include <stdint.h>

#include "pxm_export.h"
#include "rux_sysmem.h"

PXM_BEGIN_DECLS

PXM_API void *pxm_getbytes(long size);
PXM_API void pxm_freebytes(void *block, long size);
PXM_API void *pxm_newptr(long size);
PXM_API void pxm_disposeptr(void *block);

PXM_API t_handle pxm_handle_new(long size);
PXM_API void pxm_handle_free(t_handle h);
PXM_API long pxm_handle_size_get(t_handle h);
PXM_API t_rux_err pxm_handle_size_set(t_handle h, long size);
PXM_API long pxm_handle_lock(t_handle h, long lock);

/* Copies count bytes; the areas may overlap. */
PXM_API void pxm_copy_bytes(void *dst, const void *src, long count);
/* The memory available to the process, in bytes, at most INT32_MAX. */
PXM_API long pxm_freemem(void);

/* The bookkeeping of one allocation and of one free (pool 0 or 1), as the wrappers do it. */
PXM_API void pxm_memory_register(long size, void *block, long pool);
PXM_API void pxm_memory_unregister(long size, void *block, long pool);

PXM_END_DECLS

#endif
