/* Memory: guarded blocks, growable handles and the small-block allocator. Every block handed
 * out carries a 16-byte header in front of it that records its size and origin, so the free
 * functions refuse pointers they did not hand out. */
#ifndef RUX_SYSMEM_H
#define RUX_SYSMEM_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Sizes are recorded in 32 bits; larger requests fail with null. */
typedef size_t t_ptr_size;
typedef char *t_ptr;
/* A handle: the address of a record whose first word is the data pointer. */
typedef char **t_handle;

RUX_API t_ptr sysmem_newptr(t_ptr_size size);
RUX_API t_ptr sysmem_newptrclear(t_ptr_size size);
RUX_API t_ptr sysmem_resizeptr(void *ptr, t_ptr_size size);
RUX_API t_ptr sysmem_resizeptrclear(void *ptr, t_ptr_size size);
RUX_API t_ptr_size sysmem_ptrsize(void *ptr);
RUX_API void sysmem_freeptr(void *ptr);
RUX_API void sysmem_copyptr(const void *src, void *dst, t_ptr_size bytes);

RUX_API t_handle sysmem_newhandle(t_ptr_size size);
RUX_API t_handle sysmem_newhandleclear(t_ptr_size size);
RUX_API t_rux_err sysmem_resizehandle(t_handle handle, t_ptr_size size);
RUX_API t_ptr_size sysmem_handlesize(t_handle handle);
RUX_API void sysmem_freehandle(t_handle handle);
RUX_API long sysmem_lockhandle(t_handle handle, long lock);
RUX_API t_rux_err sysmem_ptrandhand(void *src, t_handle handle, t_ptr_size bytes);
RUX_API t_rux_err sysmem_ptrbeforehand(void *src, t_handle handle, t_ptr_size bytes);
RUX_API t_rux_err sysmem_nullterminatehandle(t_handle handle);
RUX_API t_rux_err sysmem_handlecatstring(t_handle handle, const char *text);

/* Small blocks. Requests up to 32,751 bytes come from the pools; larger ones are served as
 * guarded blocks. The size given to freebytes is ignored: the block's header decides. */
typedef long t_getbytes_size;
RUX_API char *getbytes(t_getbytes_size size);
RUX_API void freebytes(void *ptr, t_getbytes_size size);
/* Makes the pools (start-up). */
RUX_API void getbytes_init(void);
/* Gives each pool that has no chunk in reserve a new one (the main thread's idle tick). */
RUX_API void getbytes_refill(void);

RUX_END_DECLS

#endif
